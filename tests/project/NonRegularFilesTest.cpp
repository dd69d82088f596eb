// Names of project and settings files that point at a FIFO or at /dev/zero: every reader refuses them at
// once instead of blocking on the open or reading without end.
#include "ProjectCommandFixtures.h"

#include "platform/TextFiles.h"
#include "project/ProjectLoader.h"
#include "project/SettingsFiles.h"

#include <QElapsedTimer>

#include <sys/stat.h>

using namespace projecttest;

namespace {

// Every test here starts from a fresh site folder. A test plants a special file under a project or
// settings name, then hands that name to the readers.
class NonRegularFilesTest : public ProjectCommandTest
{
protected:
    void SetUp() override
    {
        ProjectCommandTest::SetUp();
        site = makeSite(QStringLiteral("Site A"));
        // The folder must exist before plant runs, because neither mkfifo nor a link creates
        // missing parent folders.
        QDir().mkpath(site + QStringLiteral("/Settings"));
    }

    /** Puts a FIFO or a link to /dev/zero at `path`, in place of whatever stood there. */
    static void plant(const QString& path, bool fifo)
    {
        // Both mkfifo and QFile::link fail when the name is taken, so it is freed first. On the
        // second pass this removes the FIFO of the first, and for a link it removes the link and
        // leaves the device alone.
        QFile::remove(path);
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    }

    QString site;
};

} // namespace

TEST_F(NonRegularFilesTest, ProjectAndSettingsReadersRefuseFifosAndDevicesAtOnce)
{
    const QString project = site + QStringLiteral("/Project/Abschnitt-01.xqvx");
    const QString settings = SettingsFiles::SettingsFilePath(site, u"WindowLeft.txt");
    // The two kinds fail differently: opening a FIFO for reading waits for a writer, while
    // /dev/zero opens at once but has no end.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        plant(project, fifo);
        plant(settings, fifo);
        QElapsedTimer t;
        t.start();

        EXPECT_EQ(ProbeFileKind(project), 0);
        ProjectFileCodec::Content content;
        EXPECT_FALSE(ReadProjectFile(project, content));
        ProjectFileReader reader;
        EXPECT_FALSE(reader.open(project));
        // A negative count means refusal, which keeps it apart from a readable file holding zero
        // bytes of complete records.
        EXPECT_LT(CompleteRecordBytes(project), 0);
        AppendFile append;
        EXPECT_FALSE(append.open(project, AppendFile::OpenMode::MustExist));
        EXPECT_FALSE(SettingsFiles::ReadSettingsText(settings).has_value());
        QByteArray bytes;
        EXPECT_FALSE(platform::readWholeFile(settings, bytes));

        const LoadOutcome outcome = LoadProjectFile(globalData(), {site, QStringLiteral("Abschnitt-01")},
                                                    LoadTarget::Global, projectCommandHooks());
        EXPECT_EQ(outcome.Status, LoadStatus::Unreadable);
        EXPECT_TRUE(globalData().SiteFolder.isEmpty()) << "nothing may save over it";
        EXPECT_LT(t.elapsed(), 5000);
    }
}

TEST_F(NonRegularFilesTest, ARegularFileIsReadNoFurtherThanItsSizeAtOpening)
{
    const QString path = site + QStringLiteral("/Settings/Plain.txt");
    ASSERT_TRUE(writeAll(path, QByteArray("abc")));
    QByteArray bytes;
    ASSERT_TRUE(platform::readWholeFile(path, bytes));
    EXPECT_EQ(bytes, QByteArray("abc"));
    // An empty file is a success with no bytes, not a failure, and the "abc" left in the buffer by
    // the first read must be gone.
    ASSERT_TRUE(writeAll(path, QByteArray()));
    EXPECT_TRUE(platform::readWholeFile(path, bytes));
    EXPECT_TRUE(bytes.isEmpty());
}
