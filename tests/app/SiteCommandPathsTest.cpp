// The import of a job site (32854) and the backup of the open one (button 1525) when they cannot be done
// whole: a disk that takes no more, a target inside the job site, a name the program cannot read, no
// working folder, a backup folder of the same second.
#include "app/SiteCommands.h"

#include "core/GlobalDataBlock.h"
#include "platform/Profile.h"
#include "project/ProjectFixtures.h"
#include "project/SiteTransfer.h"
#include "support/FileSizeLimit.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include <fcntl.h>
#include <unistd.h>

using dialogtest::whenModal;

namespace {

// Sends the import and backup commands to a program window, answers their dialogs and judges the
// result by the message box texts and by folder trees taken before and after. The dialog names the
// source of an import but the target of a backup, whose source is the global SiteFolder, so a test
// sets that field before it runs a backup. makeSite() builds the job sites on disk and run()
// performs one command.
const QString kSettings = QStringLiteral("Settings");

class SiteCommandPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.started);
        workRoot = platform::Profile::getString(kSettings, QStringLiteral("Project"));
        // With an empty root, workRoot + "Baustelle" would be a relative path and the job site
        // would land in the current directory.
        ASSERT_FALSE(workRoot.isEmpty());
    }
    // The temporary home cannot remove what it cannot name.
    void TearDown() override
    {
        // gtest calls TearDown before it destroys the fixture, so these files are gone before
        // program and its home are.
        for (const QByteArray& path : std::as_const(latin1Files))
            ::unlink(path.constData());
    }
    /** A file whose name is Latin-1, as older systems and archives write it: no UTF-8. */
    bool makeLatin1Named(const QString& folder)
    {
        // The literal is split because a hex escape takes every hex digit that follows: written
        // together, "\xfcf" would swallow the f of "fung" and no longer fit a char.
        const QByteArray path = QFile::encodeName(folder) + QByteArray("/Pr\xfc"
                                                                       "fung.txt");
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        // Noted as soon as the file is open, so TearDown removes it even if the write below fails.
        latin1Files.append(path);
        const bool written = ::write(fd, "x", 1) == 1;
        // close() stands first so that && cannot skip it after a failed write, which would leak
        // the descriptor.
        return ::close(fd) == 0 && written;
    }
    QString makeSite(const QString& folder, qsizetype bigBytes = 0)
    {
        // Takes the folder list from SiteTransfer itself, so the test sites follow when that list
        // changes.
        for (const QString& sub : SiteTransfer::RequiredFolders)
            EXPECT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + sub));
        EXPECT_TRUE(makeFile(folder + QStringLiteral("/Project/Abschnitt-01.xqvx"), QByteArray(5000, 'p')));
        EXPECT_TRUE(makeFile(folder + QStringLiteral("/Settings/WindowLeft.txt"), "links"));
        if (bigBytes > 0) {
            EXPECT_TRUE(makeFile(folder + QStringLiteral("/Export/big.bin"), QByteArray(bigBytes, 'b')));
        }
        return folder;
    }
    /** Runs a command that browses for `folder`; returns the texts of the message boxes it showed. */
    QStringList run(int id, const QString& folder)
    {
        QStringList texts;
        // Both handlers are set up before the command, because its dialogs run modally inside
        // OnCommand and the test gets control back only after they close. The lambda can hold
        // texts by reference for the same reason.
        dialogtest::whenFileDialog(folder);
        whenModal<QMessageBox>([&texts](QMessageBox* box) {
            texts.append(box->text());
            box->accept();
        });
        program.view()->OnCommand(id);
        return texts;
    }

    dialogtest::ProgramWindow program;
    // Folder names are appended to it directly, so it must end in a slash.
    QString workRoot;
    QList<QByteArray> latin1Files;
};

} // namespace

TEST_F(SiteCommandPathsTest, ACopyTheDiskCannotTakeIsReportedAsFailedAndLeavesNoHalfCopy)
{
    const QString stick = program.home.file(QStringLiteral("Stick"));
    const QString imported = makeSite(stick + QStringLiteral("/Gross"), 3 << 20);
    const QString open = makeSite(workRoot + QStringLiteral("Baustelle"), 3 << 20);
    const QString backups = program.home.file(QStringLiteral("Sicherung"));
    ASSERT_TRUE(QDir().mkpath(backups));
    const struct
    {
        const char* legend;
        int command;
        QString chosen;
        QString source;
        QString target; //!< where the copy would have landed
    } cases[] = {
        {"import", Cmd::ID_DATEI_IMPORT, imported, imported, workRoot + QStringLiteral("Gross")},
        {"backup", Cmd::IDC_SPEICHERN_BTN, backups, open, QString()},
    };
    globalData().SiteFolder = open;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const QStringList sourceBefore = treeOf(c.source);
        QStringList texts;
        {
            // The limit is 1,048,576 bytes and big.bin has 3,145,728, while the other files
            // makeSite() writes hold 5000 and 5 bytes. The limit object lives only in this block,
            // around the command and not around the checks.
            FileSizeLimit full(1 << 20); // the big file does not fit
            texts = run(c.command, c.chosen);
        }
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.first().contains(QStringLiteral("fehlgeschlagen"))) << texts.first().toStdString();
        EXPECT_FALSE(texts.first().contains(QStringLiteral("beendet"))) << "a failure is no success";
        EXPECT_EQ(treeOf(c.source), sourceBefore);
        // The name of a backup folder depends on the time, so that case gives no target; the check
        // after the loop looks at the whole backup folder instead.
        if (!c.target.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.target));
        }
    }
    EXPECT_TRUE(treeOf(backups).isEmpty()) << treeOf(backups).join(QLatin1Char(' ')).toStdString();
}

