#include "project/DataFolders.h"

#include "ProjectFixtures.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "project/ProjectFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSettings = QStringLiteral("Settings");

QString profileValue(const QString& key)
{
    return platform::Profile::getString(kSettings, key);
}

/** Makes a folder read-only for its lifetime; root ignores modes, so tests check `effective()`. */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& path) : mPath(QFile::encodeName(path))
    {
        ::chmod(mPath.constData(), 0555);
    }
    ~ReadOnlyFolder() { ::chmod(mPath.constData(), 0755); }
    static bool effective() { return ::geteuid() != 0; }

private:
    QByteArray mPath;
};

} // namespace

TEST(DataFoldersTest, SanitizeFileNameRemovesSeparatorsReservedAndControlCharactersAndRefusesDots)
{
    struct Case
    {
        const char16_t* legend;
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"colon and slash go, blanks stay", QStringLiteral("Bau: A/B 1"), QStringLiteral("Bau AB 1")},
        {u"all nine reserved characters", QStringLiteral("a\\b\"c/d:e*f?g<h>i|j"),
         QStringLiteral("abcdefghij")},
        {u"control characters", QStringLiteral("a\tb\nc\rd") + QChar(0x7F), QStringLiteral("abcd")},
        {u"a single dot", QStringLiteral("."), QString()},
        {u"two dots", QStringLiteral(".."), QString()},
        {u"two dots made of a traversal", QStringLiteral("../"), QString()},
        {u"three dots are a name", QStringLiteral("..."), QStringLiteral("...")},
        {u"umlauts stay", QStringLiteral("Straße Süd"), QStringLiteral("Straße Süd")},
        {u"only reserved characters", QStringLiteral("/:*?"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.legend).toStdString());
        EXPECT_EQ(SanitizeFileName(c.in), c.out);
    }
    EXPECT_TRUE(IsPlainFileName(QStringLiteral("Abschnitt-01")));
    EXPECT_FALSE(IsPlainFileName(QStringLiteral("../x")));
    EXPECT_FALSE(IsPlainFileName(QString()));
}

TEST(DataFoldersTest, CreatePathLevelsCreatesEveryMissingLevelAndReturnsThePathWithASlash)
{
    TempHome home;
    const QString deep = home.file(QStringLiteral("a/b/c"));
    EXPECT_EQ(CreatePathLevels(deep), deep + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(CreatePathLevels(deep + QLatin1Char('/')), deep + QLatin1Char('/'));
    EXPECT_EQ(CreatePathLevels(QString()), QString());

    ASSERT_TRUE(makeFile(home.file(QStringLiteral("plain")), "x"));
    EXPECT_EQ(CreatePathLevels(home.file(QStringLiteral("plain/below"))), QString());
}

TEST(DataFoldersTest, IsFolderUsableProbesWithoutLeavingAFile)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("f"));
    QDir().mkpath(folder);
    // A taken probe name is skipped.
    ASSERT_TRUE(makeFile(folder + QStringLiteral("/Test00000000.bin"), "taken"));
    EXPECT_TRUE(IsFolderUsable(folder));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Test00000000.bin")});
    EXPECT_FALSE(IsFolderUsable(QString()));
    EXPECT_FALSE(IsFolderUsable(home.file(QStringLiteral("missing"))));
    if (ReadOnlyFolder::effective()) {
        ReadOnlyFolder ro(folder);
        EXPECT_FALSE(IsFolderUsable(folder));
    }
}

