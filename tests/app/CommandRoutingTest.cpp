/*
 * Checks the rules that decide whether a command is shown, enabled or checked. Each test fills a
 * CommandInputs value, asks CommandUpdate or CommandEnabled, then changes a field or two and asks
 * again, so a changed answer can be traced to that state. The helpers supply starting points in
 * which handlers are already installed, because a command without one stays disabled whatever its
 * rule says. Visibility, enabling and check marks are separate answers: a button can be visible
 * and still disabled, or enabled while its button is hidden.
 */
#include "app/CommandIds.h"
#include "app/CommandRouting.h"

#include <gtest/gtest.h>

#include <set>

using namespace Cmd;

namespace {

/** The toolbar buttons a state shows, starting from all shown (a rule that decides nothing keeps them). */
std::set<int> visibleButtons(const CommandInputs& in)
{
    std::set<int> shown;
    for (int c : ToolbarCommands)
        if (CommandUpdate(c, in).visible.value_or(true))
            shown.insert(c);
    return shown;
}

/** Inputs in which every command that has a view entry has its handler installed, so the rules alone decide.
 */
CommandInputs everyHandlerInstalled()
{
    // Routes without a handler stay out of the set, so commands that merely have a route remain
    // disabled even with these inputs.
    CommandInputs in;
    for (const CommandRoute& r : CommandRoutes())
        if (r.handler)
            in.Handled.insert(r.command);
    return in;
}

CommandInputs siteWithRecords()
{
    CommandInputs in = everyHandlerInstalled();
    in.SiteOpen = true;
    // The counts only need to lie above the limits tested below: more than zero records, and more
    // than one layer.
    in.RecordCount = 10;
    in.LayerCount = 3;
    return in;
}

} // namespace

TEST(CommandRoutingTest, EveryMenuItemToolbarButtonAndAcceleratorIsRoutedOnce)
{
    std::set<int> routed;
    for (const CommandRoute& r : CommandRoutes()) {
        SCOPED_TRACE(r.command);
        // The insertion reports false for an id that is already in the set, which is how a second
        // route for one command shows up.
        EXPECT_TRUE(routed.insert(r.command).second) << "routed twice";
    }
    for (int c : ToolbarCommands) {
        EXPECT_TRUE(routed.count(c)) << c;
    }
    for (const MenuPopup& p : MainMenuLayout()) {
        for (int c : p.items) {
            // Zero and the placeholder are layout entries that need no route.
            if (c != 0 && c != ID_MENU_PLACEHOLDER) {
                EXPECT_TRUE(routed.count(c)) << c;
            }
        }
    }
    for (int c : {IDC_MESSPUNKT_BTN, IDC_TEST_FREI, ID_ZOOM_IN, ID_ZOOM_OUT, IDC_START_BTN}) {
        EXPECT_TRUE(routed.count(c)) << c;
    }
    // Relies on the ids from the first to the last button being consecutive. A new id placed
    // inside this range needs a route as well.
    for (int c = IDC_FENSTER_TYP_BTN; c <= IDC_ONLINE_BTN; ++c) {
        EXPECT_TRUE(routed.count(c)) << c;
    }
    // A fixed count, so adding or removing a translated menu entry means changing this number too.
    EXPECT_EQ(MenuTranslationOrder().size(), 46u);
}

TEST(CommandRoutingTest, NormalModeShowsOnlyTheButtonsWithoutRuleAndPrint)
{
    CommandInputs in = siteWithRecords();
    // Nine of these ten have no visibility rule and come back in the set for hidden bars below.
    // Print has a rule of its own, which is met here.
    const std::set<int> normal = {ID_EDIT_FERNGLAS,     ID_EDIT_LINEAL,        ID_EDIT_CUT,
                                  ID_ANSICHT_ZOOM_PLUS, ID_ANSICHT_ZOOM_MINUS, ID_ANSICHT_ZOOM_SYNCHRON,
                                  ID_EDIT_ZOOM,         ID_ZOOM_ANPASSEN,      ID_EDIT_POSITION,
                                  ID_PRINT_WINDOW};
    EXPECT_EQ(visibleButtons(in), normal);

    in.FilterOn = true;
    std::set<int> withFilter = normal;
    withFilter.insert({ID_FILTER_BUTTON_0, ID_FILTER_BUTTON_1, ID_FILTER_BUTTON_2, ID_FILTER_BUTTON_3});
    EXPECT_EQ(visibleButtons(in), withFilter);
}

