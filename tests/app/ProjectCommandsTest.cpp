/*
 * Drives the project commands (new, open, save, new section) and their dialogs against job sites
 * made on disk by the fixture, then checks global state, profile entries and files. Some tests
 * work a dialog directly through its controls; others send a command id to a view, so the call
 * blocks in a modal dialog until a timer queued beforehand answers it. State passes between the
 * steps through globalData(), the projectCommandHooks() object and the profile, so the hooks are
 * cleared before each test. Files and settings must be in place before a dialog is made or a
 * command sent, because the expected selection follows from them.
 */
#include "app/ProjectCommands.h"

#include "project/ProjectCommandFixtures.h"

#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/controls/ColorLabel.h"
#include "app/dialogs/LadenDlg.h"
#include "app/dialogs/NewProjectDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/DiagnosticLogs.h"
#include "project/BasicSettings.h"
#include "project/ProjectLoader.h"
#include "project/ProjectOpening.h"
#include "support/FileSizeLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace projecttest;

namespace {

const QString kSettings = QStringLiteral("Settings");

/** Closes whatever modal dialog is still open after a while, so a test that waits in vain ends. */
class ModalGuard
{
public:
    // Create the guard before the call that opens a dialog: that call does not return, and this
    // timer fires from within the dialog's own event loop.
    ModalGuard()
    {
        mTimer.setInterval(5000);
        // The lambda holds `this`, but the timer is a member, so the connection ends with the
        // guard. The timer repeats, closing one dialog per tick, so nested dialogs are taken down
        // one after another.
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                // Stays set once a dialog had to be closed. Tests check it afterwards, because a
                // forced close would otherwise look like a user's cancel.
                mFired = true;
                w->close();
            }
        });
        mTimer.start();
    }
    bool fired() const { return mFired; }

private:
    QTimer mTimer;
    bool mFired = false;
};

class ProjectCommandsTest : public ProjectCommandTest
{
protected:
    void SetUp() override
    {
        ProjectCommandTest::SetUp();
        // The hooks object outlives a test, and tests put lambdas into it that refer to their own
        // locals. Emptying it here keeps a later test from calling into a stack frame that is
        // gone.
        projectCommandHooks() = {};
    }

    QString textOf(CLadenDlg& dlg, int field) { return dlg.valueLabel(field)->text(); }
    uint32_t colourOf(CLadenDlg& dlg, int field) { return dlg.valueLabel(field)->GetTextColor(); }
};

// Red sits in the low byte and blue in the high one, the reverse of Qt's 0xRRGGBB order, so these
// values cannot be swapped for QRgb constants.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

} // namespace

TEST_F(ProjectCommandsTest, TheInstallPutsTheFourCommandsAndTheSaveOnTheView)
{
    CDorvView view(nullptr, nullptr); // the view installs them when it is made; installing again is harmless
    InstallProjectCommands(view);
    for (int id : {Cmd::ID_FILE_NEW, Cmd::ID_FILE_OPEN, Cmd::ID_FILE_SAVE_AS, Cmd::ID_DATEI_NEUERABSCHNITT})
        EXPECT_TRUE(view.HasCommandHandler(id)) << id;
    // Fatal, since the hook is called further down and an empty std::function would throw there.
    ASSERT_TRUE(view.Hooks.SaveProject);
    const ProjectCommandHooks& h = projectCommandHooks();
    EXPECT_TRUE(h.ChooseSection && h.RunNewProjectDialog && h.AskText && h.AskYesNo && h.PostCommand);
    EXPECT_TRUE(h.LoadPlanningData) << "the view installs the planning data's load with its geolines";

    GlobalDataBlock& g = globalData();
    g.SiteFolder = makeSite(QStringLiteral("A"));
    g.SectionName = QStringLiteral("S");
    // Saving through the view's hook needs the site folder and section name set first, because
    // ProjectFilePath builds the target from the same block.
    view.Hooks.SaveProject(g, true, true);
    EXPECT_EQ(ProbeFileKind(ProjectFilePath(g)), 2);

    // View hooks installed later are found when called.
    int applied = 0;
    // Set after the install on purpose: the project hook has to look up the view's hook at call
    // time. Had it copied the then empty function, `applied` would stay 0.
    view.Hooks.ApplyFilterToAll = [&applied] { ++applied; };
    projectCommandHooks().ApplyFilterToAll();
    EXPECT_EQ(applied, 1);
}