TEST_F(SiteCommandPathsTest, ABackupThatCannotBeMadeWholeIsRefusedAndCopiesNothing)
{
    const QString site = makeSite(workRoot + QStringLiteral("Baustelle"));
    globalData().SiteFolder = site;
    const QString stick = program.home.file(QStringLiteral("Stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    const struct
    {
        const char* legend;
        std::function<void()> make;
        QString chosen;
        QString reason;
    } cases[] = {
        {"backup folder inside the job site", [] {}, site + QStringLiteral("/Export"),
         QStringLiteral("Das Ziel liegt im kopierten Verzeichnis")},
        {"a file name the program cannot read",
         [&] { EXPECT_TRUE(makeLatin1Named(site + QStringLiteral("/Export"))); }, stick,
         QStringLiteral("Nicht lesbar")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Made here and not before the loop, because both cases share one site and the unreadable
        // name must not exist during the first. It also precedes siteBefore, so the new file is
        // not taken for a change.
        c.make();
        const QStringList siteBefore = treeOf(site);
        const QStringList texts = run(Cmd::IDC_SPEICHERN_BTN, c.chosen);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.first().contains(c.reason)) << texts.first().toStdString();
        EXPECT_FALSE(texts.first().contains(QStringLiteral("beendet")));
        EXPECT_EQ(treeOf(site), siteBefore);
        EXPECT_TRUE(treeOf(stick).isEmpty());
    }
}

TEST_F(SiteCommandPathsTest, AnImportWithAnUnreadableNameOrNoWorkingFolderIsRefused)
{
    const QString stick = program.home.file(QStringLiteral("Stick"));
    // Unique, so that a copy into the file system's root would be seen and nothing else is met there.
    const QString rootless = QStringLiteral("DorvOhneZiel%1").arg(QCoreApplication::applicationPid());
    const struct
    {
        const char* legend;
        std::function<QString()> make;
        QString reason;
        QString wrongTarget;
    } cases[] = {
        {"a file name the program cannot read",
         [&] {
             const QString s = makeSite(stick + QStringLiteral("/Latin"));
             EXPECT_TRUE(makeLatin1Named(s + QStringLiteral("/Settings")));
             return s;
         },
         QStringLiteral("Nicht lesbar"), workRoot + QStringLiteral("Latin")},
        {"no working folder for job sites",
         [&] {
             // Only the profile entry is emptied; workRoot keeps the path read in SetUp for the
             // restore after the loop. An empty root joined to the folder name with a slash gives
             // the wrongTarget of this case.
             platform::Profile::writeString(kSettings, QStringLiteral("Project"), QString());
             return makeSite(stick + QLatin1Char('/') + rootless);
         },
         QString(), QStringLiteral("/") + rootless},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const QString folder = c.make();
        const QStringList sourceBefore = treeOf(folder);
        const QStringList texts = run(Cmd::ID_DATEI_IMPORT, folder);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(
            texts.first().startsWith(QStringLiteral("\"%1/\" ist kein Projektverzeichnis").arg(folder)))
            << texts.first().toStdString();
        // The second case gives no reason of its own, so there the start of the text, checked
        // above, decides.
        EXPECT_TRUE(texts.first().contains(c.reason)) << texts.first().toStdString();
        EXPECT_EQ(treeOf(folder), sourceBefore);
        EXPECT_FALSE(QFileInfo::exists(c.wrongTarget));
    }
    platform::Profile::writeString(kSettings, QStringLiteral("Project"), workRoot);
}

TEST_F(SiteCommandPathsTest, ABackupInASecondThatHasOneAlreadyGetsAFolderOfItsOwn)
{
    const QString site = makeSite(workRoot + QStringLiteral("Baustelle"));
    globalData().SiteFolder = site;
    const QString stick = program.home.file(QStringLiteral("Stick"));
    // Earlier backups for every second the command may stamp: none of them may be touched.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // Takes the names from now to now + 59 s, so the command meets an existing folder as long as
    // it stamps its backup within that minute.
    for (int s = 0; s < 60; ++s) {
        const QString folder = BackupTarget(stick, QStringLiteral("Baustelle"), now.addSecs(s));
        ASSERT_TRUE(makeFile(folder + QStringLiteral("/alt.txt"), "alt"));
        earlier.append(QFileInfo(folder).fileName());
    }
    const QStringList texts = run(Cmd::IDC_SPEICHERN_BTN, stick);
    ASSERT_EQ(texts, QStringList{QStringLiteral("Speichervorgang beendet.")});
    QStringList made = QDir(stick).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : earlier) {
        EXPECT_EQ(treeOf(stick + QLatin1Char('/') + name), QStringList{QStringLiteral("alt.txt")});
        made.removeOne(name);
    }
    ASSERT_EQ(made.size(), 1);
    // chopped(2) cuts off the "_1": for an earlier folder N the new one must be N_1, so the stamp
    // is kept and only the suffix tells the two apart.
    EXPECT_TRUE(earlier.contains(made.first().chopped(2)) && made.first().endsWith(QStringLiteral("_1")))
        << made.first().toStdString();
    EXPECT_EQ(treeOf(stick + QLatin1Char('/') + made.first()), treeOf(site));
}
