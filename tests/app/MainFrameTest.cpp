/*
 * Drives the main window through its real widgets and checks menu, toolbar, status bar, title,
 * keys, layout and dialogs. The fixture installs a test dictionary and the application object, and
 * each test then builds the frame with create(). Tests trigger actions, send events or call
 * OnCommand, and read the outcome back from the widgets, the shared runtime state and the global
 * data. Hooks and command handlers on the view take the place of dialogs and drawing, and count or
 * record their calls. Where a test writes shared state directly, it calls UpdateCommandStates
 * before it relies on an action being enabled.
 */
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/FormLayout.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/controls/ColorLabel.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/PasswortDlg.h"
#include "app/dialogs/SpracheDlg.h"
#include "platform/Registry.h"
#include "support/TempHome.h"
#include "DialogTestSupport.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>

#include <climits>
#include <memory>
#include <set>

using namespace Cmd;
using dialogtest::whenModal;

namespace {

/** A dictionary with the German texts and one made-up language, "English.txt", that renames the file menu. */
class TestDictionary final : public DictionaryService
{
public:
    // The names ListDictionaries publishes. Their order matters, because the language test picks
    // an entry by its row.
    QStringList files;
    void LoadDictionary(const QString& path) override
    {
        // Every load starts from the full German table, so "English.txt" replaces just two entries
        // and everything else stays German.
        shelltest::FillGermanTexts();
        if (path.endsWith(QStringLiteral("English.txt"))) {
            std::lock_guard g(appTexts().lock);
            appTexts().CurrentTexts[64] = QStringLiteral("File");
            // An entry holds two texts split by '|': the part before it is the status bar prompt,
            // the part after it the short caption. This one gives the prompt "Creates a new
            // project." and the menu text "New".
            appTexts().CurrentTexts[441] = QStringLiteral("Creates a new project.|New");
        }
    }
    void SaveDictionary(const QString&) override {}
    void ListDictionaries() override { appTexts().DictionaryFiles = files; }
};

// Collects the commands whose buttons are visible. A set is returned so that a comparison does not
// depend on the order of the buttons, and a failure prints the ids that differ.
std::set<int> visibleToolbarButtons(const CMainFrame& frame)
{
    std::set<int> out;
    for (int c : ToolbarCommands)
        if (frame.toolbarAction(c)->isVisible())
            out.insert(c);
    return out;
}

// The ten buttons of the normal mode. ID_FILTER_BUTTON_1 is in neither this set nor the next one,
// because its visibility follows the filter and not the mode.
const std::set<int> kNormalButtons = {
    ID_EDIT_FERNGLAS,         ID_EDIT_LINEAL, ID_EDIT_CUT,      ID_ANSICHT_ZOOM_PLUS, ID_ANSICHT_ZOOM_MINUS,
    ID_ANSICHT_ZOOM_SYNCHRON, ID_EDIT_ZOOM,   ID_ZOOM_ANPASSEN, ID_EDIT_POSITION,     ID_PRINT_WINDOW};
// What the expert mode adds. These buttons come on top of the normal ones, so the expert test
// compares with the union of both sets.
const std::set<int> kExpertButtons = {
    ID_EDIT_HAND,       ID_FILE_NEW,   ID_FILE_OPEN,  ID_FILE_SAVE_AS,   ID_EXTRA,    ID_SPRACHE_AUSWAEHLEN,
    ID_PUNKTE_LOESCHEN, ID_TEST_MODUS, ID_KML_EXPORT, ID_ENDLOSSCHLEIFE, ID_APP_ABOUT};

// Builds the frame in create() and not in SetUp, so that a test can first write registry values,
// settings or dictionary names and can choose the user name. The temporary home, the state guard
// and the dictionary are declared before the application and the frame and therefore outlive them.
class MainFrameTest : public ::testing::Test
{
protected:
    TempHome home;
    shelltest::StateGuard guard;
    TestDictionary dict;
    std::unique_ptr<CDorvApp> app;
    std::unique_ptr<CMainFrame> frame;

    void SetUp() override
    {
        // The service is set before the application and the frame exist, so whatever they load at
        // start-up already comes from the test dictionary.
        setDictionaryService(&dict);
        app = std::make_unique<CDorvApp>();
    }
    void TearDown() override
    {
        // The frame was given a raw pointer to the application, so it goes first. The service
        // pointer is cleared last, while the dictionary it points to is still alive.
        frame.reset();
        app.reset();
        setDictionaryService(nullptr);
    }

