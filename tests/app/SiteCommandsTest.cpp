// The working folders, the import of a job site and the backup of the open
// one, as the running program's commands 32850, 32854 and button 1525 do them.
#include "app/SiteCommands.h"

#include "app/dialogs/RegDirDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "project/DataFolders.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectLoader.h"
#include "project/ProjectFile.h"
#include "project/AppendFailures.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectFixtures.h"
#include "project/ProjectOpening.h"
#include "project/SiteTransfer.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>

#include <sys/stat.h>

using dialogtest::keepScreenshot;
using dialogtest::whenModal;

namespace {

// Profile section that these tests pass with the keys Project, Lines, Maps and Calibration.
const QString kSettings = QStringLiteral("Settings");

/** Picks `folder` in the next folder browser; an empty folder cancels it. */
void chooseFolder(const QString& folder)
{
    dialogtest::whenFileDialog(folder);
}

/** Collects the texts of the message boxes that come up, answering each with OK. */
class MessageLog
{
public:
    // The handler keeps a pointer to this log, so the log has to live until the box has come up.
    // As a fixture member it lasts for the whole test.
    void expect()
    {
        whenModal<QMessageBox>([this](QMessageBox* box) {
            texts.append(box->text());
            box->accept();
        });
    }
    // Grows with the boxes answered. Tests that loop remove their entry with takeFirst(), so that
    // the size check of the next round can again expect exactly 1.
    QStringList texts;
};

// The tests drive the view through OnCommand() and then compare folder trees on disk, message
// texts and profile values, so they check what a command leaves behind.
class SiteCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test sends
        // commands to a program that did not start.
        ASSERT_TRUE(program.started);
        // The tests append a site's name directly, as in workRoot + "A_1", so they rely on this
        // value ending with a separator.
        workRoot = platform::Profile::getString(kSettings, QStringLiteral("Project"));
        ASSERT_FALSE(workRoot.isEmpty()) << "the start-up sets up the working folders";
    }
    // Builds a folder with all the sub-folders the import asks for and two files of known content.
    // The section file is filler of 5000 equal bytes and not a readable project; a test that needs
    // records writes the section with WriteProject() first. The folder is returned so that the
    // call can stand where a path is needed.
    QString makeSite(const QString& folder)
    {
        // ASSERT_TRUE needs a function returning void, so the checks in here are EXPECT_TRUE: a
        // failed set-up is reported, but the test goes on.
        for (const QString& sub : SiteTransfer::RequiredFolders)
            EXPECT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + sub));
        EXPECT_TRUE(makeFile(folder + QStringLiteral("/Project/Abschnitt-01.xqvx"), QByteArray(5000, 'p')));
        EXPECT_TRUE(makeFile(folder + QStringLiteral("/Settings/WindowLeft.txt"), "links"));
        return folder;
    }
    // Returns only once the command has ended, its modal dialogs included. Whatever answers those
    // dialogs must therefore be armed before this call, or the test would hang in it.
    void command(int id) { program.view()->OnCommand(id); }

    dialogtest::ProgramWindow program;
    QString workRoot;
    MessageLog messages;
};

} // namespace

TEST_F(SiteCommandsTest, ImportingAJobSiteTwiceGivesNameOneThenNameTwo)
{
    const QString source = makeSite(program.home.file(QStringLiteral("Stick/A")));
    // The folder is left empty: its existence alone makes the name taken. The first import
    // therefore goes to A_1, and the second, finding A and A_1, goes to A_2.
    ASSERT_TRUE(QDir().mkpath(workRoot + QStringLiteral("A"))); // a job site of that name exists
    for (const char* expected : {"A_1", "A_2"}) {
        SCOPED_TRACE(expected);
        chooseFolder(source);
        messages.expect();
        command(Cmd::ID_DATEI_IMPORT);
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_EQ(messages.texts.takeFirst(), QStringLiteral("Wiederherstellung beendet."));
        // Compares the whole tree with the source, so a file left out or added by the copy fails
        // the test even though the message reported success.
        EXPECT_EQ(treeOf(workRoot + QLatin1String(expected)), treeOf(source));
    }
    EXPECT_EQ(readAll(workRoot + QStringLiteral("A_2/Settings/WindowLeft.txt")), QByteArray("links"));

    // Cancel in the folder browser does nothing at all.
    chooseFolder(QString());
    command(Cmd::ID_DATEI_IMPORT);
    // Leaves time for anything the command might have posted to the event loop before its absence
    // is checked.
    QTest::qWait(50);
    // A_3 is the name a third import would have taken, as A, A_1 and A_2 are in use by now.
    EXPECT_FALSE(QFileInfo::exists(workRoot + QStringLiteral("A_3")));
    EXPECT_TRUE(messages.texts.isEmpty());

    // Not while Online.
    sharedRuntime().Online = 1;
    // The view's inputs are gathered anew for this call, so the changed flag counts at once,
    // without a call of UpdateCommandStates().
    EXPECT_FALSE(CommandEnabled(Cmd::ID_DATEI_IMPORT, program.view()->commandInputs()));
    // Puts the shared flag back for what runs later. The check after it also shows that the flag
    // alone had blocked the import.
    sharedRuntime().Online = 0;
    EXPECT_TRUE(CommandEnabled(Cmd::ID_DATEI_IMPORT, program.view()->commandInputs()));
}

