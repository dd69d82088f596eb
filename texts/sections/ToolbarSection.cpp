// Dictionary keys and German texts of the command prompts and short texts (status prompt, "|", short text).
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 441 to 502.
constexpr DictionaryEntry kSymbolleiste[] = {
    {u"ID_FILE_NEW:", u"Erstellt ein neues Projekt.|Neu"},
    {u"ID_FILE_OPEN:", u"Lädt ein bestehendes Projekt.|Laden"},
    {u"ID_DATEI_NEUERABSCHNITT:", u"Erstelt einen neuen Abschnitt im Projekt.|Neuer Abschnitt"},
    {u"ID_DATEI_IMPORT:", u"Importiert die Daten aus einer Textdatei.|Import"},
    {u"ID_DATEI_EXPORT:", u"Exportiert die Daten in eine Textdatei.|Export"},
    {u"ID_PRINT_WINDOW:", u"Druckt die ausgewählten Fenster.|Drucken..."},
    {u"ID_APP_EXIT:", u"Beendet die Anwendung.|Beenden"},
    {u"ID_PROJEKT_GRUNDEINSTELLUNGEN:", u"Grundeinstellungen einsetzen bzw. ändern.|Grundeinstellungen"},
    {u"ID_PROJEKT_KOORDINATENSYSTEM:", u"Koordinatensystem auswählen.|Koordinatensystem"},
    {u"ID_PROJEKT_MESSPUNKTE:", u"Meßpunkte bearbeiten.|Meßpunkte"},
    {u"ID_PROJEKT_KALIBRIERUNG:", u"Kalibrierung.|Kalibrierung"},
    {u"ID_PROJEKT_SCHICHT_WAEHLEN:", u"Schicht wählen.|Schicht wählen"},
    {u"ID_PROJEKT_SCHICHTBEARBEITEN:", u"Schicht bearbeiten.|Schicht bearbeiten"},
    {u"ID_PROJEKT_GEOLINIEN:", u"Geolinien laden bzw. entladen.|Geolinien"},
    {u"ID_KOMMUNIKATION_DORV:", u"Netzeinstellungen aller beteiligten Maschinen.|DORV-Netz"},
    {u"ID_ANSICHT_ZOOM_PLUS:", u"Ansicht vergrößern.|Zoom +"},
    {u"ID_ANSICHT_ZOOM_MINUS:", u"Ansicht verkleinern.|Zoom -"},
    {u"ID_ANSICHT_ZOOM_GESAMTANSICHT:", u"Zoom Gesamtansicht setzen.|Zoom Gesamtansicht"},
    {u"ID_ANSICHT_ZOOM_BEREICH:", u"Zoom Bereich.|Zoom Bereich"},
    {u"ID_ANSICHT_ZOOM_SYNCHRON:", u"Zoom Synchron.|Zoom Synchron"},
    {u"ID_ANSICHT_GETEILTER_BILDSCHIRM:", u"geteilter Bildschirm.|geteilter Bildschirm"},
    {u"ID_ANSICHT_FENSTER_EINSTELLUNGEN:", u"Fenstereinstellungen.|Fenstereinstellungen"},
    {u"ID_DATEI_BITMAP_LAYER:", u"Karte als oberster Layer.|Karte als oberster Layer"},
    {u"ID_STATION_EINBLENDEN:", u"Blendet die Stationsnamen ein oder aus.|Stationnamen einblenden"},
    {u"ID_BITMAP_IMPORT:", u"Karte importieren.|Karte: Import"},
    {u"ID_BITMAP_UHRSPRUNGSPUNKT:", u"Uhrsprungspunkt der Karte.|Karte: Base"},
    {u"ID_BITMAP_VERSCHIEBEN:", u"Karte verschieben.|Karte: Verschieben"},
    {u"ID_BITMAP_ZIEHEN:", u"Karte ziehen bzw. dehnen.|Karte: Ziehen"},
    {u"ID_BITMAP_DREHEN:", u"Karte drehen.|Karte: Drehen"},
    {u"ID_BITMAP_SAVE_AS:", u"Karte speichern.|Karte: Speichern unter..."},
    {u"ID_GEOLINIEN_IMPORT:", u"Geolinie importieren.|Geolinie: Import"},
    {u"ID_GEOLINIE_KALIBRIEREN:", u"Geolinie verschieben.|Geolinie: Verschieben"},
    {u"ID_GEOLINIE_DREHEN:", u"Dreht die geladene Geolinien.|Geolinie: Drehen"},
    {u"ID_GEOLINIE_EINSTELLUNGEN:", u"Sonstige Einstellungen der Geolinien.|Geolinie: Eistellungen"},
    {u"ID_ANALYSE_REPLAY:", u"Die gespeicherten Daten wiedergeben.|Replay"},
    {u"ID_ANALYSE_FILTER:", u"Filter.|Filter"},
    {u"ID_ANALYSE_DISTANZMESSUNG:", u"Distanzmessung.|Distanzmessung"},
    {u"ID_ANALYSE_PUNKTANALYSE:", u"Punktanalyse.|Punktanalyse"},
    {u"ID_OPTIONEN_SPRACHE:", u"Sprache.|Sprache"},
    {u"ID_OPTIONEN_EINHEITEN:", u"Einheiten.|Einheiten"},
    {u"ID_OPTIONEN_PFADE:", u"Pfade.|Pfade"},
    {u"ID_APP_ABOUT:", u"Zeigt Programm-Informationen, Versionsnummer und Copyright an.|Info über DORV PC Software"},
    {u"AFX_IDS_IDLEMESSAGE:", u"Bereit"},
    {u"IDC_FENSTER_TYP_BTN:", u"Ansichtsauswahl.|Ansichtsauswahl"},
    {u"IDC_SCHICHTEN_AUSWAHL_BTN:", u"Schichtenauswahl.|Schichtenauswahl"},
    {u"IDC_SPEICHERN_BTN:", u"Speichert das aktuelle Projekt auf dem Wechseldatenträger.|Archivieren"},
    {u"IDC_MENU_AUS_BTN:", u"Blendet Menü und Symbolleiste ein bzw. aus.|Menü ein-/ausblenden"},
    {u"IDC_MESSPUNKT_BTN:", u"Speichert einen Messpunkt.|Messpunkt"},
    {u"IDC_VORGABEN_BTN:", u"Zeigt die erforderlichen Arbeitsvorgaben.|Arbeitsvorgaben"},
    {u"IDC_START_BTN:", u"Startet die Messwertenaufnahme.|Start"},
    {u"IDC_ONLINE_BTN:", u"Startet den Messwertenempfang.|Online"},
    {u"IDC_KOMPASS:", u"Bildrotation jeweils auf 45°.|Bildrotation"},
    {u"ID_PROJEKT_LANDKARTEN:", u"Landkarten laden bzw. entladen.|Landkarten"},
    {u"ID_DATEI_IC_EXPORT_ALL:", u"Alle Daten im IC-Format exportieren.|IC Export all data"},
    {u"ID_DATEI_IC_EXPORT_PROOF:", u"Daten der Oberfläche im IC-Format exportieren.|IC Export proof data"},
    {u"ID_EDIT_HAND:", u"Ermöglicht die Verschiebung des Fensterinhaltes.|Verschieben"},
    {u"ID_EDIT_FERNGLAS:", u"Wählt die Suchmode aus.|Suchen"},
    {u"ID_EDIT_LINEAL:", u"Abstand zwischen zwei Punkte messen.|Abstand"},
    {u"ID_EDIT_CUT:", u"Wählt den Bereich zum Schnitt aus.|Schnitt"},
    {u"ID_EDIT_ZOOM:", u"Die Fenstergröße manuell ändern.|Zoom"},
    {u"ID_ZOOM_ANPASSEN:", u"Ansicht auf die Bildschirmgröße anpassen.|Zoom all"},
    {u"ID_EDIT_POSITION:", u"Position zur Analyse auswählen.|Position"},
};
} // namespace
// A bar splits a row into a full sentence and a short text: "Erstellt ein neues Projekt.|Neu"
// gives the prompt and "Neu". AFX_IDS_IDLEMESSAGE:, the MFC idle text at 483, is the one row
// without a bar, so code that splits these texts has to cope with a missing second part.
// Translations need to keep exactly one bar in the others. The 62 rows fill 441 to 502 and fit
// between ExportFormatDlg, which ends at 440, and EinheitenDlg, which starts at 503. A new command
// therefore cannot simply be appended; the sections behind it would have to move up.
constinit const DictionarySection Symbolleiste{u"Symbolleiste", 441, kSymbolleiste};

} // namespace sections
// clang-format on