TEST(CommandRoutingTest, ExpertModeAddsItsButtonsWhileTheBarsAreShown)
{
    CommandInputs in = siteWithRecords();
    in.ExpertMode = true;
    // The ten buttons of normal mode plus eleven that expert mode adds. The filter indicators are
    // missing because the filter is off.
    std::set<int> expected = {ID_EDIT_FERNGLAS,      ID_EDIT_LINEAL,        ID_EDIT_CUT,
                              ID_ANSICHT_ZOOM_PLUS,  ID_ANSICHT_ZOOM_MINUS, ID_ANSICHT_ZOOM_SYNCHRON,
                              ID_EDIT_ZOOM,          ID_ZOOM_ANPASSEN,      ID_EDIT_POSITION,
                              ID_PRINT_WINDOW,       ID_EDIT_HAND,          ID_FILE_NEW,
                              ID_FILE_OPEN,          ID_FILE_SAVE_AS,       ID_EXTRA,
                              ID_SPRACHE_AUSWAEHLEN, ID_PUNKTE_LOESCHEN,    ID_TEST_MODUS,
                              ID_KML_EXPORT,         ID_ENDLOSSCHLEIFE,     ID_APP_ABOUT};
    EXPECT_EQ(visibleButtons(in), expected);

    in.GeolineCount = 2; // station names only when geolines exist
    expected.insert(ID_STATION_EINBLENDEN);
    EXPECT_EQ(visibleButtons(in), expected);

    // With the bars hidden every button with a rule of its own is hidden.
    in.BarsShown = false;
    in.GeolineCount = 0;
    // Expert mode is still on at this point, so hidden bars outweigh it. Print disappears as well,
    // leaving the nine buttons without a rule.
    const std::set<int> hidden = {ID_EDIT_FERNGLAS,     ID_EDIT_LINEAL,        ID_EDIT_CUT,
                                  ID_ANSICHT_ZOOM_PLUS, ID_ANSICHT_ZOOM_MINUS, ID_ANSICHT_ZOOM_SYNCHRON,
                                  ID_EDIT_ZOOM,         ID_ZOOM_ANPASSEN,      ID_EDIT_POSITION};
    EXPECT_EQ(visibleButtons(in), hidden);
}

TEST(CommandRoutingTest, TestModeCommandIsEnabledOnlyInExpertMode)
{
    // No job site is opened, which shows that test mode depends on expert mode and not on a site.
    CommandInputs in = everyHandlerInstalled();
    EXPECT_FALSE(CommandEnabled(ID_TEST_MODUS, in));
    in.ExpertMode = true;
    EXPECT_TRUE(CommandEnabled(ID_TEST_MODUS, in));
    in.TestMode = true;
    // The check mark is an optional value, so this fails both for false and for no answer at all.
    EXPECT_EQ(CommandUpdate(ID_TEST_MODUS, in).checked, true);
}

TEST(CommandRoutingTest, RecordingDisablesWhatChangesTheProject)
{
    CommandInputs in = siteWithRecords();
    // Expert mode is on so that a command refused below cannot owe that to the normal mode.
    in.ExpertMode = true;
    in.Recording = true;
    for (int c : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_EXTRA, ID_PUNKTE_LOESCHEN, ID_ANALYSE_REPLAY,
                  ID_PROJEKT_GRUNDEINSTELLUNGEN, ID_PROJEKT_SCHICHTBEARBEITEN, ID_ADD_TO_PROJECT,
                  ID_PRINT_WINDOW, ID_OPTIONEN_EINHEITEN, ID_DATEI_NEUERABSCHNITT, ID_OPTIONEN_PFADE,
                  ID_DATEI_EXPORT, ID_KML_EXPORT}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(CommandEnabled(c, in));
    }
    // The layer choice stays with a job site open; commands without a rule stay enabled.
    for (int c : {ID_PROJEKT_SCHICHT_WAEHLEN, ID_EDIT_ZOOM, ID_KOMMUNIKATION_DORV, ID_OPTIONEN_SPRACHE}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(CommandEnabled(c, in));
    }
    // The counter-check: with only the recording flag taken back, a sample of the same commands is
    // enabled again, so recording was what disabled them.
    in.Recording = false;
    for (int c :
         {ID_FILE_NEW, ID_PUNKTE_LOESCHEN, ID_ANALYSE_REPLAY, ID_PRINT_WINDOW, ID_OPTIONEN_EINHEITEN}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(CommandEnabled(c, in));
    }
}