TEST(DataFoldersTest, CopyOneFileCopiesWholeAndReportsFailureHonestly)
{
    TempHome home;
    std::vector<int> budgets;
    projectStorageHooks().announceWatchdogBudget = [&budgets](int s) { budgets.push_back(s); };
    QByteArray big(16384 * 3 + 17, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    const QString source = home.file(QStringLiteral("src.bin"));
    ASSERT_TRUE(makeFile(source, big));
    const QString target = home.file(QStringLiteral("dst.bin"));
    ASSERT_TRUE(makeFile(target, QByteArray(100000, 'o'))); // replaced, not merged
    EXPECT_TRUE(CopyOneFile(source, target));
    EXPECT_EQ(readAll(target), big);
    EXPECT_EQ(budgets, (std::vector<int>{120, 0}));

    // A source that cannot be read is a failure, and the target stays as it was.
    EXPECT_FALSE(CopyOneFile(home.file(QStringLiteral("missing.bin")), target));
    EXPECT_EQ(readAll(target), big);
    // A target in a folder that does not exist: false, nothing left behind.
    EXPECT_FALSE(CopyOneFile(source, home.file(QStringLiteral("no/such/dst.bin"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("no"))));
    // A folder is not a file.
    EXPECT_FALSE(CopyOneFile(home.path(), home.file(QStringLiteral("x.bin"))));
    projectStorageHooks() = {};
}

TEST(DataFoldersTest, CopyFolderTreeCopiesEverythingButLinksAndNeverIntoItself)
{
    TempHome home;
    const QString source = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/Project/A.xqvx"), "a"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/Settings/WindowLeft.txt"), "w"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/.hidden"), "h"));
    QDir().mkpath(source + QStringLiteral("/Export"));
    ASSERT_TRUE(makeFile(home.file(QStringLiteral("outside.txt")), "secret"));
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("outside.txt")), source + QStringLiteral("/link.txt")));
    ASSERT_TRUE(QFile::link(home.path(), source + QStringLiteral("/loop")));

    const QString target = home.file(QStringLiteral("Copy"));
    ASSERT_TRUE(CopyFolderTree(source, target));
    EXPECT_EQ(treeOf(target),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("Export/"), QStringLiteral("Project/"),
                           QStringLiteral("Project/A.xqvx"), QStringLiteral("Settings/"),
                           QStringLiteral("Settings/WindowLeft.txt")}));
    EXPECT_EQ(readAll(target + QStringLiteral("/Project/A.xqvx")), QByteArray("a"));

    // A target inside the source gets the source's content once, not itself again and again.
    const QString inner = source + QStringLiteral("/Backup");
    ASSERT_TRUE(CopyFolderTree(source, inner));
    EXPECT_TRUE(QFileInfo::exists(inner + QStringLiteral("/Project/A.xqvx")));
    EXPECT_FALSE(QFileInfo::exists(inner + QStringLiteral("/Backup")));

    EXPECT_FALSE(CopyFolderTree(source, source));
    EXPECT_FALSE(CopyFolderTree(source + QLatin1Char('/'), source));
    EXPECT_FALSE(CopyFolderTree(home.file(QStringLiteral("missing")), home.file(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("x"))));
}

TEST(DataFoldersTest, AFailedTreeCopyLeavesNoPartialTarget)
{
    TempHome home;
    // The second file's copy fails: its name fits below the source but makes the target path too long.
    const QString source = home.file(QStringLiteral("Site"));
    const QString longName = QString(250, QLatin1Char('n'));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/A/one.txt"), "1"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/B/") + longName, "2"));
    QString target = home.file(QStringLiteral("Out"));
    while (target.size() < 3800)
        target += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    EXPECT_FALSE(CopyFolderTree(source, target));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Out"))));
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/A/one.txt")));
}

TEST(DataFoldersTest, ATreeWithANameThatIsNoUtf8FailsToCopyInsteadOfLeavingTheFileOut)
{
    TempHome home;
    const QString source = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/Project/A.xqvx"), "a"));
    // "Ma\xDF.txt" as an old system wrote it in Latin-1.
    const QByteArray raw = QFile::encodeName(source + QStringLiteral("/Project/")) + QByteArray("Ma\xDF.txt");
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "m", 1), 1);
    ::close(fd);
    // The home's own clean-up cannot name it either.
    const auto unlink = qScopeGuard([&raw] { ::unlink(raw.constData()); });
    const QString target = home.file(QStringLiteral("Copy"));
    EXPECT_FALSE(CopyFolderTree(source, target));
    EXPECT_FALSE(QFileInfo::exists(target)) << "a failed copy leaves nothing behind";
}