    void create(const QString& user = QStringLiteral("operator"))
    {
        frame = std::make_unique<CMainFrame>(app.get());
        // Has to be set before OnCreate, because the menus are already cut to the user's rights
        // when that returns. The default "operator" gets the full menu.
        frame->UserNameSource = [user] { return user; };
        ASSERT_TRUE(frame->OnCreate());
        // The start-up posted the open-project command; these tests do not open a project.
        frame->view()->SetCommandHandler(Cmd::ID_FILE_OPEN, [] {});
        frame->resize(1280, 860);
        frame->show();
        frame->activateWindow();
        // Key presses reach shortcuts only in the active window, so showing the frame is not
        // enough.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    CDorvView* view() const { return frame->view(); }

    //! Ctrl+Alt+F12, or Ctrl+Shift+F12 where the X server keeps Ctrl+Alt+F12 for itself.
    void pressExpertKey(Qt::KeyboardModifier second = Qt::AltModifier)
    {
        // A dialog closed earlier may have taken the activation with it, so the frame is activated
        // again before each key press.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame.get(), Qt::Key_F12, Qt::ControlModifier | second);
    }
};

} // namespace

TEST_F(MainFrameTest, StatusIconsAndFormButtonsShowPictures)
{
    create();
    for (QLabel* icon : view()->StatusIcons) {
        // Adds the control id to a failure message, since a loop over icons would otherwise not
        // tell which of them lacks its picture.
        SCOPED_TRACE(icon->property("controlId").toInt());
        EXPECT_FALSE(icon->pixmap().isNull());
    }
    for (QLabel* icon : view()->StatusIconTexts)
        EXPECT_FALSE(icon->pixmap().isNull());
    for (QPushButton* b : view()->ToolButtons)
        EXPECT_FALSE(b->icon().isNull());
    for (int c : ToolbarCommands)
        EXPECT_FALSE(frame->toolbarAction(c)->icon().isNull());
}

TEST_F(MainFrameTest, MenuCarriesTheDictionaryTexts)
{
    create();
    QMenuBar* bar = frame->keptMenu();
    EXPECT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->actions().size(), 8);
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("Datei"));
    EXPECT_EQ(bar->actions()[4]->text(), QStringLiteral("Planungsdaten"));
    EXPECT_EQ(bar->actions()[7]->text(), QStringLiteral("?"));
    EXPECT_EQ(frame->menuAction(ID_FILE_NEW)->text(), QStringLiteral("Neu"));
    EXPECT_EQ(frame->menuAction(ID_PRINT_WINDOW)->text(), QStringLiteral("Drucken..."));
    EXPECT_EQ(frame->menuAction(ID_OPTIONEN_PFADE)->text(), QStringLiteral("Pfade"));
    ASSERT_NE(frame->menuAction(ID_MENU_PLACEHOLDER), nullptr);
    EXPECT_TRUE(frame->menuAction(ID_MENU_PLACEHOLDER)->isSeparator());
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Bereit"));
    // actions() also lists hidden entries, so the count is 27 although the normal mode shows only
    // ten of the command buttons.
    EXPECT_EQ(frame->toolBar()->actions().size(), 27);

    // Retitling while the menu is hidden keeps it hidden, and the placeholder stays a separator.
    frame->ShowMenu(false);
    frame->TranslateMenu(false);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(frame->menuAction(ID_MENU_PLACEHOLDER)->isSeparator());
}

TEST_F(MainFrameTest, DriverAccountLosesPlanningMenuExportAndFolders)
{
    create(QStringLiteral("Driver"));
    EXPECT_TRUE(frame->driverRestricted());
    QMenuBar* bar = frame->keptMenu();
    ASSERT_EQ(bar->actions().size(), 7);
    // With the planning menu gone from index 4, the analysis menu moves up into its place, and the
    // bar has seven menus instead of eight.
    EXPECT_EQ(bar->actions()[4]->text(), QStringLiteral("Analyse"));
    EXPECT_EQ(frame->menuAction(ID_OPTIONEN_PFADE), nullptr);
    EXPECT_EQ(frame->menuAction(ID_DATEI_EXPORT), nullptr);
    EXPECT_EQ(frame->menuAction(ID_BITMAP_IMPORT), nullptr);
    EXPECT_NE(frame->menuAction(ID_DATEI_IMPORT), nullptr);

    // A language switch afterwards keeps each menu's own caption.
    {
        std::lock_guard g(appTexts().lock);
        // Entry 64 names the first menu, 67 the fourth and 69 the analysis menu. Counting by
        // position would now give the menu at index 4 the entry 64 + 4 = 68, which is why the
        // captions must follow the menu itself and not its place in the bar.
        appTexts().CurrentTexts[67] = QStringLiteral("View");
        appTexts().CurrentTexts[69] = QStringLiteral("Analysis");
    }
    frame->TranslateMenu(true);
    EXPECT_EQ(bar->actions()[3]->text(), QStringLiteral("View"));
    EXPECT_EQ(bar->actions()[4]->text(), QStringLiteral("Analysis"));
}

