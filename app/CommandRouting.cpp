/*
 * Says which commands exist, when each may be used and how its button or menu item looks, and lays
 * out toolbar and menu. CommandRoutes names the methods of each command as text; nothing here
 * calls them. CommandUpdate works out the state from a CommandInputs snapshot, and CommandEnabled
 * reduces it to yes or no after checking that the command has a handler. Layouts and rules are
 * linked by the command numbers alone, so a new command has to be entered in each table it belongs
 * to. Besides constant tables no state is kept, so the same inputs give the same answer.
 */
#include "app/CommandRouting.h"

#include "app/CommandIds.h"
#include "texts/TextTable.h"

using namespace Cmd;

// The list is built at the first call and lives until the program ends, so references and pointers
// into it stay valid. The second column names the handler and the third the update method; nullptr
// means that no such name is given. A null third column doesn't mean there is no rule:
// IDC_START_BTN has none there, yet CommandUpdate decides on it. Two commands may share a handler,
// as ID_EDIT_POSITION and ID_ANALYSE_PUNKTANALYSE do.
const std::vector<CommandRoute>& CommandRoutes()
{
    static const std::vector<CommandRoute> routes = {
        {ID_SHOW_BARS, "OnShowBars", "OnUpdateShowBars"},
        {ID_HIDE_BARS, "OnHideBars", "OnUpdateHideBars"},
        {ID_EDIT_ZOOM, "OnEditZoom", "OnUpdateEditZoom"},
        {ID_EDIT_CUT, "OnEditCut", "OnUpdateEditCut"},
        {ID_TEST_MODUS, "OnTestModus", "OnUpdateTestModus"},
        {ID_SYNCHRONISIEREN, "OnSynchronisieren", "OnUpdateSynchronisieren"},
        {ID_ADD_TO_PROJECT, nullptr, "OnUpdateAddToProject"},
        {ID_FILE_NEW, "OnNeu", "OnUpdateFileNew"},
        {ID_FILE_SAVE_AS, "OnSpeichernUnter", "OnUpdateFileSaveAs"},
        {ID_PRINT_WINDOW, "OnPrintWindow", "OnUpdatePrintWindow"},
        {ID_RECORDING, "ToggleRecording", nullptr},
        {IDC_TEST_FREI, "OnTestFrei", nullptr},
        {ID_STATION_EINBLENDEN, "OnStationEinblenden", "OnUpdateStationEinblenden"},
        {ID_EDIT_HAND, "OnEditHand", "OnUpdateEditHand"},
        {ID_EDIT_FERNGLAS, "OnEditFernglas", "OnUpdateEditFernglas"},
        {ID_EDIT_LINEAL, "OnEditLineal", "OnUpdateEditLineal"},
        {ID_SPRACHE_AUSWAEHLEN, nullptr, "OnUpdateSpracheAuswaehlen"},
        {ID_ZOOM_IN, "OnZoomInKey", nullptr},
        {ID_ZOOM_OUT, "OnZoomOutKey", nullptr},
        {ID_ONLINE, "ToggleOnline", nullptr},
        {ID_EXTRA, "OnExtra", "OnUpdateExtra"},
        {ID_FILE_OPEN, "OnLaden", "OnUpdateFileOpen"},
        {ID_GEOLINIE_DREHEN, "OnGeolinieDrehen", "OnUpdateGeolinieDrehen"},
        {ID_GEOLINIE_EINSTELLUNGEN, "OnGeolinieEinstellungen", "OnUpdateGeolinieEinstellungen"},
        {ID_GEOLINIE_KALIBRIEREN, "OnGeolinieKalibrieren", "OnUpdateGeolinieKalibrieren"},
        {ID_DATEI_BITMAP_LAYER, "OnDateiBitmapLayer", "OnUpdateDateiBitmapLayer"},
        {ID_BITMAP_UHRSPRUNGSPUNKT, "OnBitmapUhrsprungspunkt", "OnUpdateBitmapUhrsprungspunkt"},
        {ID_BITMAP_VERSCHIEBEN, "OnBitmapVerschieben", "OnUpdateBitmapVerschieben"},
        {ID_BITMAP_DREHEN, "OnBitmapDrehen", "OnUpdateBitmapDrehen"},
        {ID_BITMAP_ZIEHEN, "OnBitmapZiehen", "OnUpdateBitmapZiehen"},
        {ID_BITMAP_IMPORT, "ImportMapBitmap", "OnUpdateBitmapImport"},
        {ID_BITMAP_SAVE_AS, "SaveMapAs", "OnUpdateBitmapSaveAs"},
        {ID_GEOLINIEN_IMPORT, "OnGeolinienImport", "OnUpdateGeolinienImport"},
        {ID_ZOOM_ANPASSEN, "ZoomToData", nullptr},
        {ID_PUNKTE_LOESCHEN, "OnPunkteLoeschen", "OnUpdatePunkteLoeschen"},
        {IDC_MENU_AUS_BTN, "OnMenuAusBtn", nullptr},
        {IDC_FENSTER_TYP_BTN, "OnFensterTyp", nullptr},
        {IDC_SCHICHTEN_AUSWAHL_BTN, "SelectLayer", nullptr},
        {ID_PROJEKT_KOORDINATENSYSTEM, "OnProjektKoordinatensystem", "OnUpdateProjektKoordinatensystem"},
        {ID_PROJEKT_SCHICHT_WAEHLEN, "OnProjektSchichtWaehlen", "OnUpdateProjektSchichtWaehlen"},
        {ID_PROJEKT_SCHICHTBEARBEITEN, "OnProjektSchichtbearbeiten", "OnUpdateProjektSchichtbearbeiten"},
        {ID_PROJEKT_GRUNDEINSTELLUNGEN, "OnProjektGrundeinstellungen", "OnUpdateProjektGrundeinstellungen"},
        {ID_ANSICHT_ZOOM_PLUS, "OnZoomIn", nullptr},
        {ID_ANSICHT_ZOOM_MINUS, "OnZoomOut", nullptr},
        {ID_ANSICHT_ZOOM_GESAMTANSICHT, "OnZoomGesamtansicht", nullptr},
        {ID_ANSICHT_ZOOM_SYNCHRON, "OnZoomSynchron", "OnUpdateZoomSynchron"},
        {ID_ANSICHT_GETEILTER_BILDSCHIRM, "OnSplitScreen", "OnUpdateSplitScreen"},
        {ID_ANSICHT_FENSTER_EINSTELLUNGEN, "OnFenstereinstellungen", nullptr},
        {ID_ANSICHT_ZOOM_BEREICH, "OnZoomBereich", "OnUpdateZoomBereich"},
        {IDC_AENDERN_LINKS, "OnAendernLinks", nullptr},
        {IDC_AENDERN_RECHTS, "OnAendernRechts", nullptr},
        {IDC_ZOOM_CHECK_LINKS, "OnZoomCheckLinks", nullptr},
        {IDC_ZOOM_CHECK_RECHTS, "OnZoomCheckRechts", nullptr},
        {ID_PROJEKT_KALIBRIERUNG, "OnKalibrierung", "OnUpdateKalibrierung"},
        {ID_PROJEKT_MESSPUNKTE, "OnMesspunkte", "OnUpdateMesspunkte"},
        {ID_APP_ABOUT, "OnAppAbout", "OnUpdateAppAbout"},
        {IDC_VORGABEN_BTN, "OnVorgabenBtn", nullptr},
        {IDC_MESSPUNKT_BTN, "CaptureMeasuringPoint", nullptr},
        {ID_PROJEKT_GEOLINIEN, "OnProjektGeolinien", "OnUpdateProjektGeolinien"},
        {ID_PROJEKT_LANDKARTEN, "OnProjektLandkarten", "OnUpdateProjektLandkarten"},
        {ID_ANALYSE_REPLAY, "OnAnalyseReplay", "OnUpdateAnalyseReplay"},
        {ID_ANALYSE_FILTER, "OnAnalyseFilter", "OnUpdateAnalyseFilter"},
        {ID_OPTIONEN_SPRACHE, "OnOptionenSprache", nullptr},
        {ID_EDIT_POSITION, "OnEditPosition", "OnUpdateEditPosition"},
        {ID_ANALYSE_PUNKTANALYSE, "OnEditPosition", "OnUpdateEditPosition"},
        {IDC_BILDROTATION, "OnBildrotation", nullptr},
        {ID_DATEI_IMPORT, "ImportDataTree", "OnUpdateImport"},
        {ID_DATEI_EXPORT, "OnDateiExport", "OnUpdateDateiExport"},
        {IDC_SPEICHERN_BTN, "BackupDataTree", nullptr},
        {ID_KOMMUNIKATION_DORV, "OnKommunikationDorv", nullptr},
        {ID_OPTIONEN_PFADE, "OnPfade", "OnUpdatePfade"},
        {ID_DATEI_NEUERABSCHNITT, "NewSection", "OnUpdateNewSection"},
        {IDC_FEHLER_ICON, "OnFehlerIcon", nullptr},
        {IDC_WARNUNG_ICON, "OnWarnungIcon", nullptr},
        {ID_FILTER_BUTTON_1, nullptr, "OnUpdateFilterButtons"},
        {ID_FILTER_BUTTON_2, nullptr, "OnUpdateFilterButtons"},
        {ID_FILTER_BUTTON_3, nullptr, "OnUpdateFilterButtons"},
        {ID_FILTER_BUTTON_0, nullptr, "OnUpdateFilterButtons"},
        {ID_KML_EXPORT, "ExportKml", "OnUpdateKmlExport"},
        {ID_OPTIONEN_EINHEITEN, "OnOptionenEinheiten", "OnUpdateOptionenEinheiten"},
        {ID_DATEI_IC_EXPORT_ALL, "OnDateiIcExportAll", "OnUpdateDateiIcExportAll"},
        {ID_DATEI_IC_EXPORT_PROOF, "OnDateiIcExportProof", "OnUpdateDateiIcExportProof"},
        {ID_COPY_POINT, "CopyPointToClipboard", nullptr},
        {IDC_QLM_STATUS, "OnQlmStatus", nullptr},
        {IDC_DRAW_KREUZ, "OnDrawKreuz", nullptr},
        {IDC_START_BTN, "OnStartButton", nullptr},
        {IDC_ONLINE_BTN, "OnOnlineButton", nullptr},
        {IDC_AUTO_RESTART, "OnAutoRestart", nullptr},
        {ID_ANALYSE_DISTANZMESSUNG, "OnEditLineal", "OnUpdateEditLineal"},
        {ID_ENDLOSSCHLEIFE, "OnEndlosschleife", "OnUpdateEndlosschleife"},
        {ID_FILE_PRINT, "OnFilePrint", nullptr},
        {ID_FILE_PRINT_DIRECT, "OnFilePrintDirect", nullptr},
        {ID_FILE_PRINT_PREVIEW, "OnFilePrintPreview", nullptr},
        {ID_APP_EXIT, "OnAppExit", nullptr},
    };
    return routes;
}