TEST(DataFoldersTest, ACopyIntoAReadOnlyFolderFailsAndCopiesNothing)
{
    if (!ReadOnlyFolder::effective())
        GTEST_SKIP() << "file modes do not bind the super-user";
    TempHome home;
    const QString source = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/A/one.txt"), "1"));
    const QString locked = home.file(QStringLiteral("Locked"));
    QDir().mkpath(locked);
    ReadOnlyFolder ro(locked);
    EXPECT_FALSE(CopyFolderTree(source, locked + QStringLiteral("/Copy")));
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DataFoldersTest, EnsureDataTreeCreatesTheTreeAndLeavesExistingFilesAlone)
{
    TempHome home;
    const QString site = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(makeFile(site + QStringLiteral("/Settings/WindowLeft.txt"), "keep me"));
    EnsureDataTree(site);
    const QStringList files = {
        QStringLiteral("ErrorData/ErrorData.xqvx"), QStringLiteral("Settings/LocalTime.txt"),
        QStringLiteral("Settings/WindowRight.txt"), QStringLiteral("Settings/CoordinateSystem.txt"),
        QStringLiteral("Settings/DORV-Net.txt"),    QStringLiteral("Settings/DORV-ExportIP.txt"),
        QStringLiteral("Dictionary/Dictionary.txt")};
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const QFileInfo info(site + QLatin1Char('/') + f);
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(info.size(), 0);
    }
    EXPECT_EQ(readAll(site + QStringLiteral("/Settings/WindowLeft.txt")), QByteArray("keep me"));
    for (const char* folder : {"Project", "PlaningData/Lines", "PlaningData/Maps", "Calibration", "Export"})
        EXPECT_TRUE(QFileInfo(site + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;

    // No job site: nothing is created anywhere.
    const QStringList before = treeOf(home.path());
    EnsureDataTree(QString());
    EXPECT_EQ(treeOf(home.path()), before);
}

TEST(DataFoldersTest, SetupDataFoldersMakesTheWorkingFoldersAndRunsTheRequestedCopyOnce)
{
    TempHome home;
    const QString root = home.file(QStringLiteral("Public/"));
    const QString program = home.file(QStringLiteral("Program/"));
    ASSERT_TRUE(makeFile(program + QStringLiteral("DorvXqvData/Dictionary/Deutsch.txt"), "dict"));
    ASSERT_TRUE(makeFile(
        program + QStringLiteral("DorvXqvData/Project/Default Project/Project/Abschnitt-01.xqvx"), "tpl"));
    const QString rewrite = QString::fromUtf16(DataFolders::RewriteValue);
    platform::Registry::instance().createKey(platform::splitRegistryPath(rewrite, true)->fullKey());
    platform::RegWriteString(rewrite, QStringLiteral("1"));

    int asked = 0;
    SetupDataFolders(root, program, [&asked](const QString&, const QString&) {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 0) << "without the marker file the copy runs without asking";
    EXPECT_EQ(platform::RegReadString(rewrite, QString()), QStringLiteral("0"));
    for (const QString& key : DataFolders::WorkingFolderKeys) {
        SCOPED_TRACE(key.toStdString());
        const QString expected = root + QStringLiteral("DorvXqvData/") + key + QLatin1Char('/');
        EXPECT_EQ(profileValue(key), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
    }
    EXPECT_EQ(readAll(root + QStringLiteral("DorvXqvData/Dictionary/Deutsch.txt")), QByteArray("dict"));
    EXPECT_TRUE(QFileInfo::exists(
        root + QStringLiteral("DorvXqvData/Project/Default Project/Project/Abschnitt-01.xqvx")));

    // With the marker, the copy asks first; No keeps the files as they are. "Rewrite" is "0" again.
    ASSERT_TRUE(makeFile(root + QStringLiteral("DorvXqvData/RewriteAck.txt"), ""));
    ASSERT_TRUE(makeFile(program + QStringLiteral("DorvXqvData/Dictionary/Deutsch.txt"), "newer"));
    platform::RegWriteString(rewrite, QStringLiteral("1"));
    SetupDataFolders(root, program, [&asked](const QString&, const QString&) {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readAll(root + QStringLiteral("DorvXqvData/Dictionary/Deutsch.txt")), QByteArray("dict"));
    EXPECT_EQ(platform::RegReadString(rewrite, QString()), QStringLiteral("0"));
}

TEST(DataFoldersTest, LinksPlantedInTheTargetAreReplacedAndNeverWrittenThrough)
{
    TempHome home;
    const QString root = home.file(QStringLiteral("Public/"));
    const QString program = home.file(QStringLiteral("Program/"));
    ASSERT_TRUE(makeFile(program + QStringLiteral("DorvXqvData/Dictionary/Deutsch.txt"), "dict"));
    ASSERT_TRUE(makeFile(program + QStringLiteral("DorvXqvData/Lines/Neu/L.hgl"), "line"));
    const QString outsideFile = home.file(QStringLiteral("outside.txt"));
    const QString outsideFolder = home.file(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(makeFile(outsideFile, "secret"));
    ASSERT_TRUE(QDir().mkpath(outsideFolder));
    // A link where the copy puts a file, and one where it puts a folder.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("DorvXqvData/Dictionary")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("DorvXqvData/Lines")));
    ASSERT_TRUE(QFile::link(outsideFile, root + QStringLiteral("DorvXqvData/Dictionary/Deutsch.txt")));
    ASSERT_TRUE(QFile::link(outsideFolder, root + QStringLiteral("DorvXqvData/Lines/Neu")));
    const QString rewrite = QString::fromUtf16(DataFolders::RewriteValue);
    platform::Registry::instance().createKey(platform::splitRegistryPath(rewrite, true)->fullKey());
    platform::RegWriteString(rewrite, QStringLiteral("1"));

    SetupDataFolders(root, program, [](const QString&, const QString&) { return true; });

    EXPECT_EQ(readAll(outsideFile), QByteArray("secret"));
    EXPECT_TRUE(QDir(outsideFolder).isEmpty());
    const QFileInfo dictionary(root + QStringLiteral("DorvXqvData/Dictionary/Deutsch.txt"));
    EXPECT_FALSE(dictionary.isSymLink());
    EXPECT_EQ(readAll(dictionary.filePath()), QByteArray("dict"));
    const QFileInfo lines(root + QStringLiteral("DorvXqvData/Lines/Neu"));
    EXPECT_FALSE(lines.isSymLink());
    EXPECT_TRUE(lines.isDir());
    EXPECT_EQ(readAll(lines.filePath() + QStringLiteral("/L.hgl")), QByteArray("line"));
}

TEST(DataFoldersTest, AWorkingFolderTheUserSetIsKeptAndNotFilledFromTheProgramFolder)
{
    TempHome home;
    const QString program = home.file(QStringLiteral("Program/"));
    ASSERT_TRUE(makeFile(program + QStringLiteral("DorvXqvData/Lines/L.hgl"), "line"));
    const QString own = home.file(QStringLiteral("Mine/Lines"));
    platform::Profile::writeString(kSettings, QStringLiteral("Lines"), own);
    SetupDataFolder(kSettings, QStringLiteral("Lines"), QStringLiteral("DorvXqvData/Lines/"),
                    home.file(QStringLiteral("Public/")), program);
    EXPECT_EQ(profileValue(QStringLiteral("Lines")), own + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_FALSE(QFileInfo::exists(own + QStringLiteral("/L.hgl")));

    // An empty value gets the public folder, first filled from the program folder's copy.
    SetupDataFolder(kSettings, QStringLiteral("Maps"), QStringLiteral("DorvXqvData/Lines/"),
                    home.file(QStringLiteral("Public/")), program);
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("Public/DorvXqvData/Lines/L.hgl"))));
}

TEST(DataFoldersTest, ThePublicRootLiesBelowTheHomeFolder)
{
    TempHome home;
    EXPECT_EQ(PublicDataRoot(), home.file(QStringLiteral("Public/")));
    EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("Public"))).isDir());
}

TEST(DataFoldersTest, ACopyTheDiskCannotTakeFailsAndLeavesNoTarget)
{
    TempHome home;
    // One block of the copy, which sits in the file's buffer until the commit.
    for (const qsizetype size : {qsizetype{3000}, qsizetype{16384}, qsizetype{100000}}) {
        SCOPED_TRACE(size);
        const QString source = home.file(QStringLiteral("source.bin"));
        const QString target = home.file(QStringLiteral("target.bin"));
        ASSERT_TRUE(writeAll(source, QByteArray(size, 'x')));
        {
            FileSizeLimit full(1000);
            EXPECT_FALSE(CopyOneFile(source, target));
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}