TEST_F(SiteCommandsTest, AJobSiteNamedLikeTheTemplateInAnotherCaseIsImportedWhereTheOpenDialogListsIt)
{
    // The name equals the template's only when case is ignored. The import still has to treat it
    // as taken and add "_1", although no folder with exactly this spelling is in the working
    // folder.
    const QString source = makeSite(program.home.file(QStringLiteral("Stick/default project")));
    chooseFolder(source);
    messages.expect();
    command(Cmd::ID_DATEI_IMPORT);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(), QStringLiteral("Wiederherstellung beendet."));
    EXPECT_FALSE(QFileInfo::exists(workRoot + QStringLiteral("default project")));
    EXPECT_EQ(treeOf(workRoot + QStringLiteral("default project_1")), treeOf(source));
    EXPECT_TRUE(ListJobSites(workRoot).contains(QStringLiteral("default project_1")))
        << "the import said it was done, but the open dialog never shows the job site";
}

TEST_F(SiteCommandsTest, AFolderNameNoJobSiteCanHoldIsImportedUnderANameTheOpenDialogLists)
{
    // Characters a site's name cannot hold are dropped, not replaced, while the spaces between
    // words stay: "Los 1: Nord" loses only its colon and becomes "Los 1 Nord". The doubled
    // backslash is a single one in the folder's name, here an ordinary character and no separator,
    // so "Nord" and "Süd" are joined.
    const struct
    {
        const char* folder;
        const char* site;
    } cases[] = {{"Los 1: Nord", "Los 1 Nord"}, {"B?*", "B"}, {"Nord\\S\u00fcd <2>", "NordS\u00fcd 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The names are held as UTF-8 bytes. Read as Latin-1, the ü would turn into two
        // characters, and the folder made would not be the one meant.
        const QString source =
            makeSite(program.home.file(QStringLiteral("Stick/") + QString::fromUtf8(c.folder)));
        chooseFolder(source);
        messages.expect();
        command(Cmd::ID_DATEI_IMPORT);
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_EQ(messages.texts.takeFirst(), QStringLiteral("Wiederherstellung beendet."));
        const QString site = QString::fromUtf8(c.site);
        EXPECT_FALSE(QFileInfo::exists(workRoot + QString::fromUtf8(c.folder)));
        EXPECT_EQ(treeOf(workRoot + site), treeOf(source));
        EXPECT_TRUE(ListJobSites(workRoot).contains(site))
            << "the import said it was done, but the open dialog never shows the job site";
    }

    // Nothing left of the name: refused, nothing copied.
    const QString source = makeSite(program.home.file(QStringLiteral("Stick/???")));
    // Hidden entries are listed too, so that a leftover whose name begins with a dot would also
    // show up as a difference.
    const QStringList before =
        QDir(workRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    chooseFolder(source);
    messages.expect();
    command(Cmd::ID_DATEI_IMPORT);
    ASSERT_EQ(messages.texts.size(), 1);
    // Rules out only the success text, which leaves the wording of the refusal open.
    EXPECT_NE(messages.texts.first(), QStringLiteral("Wiederherstellung beendet."));
    EXPECT_EQ(QDir(workRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

TEST_F(SiteCommandsTest, AHostileImportFolderIsRefusedWithAMessageAndNothingIsCopied)
{
    const QString stick = program.home.file(QStringLiteral("Stick"));
    // Both this snapshot and the check at the end use the path read in SetUp(). They keep looking
    // at the first working folder even after the last case has pointed the Project key elsewhere.
    const QStringList before = treeOf(workRoot);
    struct Case
    {
        const char* legend;
        // Runs only when its case comes up in the loop, not when the table is built. The last case
        // depends on this, since it changes the profile and would otherwise upset the cases before
        // it.
        std::function<QString()> make; //!< the folder to choose
        QString reason;                //!< a piece of the message besides the folder
    };
    const Case cases[] = {
        {"missing sub-folder",
         [&] {
             const QString s = makeSite(stick + QStringLiteral("/NoExport"));
             QDir(s + QStringLiteral("/Export")).removeRecursively();
             return s;
         },
         QString()},
        {"link loop",
         [&] {
             const QString s = makeSite(stick + QStringLiteral("/Loop"));
             // The link inside the site points back to the site itself. A copy that followed it
             // would go down through Settings/loop/Settings/loop and so on without reaching an
             // end.
             EXPECT_TRUE(QFile::link(s, s + QStringLiteral("/Settings/loop")));
             return s;
         },
         QStringLiteral("Verknüpfung")},
        {"fifo",
         [&] {
             const QString s = makeSite(stick + QStringLiteral("/Fifo"));
             // Opening a pipe for reading normally blocks until something writes to it, so a copy
             // that took it for an ordinary file would hang here. The import has to find it by its
             // type first.
             EXPECT_EQ(::mkfifo(QFile::encodeName(s + QStringLiteral("/Export/pipe")).constData(), 0600), 0);
             return s;
         },
         QStringLiteral("Pipe")},
        {"target inside the source",
         [&] {
             // The working folder for job sites lies inside the job site being imported.
             const QString s = makeSite(stick + QStringLiteral("/Outer"));
             // The target would now be Outer/Project/Outer, so the copy would run into its own
             // output. The key is not put back within this test, so this case has to stay the last
             // one: a case after it would import into this folder.
             platform::Profile::writeString(kSettings, QStringLiteral("Project"),
                                            s + QStringLiteral("/Project/"));
             return s;
         },
         QStringLiteral("Ziel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const QString folder = c.make();
        // Taken after make(), so the link or the pipe belongs to the expected state and only a
        // change by the import counts.
        const QStringList sourceBefore = treeOf(folder);
        chooseFolder(folder);
        messages.expect();
        command(Cmd::ID_DATEI_IMPORT);
        ASSERT_EQ(messages.texts.size(), 1);
        const QString text = messages.texts.takeFirst();
        // The message names the folder with a slash appended, so "%1/" is filled with the path as
        // chosen. The particular reason may stand anywhere in the text and is looked for
        // separately.
        EXPECT_TRUE(text.startsWith(
            QStringLiteral("\"%1/\" ist kein Projektverzeichnis. Vorgang abgebrochen.").arg(folder)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        // In the last case the target lies within the source, so this also shows that no partial
        // copy was left there.
        EXPECT_EQ(treeOf(folder), sourceBefore);
    }
    EXPECT_EQ(treeOf(workRoot), before);
}

TEST_F(SiteCommandsTest, AFolderNamedLikeMarkupIsNamedAsWrittenInTheMessage)
{
    // A stick's folder may bear any name: this one would be drawn bold with a picture as rich text
    // (no quotes: the folder browser would read them as a list of names).
    const QString folder =
        makeSite(program.home.file(QStringLiteral("Stick/<b>Baustelle<img src=x.png><table>")));
    // A folder without Export is refused, which is what brings its name into a message box.
    QDir(folder + QStringLiteral("/Export")).removeRecursively();
    chooseFolder(folder);
    QString text;
    // Starts as a value the test does not accept, so the format check fails if no box comes up.
    Qt::TextFormat format = Qt::AutoText;
    // A handler of its own instead of the message log, because the box's text format is needed as
    // well and can be read only while the box exists.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        format = box->textFormat();
        box->accept();
    });
    command(Cmd::ID_DATEI_IMPORT);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\"%1/\" ist kein Projektverzeichnis.").arg(folder)))
        << text.toStdString();
    // text() returns the same string however the box draws it, so the format needs its own check.
    // With Qt::AutoText, the default, Qt would take a text that looks like markup for rich text.
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(SiteCommandsTest, TheBackupLandsInAFolderNamedWithItsDateAndTime)
{
    const QString site = makeSite(workRoot + QStringLiteral("Baustelle"));
    // The backup takes its source from the open job site in the global data; only the destination
    // is asked for.
    globalData().SiteFolder = site;
    const QString stick = program.home.file(QStringLiteral("Stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    // Taken before the command, as the reference for the time in the folder's name.
    const QDateTime start = QDateTime::currentDateTime();

    chooseFolder(stick);
    messages.expect();
    command(Cmd::IDC_SPEICHERN_BTN);
    ASSERT_EQ(messages.texts, QStringList{QStringLiteral("Speichervorgang beendet.")});
    const QStringList made = QDir(stick).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    // Matches names such as "Baustelle(03.05.2024 14-07-09)". The group leaves out the round
    // brackets, so the captured part can be parsed as a date and time directly.
    const QRegularExpression name(
        QStringLiteral("^Baustelle\\((\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d-\\d\\d-\\d\\d)\\)$"));
    const QRegularExpressionMatch m = name.match(made.first());
    ASSERT_TRUE(m.hasMatch()) << made.first().toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("dd.MM.yyyy HH-mm-ss"));
    // The stamp holds whole seconds and may lie just before or after the start, hence the absolute
    // value. Five seconds leave room for a slow machine.
    EXPECT_LE(std::abs(stamp.secsTo(start)), 5);
    EXPECT_EQ(treeOf(stick + QLatin1Char('/') + made.first()), treeOf(site));

    // Nothing while recording, and nothing without a job site: no browser, no message.
    messages.texts.clear();
    // Each round tests one condition alone: the first records with a job site open, the second
    // does not record but has no job site.
    for (bool recording : {true, false}) {
        sharedRuntime().Recording = recording ? 1 : 0;
        if (!recording)
            globalData().SiteFolder.clear();
        bool browsed = false;
        // No browser is expected, so this watcher would go on waiting after the command. The
        // pointer is kept so that it can be removed at the end of the round.
        QPointer<QTimer> watch = whenModal<QFileDialog>([&browsed](QFileDialog* f) {
            browsed = true;
            f->reject();
        });
        command(Cmd::IDC_SPEICHERN_BTN);
        QTest::qWait(50);
        EXPECT_FALSE(browsed);
        // Left alive, the watcher could reject the browser of a later step and write to a variable
        // that no longer exists.
        delete watch;
    }
    sharedRuntime().Recording = 0;
    EXPECT_EQ(QDir(stick).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(SiteCommandsTest, TheBackupHoldsTheRecordsAFailedAppendLeftOnlyInTheProgram)
{
    const QString site = makeSite(workRoot + QStringLiteral("Baustelle"));
    GlobalDataBlock& g = globalData();
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("Abschnitt-01");
    // The failure's state and the records are the program's own: the next test must not find them.
    const auto cleanup = qScopeGuard([&g] {
        appendFailures().saved();
        appendFailures().reset();
        RemoveAllRecords(g);
        g.SectionName.clear();
        g.SiteFolder.clear();
    });
    // The path depends on the site and the section set just above, so it cannot be worked out
    // earlier.
    const QString onDisk = ProjectFilePath(g);
    // The records differ by one second and by 0.00001 degrees of latitude, roughly a metre, so no
    // two of them are alike.
    auto recordAtSecond = [](int second) {
        MeasurementRecord r{};
        r.Time = EncodeRecordTime(1, 5, 2024, 12, 0, second, 0);
        r.Latitude = 50.0 + second * 1e-5;
        r.Longitude = 8.0;
        r.Maschine = 1;
        r.Schicht = 1;
        return r;
    };
    for (int second = 0; second < 2; ++second)
        g.RecordStore.Records.AddTail(RecordListEntry{recordAtSecond(second), 0.0f, 0});
    ASSERT_EQ(WriteProject(g, onDisk, true, true), ProjectWriteResult::Written);
    // The disk took the first two records; the third stayed in the program's list only.
    g.RecordStore.Records.AddTail(RecordListEntry{recordAtSecond(2), 0.0f, 0});
    // Enters the failure by hand for the file just written. From here on the list holds three
    // records and the file two, the state a failed append leaves behind.
    appendFailures().failed(onDisk, QStringLiteral("Auf dem Datentr\u00e4ger ist kein Platz."));
    ASSERT_TRUE(appendFailures().takeMessage().has_value()) << "told while recording, as the view does";
    const QString stick = program.home.file(QStringLiteral("Stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    // Counts the records by loading the section into a block of its own, without hooks, so that
    // the open section's list, which holds the unsaved record, is neither used nor changed.
    const auto recordsIn = [](const QString& folder) {
        auto block = std::make_unique<GlobalDataBlock>();
        const ProjectCommandHooks none;
        EXPECT_TRUE(
            LoadProjectFile(*block, {folder, QStringLiteral("Abschnitt-01")}, LoadTarget::Temporary, none)
                .loaded());
        return block->RecordStore.Records.GetCount();
    };

    chooseFolder(stick);
    messages.expect();
    command(Cmd::IDC_SPEICHERN_BTN);
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Speichervorgang beendet.")});
    const QStringList made = QDir(stick).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    // Two records from the file and the one held only in the list.
    EXPECT_EQ(recordsIn(stick + QLatin1Char('/') + made.first()), 3);
    EXPECT_EQ(recordsIn(site), 2) << "the job site's own file stays as the disk left it";
    // A backup must not settle the failure: the third record is now in the copy, but the section's
    // file still has two.
    EXPECT_TRUE(appendFailures().unsaved()) << "the section's own file still lacks the record";
}

TEST_F(SiteCommandsTest, WorkingFoldersAreWrittenOnlyOnApplyAndSetUpEitherWay)
{
    const QString rewrite = QString::fromUtf16(DataFolders::RewriteValue);
    const QString lines = platform::Profile::getString(kSettings, QStringLiteral("Lines"));
    const QString maps = platform::Profile::getString(kSettings, QStringLiteral("Maps"));

    // Cancel writes nothing, but the data folders are set up all the same.
    platform::RegWriteString(rewrite, QStringLiteral("2"));
    whenModal<CRegDirDlg>([](CRegDirDlg* d) {
        d->edit(CRegDirDlg::LinesFolder)->setText(QStringLiteral("/nowhere"));
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    command(Cmd::ID_OPTIONEN_PFADE);
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Lines")), lines);
    EXPECT_EQ(platform::RegReadString(rewrite, QString()), QStringLiteral("0"));

    const QString chosen = program.home.file(QStringLiteral("Linien"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QString typed = program.home.file(QStringLiteral("Kalibrierung/neu"));
    // This handler runs while the dialog is open, so the folder browsers armed inside it come up
    // on top of it and are answered before the click that opened them returns.
    whenModal<CRegDirDlg>([&](CRegDirDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Unterverzeichnisse zuordnen"));
        EXPECT_EQ(d->edit(CRegDirDlg::LinesFolder)->text(), lines);
        EXPECT_EQ(d->okButton()->text(), QStringLiteral("Übernehmen"));
        keepScreenshot(*d, QStringLiteral("RegDirDlg"));
        // Cancel in the browser keeps the text, with a trailing separator.
        d->edit(CRegDirDlg::PrintViewFolder)->setText(program.home.file(QStringLiteral("Deckblatt")));
        chooseFolder(QString());
        QTest::mouseClick(d->browseButton(CRegDirDlg::PrintViewFolder), Qt::LeftButton);
        EXPECT_EQ(d->edit(CRegDirDlg::PrintViewFolder)->text(),
                  program.home.file(QStringLiteral("Deckblatt/")));
        chooseFolder(chosen);
        QTest::mouseClick(d->browseButton(CRegDirDlg::LinesFolder), Qt::LeftButton);
        EXPECT_EQ(d->edit(CRegDirDlg::LinesFolder)->text(), chosen + QLatin1Char('/'));
        // Typed without a trailing separator and without the browser. OK has to add the separator
        // and make the folder, including the level above it, which the test does not create.
        d->edit(CRegDirDlg::CalibrationFolder)->setText(typed);
        d->edit(CRegDirDlg::MapsFolder)->clear();
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    command(Cmd::ID_OPTIONEN_PFADE);
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Lines")), chosen + QLatin1Char('/'));
    // A typed folder is made; an emptied one goes back below the public root.
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Calibration")),
              typed + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(typed).isDir());
    // The cleared field gives back the value the start-up had set, not an empty entry.
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Maps")), maps);
    EXPECT_TRUE(QFileInfo(program.home.file(QStringLiteral("Deckblatt"))).isDir());
}

TEST_F(SiteCommandsTest, ALongCopyShowsItsProgressAndCancelTakesItBack)
{
    const QString source = makeSite(program.home.file(QStringLiteral("Stick/Big")));
    // Eight files of 32 << 20 bytes, 256 MiB together, so that the copy lasts long enough for its
    // progress window to come up and be cancelled.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(makeFile(source + QStringLiteral("/Export/big%1.bin").arg(i), QByteArray(32 << 20, 'b')));
    // No waiting time before the progress window. The setting outlives the command, so 400 is set
    // again afterwards.
    SetCopyProgressDelay(0);
    chooseFolder(source);
    bool shown = false;
    whenModal<QProgressDialog>([&shown](QProgressDialog* p) {
        shown = true;
        EXPECT_TRUE(p->labelText().endsWith(QStringLiteral("/Big")));
        // The folder's name is shown as written, never as markup.
        const auto* label = p->findChild<QLabel*>();
        // EXPECT with a condition after it rather than ASSERT: an early return from the handler
        // would skip cancel() and let the copy run to its end.
        EXPECT_NE(label, nullptr);
        if (label) {
            EXPECT_EQ(label->text(), p->labelText());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        keepScreenshot(*p, QStringLiteral("CopyProgress"));
        p->cancel();
    });
    messages.expect();
    command(Cmd::ID_DATEI_IMPORT);
    SetCopyProgressDelay(400);
    EXPECT_TRUE(shown);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("abgebrochen")))
        << messages.texts.first().toStdString();
    // The part already copied must be gone as well, or the site's name would stay taken by an
    // incomplete folder.
    EXPECT_FALSE(QFileInfo::exists(workRoot + QStringLiteral("Big")));
}

TEST_F(SiteCommandsTest, AClickOnTheArchiveButtonWhileACopyRunsStartsNoSecondOne)
{
    // Until its progress window shows, a copy leaves the main window open to clicks.
    const QString site = makeSite(workRoot + QStringLiteral("Baustelle"));
    globalData().SiteFolder = site;
    // The site was set directly in the global data, so the button's state has to be brought up to
    // date before it can be clicked.
    program.view()->UpdateCommandStates();
    const QString stick = program.home.file(QStringLiteral("Stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    auto* archive = qobject_cast<QPushButton*>(program.view()->control(Cmd::IDC_SPEICHERN_BTN));
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->isEnabled());
    // A delay far longer than the copy keeps the progress window away. Being modal, it would
    // otherwise block the very clicks this test is about.
    SetCopyProgressDelay(1000000);

    int browsed = 0;
    bool clicked = false;
    // One repeating timer answers whatever dialog is on top, as the number of dialogs is what is
    // being tested.
    QTimer duringCopy;
    QObject::connect(&duringCopy, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr) {
            if (auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ++browsed;
                // Only the first browser is given a folder. A second one is counted and rejected,
                // so a failing run ends with a wrong count instead of hanging.
                if (browsed == 1) {
                    f->setDirectory(stick);
                    if (auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(stick);
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object system.
                    QMetaObject::invokeMethod(f, "accept");
                } else {
                    f->reject();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.texts.append(box->text());
                box->accept();
            }
            return;
        }
        // No dialog up and the wait cursor on: the copy's own loop runs.
        if (!clicked && QApplication::overrideCursor() != nullptr) {
            clicked = true;
            // From a timer of its own: this one must go on answering dialogs meanwhile.
            QTimer::singleShot(0, archive, [archive] { archive->click(); });
        }
    });
    duringCopy.start(1);
    command(Cmd::IDC_SPEICHERN_BTN);
    // Lets a click that is still queued be delivered before the results are checked.
    QTest::qWait(50);
    duringCopy.stop();
    SetCopyProgressDelay(400);

    EXPECT_TRUE(clicked);
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Speichervorgang beendet.")});
    EXPECT_EQ(QDir(stick).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(SiteCommandsTest, WhileACopyRunsNothingChangesTheJobSiteOrEndsTheProgram)
{
    // Until its progress window shows, a copy leaves the main window open to clicks and keys: a recording,
    // a new section, a load or a new job site would change the folder being copied, an exit would stop it.
    const QString site = makeSite(workRoot + QStringLiteral("Baustelle"));
    globalData().SiteFolder = site;
    globalData().SectionName = QStringLiteral("Abschnitt-01");
    // Gives the open command a real action in this view, so that a load would be noticed if the
    // command got through.
    program.view()->SetCommandHandler(Cmd::ID_FILE_OPEN, [] { OnLaden(projectCommandHooks()); });
    program.view()->UpdateCommandStates();
    const QString stick = program.home.file(QStringLiteral("Stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    // Read before the copy, so that the section file in the backup can be compared byte for byte
    // at the end.
    const QByteArray section = readAll(site + QStringLiteral("/Project/Abschnitt-01.xqvx"));
    const QStringList siteBefore = treeOf(site);
    struct Case
    {
        const char* legend;
        int command;
    };
    const Case cases[] = {
        {"start button, F4", Cmd::IDC_START_BTN},
        {"recording", Cmd::ID_RECORDING},
        {"new section", Cmd::ID_DATEI_NEUERABSCHNITT},
        {"open section", Cmd::ID_FILE_OPEN},
        {"new job site", Cmd::ID_FILE_NEW},
        {"exit", Cmd::ID_APP_EXIT},
    };
    // All the commands must be available beforehand, or finding them blocked during the copy would
    // prove nothing.
    for (const Case& c : cases)
        ASSERT_TRUE(CommandEnabled(c.command, program.view()->commandInputs())) << c.legend;
    SetCopyProgressDelay(1000000);

    bool browsed = false;
    bool dispatched = false;
    QStringList dialogs; // what came up besides the copy's folder browser and its message
    QTimer duringCopy;
    QObject::connect(&duringCopy, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* f = qobject_cast<QFileDialog*>(modal);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (f && !browsed) {
                browsed = true;
                f->setDirectory(stick);
                if (auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(stick);
                QMetaObject::invokeMethod(f, "accept");
            } else if (box && dispatched) {
                messages.texts.append(box->text());
                box->accept();
            } else if (auto* d = qobject_cast<QDialog*>(modal)) {
                dialogs.append(QString::fromLatin1(d->metaObject()->className()));
                d->reject();
            }
            return;
        }
        // No dialog up and the wait cursor on: the copy's own loop runs; it cannot end while this runs. The
        // checks run here, not from a posted call, which a loaded machine may deliver after the copy ended.
        if (!dispatched && browsed && QApplication::overrideCursor() != nullptr) {
            dispatched = true;
            [&] {
                auto* start = program.view()->control(Cmd::IDC_START_BTN);
                EXPECT_TRUE(start && !start->isEnabled()) << "the start button waits for the copy";
                for (const Case& c : cases) {
                    SCOPED_TRACE(c.legend);
                    EXPECT_FALSE(CommandEnabled(c.command, program.view()->commandInputs()));
                    // Sent although the command is disabled: the view itself has to refuse it, not
                    // just the greyed control.
                    program.view()->OnCommand(c.command);
                    EXPECT_EQ(sharedRuntime().Recording.load(), 0);
                    EXPECT_EQ(sharedRuntime().Online.load(), 0);
                    EXPECT_EQ(globalData().SiteFolder, site);
                    EXPECT_EQ(globalData().SectionName, QStringLiteral("Abschnitt-01"));
                    EXPECT_TRUE(program.frame->isVisible());
                }
                // Nor does the window's own close button end the program midway.
                EXPECT_FALSE(program.frame->close());
                EXPECT_TRUE(program.frame->isVisible());
            }();
        }
    });
    duringCopy.start(1);
    command(Cmd::IDC_SPEICHERN_BTN);
    QTest::qWait(50);
    duringCopy.stop();
    SetCopyProgressDelay(400);

    EXPECT_TRUE(dispatched);
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Speichervorgang beendet.")});
    const QStringList made = QDir(stick).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    // Compared with the tree from before the copy, so a change that reached both the site and its
    // backup would be noticed too.
    EXPECT_EQ(treeOf(stick + QLatin1Char('/') + made.first()), siteBefore);
    EXPECT_EQ(readAll(stick + QLatin1Char('/') + made.first() + QStringLiteral("/Project/Abschnitt-01.xqvx")),
              section);
    // Once the copy has ended, the driver has them all again.
    for (const Case& c : cases)
        EXPECT_TRUE(CommandEnabled(c.command, program.view()->commandInputs())) << c.legend;
    EXPECT_TRUE(program.view()->control(Cmd::IDC_START_BTN)->isEnabled());
}