// Searches from the front, so the first row would win if a number were entered twice. The result
// is null for a number without a row, for example ID_MENU_PLACEHOLDER, and callers have to check
// for that. The pointer leads into the static table and must not be deleted.
const CommandRoute* FindRoute(int command)
{
    for (const CommandRoute& r : CommandRoutes())
        if (r.command == command)
            return &r;
    return nullptr;
}

// Lists the commands that are held back while a copy runs. CommandUpdate applies it after its own
// rules, so a command added here is blocked without a change to its case.
bool WaitsForSiteCopy(int command)
{
    switch (command) {
    case IDC_START_BTN:
    case ID_RECORDING:
    case ID_DATEI_NEUERABSCHNITT:
    case ID_FILE_OPEN:
    case ID_FILE_NEW:
    case ID_DATEI_IMPORT:
    case IDC_SPEICHERN_BTN:
    case ID_APP_EXIT:
        return true;
    default:
        return false;
    }
}

// A case sets only the fields it has a rule for. An enabled left unset means that there is no
// objection, and CommandEnabled reads it as true; a command without a case keeps every field unset
// unless a running copy blocks it. Nothing but the inputs is read, so the caller has to fill them
// afresh whenever the program's state has changed.
CommandUiState CommandUpdate(int command, const CommandInputs& in)
{
    const bool barsAndExpert = in.BarsShown && in.ExpertMode;
    // The usual condition for commands that work on the project: one is open and nothing is being
    // recorded into it.
    const bool siteIdle = in.SiteOpen && !in.Recording;
    const bool records = in.RecordCount > 0;
    const bool geolines = in.GeolineCount > 0;
    CommandUiState s;
    switch (command) {
    case ID_SHOW_BARS:
        // Showing and hiding the bars are two commands on one flag, so exactly one of them is
        // checked at a time.
        s.checked = in.BarsShown;
        break;
    case ID_HIDE_BARS:
        s.checked = !in.BarsShown;
        break;
    case ID_APP_ABOUT:
    case ID_ENDLOSSCHLEIFE:
    case ID_SPRACHE_AUSWAEHLEN:
        // Only the visibility is ruled here. As enabled stays unset, hiding these buttons doesn't
        // by itself make CommandEnabled refuse the commands.
        s.visible = barsAndExpert;
        break;
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_EXTRA:
        s.visible = barsAndExpert;
        s.enabled = !in.Recording;
        break;
    case ID_ADD_TO_PROJECT:
        // The command does nothing, so its button is never offered.
        s.visible = false;
        s.enabled = false;
        break;
    case ID_FILE_SAVE_AS:
    case ID_KML_EXPORT:
        s.visible = barsAndExpert;
        s.enabled = siteIdle;
        break;
    case ID_SYNCHRONISIEREN:
        s.visible = barsAndExpert;
        s.checked = in.ZoomSynchron;
        break;
    case ID_PRINT_WINDOW:
        // Unlike most of its neighbours in the toolbar, this button needs the bars but not the
        // expert mode.
        s.visible = in.BarsShown;
        s.enabled = siteIdle && records;
        break;
    case ID_FILE_PRINT: // the printout of the current selection: there must be something to print
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        s.enabled = siteIdle && records;
        break;
    case ID_PUNKTE_LOESCHEN:
        s.visible = barsAndExpert;
        s.enabled = records && !in.Recording;
        break;
    case ID_TEST_MODUS:
        s.visible = barsAndExpert;
        // Looks like a repeat of the visibility, but CommandEnabled reads enabled only. Without
        // this line the test mode could be switched outside the expert mode, as long as the
        // command has a handler.
        s.enabled = in.ExpertMode;
        s.checked = in.TestMode;
        break;
    case ID_EDIT_HAND:
        s.visible = barsAndExpert;
        // MouseTool holds one number from 0 to 5 for the tool cases here, so at most one tool is
        // checked at a time. A tool with both a toolbar and a menu command shares one case, which
        // keeps the two marks alike: with MouseTool 4, ID_EDIT_LINEAL and
        // ID_ANALYSE_DISTANZMESSUNG are both checked.
        s.checked = in.MouseTool == 0;
        break;
    case ID_EDIT_FERNGLAS:
        s.checked = in.MouseTool == 1;
        break;
    case ID_EDIT_ZOOM:
    case ID_ANSICHT_ZOOM_BEREICH:
        s.checked = in.MouseTool == 2;
        break;
    case ID_EDIT_CUT:
        s.checked = in.MouseTool == 3;
        break;
    case ID_EDIT_LINEAL:
    case ID_ANALYSE_DISTANZMESSUNG:
        s.checked = in.MouseTool == 4;
        break;
    case ID_EDIT_POSITION:
    case ID_ANALYSE_PUNKTANALYSE:
        s.checked = in.MouseTool == 5;
        break;
    case ID_ANALYSE_REPLAY:
        // The replay does nothing while Online: the live position owns the windows.
        s.enabled = records && !in.Recording && !in.Online;
        break;
    case ID_ANALYSE_FILTER:
        s.checked = in.FilterOn;
        break;
    case ID_PROJEKT_SCHICHT_WAEHLEN:
    case IDC_SCHICHTEN_AUSWAHL_BTN:
        // Only the default layer: there is nothing to choose.
        s.enabled = in.SiteOpen && in.LayerCount > 1;
        break;
    case IDC_MESSPUNKT_BTN:
        // A capture needs the meter's position (Online) and a project to keep the point in.
        s.enabled = in.Online && in.SiteOpen;
        break;
    case IDC_START_BTN:
        // Recording needs a job site to write to.
        s.enabled = in.SiteOpen;
        break;
    case ID_PROJEKT_GRUNDEINSTELLUNGEN:
    case ID_PROJEKT_SCHICHTBEARBEITEN:
    case ID_OPTIONEN_EINHEITEN:
    case ID_DATEI_NEUERABSCHNITT:
    case ID_DATEI_EXPORT:
    case ID_DATEI_IC_EXPORT_ALL:
    case ID_DATEI_IC_EXPORT_PROOF:
    case ID_PROJEKT_KOORDINATENSYSTEM:
    case ID_PROJEKT_MESSPUNKTE:
    case ID_PROJEKT_GEOLINIEN:
    case ID_PROJEKT_LANDKARTEN:
        s.enabled = siteIdle;
        break;
    case ID_PROJEKT_KALIBRIERUNG:
        // Needs an open project and at least two layers: a LayerCount of 1 disables the command, 2
        // enables it.
        s.enabled = in.SiteOpen && in.LayerCount > 1;
        break;
    case ID_FILTER_BUTTON_0:
    case ID_FILTER_BUTTON_1:
    case ID_FILTER_BUTTON_2:
    case ID_FILTER_BUTTON_3:
        // All four indicators get the same answer. Which of them fits the current filter isn't
        // decided here.
        s.visible = in.FilterOn; // indicators: they carry no command
        break;
    case ID_DATEI_IMPORT:
        s.enabled = !in.Online;
        break;
    case ID_OPTIONEN_PFADE:
        s.enabled = !in.Recording;
        break;
    case IDC_SPEICHERN_BTN: // the backup of the open job site
        s.enabled = siteIdle;
        break;
    case IDC_AENDERN_LINKS: // legends are not changed while recording; a histogram has none of its own
    case IDC_AENDERN_RECHTS:
        // Index 0 is the left window and 1 the right one. With type 9 on the left and another type
        // on the right, only the left button is disabled; a recording disables both.
        s.enabled = !in.Recording && in.WindowTypes[command == IDC_AENDERN_LINKS ? 0 : 1] != 9;
        break;
    case ID_ANSICHT_ZOOM_SYNCHRON:
        s.checked = in.ZoomSynchron;
        break;
    case ID_ANSICHT_GETEILTER_BILDSCHIRM:
        s.checked = in.SplitScreen;
        break;
    case ID_STATION_EINBLENDEN:
        // The bars aren't asked here, unlike for the three geoline commands below: the expert mode
        // and at least one geoline are enough.
        s.visible = in.ExpertMode && geolines;
        s.enabled = true;
        s.checked = in.ShowStationNames;
        break;
    case ID_GEOLINIE_KALIBRIEREN:
        s.visible = barsAndExpert && geolines;
        // The expert mode hides the button but isn't part of this condition. With geolines and
        // bars present the command stays enabled outside the expert mode, only without its button.
        s.enabled = in.BarsShown && geolines;
        s.checked = in.GeolineMoveMode;
        break;
    case ID_GEOLINIE_DREHEN:
        s.visible = barsAndExpert && geolines;
        s.enabled = in.BarsShown && geolines;
        s.checked = in.GeolineRotateMode;
        break;
    case ID_GEOLINIE_EINSTELLUNGEN:
        s.visible = barsAndExpert && geolines;
        s.enabled = in.BarsShown && geolines;
        s.checked = false;
        break;
    case ID_DATEI_BITMAP_LAYER:
        s.enabled = true;
        // The mark stands for the map lying above the data, so it is the reverse of MapBelowData.
        s.checked = !in.MapBelowData;
        break;
    // A mode stays on when its maps go (import discarded, another job site): it can always be left.
    case ID_BITMAP_UHRSPRUNGSPUNKT:
        // With no map files and the mode still on, the command is enabled and checked. Once the
        // mode is switched off it becomes disabled, as neither half of the condition holds any
        // more. The three mode commands that follow work alike.
        s.enabled = in.MapFileCount > 0 || in.MapOriginMode;
        s.checked = in.MapOriginMode;
        break;
    case ID_BITMAP_VERSCHIEBEN:
        s.enabled = in.MapFileCount > 0 || in.MapMoveMode;
        s.checked = in.MapMoveMode;
        break;
    case ID_BITMAP_DREHEN:
        s.enabled = in.MapFileCount > 0 || in.MapRotateMode;
        s.checked = in.MapRotateMode;
        break;
    case ID_BITMAP_ZIEHEN:
        s.enabled = in.MapFileCount > 0 || in.MapDragMode;
        s.checked = in.MapDragMode;
        break;
    case ID_BITMAP_IMPORT:
        // Import and save-as alternate: a pending map blocks the next import and is at the same
        // time the only state in which ID_BITMAP_SAVE_AS is enabled.
        s.enabled = in.BarsShown && !in.ImportedMapPending;
        break;
    case ID_BITMAP_SAVE_AS:
        s.enabled = in.ImportedMapPending;
        break;
    case ID_GEOLINIEN_IMPORT:
        s.enabled = in.BarsShown && in.GeoLibAvailable;
        break;
    default:
        break;
    }
    // Has to stay behind the switch, so that it overrules what a case has set. With a project
    // open, IDC_START_BTN gets true above and false here. ID_RECORDING and ID_APP_EXIT have no
    // case, so this is the only place that can disable them.
    if (in.CopyRunning && WaitsForSiteCopy(command))
        s.enabled = false;
    return s;
}