TEST_F(ProjectCommandsTest, TheOpenDialogListsPreviewsAndChooses)
{
    // Site "b" is made before "A", so the expected list A, b is not simply the order of creation.
    writeSection(makeSite(QStringLiteral("b")), QStringLiteral("S"), {});
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 2, 2)});
    writeSection(site, QStringLiteral("Abschnitt-02"), {});
    // A file of zero bytes still appears in the section list, as "Leer", but must not be loadable.
    // It differs from Abschnitt-02, which is a proper file without records.
    writeAll(site + QStringLiteral("/Project/Leer.xqvx"), QByteArray());

    CLadenDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Datei laden"));
    EXPECT_EQ(dlg.loadButton()->text(), QStringLiteral("Laden"));
    EXPECT_EQ(dlg.SiteNames, (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(dlg.siteList()->currentRow(), 0);
    EXPECT_EQ(dlg.SectionNames, (QStringList{QStringLiteral("Abschnitt-01"), QStringLiteral("Abschnitt-02"),
                                             QStringLiteral("Leer")}));
    EXPECT_EQ(textOf(dlg, CLadenDlg::CommentField), QStringLiteral("Kommentar von Abschnitt-01"));
    EXPECT_EQ(colourOf(dlg, CLadenDlg::CommentField), kBlue);
    EXPECT_EQ(textOf(dlg, CLadenDlg::CountField), QStringLiteral("2"));
    EXPECT_EQ(textOf(dlg, CLadenDlg::MachinesField), QStringLiteral("H1F;H2F"));
    // The time belongs to the second of the two records written above, recordAt(1, 2, 2), not to
    // the first.
    EXPECT_EQ(textOf(dlg, CLadenDlg::LastField), QStringLiteral("01.05.24;12:00:02.00"));
    // A value the section does not supply is shown as this text in red, while a known one is blue.
    EXPECT_EQ(textOf(dlg, CLadenDlg::TypeField), QStringLiteral("Keine Angaben"));
    EXPECT_EQ(colourOf(dlg, CLadenDlg::TypeField), kRed);
    EXPECT_TRUE(dlg.loadButton()->isEnabled());

    dlg.OnSectionDown();
    dlg.OnSectionDown();
    EXPECT_EQ(dlg.sectionList()->currentRow(), 2);
    EXPECT_FALSE(dlg.loadButton()->isEnabled()) << "an empty file cannot be loaded";
    EXPECT_EQ(textOf(dlg, CLadenDlg::CommentField), QStringLiteral("Keine Angaben"));
    // Already on the last row, so a further step down stays at 2 and does not wrap to 0.
    dlg.OnSectionDown();
    EXPECT_EQ(dlg.sectionList()->currentRow(), 2);
    // Back on row 1, Abschnitt-02: loading is allowed again, though without records the count
    // reads "Keine Angaben" and not 0.
    dlg.OnSectionUp();
    EXPECT_TRUE(dlg.loadButton()->isEnabled());
    EXPECT_EQ(textOf(dlg, CLadenDlg::CountField), QStringLiteral("Keine Angaben"));

    // Changing the site refills the section list and starts at its first row. Going to b and back
    // therefore moves the choice from row 1 to row 0, which is why Abschnitt-01 is chosen below.
    dlg.OnSiteDown();
    EXPECT_EQ(dlg.SectionNames, QStringList{QStringLiteral("S")});
    dlg.OnSiteUp();
    QTest::mouseClick(dlg.loadButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ChosenSiteFolder, site);
    EXPECT_EQ(dlg.ChosenSection, QStringLiteral("Abschnitt-01"));
    // Choosing also stores site and section in the profile, the same entries that the restart test
    // fills in beforehand.
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last project")), QStringLiteral("A"));
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last region")),
              QStringLiteral("Abschnitt-01"));
}

