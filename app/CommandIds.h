#pragma once

/** \brief Command identifiers of the main frame, its menu, toolbar and accelerators, and the form's buttons.
 *
 * The numbers are the ones the dictionary, the settings and the other
 * subsystems use; the names are the dictionary keys without the colon where
 * a command has one.
 */
namespace Cmd {
// Frame-level commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int AFX_IDS_IDLEMESSAGE = 57345;

// Bars (no menu item, toolbar button or key carries them).
constexpr int ID_SHOW_BARS = 32771;
constexpr int ID_HIDE_BARS = 32772;

// Mouse tools and view commands.
constexpr int ID_EDIT_ZOOM = 32778;
constexpr int ID_TEST_MODUS = 32781;
constexpr int ID_ZOOM_IN = 32782;
constexpr int ID_ZOOM_OUT = 32783;
constexpr int ID_SYNCHRONISIEREN = 32784;
constexpr int ID_ADD_TO_PROJECT = 32785;
constexpr int ID_ONLINE = 32792;
constexpr int ID_RECORDING = 32793;
constexpr int ID_EXTRA = 32795;
constexpr int ID_PRINT_WINDOW = 32799;
constexpr int ID_STATION_EINBLENDEN = 32803;
constexpr int ID_EDIT_HAND = 32804;
constexpr int ID_EDIT_FERNGLAS = 32805;
constexpr int ID_GEOLINIE_KALIBRIEREN = 32807;
constexpr int ID_EDIT_LINEAL = 32810;
constexpr int ID_SPRACHE_AUSWAEHLEN = 32812;
constexpr int ID_GEOLINIE_DREHEN = 32813;
constexpr int ID_GEOLINIE_EINSTELLUNGEN = 32814;
constexpr int ID_DATEI_BITMAP_LAYER = 32815;
constexpr int ID_BITMAP_VERSCHIEBEN = 32816;
constexpr int ID_BITMAP_ZIEHEN = 32817;
constexpr int ID_BITMAP_UHRSPRUNGSPUNKT = 32818;
constexpr int ID_BITMAP_DREHEN = 32819;
constexpr int ID_BITMAP_IMPORT = 32820;
constexpr int ID_ZOOM_ANPASSEN = 32821;
constexpr int ID_PUNKTE_LOESCHEN = 32823;
constexpr int ID_GEOLINIEN_IMPORT = 32824;
constexpr int ID_BITMAP_SAVE_AS = 32825;
constexpr int ID_PROJEKT_GRUNDEINSTELLUNGEN = 32830;
constexpr int ID_PROJEKT_KOORDINATENSYSTEM = 32831;
constexpr int ID_PROJEKT_MESSPUNKTE = 32832;
constexpr int ID_PROJEKT_KALIBRIERUNG = 32833;
constexpr int ID_PROJEKT_SCHICHT_WAEHLEN = 32834;
constexpr int ID_PROJEKT_SCHICHTBEARBEITEN = 32835;
constexpr int ID_KOMMUNIKATION_DORV = 32836;
constexpr int ID_ANSICHT_ZOOM_PLUS = 32837;
constexpr int ID_ANSICHT_ZOOM_MINUS = 32838;
constexpr int ID_ANSICHT_ZOOM_BEREICH = 32839;
constexpr int ID_ANSICHT_ZOOM_GESAMTANSICHT = 32840;
constexpr int ID_ANSICHT_ZOOM_SYNCHRON = 32841;
constexpr int ID_ANSICHT_GETEILTER_BILDSCHIRM = 32842;
constexpr int ID_ANSICHT_FENSTER_EINSTELLUNGEN = 32843;
constexpr int ID_PROJEKT_GEOLINIEN = 32844;
constexpr int ID_PROJEKT_LANDKARTEN = 32845;
constexpr int ID_ANALYSE_REPLAY = 32846;
constexpr int ID_ANALYSE_FILTER = 32847;
constexpr int ID_OPTIONEN_SPRACHE = 32848;
constexpr int ID_OPTIONEN_EINHEITEN = 32849;
constexpr int ID_OPTIONEN_PFADE = 32850;
constexpr int ID_EDIT_POSITION = 32853;
constexpr int ID_DATEI_IMPORT = 32854;
constexpr int ID_DATEI_EXPORT = 32855;
constexpr int ID_ANALYSE_DISTANZMESSUNG = 32856;
constexpr int ID_ANALYSE_PUNKTANALYSE = 32857;
constexpr int ID_DATEI_NEUERABSCHNITT = 32860;
constexpr int ID_FILTER_BUTTON_1 = 32861;
constexpr int ID_FILTER_BUTTON_2 = 32862;
constexpr int ID_FILTER_BUTTON_3 = 32863;
constexpr int ID_FILTER_BUTTON_0 = 32865;
constexpr int ID_DATEI_IC_EXPORT_ALL = 32866;
constexpr int ID_KML_EXPORT = 32867;
constexpr int ID_COPY_POINT = 32870;
constexpr int ID_DATEI_IC_EXPORT_PROOF = 32873;
constexpr int ID_MENU_PLACEHOLDER = 32876; //!< a menu item the frame turns into a separator
constexpr int ID_ENDLOSSCHLEIFE = 32881;

// Form controls that carry commands.
constexpr int IDC_FENSTER_TYP_BTN = 1523;
constexpr int IDC_SCHICHTEN_AUSWAHL_BTN = 1524;
constexpr int IDC_SPEICHERN_BTN = 1525;
constexpr int IDC_MENU_AUS_BTN = 1526;
constexpr int IDC_MESSPUNKT_BTN = 1527;
constexpr int IDC_VORGABEN_BTN = 1528;
constexpr int IDC_START_BTN = 1529;
constexpr int IDC_ONLINE_BTN = 1530;
constexpr int IDC_WARNUNG_ICON = 1531;
constexpr int IDC_KOMPASS = 1539;
constexpr int IDC_FEHLER_ICON = 1548;
constexpr int IDC_AENDERN_LINKS = 1575;
constexpr int IDC_AENDERN_RECHTS = 1576;
constexpr int IDC_ZOOM_CHECK_LINKS = 1219;
constexpr int IDC_ZOOM_CHECK_RECHTS = 1220;

// Hidden form buttons that serve only as command numbers.
constexpr int IDC_TIMER_1S = 1145;
constexpr int IDC_TEST_FREI = 1181;
constexpr int IDC_BILDROTATION = 1182;
constexpr int IDC_QLM_STATUS = 1198;
constexpr int IDC_DRAW_KREUZ = 1199;
constexpr int IDC_AUTO_RESTART = 1200;
} // namespace Cmd