// The one question to ask before a command is run. A command that isn't in Handled is refused
// first, whatever its rule says. After that an unset enabled counts as yes: ID_ZOOM_ANPASSEN has
// no case, so a handler is enough for it. Visibility isn't looked at.
bool CommandEnabled(int command, const CommandInputs& in)
{
    if (in.Handled.count(command) == 0)
        return false;
    return CommandUpdate(command, in).enabled.value_or(true);
}

// Gathers the numbers of the whole route table, including rows without a handler name such as
// ID_ADD_TO_PROJECT. Being in this set therefore doesn't mean that a command can be run.
std::set<int> RoutedCommands()
{
    std::set<int> ids;
    for (const CommandRoute& r : CommandRoutes())
        ids.insert(r.command);
    return ids;
}

// The buttons in their order. The size is part of the type: when an entry is removed without
// lowering the 27, the array is silently filled up with a 0, which is no command; one entry too
// many doesn't compile. CommandIcon has a picture for each entry, and a new one shows the neutral
// face until it gets a case there.
const std::array<int, 27> ToolbarCommands = {
    ID_EDIT_HAND,          ID_EDIT_FERNGLAS,      ID_EDIT_LINEAL,        ID_PRINT_WINDOW,
    ID_EDIT_CUT,           ID_ANSICHT_ZOOM_PLUS,  ID_ANSICHT_ZOOM_MINUS, ID_ANSICHT_ZOOM_SYNCHRON,
    ID_EDIT_ZOOM,          ID_ZOOM_ANPASSEN,      ID_EDIT_POSITION,      ID_FILE_NEW,
    ID_FILE_OPEN,          ID_ADD_TO_PROJECT,     ID_FILE_SAVE_AS,       ID_EXTRA,
    ID_STATION_EINBLENDEN, ID_SPRACHE_AUSWAEHLEN, ID_PUNKTE_LOESCHEN,    ID_TEST_MODUS,
    ID_KML_EXPORT,         ID_ENDLOSSCHLEIFE,     ID_APP_ABOUT,          ID_FILTER_BUTTON_0,
    ID_FILTER_BUTTON_1,    ID_FILTER_BUTTON_2,    ID_FILTER_BUTTON_3,
};

