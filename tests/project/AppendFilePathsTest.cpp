// A section's file that recording cannot take as it is: the user may write it but not read it, or read it
// but not write it. Recording must refuse the file before it cuts anything off its end.
#include "ProjectFixtures.h"
#include "support/TempHome.h"
#include "project/AppendFile.h"
#include "platform/TextFiles.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

} // namespace

TEST(AppendFilePathsTest, AFileThatCannotBeReadOrWrittenIsRefusedWithItsUnfinishedRecordKept)
{
    TempHome home;
    const QString child = qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/project_append_child");
    ASSERT_TRUE(QFileInfo::exists(child)) << child.toStdString();
    // The appending program runs as a user without rights beyond the file's own.
    const bool asRoot = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0711), 0);

    const QString path = home.file(QStringLiteral("Abschnitt-01.xqvx"));
    EXPECT_LT(CompleteRecordBytes(path), 0) << "a missing file has no records to append to";

    const struct
    {
        const char* legend;
        mode_t mode;
    } cases[] = {
        {"write only", 0200},
        {"read only", 0400},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.legend);
        auto project = sampleProject(3);
        QFile::remove(path);
        ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("\x11\x3B\x00\x01\x02\x03", 6); // a record that never finished
        }
        const QByteArray before = readAll(path);
        if (asRoot) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), cs.mode), 0);

        QProcess appender;
        if (asRoot) {
            appender.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(9);
            });
        }
        appender.start(child, {path, QStringLiteral("1")});
        ASSERT_TRUE(appender.waitForStarted(10000));
        const bool ended = appender.waitForFinished(10000);
        if (!ended) {
            appender.kill();
            appender.waitForFinished(10000);
        }
        EXPECT_TRUE(ended) << "the file was taken for appending: "
                           << appender.readAllStandardOutput().left(40).toStdString();
        EXPECT_EQ(appender.exitCode(), 3) << "the open is refused";

        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        EXPECT_EQ(readAll(path), before) << "nothing was cut or added";
    }
}

TEST(AppendFilePathsTest, TheBytesCutOffADamagedEndAreKeptBesideTheFile)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("Abschnitt-02.xqvx"));
    auto project = sampleProject(3);
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    {
        AppendFile file;
        ASSERT_TRUE(file.open(path, AppendFile::OpenMode::MustExist));
        SaveRecord rec;
        for (int i = 0; i < 400; ++i) {
            ProjectFileCodec::EncodeMeasurement(numberedRecord(100 + i), rec);
            ASSERT_TRUE(file.append(rec));
        }
    }
    QByteArray bytes = readAll(path);
    const qsizetype whole = bytes.size();
    // One length field 100 records before the end is damaged so that its record runs past the end: the
    // records behind it cannot be framed any more, and opening cuts them off with it.
    const qsizetype damaged = whole - 100 * 62;
    ASSERT_EQ(bytes[damaged], '\x11');
    bytes[damaged + 1] = '\xFF';
    bytes[damaged + 2] = '\xFF';
    ASSERT_TRUE(platform::writeFileAtomically(path, bytes));

    const struct
    {
        const char* legend;
        QByteArray tailBefore;
    } cases[] = {{"first cut", {}}, {"a cut again appends", QByteArray("earlier tail")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(platform::writeFileAtomically(path, bytes));
        QFile::remove(CutTailPath(path));
        if (!c.tailBefore.isEmpty()) {
            ASSERT_TRUE(platform::writeFileAtomically(CutTailPath(path), c.tailBefore));
        }
        AppendFile file;
        ASSERT_TRUE(file.open(path, AppendFile::OpenMode::MustExist));
        EXPECT_EQ(file.size(), damaged);
        EXPECT_EQ(file.tailCut(), whole - damaged);
        file.close();
        EXPECT_EQ(readAll(path), bytes.first(damaged));
        EXPECT_EQ(readAll(CutTailPath(path)), c.tailBefore + bytes.sliced(damaged))
            << "every cut byte is kept, after what an earlier cut kept";
    }

    // A whole file is not cut and leaves no copy.
    QFile::remove(CutTailPath(path));
    AppendFile file;
    ASSERT_TRUE(file.open(path, AppendFile::OpenMode::MustExist));
    EXPECT_EQ(file.tailCut(), 0);
    EXPECT_FALSE(QFileInfo::exists(CutTailPath(path)));
}

TEST(AppendFilePathsTest, ADamagedEndWhoseCopyCannotBeKeptIsNotCutAndTheOpenFails)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("Abschnitt-03.xqvx"));
    auto project = sampleProject(3);
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    QByteArray whole = readAll(path);
    SaveRecord rec;
    for (int i = 0; i < 100; ++i) {
        ProjectFileCodec::EncodeMeasurement(numberedRecord(100 + i), rec);
        whole += QByteArray(3 + rec.Length, '\0');
        EncodeSaveRecordFrame(rec,
                              reinterpret_cast<unsigned char*>(whole.data() + whole.size() - 3 - rec.Length));
    }
    // A folder in the copy's place: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(CutTailPath(path)));

    QByteArray damaged = whole;
    const qsizetype at = whole.size() - 100 * 62;
    ASSERT_EQ(damaged[at], '\x11');
    damaged[at + 1] = '\xFF';
    damaged[at + 2] = '\xFF';
    const struct
    {
        const char* legend;
        QByteArray bytes;
        bool opens;
        qsizetype appendAt;
    } cases[] = {
        {"a damaged length with 100 records behind it", damaged, false, 0},
        {"a record cut off while it was written", whole + QByteArray("\x11\x3B\x00\x01\x02\x03", 6), true,
         whole.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(platform::writeFileAtomically(path, c.bytes));
        AppendFile file;
        EXPECT_EQ(file.open(path, AppendFile::OpenMode::MustExist), c.opens);
        EXPECT_EQ(file.size(), c.appendAt);
        file.close();
        EXPECT_EQ(readAll(path), c.opens ? c.bytes.first(c.appendAt) : c.bytes);
    }
}