TEST_F(ProjectCommandsTest, TheOpenDialogRenamesASectionWithACleanName)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {});
    writeSection(site, QStringLiteral("Abschnitt-02"), {});
    GlobalDataBlock& g = globalData();
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("Abschnitt-01");
    QStringList asked;
    QStringList shown;
    int titles = 0;
    // One answer is used up per rename, and front() on an empty deque is undefined, so push an
    // answer before each further OnRenameSection call.
    std::deque<QString> answers = {QStringLiteral("Abschnitt-02"), QStringLiteral("Nord/Ost")};
    projectCommandHooks().AskText = [&](const QString& title,
                                        const QString& proposal) -> std::optional<QString> {
        asked.append(title + QLatin1Char('|') + proposal);
        const QString a = answers.front();
        answers.pop_front();
        return a;
    };
    projectCommandHooks().ShowMessage = [&](const QString& text, const QString&) { shown.append(text); };
    projectCommandHooks().UpdateTitle = [&] { ++titles; };

    CLadenDlg dlg;
    dlg.show();
    // The first answer, "Abschnitt-02", is taken already, so a message appears and nothing is
    // renamed. The second, "Nord/Ost", loses its slash and becomes "NordOst".
    dlg.OnRenameSection();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Abschnitt mit dem gleichen Namen existiert bereits.")});
    dlg.OnRenameSection();
    EXPECT_EQ(asked.first(), QStringLiteral("Geben Sie den neuen Abschnittname ein.|Abschnitt-01"));
    EXPECT_EQ(dlg.SectionNames, (QStringList{QStringLiteral("Abschnitt-02"), QStringLiteral("NordOst")}));
    // The renamed section is the open one, so the global name has to follow or the next save would
    // go to the old file. The title is updated once, for the successful rename alone.
    EXPECT_EQ(g.SectionName, QStringLiteral("NordOst"));
    EXPECT_EQ(titles, 1);

    // A name the folder takes only just: its file could never be rewritten, so it is refused with a word.
    const QString tooLong(250, QLatin1Char('n'));
    // 250 characters plus the five of ".xqvx" make 255, the usual limit for a single file name,
    // leaving no room for anything longer beside it.
    answers.push_back(tooLong);
    shown.clear();
    dlg.OnRenameSection();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(tooLong));
    EXPECT_EQ(dlg.SectionNames, (QStringList{QStringLiteral("Abschnitt-02"), QStringLiteral("NordOst")}));
}

TEST_F(ProjectCommandsTest, AfterARestartWhileRecordingTheOpenCommandReloadsWithoutTheUser)
{
    const QString site = makeSite(QStringLiteral("Site A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {});
    writeSection(site, QStringLiteral("Abschnitt-02"), {recordAt(1, 0, 0), recordAt(1, 1, 1)});
    // These entries stand for a program that ended while recording. The named section is the
    // second in the list, so the result also shows that the stored name decides and not the first
    // row.
    platform::Profile::writeString(kSettings, QStringLiteral("Last project"), QStringLiteral("Site A"));
    platform::Profile::writeString(kSettings, QStringLiteral("Last region"), QStringLiteral("Abschnitt-02"));
    platform::Profile::writeString(kSettings, QStringLiteral("Last save mode"), QStringLiteral("1"));

    CDorvView view(nullptr, nullptr);
    view.resize(1024, 700);
    InstallProjectCommands(view);
    std::vector<int> started;
    view.SetCommandHandler(Cmd::IDC_START_BTN, [&started] { started.push_back(1529); });
    view.SetCommandHandler(Cmd::IDC_AUTO_RESTART, [&started] { started.push_back(1200); });
    ModalGuard guard;
    view.OnCommand(Cmd::ID_FILE_OPEN);
    EXPECT_FALSE(guard.fired()) << "the dialog waited for the user";

    GlobalDataBlock& g = globalData();
    EXPECT_EQ(g.SiteFolder, site);
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-02"));
    EXPECT_EQ(listedTimes().size(), 2u);
    EXPECT_EQ(g.ProjectKey.size(), 32);
    // The two commands may arrive after OnCommand has returned, so this runs the event loop for up
    // to two seconds until both are noted. The next line then checks their order.
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2u, 2000);
    EXPECT_EQ(started, (std::vector<int>{1529, 1200}));
}

TEST_F(ProjectCommandsTest, WithAJobSiteOpenTheNewProjectNameFieldHoldsJustTheName)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = makeSite(QStringLiteral("Alt"));
    CNewProjectDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.siteEdit()->text(), QStringLiteral("Alt"));
    // Puts the cursor at the end without selecting, so the typed " 2" is appended and gives "Alt
    // 2" instead of replacing the name.
    dlg.siteEdit()->end(false);
    QTest::keyClicks(dlg.siteEdit(), QStringLiteral(" 2"));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g.SiteFolder, projectFolder + QStringLiteral("Alt 2"));
}

