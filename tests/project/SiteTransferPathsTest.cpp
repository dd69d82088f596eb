// Job-site trees that hold what a plain copy would lose or hang on, and the folder browser's start without
// a known user.
#include "project/SiteTransfer.h"

#include "ProjectFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

QString makeSite(const QString& folder)
{
    for (const QString& sub : SiteTransfer::RequiredFolders)
        QDir().mkpath(folder + QLatin1Char('/') + sub);
    EXPECT_TRUE(makeFile(folder + QStringLiteral("/Project/Abschnitt-01.xqvx"), QByteArray(1000, 'p')));
    EXPECT_TRUE(makeFile(folder + QStringLiteral("/Settings/WindowLeft.txt"), "w"));
    return folder;
}

/** Removes, at the end, files whose names the temporary home cannot spell to remove them. */
class RawFiles
{
public:
    ~RawFiles()
    {
        for (const QByteArray& path : std::as_const(mPaths))
            ::unlink(path.constData());
    }
    bool make(const QByteArray& path)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        mPaths.append(path);
        return ::close(fd) == 0;
    }

private:
    QList<QByteArray> mPaths;
};

} // namespace

TEST(SiteTransferPathsTest, ANameThatIsNoUtf8RefusesImportAndBackupWithItsFolderNamed)
{
    TempHome home;
    RawFiles raw;
    const QString site = makeSite(home.file(QStringLiteral("A")));
    // Listings leave such a name out, so the copy would drop the file and still report success.
    const QString folder = site + QStringLiteral("/PlaningData/Lines");
    ASSERT_TRUE(raw.make(QFile::encodeName(folder) + QByteArray("/Stra\xdf"
                                                                "e.gln")));
    for (const SiteTreeCheck::Use use : {SiteTreeCheck::Use::Import, SiteTreeCheck::Use::Backup}) {
        SCOPED_TRACE(use == SiteTreeCheck::Use::Import ? "import" : "backup");
        const SiteTreeCheck c = CheckSiteTree(site, home.file(QStringLiteral("Copy")), use);
        EXPECT_EQ(c.problem, SiteTreeCheck::Problem::Unreadable);
        EXPECT_TRUE(c.entry.startsWith(folder + QStringLiteral("/Stra"))) << c.entry.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Copy")))) << "a check changes nothing";

    // Names that are UTF-8, umlauts included, are fine.
    const QString other = makeSite(home.file(QStringLiteral("B")));
    ASSERT_TRUE(makeFile(other + QStringLiteral("/PlaningData/Lines/Straße.gln"), "l"));
    const SiteTreeCheck ok =
        CheckSiteTree(other, home.file(QStringLiteral("Copy")), SiteTreeCheck::Use::Import);
    EXPECT_TRUE(ok.ok()) << ok.entry.toStdString();
    EXPECT_EQ(ok.files, 3);
}

TEST(SiteTransferPathsTest, ABackupLeavesPipesAndLinksOutAndDoesNotWaitOnThem)
{
    TempHome home;
    const QString site = makeSite(home.file(QStringLiteral("A")));
    const QString pipe = site + QStringLiteral("/Export/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(site, site + QStringLiteral("/Settings/loop")));
    const QString target = home.file(QStringLiteral("Backup"));

    const SiteTreeCheck c = CheckSiteTree(site, target, SiteTreeCheck::Use::Backup);
    ASSERT_TRUE(c.ok()) << c.entry.toStdString();
    EXPECT_EQ(c.files, 2);
    EXPECT_EQ(c.bytes, 1001);

    SiteCopyJob job;
    ASSERT_TRUE(job.start(site, target));
    // A copy that opened the pipe would wait for a writer for ever.
    for (int i = 0; i < 2500 && !job.finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    ASSERT_TRUE(job.finished());
    EXPECT_TRUE(job.succeeded());
    QStringList expected = treeOf(site);
    expected.removeAll(QStringLiteral("Export/pipe"));
    expected.removeAll(QStringLiteral("Settings/loop"));
    EXPECT_EQ(treeOf(target), expected);
    EXPECT_EQ(readAll(target + QStringLiteral("/Settings/WindowLeft.txt")), QByteArray("w"));
}

TEST(SiteTransferPathsTest, WithoutAKnownUserTheBrowserStartsInTheHomeFolder)
{
    const QByteArray user = qgetenv("USER");
    const bool hadUser = qEnvironmentVariableIsSet("USER");
    const QString home = QDir::homePath() + QLatin1Char('/');
    qunsetenv("USER");
    EXPECT_EQ(TransferStartFolder(), home);
    // A user with no medium mounted.
    qputenv("USER", "dorv-niemand-ohne-stick");
    EXPECT_EQ(TransferStartFolder(), home);
    if (hadUser)
        qputenv("USER", user);
    else
        qunsetenv("USER");
}