// Each popup pairs the text entry of its caption with its items from top to bottom. A 0 between
// items is no command but marks the break between two groups. The captions are consecutive entries
// from TextEntry::MainMenu on, and MenuCaptionEntries relies on that as well as on the number of
// eight popups.
const std::array<MenuPopup, 8>& MainMenuLayout()
{
    static const std::array<MenuPopup, 8> menu = {{
        {TextEntry::MainMenu + 0,
         {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_DATEI_NEUERABSCHNITT, 0, ID_DATEI_IMPORT, ID_DATEI_EXPORT, 0,
          ID_DATEI_IC_EXPORT_ALL, ID_DATEI_IC_EXPORT_PROOF, ID_MENU_PLACEHOLDER, ID_PRINT_WINDOW, 0,
          ID_APP_EXIT}},
        {TextEntry::MainMenu + 1,
         {ID_PROJEKT_GRUNDEINSTELLUNGEN, ID_PROJEKT_KOORDINATENSYSTEM, ID_PROJEKT_MESSPUNKTE,
          ID_PROJEKT_KALIBRIERUNG, 0, ID_PROJEKT_SCHICHT_WAEHLEN, ID_PROJEKT_SCHICHTBEARBEITEN, 0,
          ID_PROJEKT_GEOLINIEN, ID_PROJEKT_LANDKARTEN}},
        {TextEntry::MainMenu + 2, {ID_KOMMUNIKATION_DORV}},
        {TextEntry::MainMenu + 3,
         {ID_ANSICHT_ZOOM_PLUS, ID_ANSICHT_ZOOM_MINUS, ID_ANSICHT_ZOOM_GESAMTANSICHT, ID_ANSICHT_ZOOM_BEREICH,
          ID_ANSICHT_ZOOM_SYNCHRON, 0, ID_ANSICHT_GETEILTER_BILDSCHIRM, 0, ID_ANSICHT_FENSTER_EINSTELLUNGEN}},
        {TextEntry::MainMenu + 4,
         {ID_DATEI_BITMAP_LAYER, ID_STATION_EINBLENDEN, 0, ID_BITMAP_IMPORT, ID_BITMAP_UHRSPRUNGSPUNKT,
          ID_BITMAP_VERSCHIEBEN, ID_BITMAP_ZIEHEN, ID_BITMAP_DREHEN, ID_BITMAP_SAVE_AS, 0,
          ID_GEOLINIEN_IMPORT, ID_GEOLINIE_KALIBRIEREN, ID_GEOLINIE_DREHEN, ID_GEOLINIE_EINSTELLUNGEN}},
        {TextEntry::MainMenu + 5,
         {ID_ANALYSE_REPLAY, ID_ANALYSE_FILTER, 0, ID_ANALYSE_DISTANZMESSUNG, ID_ANALYSE_PUNKTANALYSE}},
        {TextEntry::MainMenu + 6, {ID_OPTIONEN_SPRACHE, ID_OPTIONEN_EINHEITEN, ID_OPTIONEN_PFADE}},
        {TextEntry::MainMenu + 7, {ID_APP_ABOUT}},
    }};
    return menu;
}