TEST_F(ProjectCommandsTest, TheNewProjectDialogRefusesMissingAndExistingNamesAndWritesTheProject)
{
    makeSite(QStringLiteral("Alt"));
    QStringList shown;
    projectCommandHooks().ShowMessage = [&](const QString& text, const QString&) { shown.append(text); };
    GlobalDataBlock& g = globalData();
    g.ProjectComment = QStringLiteral("vorher");
    g.SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);

    CNewProjectDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Das neue Projekt anlegen"));
    EXPECT_TRUE(dlg.typeGroup()->isVisible());
    EXPECT_TRUE(dlg.asphaltButton()->isChecked());
    EXPECT_EQ(dlg.commentEdit()->toPlainText(), QStringLiteral("vorher"));

    // Once the characters a file name may not hold and the blanks are taken away nothing is left,
    // so this counts as a missing name.
    dlg.siteEdit()->setText(QStringLiteral(" :/ "));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    // This site exists on disk, so the name is refused. In both cases the dialog stays open for
    // another try.
    dlg.siteEdit()->setText(QStringLiteral("Alt"));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("Dateiname fehlt!"));
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("Die o.g. Datei besteht bereis.")));

    // The blanks around the name are trimmed, giving the folder "Neu".
    dlg.siteEdit()->setText(QStringLiteral(" Neu "));
    dlg.commentEdit()->setPlainText(QStringLiteral("Zweite Lage"));
    // Checking this button releases the asphalt one, which is why the slot goes from 1 to 0 below.
    dlg.earthworkButton()->setChecked(true);
    dlg.halveCheck()->setChecked(true);
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g.SiteFolder, projectFolder + QStringLiteral("Neu"));
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(g.ProjectComment, QStringLiteral("Zweite Lage"));
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), 0);
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::HalvePassCount), 1);

    CNewProjectDlg withTemplate;
    // Set before show(), as the groups are hidden by the time the dialog appears. Children of a
    // dialog not yet shown are never visible, so the checks mean something only after show().
    withTemplate.TemplateFlag = true;
    withTemplate.show();
    EXPECT_FALSE(withTemplate.typeGroup()->isVisible());
    EXPECT_FALSE(withTemplate.passGroup()->isVisible());
}

namespace {

/** "Neu ..." through the view's dispatch, the dialog answered with the job site's name and OK. */
// `comment`, when given, is pasted into the comment box; `shown` receives what the box then holds.
void newJobSiteThroughTheView(CDorvView& view, const QString& name, const QString& comment = {},
                              QString* shown = nullptr)
{
    ModalGuard guard;
    // Queued before the command, because OnCommand blocks in the dialog and the timer fires inside
    // that loop. Strings are captured by value; `shown` must outlive the call.
    QTimer::singleShot(0, [name, comment, shown] {
        auto* dlg = qobject_cast<CNewProjectDlg*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda. A dialog of another kind would stay open until
        // the guard closes it, and the check of fired() then reports it.
        ASSERT_NE(dlg, nullptr);
        dlg->siteEdit()->setText(name);
        if (!comment.isEmpty()) {
            dlg->commentEdit()->setFocus();
            // Replaces the old text by an edit, as a paste does, so that a limit applied while
            // editing takes effect.
            dlg->commentEdit()->selectAll();
            dlg->commentEdit()->insertPlainText(comment);
        }
        // Read before OK is clicked, while the dialog still exists.
        if (shown)
            *shown = dlg->commentEdit()->toPlainText();
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    });
    view.OnCommand(Cmd::ID_FILE_NEW);
    EXPECT_FALSE(guard.fired());
}

} // namespace