TEST(CommandRoutingTest, NoJobSiteOrNoRecordsDisablesTheirCommands)
{
    CommandInputs in = everyHandlerInstalled();
    in.ExpertMode = true;
    // Records are present without a site, so print is refused here for the missing site and not
    // for lack of data.
    in.RecordCount = 5;
    for (int c : {ID_ADD_TO_PROJECT, ID_FILE_SAVE_AS, ID_PRINT_WINDOW, ID_PROJEKT_GRUNDEINSTELLUNGEN,
                  ID_PROJEKT_SCHICHT_WAEHLEN, ID_PROJEKT_SCHICHTBEARBEITEN, ID_OPTIONEN_EINHEITEN,
                  ID_PROJEKT_KALIBRIERUNG, ID_DATEI_NEUERABSCHNITT}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(CommandEnabled(c, in));
    }
    // These two are the way to get a site, so they must work without one.
    EXPECT_TRUE(CommandEnabled(ID_FILE_NEW, in));
    EXPECT_TRUE(CommandEnabled(ID_FILE_OPEN, in));

    in = siteWithRecords();
    // The fresh inputs are in normal mode again with a site open. Saving under another name stays
    // enabled there although its toolbar button is hidden, and it needs no records.
    in.RecordCount = 0;
    for (int c : {ID_PRINT_WINDOW, ID_PUNKTE_LOESCHEN, ID_ANALYSE_REPLAY}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(CommandEnabled(c, in));
    }
    EXPECT_TRUE(CommandEnabled(ID_FILE_SAVE_AS, in));
}

TEST(CommandRoutingTest, ReplayIsNotOfferedWhileOnline)
{
    CommandInputs in = siteWithRecords();
    // Establishes that replay is enabled before the single change, so the refusal afterwards comes
    // from being online.
    EXPECT_TRUE(CommandEnabled(ID_ANALYSE_REPLAY, in));
    in.Online = true; // Online without recording: the command would do nothing
    EXPECT_FALSE(CommandEnabled(ID_ANALYSE_REPLAY, in));
}

TEST(CommandRoutingTest, StartNeedsAJobSiteAndTheLayerChoiceALayerToChoose)
{
    CommandInputs in = siteWithRecords();
    // With three layers and an open site all three are enabled, the baseline for the two changes
    // that follow.
    for (int c : {IDC_START_BTN, IDC_SCHICHTEN_AUSWAHL_BTN, ID_PROJEKT_SCHICHT_WAEHLEN}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(CommandEnabled(c, in));
    }
    in.LayerCount = 1; // the default layer alone
    EXPECT_FALSE(CommandEnabled(IDC_SCHICHTEN_AUSWAHL_BTN, in));
    EXPECT_FALSE(CommandEnabled(ID_PROJEKT_SCHICHT_WAEHLEN, in));
    EXPECT_TRUE(CommandEnabled(IDC_START_BTN, in));
    // Start follows the site and not the layer count, while going online needs neither.
    in.SiteOpen = false;
    EXPECT_FALSE(CommandEnabled(IDC_START_BTN, in));
    EXPECT_TRUE(CommandEnabled(IDC_ONLINE_BTN, in));
}

