#include "project/SiteTransfer.h"

#include "ProjectFixtures.h"
#include "project/DataFolders.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace {

/** A job site with its seven sub-folders and a project file. */
QString makeSite(const QString& folder)
{
    for (const QString& sub : SiteTransfer::RequiredFolders)
        QDir().mkpath(folder + QLatin1Char('/') + sub);
    EXPECT_TRUE(makeFile(folder + QStringLiteral("/Project/Abschnitt-01.xqvx"), QByteArray(1000, 'p')));
    EXPECT_TRUE(makeFile(folder + QStringLiteral("/Settings/WindowLeft.txt"), "w"));
    return folder;
}

} // namespace

TEST(SiteTransferTest, ImportNeedsTheSevenFoldersInTheirOrder)
{
    TempHome home;
    const QString site = makeSite(home.file(QStringLiteral("A")));
    const SiteTreeCheck fine =
        CheckSiteTree(site, home.file(QStringLiteral("Work/A")), SiteTreeCheck::Use::Import);
    EXPECT_TRUE(fine.ok());
    EXPECT_EQ(fine.files, 2);
    EXPECT_EQ(fine.bytes, 1001);

    // The first missing folder in test order is named; a link named like the folder does not count.
    ASSERT_TRUE(QDir(site + QStringLiteral("/Export")).removeRecursively());
    ASSERT_TRUE(QDir(site + QStringLiteral("/Calibration")).removeRecursively());
    SiteTreeCheck missing = CheckSiteTree(site, QString(), SiteTreeCheck::Use::Import);
    EXPECT_EQ(missing.problem, SiteTreeCheck::Problem::MissingFolder);
    EXPECT_EQ(missing.entry, site + QStringLiteral("/Calibration"));
    ASSERT_TRUE(QFile::link(home.path(), site + QStringLiteral("/Calibration")));
    missing = CheckSiteTree(site, QString(), SiteTreeCheck::Use::Import);
    EXPECT_EQ(missing.entry, site + QStringLiteral("/Calibration"));
    // A backup of the open job site does not ask for them.
    EXPECT_TRUE(CheckSiteTree(site, home.file(QStringLiteral("B")), SiteTreeCheck::Use::Backup).ok());
}