TEST_F(ProjectCommandsTest, NewThroughTheViewCreatesTheJobSiteFromTheDialog)
{
    CDorvView view(nullptr, nullptr);
    InstallProjectCommands(view);
    // A fatal failure inside the helper returns from the helper alone; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(newJobSiteThroughTheView(view, QStringLiteral("Baustelle 7")));
    EXPECT_TRUE(QFileInfo(projectFolder + QStringLiteral("Baustelle 7/Project/Abschnitt-01.xqvx")).isFile());
    EXPECT_EQ(globalData().SiteFolder, projectFolder + QStringLiteral("Baustelle 7"));
}

TEST_F(ProjectCommandsTest, TheNewJobSiteTakesAtMostTheCommentCharactersItsProjectFileKeeps)
{
    const int limit = MaxProjectCommentLength();
    CDorvView view(nullptr, nullptr);
    InstallProjectCommands(view);
    QString shown;
    // 100 characters over the limit, so exactly the last 100 have to disappear.
    ASSERT_NO_FATAL_FAILURE(newJobSiteThroughTheView(view, QStringLiteral("Baustelle 9"),
                                                     QString(limit + 100, QLatin1Char('k')), &shown));
    EXPECT_EQ(shown, QString(limit, QLatin1Char('k'))) << "a paste too long is cut where it goes in";
    EXPECT_EQ(globalData().ProjectComment, shown);

    const GlobalDataBlock& g = globalData();
    // Loading into a second block makes the comparison use what the file holds, not what
    // globalData() still has in memory.
    auto back = std::make_unique<GlobalDataBlock>();
    const ProjectCommandHooks none;
    ASSERT_TRUE(LoadProjectFile(*back, {g.SiteFolder, g.SectionName}, LoadTarget::Temporary, none).loaded());
    EXPECT_EQ(back->ProjectComment, shown) << "the comment written is the one shown";
}

TEST_F(ProjectCommandsTest, ANewJobSiteOpensWhatItsMarkersAskForAsALoadedOneDoes)
{
    // The template asks for the trace logs; the peer exchange is (re)started in the same step.
    const QString templateSite = makeSite(QStringLiteral("Default Project"));
    writeSection(templateSite, QStringLiteral("Vorlage"), {recordAt(1, 0, 0)});
    // The marker is an empty file: its presence asks for the logs, not its content.
    ASSERT_TRUE(makeFile(templateSite + QStringLiteral("/Project/DataLog.txt"), ""));

    CDorvView view(nullptr, nullptr);
    InstallProjectCommands(view);
    ASSERT_NO_FATAL_FAILURE(newJobSiteThroughTheView(view, QStringLiteral("Baustelle 8")));
    const QString project = projectFolder + QStringLiteral("Baustelle 8/Project");
    ASSERT_TRUE(QFileInfo(project + QStringLiteral("/Vorlage.xqvx")).isFile());
    // Listed while the logs are open, then closed so that no open file is left behind by the test.
    const QStringList logs = QDir(project).entryList({QStringLiteral("Except_*.txt")}, QDir::Files);
    CloseDiagnosticLogs(DiagnosticLogTargets{});
    EXPECT_EQ(logs.size(), 1) << "the logs closed for the switch stay closed, and the peer exchange stopped";
}

TEST_F(ProjectCommandsTest, TheOverwriteQuestionNamesTheFileOfAJobSiteNamedLikeMarkupAsWritten)
{
    // A job site copied in from elsewhere may bear a name that Qt would draw bold with a picture.
    const QString site = makeSite(QStringLiteral("<b>Baustelle<img src=\"x.png\"><table>"));
    const QString existing = writeSection(site, QStringLiteral("A-02"), {recordAt(1, 0, 0)});
    // Kept to prove below that answering No leaves the file byte for byte as it was.
    const QByteArray before = readAll(existing);
    ASSERT_FALSE(before.isEmpty());
    GlobalDataBlock& g = globalData();
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("A-01");

    CDorvView view(nullptr, nullptr);
    InstallProjectCommands(view);
    ModalGuard guard;
    QString question;
    // Starts as a value other than the expected one, so the check fails if no message box was ever
    // read.
    Qt::TextFormat format = Qt::AutoText;
    // The name of the new section, then No to overwriting the file that has it.
    QTimer poll; // a local timer: it cannot outlive what it writes to
    // The question appears only after the name dialog is answered, so a single queued call cannot
    // reach both. Polling starts once the name is entered and stops before No is clicked.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            question = box->text();
            format = box->textFormat();
            box->button(QMessageBox::No)->click();
        }
    });
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CTextEingabeDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->edit()->setText(QStringLiteral("A-02"));
        poll.start();
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    });
    view.OnCommand(Cmd::ID_DATEI_NEUERABSCHNITT);
    EXPECT_FALSE(guard.fired());
    EXPECT_TRUE(question.startsWith(QStringLiteral("\"%1\"").arg(existing))) << question.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(g.SectionName, QStringLiteral("A-01"));
    EXPECT_EQ(readAll(existing), before);
}