TEST(CommandRoutingTest, CheckMarksFollowToolsFilterAndSettings)
{
    // No handlers are installed here: a check mark reflects the state and does not depend on the
    // command being available.
    CommandInputs in;
    // Pairs each command with the MouseTool value that checks it. Tools 2, 4 and 5 are reachable
    // through two commands each, and both must carry the mark together.
    const std::pair<int, int> tools[] = {{ID_EDIT_HAND, 0},
                                         {ID_EDIT_FERNGLAS, 1},
                                         {ID_EDIT_ZOOM, 2},
                                         {ID_ANSICHT_ZOOM_BEREICH, 2},
                                         {ID_EDIT_CUT, 3},
                                         {ID_EDIT_LINEAL, 4},
                                         {ID_ANALYSE_DISTANZMESSUNG, 4},
                                         {ID_EDIT_POSITION, 5},
                                         {ID_ANALYSE_PUNKTANALYSE, 5}};
    for (int tool = 0; tool <= 5; ++tool) {
        in.MouseTool = tool;
        for (const auto& [command, own] : tools) {
            SCOPED_TRACE(command);
            // The comparison needs a definite false for the tools not chosen, as an unset value
            // equals neither true nor false. With tool 4, for example, the two commands paired
            // with 4 are true and the other seven false.
            EXPECT_EQ(CommandUpdate(command, in).checked, own == tool);
        }
    }
    in.FilterOn = true;
    in.ZoomSynchron = true;
    in.SplitScreen = false;
    EXPECT_EQ(CommandUpdate(ID_ANALYSE_FILTER, in).checked, true);
    EXPECT_EQ(CommandUpdate(ID_SYNCHRONISIEREN, in).checked, true);
    EXPECT_EQ(CommandUpdate(ID_ANSICHT_ZOOM_SYNCHRON, in).checked, true);
    EXPECT_EQ(CommandUpdate(ID_ANSICHT_GETEILTER_BILDSCHIRM, in).checked, false);
    // Print is not a command that can be checked, so the rule leaves the mark unset instead of
    // answering false.
    EXPECT_FALSE(CommandUpdate(ID_PRINT_WINDOW, in).checked.has_value());
}

TEST(CommandRoutingTest, OnlyAnInstalledHandlerMakesACommandAvailable)
{
    // With every state that enables them, commands stay disabled until the program installs their handler.
    CommandInputs in = siteWithRecords();
    in.ExpertMode = true;
    in.FilterOn = true;
    in.GeolineCount = 1;
    in.MapFileCount = 1;
    // Emptying the set after the states are filled in leaves the missing handlers as the common
    // reason for refusal.
    in.Handled.clear();
    for (int c : RoutedCommands()) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(CommandEnabled(c, in));
    }
    in.Handled = {ID_PROJEKT_KOORDINATENSYSTEM, ID_ZOOM_ANPASSEN};
    EXPECT_TRUE(CommandEnabled(ID_PROJEKT_KOORDINATENSYSTEM, in)); // its rule: a job site open, not recording
    EXPECT_TRUE(CommandEnabled(ID_ZOOM_ANPASSEN, in));             // no rule of its own
    // Still refused although a site is open, because its handler is not among the two installed.
    EXPECT_FALSE(CommandEnabled(ID_DATEI_EXPORT, in));
    in.Recording = true;
    EXPECT_FALSE(CommandEnabled(ID_PROJEKT_KOORDINATENSYSTEM, in)) << "an installed handler keeps its rule";
    // An id that has no route is answered with disabled.
    EXPECT_FALSE(CommandEnabled(12345, in));
}

TEST(CommandRoutingTest, LanguageButtonAndFilterIndicatorsAreShownButNeverLive)
{
    CommandInputs in = everyHandlerInstalled();
    in.ExpertMode = true;
    // Visible and enabled are asked separately, since the button is shown in expert mode even
    // though it cannot be pressed. The starting inputs contain each handler the routes name, so
    // installing those does not change this.
    EXPECT_EQ(CommandUpdate(ID_SPRACHE_AUSWAEHLEN, in).visible, true);
    EXPECT_FALSE(CommandEnabled(ID_SPRACHE_AUSWAEHLEN, in));
    in.FilterOn = true;
    for (int c : {ID_FILTER_BUTTON_0, ID_FILTER_BUTTON_1, ID_FILTER_BUTTON_2, ID_FILTER_BUTTON_3}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(CommandUpdate(c, in).visible, true);
        EXPECT_FALSE(CommandEnabled(c, in)) << "indicators carry no command";
    }
    // Adding to the project does nothing, so its button is never offered.
    EXPECT_EQ(CommandUpdate(ID_ADD_TO_PROJECT, in).visible, false);
    EXPECT_FALSE(CommandEnabled(ID_ADD_TO_PROJECT, in));
}