TEST_F(MainFrameTest, DriverRestrictionIsOffWhenTheRegistrySaysSo)
{
    auto& reg = platform::Registry::instance();
    // The value is written before create(), since the restriction is decided while the frame
    // starts up. A 0 keeps all eight menus, even for the driver account.
    ASSERT_TRUE(reg.createKey(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg")));
    ASSERT_TRUE(reg.setValue(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg"),
                             QStringLiteral("HideMenuForDriver"), platform::RegValue::fromNumber(0)));
    create(QStringLiteral("DRIVER"));
    EXPECT_FALSE(frame->driverRestricted());
    EXPECT_EQ(frame->keptMenu()->actions().size(), 8);
    EXPECT_NE(frame->menuAction(ID_OPTIONEN_PFADE), nullptr);
}

TEST_F(MainFrameTest, ExpertKeyPasswordAndToolbarButtons)
{
    create();
    EXPECT_EQ(visibleToolbarButtons(*frame), kNormalButtons);
    EXPECT_FALSE(view()->control(IDC_TEST_FREI)->isVisible());

    // Right password: the expert buttons appear.
    whenModal<CPasswortDlg>([](CPasswortDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Erweiterte Mode freigeben"));
        EXPECT_EQ(d->okButton()->text(), QStringLiteral("Freigeben"));
        EXPECT_EQ(d->passwordField()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(d->passwordField(), QStringLiteral("8TulRoxbed"));
        QTest::keyClick(d->passwordField(), Qt::Key_Return);
    });
    pressExpertKey();
    EXPECT_EQ(sharedRuntime().ExpertMode.load(), 1);
    std::set<int> expert = kNormalButtons;
    expert.insert(kExpertButtons.begin(), kExpertButtons.end());
    EXPECT_EQ(visibleToolbarButtons(*frame), expert);
    EXPECT_TRUE(frame->toolbarAction(ID_TEST_MODUS)->isEnabled());
    // Visible and enabled are separate states: the expert mode shows the language button, yet it
    // stays disabled here.
    EXPECT_FALSE(frame->toolbarAction(ID_SPRACHE_AUSWAEHLEN)->isEnabled());

    // The key again switches off at once, without a dialog, and ends the test mode.
    sharedRuntime().TestMode = 1;
    bool dialogSeen = false;
    // If a dialog did open, the watcher would reject it, so the test reports a failure instead of
    // hanging.
    QPointer<QTimer> watcher = whenModal<CPasswortDlg>([](CPasswortDlg* d) { d->reject(); }, &dialogSeen);
    // Uses the Shift variant, so both key combinations of the command are exercised in this test.
    pressExpertKey(Qt::ShiftModifier);
    QTest::qWait(50);
    EXPECT_FALSE(dialogSeen);
    // No dialog came, so the watcher is still waiting and would reject the next password dialog.
    // The QPointer turns null if the timer has already deleted itself, and deleting null does
    // nothing.
    delete watcher.data();
    EXPECT_EQ(sharedRuntime().ExpertMode.load(), 0);
    EXPECT_EQ(sharedRuntime().TestMode.load(), 0);
    EXPECT_EQ(visibleToolbarButtons(*frame), kNormalButtons);

    // A wrong password and Escape both leave the normal mode.
    whenModal<CPasswortDlg>([](CPasswortDlg* d) {
        // The text differs from the accepted one only in the case of its letters, which pins down
        // that the comparison is case-sensitive.
        QTest::keyClicks(d->passwordField(), QStringLiteral("8tulroxbed"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    pressExpertKey();
    EXPECT_EQ(sharedRuntime().ExpertMode.load(), 0);
    whenModal<CPasswortDlg>([](CPasswortDlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
    pressExpertKey(Qt::ShiftModifier);
    EXPECT_EQ(sharedRuntime().ExpertMode.load(), 0);
    EXPECT_EQ(visibleToolbarButtons(*frame), kNormalButtons);
}

TEST_F(MainFrameTest, CommandStatesFollowRecordingAndTheFilter)
{
    create();
    sharedRuntime().ExpertMode = 1;
    globalData().SiteFolder = home.file(QStringLiteral("Site1"));
    globalData().LayerCount = 3;
    // The values above were written past the view, so the enabled states are refreshed by hand.
    view()->UpdateCommandStates();
    EXPECT_TRUE(frame->toolbarAction(ID_FILE_NEW)->isEnabled());
    EXPECT_TRUE(frame->menuAction(ID_PROJEKT_SCHICHTBEARBEITEN)->isEnabled());
    EXPECT_FALSE(frame->menuAction(ID_PRINT_WINDOW)->isEnabled()); // no records

    // Recording locks what would change the project, such as a new project or editing the layers.
    // Choosing another layer stays possible.
    sharedRuntime().Recording = 1;
    view()->UpdateCommandStates();
    EXPECT_FALSE(frame->toolbarAction(ID_FILE_NEW)->isEnabled());
    EXPECT_FALSE(frame->menuAction(ID_FILE_NEW)->isEnabled());
    EXPECT_FALSE(frame->menuAction(ID_PROJEKT_SCHICHTBEARBEITEN)->isEnabled());
    EXPECT_TRUE(frame->menuAction(ID_PROJEKT_SCHICHT_WAEHLEN)->isEnabled());
    sharedRuntime().Recording = 0;

    // The filter dialog's OK switches the filter on; the filter buttons follow.
    view()->Hooks.RunFilterDialog = [] { return true; };
    int refilters = 0;
    view()->Hooks.ApplyFilterToAll = [&] { ++refilters; };
    frame->menuAction(ID_ANALYSE_FILTER)->trigger();
    EXPECT_EQ(view()->Filter.FilterActive, 1);
    EXPECT_EQ(refilters, 1);
    EXPECT_TRUE(frame->menuAction(ID_ANALYSE_FILTER)->isChecked());
    EXPECT_TRUE(frame->toolbarAction(ID_FILTER_BUTTON_1)->isVisible());
    // After the command has run, no position redraw may be left waiting.
    EXPECT_EQ(sharedRuntime().PositionRedrawPending.load(), 0);
    view()->Hooks.RunFilterDialog = [] { return false; };
    // Cancel does not keep the earlier state: the filter goes from 1 to 0, and its toolbar button
    // disappears again.
    frame->menuAction(ID_ANALYSE_FILTER)->trigger();
    EXPECT_EQ(view()->Filter.FilterActive, 0);
    EXPECT_FALSE(frame->toolbarAction(ID_FILTER_BUTTON_1)->isVisible());
}

TEST_F(MainFrameTest, MouseToolButtonsToggleAndCarryTheirChecks)
{
    create();
    frame->toolbarAction(ID_EDIT_ZOOM)->trigger();
    // The tools used here have the numbers 2 for the zoom area, 4 for distance measuring and 5 for
    // point analysis, and 0 means none. The toolbar button and the menu item of a tool carry the
    // same check, although their command ids differ.
    EXPECT_EQ(sharedRuntime().MouseTool.load(), 2);
    EXPECT_TRUE(frame->toolbarAction(ID_EDIT_ZOOM)->isChecked());
    EXPECT_TRUE(frame->menuAction(ID_ANSICHT_ZOOM_BEREICH)->isChecked());
    frame->menuAction(ID_ANALYSE_DISTANZMESSUNG)->trigger();
    EXPECT_EQ(sharedRuntime().MouseTool.load(), 4);
    // One tool is active at a time, so choosing the distance tool in the menu also takes the check
    // off the zoom button.
    EXPECT_FALSE(frame->toolbarAction(ID_EDIT_ZOOM)->isChecked());
    EXPECT_TRUE(frame->toolbarAction(ID_EDIT_LINEAL)->isChecked());

    int repaints = 0;
    view()->Hooks.PaintGrafikNew = [&](int) { ++repaints; };
    // Set by hand, as if a point had already been analysed, so that there is a mark to take away.
    view()->PointAnalysis.Active = 1;
    frame->toolbarAction(ID_EDIT_POSITION)->trigger();
    EXPECT_EQ(repaints, 0); // switching the analysis tool on does not repaint
    // The second trigger switches the same tool off: the tool returns to 0, the mark is cleared
    // and the repaint hook runs twice.
    frame->toolbarAction(ID_EDIT_POSITION)->trigger();
    EXPECT_EQ(sharedRuntime().MouseTool.load(), 0);
    EXPECT_EQ(view()->PointAnalysis.Active, 0);
    EXPECT_EQ(repaints, 2);

    // Leaving point analysis for another tool or by hiding the bars takes its mark away too.
    for (const int leave : {ID_EDIT_HAND, ID_EDIT_LINEAL, ID_EDIT_ZOOM, ID_HIDE_BARS}) {
        SCOPED_TRACE(leave);
        // This button toggles, so it turns the analysis on only when another tool, or none, was
        // active. Each pass leaves the tool by another command, and the assertion below checks the
        // start of the next one.
        frame->toolbarAction(ID_EDIT_POSITION)->trigger();
        ASSERT_EQ(sharedRuntime().MouseTool.load(), 5);
        view()->PointAnalysis.Active = 1; // a point analysed
        repaints = 0;
        // Goes to the view directly, so the pass does not depend on the command having a visible
        // button or a menu item.
        view()->OnCommand(leave);
        EXPECT_NE(sharedRuntime().MouseTool.load(), 5);
        EXPECT_EQ(view()->PointAnalysis.Active, 0);
        EXPECT_EQ(repaints, 2);
        // Undoes ID_HIDE_BARS, so the state of the bars does not carry over to what follows.
        view()->OnCommand(ID_SHOW_BARS);
    }
    // Switching between other tools repaints nothing.
    repaints = 0;
    frame->toolbarAction(ID_EDIT_ZOOM)->trigger();
    frame->menuAction(ID_ANALYSE_DISTANZMESSUNG)->trigger();
    EXPECT_EQ(repaints, 0);
}

TEST_F(MainFrameTest, FormButtonTipsAndPromptsComeFromTheCommandTexts)
{
    create();
    QWidget* button = view()->control(IDC_MESSPUNKT_BTN);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event before it returns, so the texts can be checked at once and the
    // real pointer does not have to move.
    QApplication::sendEvent(button, &help);
    EXPECT_EQ(view()->ToolTipText, QStringLiteral("Messpunkt"));
    // The tip and the prompt come from the two halves of one text entry. Asking for the tip also
    // puts the prompt into the status bar.
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Speichert einen Messpunkt."));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Bereit"));

    EXPECT_EQ(frame->OnToolTipNeedText(ID_SPRACHE_AUSWAEHLEN), QStringLiteral("Sprache"));
    EXPECT_EQ(frame->OnToolTipNeedText(ID_EDIT_HAND), QStringLiteral("Verschieben"));
    // The frame keeps the text of the latest tip request, here the one for ID_EDIT_HAND and no
    // longer the one for the language command.
    EXPECT_EQ(frame->tipText(), QStringLiteral("Verschieben"));
    EXPECT_EQ(frame->GetMessageString(ID_FILE_NEW), QStringLiteral("Erstellt ein neues Projekt."));
}

TEST_F(MainFrameTest, AToolbarButtonUnderThePointerShowsItsTipAndItsPromptUntilItIsLeft)
{
    create();
    // Toolbar buttons are found by their object name, which is "tool" followed by the command id.
    QWidget* button = frame->findChild<QWidget*>(QStringLiteral("tool%1").arg(ID_EDIT_HAND));
    ASSERT_NE(button, nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(frame->statusBar()->currentMessage(), frame->GetMessageString(ID_EDIT_HAND));
    EXPECT_FALSE(frame->statusBar()->currentMessage().isEmpty());

    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Verschieben"));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Bereit"));
    // The tip belongs to the whole application and not to this frame, so it is hidden before the
    // next test looks at it.
    QToolTip::hideText();
}

TEST_F(MainFrameTest, TipsFromTheDictionaryShowAsWrittenNeverAsMarkup)
{
    create();
    const QString markup = QStringLiteral("<b>Hand</b> <img src=\"/tmp/x.png\"> & <i>Messpunkt</i>");
    // The tips of a toolbar button and of a form button, as a dictionary file may bring them.
    const auto giveTip = [&](const QString& tip) {
        std::lock_guard lock(appTexts().lock);
        for (int e = 0; e < TextTable::Size; ++e) {
            QString& text = appTexts().CurrentTexts[e];
            // Only the part after '|' is exchanged: "Speichert einen Messpunkt.|Messpunkt" keeps
            // its prompt and the separator and gets the markup as its tip. Looking for '|'
            // together with the tip leaves alone entries that merely end in the same word.
            if (text.endsWith(QLatin1Char('|') + tip))
                text = text.left(text.size() - tip.size()) + markup;
        }
    };
    giveTip(QStringLiteral("Verschieben"));
    giveTip(QStringLiteral("Messpunkt"));
    // What the tip label shows: Qt reads a tip as rich text when it looks like markup.
    const auto shown = [] {
        const QString text = QToolTip::text();
        // If the markup went to the tip unescaped, the conversion would drop its tags and the
        // result would no longer equal the original string. Escaped text comes back from the
        // conversion character for character.
        return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    };

    QWidget* tool = frame->findChild<QWidget*>(QStringLiteral("tool%1").arg(ID_EDIT_HAND));
    ASSERT_NE(tool, nullptr);
    QHelpEvent toolHelp(QEvent::ToolTip, QPoint(5, 5), tool->mapToGlobal(QPoint(5, 5)));
    // The text table was changed after the frame was built, so this also requires that the tip is
    // looked up when it is shown.
    QApplication::sendEvent(tool, &toolHelp);
    EXPECT_EQ(shown(), markup);
    QToolTip::hideText();

    QWidget* button = view()->control(IDC_MESSPUNKT_BTN);
    QHelpEvent buttonHelp(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &buttonHelp);
    EXPECT_EQ(shown(), markup);
    QToolTip::hideText();
}

TEST_F(MainFrameTest, TitleFollowsJobSiteSectionAndLayer)
{
    create();
    // Without a project, the title holds a placeholder instead of names.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("  XQV       \"...\""));
    GlobalDataBlock& g = globalData();
    g.SiteFolder = QStringLiteral("/data/Site1");
    g.SectionName = QStringLiteral("A-01");
    g.LayerCount = 2;
    g.Layers[1].Name = QStringLiteral("Base");
    // The current layer is an index into Layers, so 1 selects "Base". From the site folder only
    // the last part of the path appears in the title: "/data/Site1" becomes "Site1".
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    view()->UpdateTitle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("  XQV       Site1 - A-01 - Base"));
}

TEST_F(MainFrameTest, AfterTheLayerDialogTheWindowsAndTitleFollowTheCurrentLayer)
{
    create();
    GlobalDataBlock& g = globalData();
    g.SiteFolder = QStringLiteral("/data/Site1");
    g.SectionName = QStringLiteral("A-01");
    // One outcome of the layer dialog: the layer that is current afterwards, how many refilter
    // runs are due and the title to expect.
    struct Case
    {
        const char* what;
        int currentAfter;
        int refilters;
        const char16_t* title;
    };
    for (const Case& c : {Case{"current layer renamed", 2, 0, u"  XQV       Site1 - A-01 - Binder"},
                          Case{"current layer deleted", 1, 1, u"  XQV       Site1 - A-01 - Base"}}) {
        SCOPED_TRACE(c.what);
        // The hook below changes the count, a name and the current layer, so every pass sets the
        // same starting point again, with layer 2 current.
        g.LayerCount = 3;
        g.Layers[1].Name = QStringLiteral("Base");
        g.Layers[2].Name = QStringLiteral("Top");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 2);
        view()->UpdateTitle();
        int refilters = 0;
        view()->Hooks.ApplyFilterToAll = [&] { ++refilters; };
        view()->Hooks.RunEditSchichtDialog = [&] {
            g.Layers[2].Name = QStringLiteral("Binder");
            // The count follows from the case. After the deletion the current layer is 1, so the
            // count is 2 and index 2 lies outside it; the title then takes "Base" from index 1.
            // After the renaming the current layer stays 2, the count stays 3 and the title takes
            // "Binder".
            g.LayerCount = static_cast<uint8_t>(c.currentAfter + 1);
            g.SettingSlots.setInt(ProjectSettings::CurrentLayer, c.currentAfter);
            return true;
        };
        // A disabled QAction ignores trigger(), so the menu item must be enabled for the new
        // project state first.
        view()->UpdateCommandStates();
        frame->menuAction(ID_PROJEKT_SCHICHTBEARBEITEN)->trigger();
        // The filter runs again only when the current layer has changed, here from 2 to 1. A new
        // name alone needs just a new title.
        EXPECT_EQ(refilters, c.refilters);
        EXPECT_EQ(frame->windowTitle(), QString::fromUtf16(c.title));
    }
}

TEST_F(MainFrameTest, MenuButtonHidesAndShowsMenuAndBars)
{
    create();
    int refilters = 0;
    view()->Hooks.ApplyFilterToAll = [&] { ++refilters; };
    auto* menuButton = static_cast<QPushButton*>(view()->control(IDC_MENU_AUS_BTN));
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_EQ(sharedRuntime().BarsShown.load(), 0);
    EXPECT_FALSE(frame->toolBar()->isVisible());
    EXPECT_FALSE(frame->statusBar()->isVisible());
    EXPECT_FALSE(frame->keptMenu()->isVisible());
    // Hiding the bars runs the filter once for all windows.
    EXPECT_EQ(refilters, 1);
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_EQ(sharedRuntime().BarsShown.load(), 1);
    EXPECT_TRUE(frame->toolBar()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(frame->keptMenu()->isVisible());

    // The hide-bars command also ends the mouse tool but leaves the menu.
    sharedRuntime().MouseTool = 3;
    view()->OnCommand(ID_HIDE_BARS);
    EXPECT_EQ(sharedRuntime().MouseTool.load(), 0);
    EXPECT_FALSE(frame->toolBar()->isVisible());
    EXPECT_TRUE(frame->keptMenu()->isVisible());
    view()->OnCommand(ID_SHOW_BARS);
    EXPECT_TRUE(frame->toolBar()->isVisible());
}

TEST_F(MainFrameTest, LayoutPlacesCanvasesAndFramesTheActiveWindow)
{
    // Set before the frame is created, so the window starts out split.
    globalData().SettingSlots.setInt(ProjectSettings::SplitScreen, 1);
    create();
    CDorvView* v = view();
    // Fixed sizes are passed in, so the expected rectangles do not depend on the real size of the
    // window.
    v->LayoutView(1024, 700);
    // Entries 0 and 2 are the areas of the left and right window, entries 1 and 3 their canvases.
    // At a width of 1024 both areas are 506 wide: 4 to 510 and 514 to 1020.
    EXPECT_EQ(v->LayoutRects[0], RectLTRB(4, 58, 510, 669));
    EXPECT_EQ(v->LayoutRects[2], RectLTRB(514, 58, 1020, 669));
    EXPECT_EQ(v->canvas(0)->geometry(), v->LayoutRects[1]);
    EXPECT_EQ(v->canvas(1)->geometry(), v->LayoutRects[3]);
    EXPECT_EQ(windowState(0).RasterWidth, v->LayoutRects[1].width());
    EXPECT_EQ(v->control(1022)->geometry(), RectLTRB(1, 55, 4, 699));
    EXPECT_EQ(static_cast<CColorLabel*>(v->control(1025))->GetBackgroundColor(), 0x000000FFu);

    sharedRuntime().ActiveWindow = 1;
    v->PlaceActiveFrame();
    // The strip is 3 pixels wide and ends where the active window's area begins: at 4 for the left
    // window, at 514 for the right one.
    EXPECT_EQ(v->control(1022)->geometry(), RectLTRB(511, 55, 514, 699));

    // Without split screen the right window's canvas, axes and caption controls are hidden.
    v->OnCommand(ID_ANSICHT_GETEILTER_BILDSCHIRM);
    EXPECT_EQ(globalData().SettingSlots.intAt(ProjectSettings::SplitScreen), 0);
    EXPECT_FALSE(v->canvas(1)->isVisible());
    EXPECT_FALSE(v->control(1059)->isVisible());
    EXPECT_FALSE(v->control(1031)->isVisible());
    EXPECT_TRUE(v->canvas(0)->isVisible());
    EXPECT_TRUE(frame->menuAction(ID_ANSICHT_GETEILTER_BILDSCHIRM)->isCheckable());
    EXPECT_FALSE(frame->menuAction(ID_ANSICHT_GETEILTER_BILDSCHIRM)->isChecked());

    // A histogram window shows its reference value and puts its scroll bar at twice it.
    windowState(0).WindowType = 9;
    v->Hooks.HistogramReference = [](int) { return 3.3; };
    // Applies the window type set above, since writing WindowType alone does not rearrange the
    // controls.
    v->SetupWindowPanels();
    EXPECT_EQ(static_cast<QLabel*>(v->control(1139))->text(), QStringLiteral("3.3"));
    EXPECT_TRUE(v->control(1140)->isVisible());
    EXPECT_FALSE(v->control(1575)->isVisible());
    // The hidden control must still be a child of the view, so it is only switched off and not
    // taken out.
    EXPECT_EQ(v->control(1575)->parentWidget(), v);
}

TEST_F(MainFrameTest, LanguageChoiceRetitlesTheMenuAtOnce)
{
    // Row 0 is German and row 1 is English, which is what the row numbers in the callbacks below
    // refer to.
    dict.files = {QStringLiteral("Deutsch.txt"), QStringLiteral("English.txt")};
    create();
    EXPECT_EQ(frame->keptMenu()->actions()[0]->text(), QStringLiteral("Datei"));
    whenModal<CSpracheDlg>([](CSpracheDlg* d) {
        d->list()->setCurrentRow(1);
        QTest::mouseClick(d->setButton(), Qt::LeftButton);
    });
    frame->menuAction(ID_OPTIONEN_SPRACHE)->trigger();
    EXPECT_EQ(frame->keptMenu()->actions()[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(frame->menuAction(ID_FILE_NEW)->text(), QStringLiteral("New"));
    EXPECT_EQ(frame->GetMessageString(ID_FILE_NEW), QStringLiteral("Creates a new project."));

    // Cancel changes nothing.
    whenModal<CSpracheDlg>([](CSpracheDlg* d) {
        // Another row is selected before Cancel, so this shows that moving the selection alone
        // does not load a language.
        d->list()->setCurrentRow(0);
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    frame->menuAction(ID_OPTIONEN_SPRACHE)->trigger();
    EXPECT_EQ(frame->keptMenu()->actions()[0]->text(), QStringLiteral("File"));
}

TEST_F(MainFrameTest, LayerChoiceSetsTheCurrentLayerAndTitle)
{
    create();
    GlobalDataBlock& g = globalData();
    g.SiteFolder = QStringLiteral("/data/Site1");
    g.SectionName = QStringLiteral("A-01");
    g.LayerCount = 1; // only the default layer: the button does nothing
    bool seen = false;
    // Stands by in case a dialog opens after all, and is deleted below so that it cannot reject
    // the one opened later in this test.
    QPointer<QTimer> watcher = whenModal<CAuswahlDlg>([](CAuswahlDlg* d) { d->reject(); }, &seen);
    view()->OnCommand(IDC_SCHICHTEN_AUSWAHL_BTN);
    QTest::qWait(30);
    EXPECT_FALSE(seen);
    delete watcher.data();

    // The count includes the default layer at index 0, which the dialog leaves out, so it lists
    // five layers. Row r therefore stands for layer r + 1: current layer 1 is row 0, and choosing
    // row 2 makes layer 3 current.
    g.LayerCount = 6;
    for (int i = 1; i < 6; ++i)
        g.Layers[static_cast<std::size_t>(i)].Name = QStringLiteral("Layer %1").arg(i);
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    int views = 0;
    view()->Hooks.SetWindowView = [&](int, const WindowView&, int) { ++views; };
    view()->UpdateCommandStates();
    whenModal<CAuswahlDlg>([](CAuswahlDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Schichtenauswahl"));
        EXPECT_EQ(d->list()->count(), 5);
        EXPECT_EQ(d->list()->currentRow(), 0);
        d->list()->setCurrentRow(2);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    frame->menuAction(ID_PROJEKT_SCHICHT_WAEHLEN)->trigger();
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::CurrentLayer), 3);
    // One choice sets the view twice.
    EXPECT_EQ(views, 2);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("  XQV       Site1 - A-01 - Layer 3"));
}

// The view's entries that open other subsystems' dialogs, called directly: their commands stay disabled
// until the subsystem installs the handler (the live-command test covers the dispatch).
TEST_F(MainFrameTest, DialogCommandsOfLaterSubsystemsGoThroughHooks)
{
    create();
    CDorvView* v = view();

    // Test mode: on only after the test dialog's OK; off again without a dialog.
    sharedRuntime().ExpertMode = 1;
    // The hook receives the view's own value sets by reference, so what it writes is still there
    // afterwards in TestMinimum.
    v->Hooks.RunTestDialog = [](TestValueSet& minimum, TestValueSet&) {
        minimum.Values[0] = 9.0;
        return true;
    };
    v->OnCommand(ID_TEST_MODUS);
    EXPECT_EQ(sharedRuntime().TestMode.load(), 1);
    EXPECT_EQ(v->TestMinimum.Values[0], 9.0);
    // Switching off must not ask again, so this hook reports a failure if it is called at all.
    v->Hooks.RunTestDialog = [](TestValueSet&, TestValueSet&) -> bool {
        ADD_FAILURE() << "no dialog expected";
        return false;
    };
    v->OnCommand(ID_TEST_MODUS);
    EXPECT_EQ(sharedRuntime().TestMode.load(), 0);

    // Replay: nothing while Online; otherwise flags set while the dialog runs and restored after it.
    int replays = 0;
    v->Hooks.RunPlayerDialog = [&] {
        ++replays;
        EXPECT_EQ(globalData().RecordStore.ReplayActive.load(), 1);
        EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), INT_MAX);
        // Moves the cursor as a replay would, so the check for INT_MAX afterwards proves that the
        // command resets it and not merely that nobody touched it.
        globalData().RecordStore.ReplayCursor = 5;
    };
    sharedRuntime().Online = 1;
    v->OnAnalyseReplay();
    EXPECT_EQ(replays, 0);
    sharedRuntime().Online = 0;
    v->OnAnalyseReplay();
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(globalData().RecordStore.ReplayActive.load(), 0);
    EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), INT_MAX);

    // Work settings get "--" while no meter has said its version.
    QString version;
    v->Hooks.RunArbeitsvorgabenDialog = [&](const QString& text) { version = text; };
    v->OnVorgabenBtn();
    EXPECT_EQ(version, QStringLiteral("--"));

    // The site network's OK closes and reopens the logs around saving and reading the settings.
    QStringList steps;
    v->Hooks.RunDorvNetzDialog = [] { return true; };
    v->Hooks.CloseDiagnosticLogs = [&] {
        steps << QStringLiteral("close");
        // The open hook below does not clear this flag, so the 0 expected at the end must come
        // from the command itself.
        sharedRuntime().RenderPause = 1;
    };
    v->Hooks.SaveSettings = [&] { steps << QStringLiteral("save"); };
    v->Hooks.LoadSettings = [&] { steps << QStringLiteral("load"); };
    v->Hooks.OpenDiagnosticLogs = [&] { steps << QStringLiteral("open"); };
    v->OnCommand(ID_KOMMUNIKATION_DORV);
    // The order is the point here: the logs are closed before the settings are touched, and saving
    // comes before loading, so that the new values are the ones read back.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("close"), QStringLiteral("save"), QStringLiteral("load"),
                                  QStringLiteral("open")}));
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0);

    // A menu command whose handler the program has not installed is disabled and does nothing; installing the
    // handler makes it live (the first such command, while there is one).
    globalData().SiteFolder = home.file(QStringLiteral("Site1"));
    for (int command : MenuTranslationOrder()) {
        QAction* item = frame->menuAction(command);
        // Needs an item whose command has no handler yet. Separators cannot be triggered, and the
        // exit command is left out.
        if (!item || item->isSeparator() || v->HasCommandHandler(command) || command == ID_APP_EXIT)
            continue;
        SCOPED_TRACE(command);
        v->UpdateCommandStates();
        EXPECT_FALSE(item->isEnabled());
        int runs = 0;
        v->SetCommandHandler(command, [&] { ++runs; });
        v->UpdateCommandStates();
        item->trigger();
        // The handler is necessary but may not be enough, as other conditions can still disable
        // the item. So one run is expected if the item is enabled, and none if it is not.
        EXPECT_EQ(runs, item->isEnabled() ? 1 : 0);
        // An empty function takes the handler out again, because the installed one refers to a
        // counter that ends with this block.
        v->SetCommandHandler(command, {});
        break;
    }

    // Zoom Gesamtansicht and Zoom Synchron post their commands.
    int fits = 0;
    v->SetCommandHandler(ID_ZOOM_ANPASSEN, [&] { ++fits; });
    v->OnZoomGesamtansicht();
    // The command is posted and not called, so nothing has run until the event loop gets its turn
    // in the wait below.
    EXPECT_EQ(fits, 0);
    QTest::qWait(20);
    EXPECT_EQ(fits, 1);
    // Remembers the setting instead of assuming a start value, since the command toggles it.
    const int before = globalData().SettingSlots.intAt(ProjectSettings::ZoomSynchron);
    v->OnZoomSynchron();
    QTest::qWait(20);
    EXPECT_NE(globalData().SettingSlots.intAt(ProjectSettings::ZoomSynchron), before);

    // The view outlives this body: drop the hooks that hold its locals.
    v->Hooks.CloseDiagnosticLogs = {};
    v->Hooks.SaveSettings = {};
    v->Hooks.LoadSettings = {};
    v->Hooks.OpenDiagnosticLogs = {};
}