TEST_F(ProjectCommandsTest, ASectionRemovedWhileTheOpenDialogShowsItIsNotChosen)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {});
    writeSection(site, QStringLiteral("Abschnitt-02"), {});
    // Values that differ from the site and section on disk, so a profile write by the refused
    // choice would show. No site is called B, so the dialog begins at the first row.
    platform::Profile::writeString(kSettings, QStringLiteral("Last project"), QStringLiteral("B"));
    platform::Profile::writeString(kSettings, QStringLiteral("Last region"), QStringLiteral("Nord"));

    CLadenDlg dlg;
    dlg.show();
    ASSERT_EQ(dlg.sectionList()->currentRow(), 0);
    ASSERT_TRUE(dlg.loadButton()->isEnabled());
    // Another PC or a file manager takes the section away while the dialog shows it.
    ASSERT_TRUE(QFile::remove(site + QStringLiteral("/Project/Abschnitt-01.xqvx")));
    // The list is out of date at this point. The click has to look at the disk again, refresh the
    // list and stay open, leaving the profile untouched.
    QTest::mouseClick(dlg.loadButton(), Qt::LeftButton);

    EXPECT_TRUE(dlg.isVisible()) << "the dialog chose a section that is no more";
    EXPECT_TRUE(dlg.ChosenSection.isEmpty());
    EXPECT_EQ(dlg.SectionNames, QStringList{QStringLiteral("Abschnitt-02")});
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last project")), QStringLiteral("B"));
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last region")), QStringLiteral("Nord"));

    // The refreshed list has selected the remaining section, so the same button now succeeds.
    QTest::mouseClick(dlg.loadButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ChosenSection, QStringLiteral("Abschnitt-02"));
}

TEST_F(ProjectCommandsTest, ANewSectionWhoseFileCannotBeWrittenLeavesTheMapsDrawing)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = makeSite(QStringLiteral("A"));
    g.SectionName = QStringLiteral("Abschnitt-01");
    writeSection(g.SiteFolder, g.SectionName, {recordAt(1, 0, 0)});
    // A known starting value, so that the last check shows what the command itself left behind.
    sharedRuntime().RenderPause = 0;

    CDorvView view(nullptr, nullptr);
    InstallProjectCommands(view);
    ModalGuard guard;
    QString told;
    // The new section's name, then the message that its file could not be written.
    QTimer poll; // a local timer: it cannot outlive what it writes to
    poll.setInterval(10);
    // One poll serves both dialogs, whichever is active: it enters the name first and later reads
    // and accepts the message. It runs until the command returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->accept();
        } else if (auto* dlg = qobject_cast<CTextEingabeDlg*>(QApplication::activeModalWidget())) {
            dlg->edit()->setText(QStringLiteral("Abschnitt-02"));
            QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        }
    });
    poll.start();
    {
        // The limit lasts for this block alone. The site, its section file and the view are made
        // before it, so the write that fails belongs to the command.
        const FileSizeLimit full(100); // a disk that takes no more
        view.OnCommand(Cmd::ID_DATEI_NEUERABSCHNITT);
    }
    poll.stop();
    EXPECT_FALSE(guard.fired());
    EXPECT_TRUE(told.contains(QStringLiteral("Abschnitt-02.xqvx"))) << told.toStdString();
    // The name must fall back to the old section, or later saves would go to a file that was never
    // written.
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    // Closing the logs for the switch paused the drawing; the section stays, and so must the drawing.
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0) << "the maps no longer draw the open section";
}