TEST(CommandRoutingTest, GeolineAndMapCommandsFollowTheirData)
{
    // No job site is opened in this test, so these commands depend on geolines and maps rather
    // than on a site.
    CommandInputs in = everyHandlerInstalled();
    EXPECT_FALSE(CommandEnabled(ID_GEOLINIE_KALIBRIEREN, in));
    EXPECT_FALSE(CommandEnabled(ID_BITMAP_VERSCHIEBEN, in));
    EXPECT_FALSE(CommandEnabled(ID_BITMAP_SAVE_AS, in));
    // The move command doubles as the way out of its own mode. If it followed the map count alone,
    // losing the maps would leave the user stuck in that mode.
    in.MapMoveMode = true; // its maps gone: the mode can still be left, no other entered
    EXPECT_TRUE(CommandEnabled(ID_BITMAP_VERSCHIEBEN, in));
    EXPECT_FALSE(CommandEnabled(ID_BITMAP_DREHEN, in));
    in.MapMoveMode = false;
    in.GeolineCount = 1;
    in.MapFileCount = 1;
    // A pending imported map blocks a further import, while saving is offered. The map count is
    // raised in the same step, so this test does not separate which of the two enables saving.
    in.ImportedMapPending = true;
    EXPECT_TRUE(CommandEnabled(ID_GEOLINIE_KALIBRIEREN, in));
    EXPECT_TRUE(CommandEnabled(ID_BITMAP_VERSCHIEBEN, in));
    EXPECT_TRUE(CommandEnabled(ID_BITMAP_SAVE_AS, in));
    EXPECT_FALSE(CommandEnabled(ID_BITMAP_IMPORT, in));
    in.BarsShown = false;
    // Hiding the bars affects more than visibility: this command is disabled too, although its
    // geoline is still there.
    EXPECT_FALSE(CommandEnabled(ID_GEOLINIE_KALIBRIEREN, in));
}

TEST(CommandRoutingTest, DriverRestrictionNeedsTheValueAndTheDriverAccount)
{
    // Any value other than zero counts, here 1 and 7, and the account name is compared as a whole
    // without regard to case. A longer name such as "drivers" or an empty one does not match.
    EXPECT_TRUE(DriverRestriction(1, QStringLiteral("DRIVER")));
    EXPECT_TRUE(DriverRestriction(1, QStringLiteral("Driver")));
    EXPECT_TRUE(DriverRestriction(7, QStringLiteral("driver")));
    EXPECT_FALSE(DriverRestriction(0, QStringLiteral("driver")));
    EXPECT_FALSE(DriverRestriction(1, QStringLiteral("drivers")));
    EXPECT_FALSE(DriverRestriction(1, QString()));
    EXPECT_EQ(MenuCaptionEntries(false), (std::vector<int>{64, 65, 66, 67, 68, 69, 70, 71}));
    // With true, entry 68 drops out and the remaining seven keep their order.
    EXPECT_EQ(MenuCaptionEntries(true), (std::vector<int>{64, 65, 66, 67, 69, 70, 71}));
}

TEST(CommandRoutingTest, WhileAJobSiteIsCopiedWhatWouldChangeItWaits)
{
    CommandInputs in = siteWithRecords();
    in.CopyRunning = true;
    for (int c : {IDC_START_BTN, ID_RECORDING, ID_DATEI_NEUERABSCHNITT, ID_FILE_OPEN, ID_FILE_NEW,
                  ID_DATEI_IMPORT, IDC_SPEICHERN_BTN, ID_APP_EXIT}) {
        SCOPED_TRACE(c);
        // The answer depends on the command alone and takes no state, so it must agree with what
        // CommandEnabled does while a copy runs.
        EXPECT_TRUE(WaitsForSiteCopy(c));
        EXPECT_FALSE(CommandEnabled(c, in));
        // Switching the copy off for a moment proves that each command is otherwise enabled in
        // these inputs. The flag has to be set again before the next command is tried.
        in.CopyRunning = false;
        EXPECT_TRUE(CommandEnabled(c, in));
        in.CopyRunning = true;
    }
    // Looking at the data and going online or offline go on as before.
    for (int c : {ID_ZOOM_ANPASSEN, ID_ANSICHT_ZOOM_PLUS, IDC_ONLINE_BTN, ID_EDIT_HAND, ID_PRINT_WINDOW}) {
        SCOPED_TRACE(c);
        // Checked on both sides, so a command wrongly added to the waiting list is noticed here
        // even if it stays enabled.
        EXPECT_FALSE(WaitsForSiteCopy(c));
        EXPECT_TRUE(CommandEnabled(c, in));
    }
}