TEST_F(MainFrameTest, DeletingPointsSkipsChartWindows)
{
    create();
    RecordListEntry e{};
    e.Record.DatenStatus = RecordStatus::Shown;
    {
        // The record list is shared state with its own lock, which is held only while the record
        // is added.
        std::lock_guard g(globalData().RecordStore.Lock);
        globalData().RecordStore.Records.AddTail(e);
    }
    // Answering false puts the record inside whatever window is asked about, so only the window
    // type decides whether it is deleted.
    view()->Hooks.IsOutsideWindow = [](int, const RecordListEntry&) { return false; };
    // Type 9 is a histogram, so the record survives the command. With type 0 the same command
    // removes it.
    windowState(0).WindowType = 9;
    view()->OnCommand(ID_PUNKTE_LOESCHEN);
    EXPECT_EQ(globalData().RecordStore.Records.GetCount(), 1);
    windowState(0).WindowType = 0;
    view()->OnCommand(ID_PUNKTE_LOESCHEN);
    EXPECT_EQ(globalData().RecordStore.Records.GetCount(), 0);
}

TEST_F(MainFrameTest, AcceleratorsSendTheirCommands)
{
    create();
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::Key_F1), IDC_MESSPUNKT_BTN},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12), IDC_TEST_FREI},
        {QKeySequence(Qt::Key_F2), ID_ZOOM_IN},
        {QKeySequence(Qt::Key_F3), ID_ZOOM_OUT},
        {QKeySequence(Qt::Key_F4), IDC_START_BTN}};
    for (const auto& [key, command] : keys) {
        SCOPED_TRACE(command);
        ASSERT_NE(frame->accelerator(command), nullptr);
        EXPECT_EQ(frame->accelerator(command)->shortcut(), key);
    }
    // shortcuts() also lists the alternative key, whereas shortcut() above returns just the first
    // one.
    EXPECT_EQ(frame->accelerator(IDC_TEST_FREI)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)}));
    // Keys of commands whose handler is not installed do nothing.
    EXPECT_FALSE(frame->accelerator(IDC_MESSPUNKT_BTN)->isEnabled());
    QList<int> seen;
    for (int command : {IDC_MESSPUNKT_BTN, ID_ZOOM_IN, ID_ZOOM_OUT, IDC_START_BTN})
        view()->SetCommandHandler(command, [&seen, command] { seen << command; });
    globalData().SiteFolder = home.file(QStringLiteral("Site1")); // Start needs a job site
    sharedRuntime().Online = 1;                                   // the capture key needs the meter
    view()->UpdateCommandStates();
    // Ctrl+Alt+F12 is left out, as it would open the password dialog.
    for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        QTest::keyClick(frame.get(), key);
    EXPECT_EQ(seen, (QList<int>{IDC_MESSPUNKT_BTN, ID_ZOOM_IN, ID_ZOOM_OUT, IDC_START_BTN}));

    // The bars hidden, the keys still work.
    view()->OnCommand(IDC_MENU_AUS_BTN);
    // The shortcuts must not hang on the visible menu or toolbar. This F2 adds a fifth entry to
    // the four from before.
    QTest::keyClick(frame.get(), Qt::Key_F2);
    EXPECT_EQ(seen.size(), 5);
}