// The same 46 items as in MainMenuLayout, popup after popup and without the zeros;
// ID_MENU_PLACEHOLDER is kept and takes a place of its own. Nothing compares the two lists, so an
// item that is added or moved in the layout has to be added or moved here too, or the positions no
// longer agree.
const std::vector<int>& MenuTranslationOrder()
{
    static const std::vector<int> order = {
        ID_FILE_NEW,
        ID_FILE_OPEN,
        ID_DATEI_NEUERABSCHNITT,
        ID_DATEI_IMPORT,
        ID_DATEI_EXPORT,
        ID_DATEI_IC_EXPORT_ALL,
        ID_DATEI_IC_EXPORT_PROOF,
        ID_MENU_PLACEHOLDER,
        ID_PRINT_WINDOW,
        ID_APP_EXIT,
        ID_PROJEKT_GRUNDEINSTELLUNGEN,
        ID_PROJEKT_KOORDINATENSYSTEM,
        ID_PROJEKT_MESSPUNKTE,
        ID_PROJEKT_KALIBRIERUNG,
        ID_PROJEKT_SCHICHT_WAEHLEN,
        ID_PROJEKT_SCHICHTBEARBEITEN,
        ID_PROJEKT_GEOLINIEN,
        ID_PROJEKT_LANDKARTEN,
        ID_KOMMUNIKATION_DORV,
        ID_ANSICHT_ZOOM_PLUS,
        ID_ANSICHT_ZOOM_MINUS,
        ID_ANSICHT_ZOOM_GESAMTANSICHT,
        ID_ANSICHT_ZOOM_BEREICH,
        ID_ANSICHT_ZOOM_SYNCHRON,
        ID_ANSICHT_GETEILTER_BILDSCHIRM,
        ID_ANSICHT_FENSTER_EINSTELLUNGEN,
        ID_DATEI_BITMAP_LAYER,
        ID_STATION_EINBLENDEN,
        ID_BITMAP_IMPORT,
        ID_BITMAP_UHRSPRUNGSPUNKT,
        ID_BITMAP_VERSCHIEBEN,
        ID_BITMAP_ZIEHEN,
        ID_BITMAP_DREHEN,
        ID_BITMAP_SAVE_AS,
        ID_GEOLINIEN_IMPORT,
        ID_GEOLINIE_KALIBRIEREN,
        ID_GEOLINIE_DREHEN,
        ID_GEOLINIE_EINSTELLUNGEN,
        ID_ANALYSE_REPLAY,
        ID_ANALYSE_FILTER,
        ID_ANALYSE_DISTANZMESSUNG,
        ID_ANALYSE_PUNKTANALYSE,
        ID_OPTIONEN_SPRACHE,
        ID_OPTIONEN_EINHEITEN,
        ID_OPTIONEN_PFADE,
        ID_APP_ABOUT,
    };
    return order;
}

// Both conditions must hold: the setting is not 0 and the user is called DRIVER in any mix of
// upper and lower case. "Driver" matches, but "Driver 1" doesn't, as the whole name is compared.
bool DriverRestriction(uint32_t hideMenuForDriver, const QString& userName)
{
    return hideMenuForDriver != 0 && userName.compare(QStringLiteral("DRIVER"), Qt::CaseInsensitive) == 0;
}

// Returns the text entries of the popup captions, leaving out the one at PlanningMenuPosition for
// a restricted driver.
std::vector<int> MenuCaptionEntries(bool driverRestricted)
{
    std::vector<int> entries;
    // The loop counts popup positions, not places in the result. After a skipped popup the later
    // captions keep their own text entry but move up one place in the vector, so under the
    // restriction an index into the result is no longer the popup's position. The 8 has to follow
    // the size of MainMenuLayout.
    for (int pos = 0; pos < 8; ++pos)
        if (!(driverRestricted && pos == PlanningMenuPosition))
            entries.push_back(TextEntry::MainMenu + pos);
    return entries;
}