TEST(SiteTransferTest, HostileTreesAreRefusedForImportWithTheEntryNamed)
{
    TempHome home;
    const QString site = makeSite(home.file(QStringLiteral("A")));
    const QString loop = site + QStringLiteral("/Settings/loop");
    ASSERT_TRUE(QFile::link(site, loop));
    SiteTreeCheck c = CheckSiteTree(site, QString(), SiteTreeCheck::Use::Import);
    EXPECT_EQ(c.problem, SiteTreeCheck::Problem::Link);
    EXPECT_EQ(c.entry, loop);
    EXPECT_TRUE(CheckSiteTree(site, QString(), SiteTreeCheck::Use::Backup).ok())
        << "a backup leaves links out";
    QFile::remove(loop);

    const QString fifo = site + QStringLiteral("/Export/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    c = CheckSiteTree(site, QString(), SiteTreeCheck::Use::Import);
    EXPECT_EQ(c.problem, SiteTreeCheck::Problem::SpecialFile);
    EXPECT_EQ(c.entry, fifo);
    QFile::remove(fifo);

    // A target inside the tree: directly, below a sub-folder, or through a link to it.
    for (const QString& target :
         {site, site + QStringLiteral("/Project/A"), site + QStringLiteral("/x/y/A")}) {
        SCOPED_TRACE(target.toStdString());
        c = CheckSiteTree(site, target, SiteTreeCheck::Use::Import);
        EXPECT_EQ(c.problem, SiteTreeCheck::Problem::TargetInside);
    }
    ASSERT_TRUE(QFile::link(site, home.file(QStringLiteral("alias"))));
    EXPECT_EQ(
        CheckSiteTree(site, home.file(QStringLiteral("alias/Project/A")), SiteTreeCheck::Use::Import).problem,
        SiteTreeCheck::Problem::TargetInside);
    EXPECT_EQ(CheckSiteTree(site, site + QStringLiteral("/Backup"), SiteTreeCheck::Use::Backup).problem,
              SiteTreeCheck::Problem::TargetInside);
    EXPECT_TRUE(CheckSiteTree(site, home.file(QStringLiteral("A_1")), SiteTreeCheck::Use::Import).ok())
        << "a sibling whose name begins alike is outside";
}

TEST(SiteTransferTest, NamesOfImportAndBackupTargets)
{
    TempHome home;
    const QString root = home.file(QStringLiteral("Work/"));
    EXPECT_EQ(ImportTarget(root, QStringLiteral("A")), root + QStringLiteral("A"));
    QDir().mkpath(root + QStringLiteral("A"));
    EXPECT_EQ(ImportTarget(root, QStringLiteral("A")), root + QStringLiteral("A_1"));
    QDir().mkpath(root + QStringLiteral("A_1"));
    EXPECT_EQ(ImportTarget(home.file(QStringLiteral("Work")), QStringLiteral("A")),
              root + QStringLiteral("A_2"));
    // A site name that holds a placeholder of the name pattern keeps it.
    QDir().mkpath(root + QStringLiteral("B%2"));
    EXPECT_EQ(ImportTarget(root, QStringLiteral("B%2")), root + QStringLiteral("B%2_1"));

    // The template's name in another case would make a job site the open dialog never lists; the template's
    // own name is the template.
    EXPECT_EQ(ImportTarget(root, QStringLiteral("DEFAULT PROJECT")),
              root + QStringLiteral("DEFAULT PROJECT_1"));
    EXPECT_EQ(ImportTarget(root, QStringLiteral("Default Project")),
              root + QStringLiteral("Default Project"));
    // The open dialog lists no name with a character a job-site name cannot hold.
    EXPECT_EQ(ImportTarget(root, QStringLiteral("Los 1: Nord")), root + QStringLiteral("Los 1 Nord"));
    EXPECT_EQ(ImportTarget(root, QStringLiteral("A?")), root + QStringLiteral("A_2"))
        << "A and A_1 are taken";
    EXPECT_EQ(ImportTarget(root, QStringLiteral("???")), QString());

    EXPECT_EQ(BackupTarget(QStringLiteral("/media/stick"), QStringLiteral("A"),
                           QDateTime(QDate(2026, 2, 3), QTime(9, 5, 7))),
              QStringLiteral("/media/stick/A(03.02.2026 09-05-07)"));
    EXPECT_EQ(LastFolderName(QStringLiteral("/data/Work/Site A/")), QStringLiteral("Site A"));

    const QString media = home.file(QStringLiteral("media/user"));
    EXPECT_EQ(TransferStartFolder({media}), QDir::homePath() + QLatin1Char('/')) << "no medium";
    QDir().mkpath(media + QStringLiteral("/STICK"));
    QDir().mkpath(media + QStringLiteral("/CARD"));
    EXPECT_EQ(TransferStartFolder({home.file(QStringLiteral("none")), media}),
              media + QStringLiteral("/CARD/"));
}

TEST(SiteTransferTest, ACopyReportsItsBytesAndAStopLeavesNoTarget)
{
    TempHome home;
    const QString site = makeSite(home.file(QStringLiteral("A")));
    ASSERT_TRUE(makeFile(site + QStringLiteral("/Export/big.bin"), QByteArray(4 << 20, 'b')));

    {
        SiteCopyJob job;
        ASSERT_TRUE(job.start(site, home.file(QStringLiteral("Copy"))));
        EXPECT_FALSE(job.start(site, home.file(QStringLiteral("Other"))));
        while (!job.finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(job.succeeded());
        EXPECT_EQ(job.bytesDone(), (4 << 20) + 1001);
        EXPECT_EQ(treeOf(home.file(QStringLiteral("Copy"))), treeOf(site));
    }
    // A progress that says stop after the first block of the big file: the copy fails and takes itself back.
    qint64 heard = 0;
    EXPECT_FALSE(CopyFolderTree(site, home.file(QStringLiteral("Stopped")), [&heard](qint64 bytes) {
        heard += bytes;
        return heard < (1 << 20);
    }));
    EXPECT_GE(heard, 1 << 20);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Stopped"))));
}

TEST(SiteTransferTest, ASiteCopyNeverStandsUnderItsNameBeforeItIsWhole)
{
    TempHome home;
    const QString site = makeSite(home.file(QStringLiteral("A")));
    ASSERT_TRUE(makeFile(site + QStringLiteral("/Export/big.bin"), QByteArray(1 << 20, 'b')));
    const QString into = home.file(QStringLiteral("Ziel"));
    ASSERT_TRUE(QDir().mkpath(into));
    // What an earlier copy cut off by a power loss left behind is no one's job site, and stays untouched.
    const QString leftover = into + QStringLiteral("/.partial-copy/A");
    ASSERT_TRUE(makeFile(leftover + QStringLiteral("/Project/Abschnitt-01.xqvx"), "cut off"));

    const QString target = into + QStringLiteral("/A");
    int blocks = 0;
    int seenUnderItsName = 0;
    ASSERT_TRUE(CopySiteTree(site, target, [&](qint64) {
        ++blocks;
        if (QFileInfo::exists(target))
            ++seenUnderItsName;
        return true;
    }));
    EXPECT_GT(blocks, 2);
    EXPECT_EQ(seenUnderItsName, 0) << "a copy cut off here would look like a whole job site";
    EXPECT_EQ(treeOf(target), treeOf(site));
    EXPECT_EQ(readAll(leftover + QStringLiteral("/Project/Abschnitt-01.xqvx")), QByteArray("cut off"));
    EXPECT_EQ(
        QDir(into + QStringLiteral("/.partial-copy")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("A")});

    // A stopped copy leaves neither the target nor anything beside it; a taken target is refused.
    const QString second = into + QStringLiteral("/B");
    EXPECT_FALSE(CopySiteTree(site, second, [](qint64) { return false; }));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(
        QDir(into + QStringLiteral("/.partial-copy")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("A")});
    EXPECT_FALSE(CopySiteTree(site, target, {}));
    EXPECT_EQ(treeOf(target), treeOf(site));

    // Without a leftover the holder goes again after the copy.
    const QString clean = home.file(QStringLiteral("Sauber"));
    ASSERT_TRUE(QDir().mkpath(clean));
    ASSERT_TRUE(CopySiteTree(site, clean + QStringLiteral("/A"), {}));
    EXPECT_EQ(QDir(clean).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("A")});
}