TEST_F(MainFrameTest, ARightClickOnTheBarsOffersNoMenuThatHidesTheToolbarAlone)
{
    create();
    for (QWidget* bar : {static_cast<QWidget*>(frame->toolBar()), static_cast<QWidget*>(frame->keptMenu())}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        // By default, a QMainWindow answers such a click with a popup in which single toolbars can
        // be switched off. That would hide the toolbar without going through the commands that
        // keep the bars and BarsShown in step.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bar, &click);
        // Gives a popup that is opened through the event queue the time to appear before it is
        // looked for.
        QTest::qWait(20);
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup, nullptr);
        // An open popup grabs the mouse and the keyboard, so it is closed even when the check has
        // failed, to keep the next pass usable.
        if (popup)
            popup->close();
    }
    EXPECT_TRUE(frame->toolBar()->isVisible());
}

TEST_F(MainFrameTest, AMenuItemUnderThePointerShowsItsPromptUntilTheMenuCloses)
{
    create();
    // Opened from the menu bar, as the user opens it.
    QMenuBar* bar = frame->keptMenu();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(bar->actions()[0]).center());
    QMenu* menu = frame->popup(0);
    // The positions of the items are fixed and mouse moves arrive only once the menu is really on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    for (int command : {ID_FILE_OPEN, ID_APP_EXIT}) {
        SCOPED_TRACE(command);
        // Moving the pointer over an item makes it the active action, and that is what puts its
        // prompt into the status bar.
        QTest::mouseMove(menu, menu->actionGeometry(frame->menuAction(command)).center());
        EXPECT_EQ(menu->activeAction(), frame->menuAction(command));
        EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(),
                  frame->GetMessageString(command).toStdString());
    }
    // Closing the menu without choosing anything must bring back the idle text, just as leaving a
    // button does.
    menu->close();
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Bereit"));
}
