// Dictionary keys and German texts of the print, language, meter-error, password, export-format, units,
// export and cross-section dialogs. One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 413 to 425.
constexpr DictionaryEntry kAuswahlZumDrucken[] = {
    {u"FN_DRUCKAUSWAHL:", u"Fensterauswahl zum Drucken"},
    {u"TXT_FENSTERAUSWAHL:", u"Fenster, die gedruckt werden sollen:"},
    {u"MARKIERUNG:", u"Markierung"},
    {u"TXT_RROJEKTINFORMATION:", u"Projektinformation"},
    {u"TXT_DECKBLATT:", u"Deckblatt"},
    {u"TXT_ABSCHLUSSBLATT:", u"Abschlussblatt"},
    {u"RAHMEN_MASSTAB:", u"Maßstab beim Drucken:"},
    {u"DRUCKER_EINSTELLUNGEN:", u"Druckeinrichtung"},
    {u"DRUCKVORSCHAU:", u"Druckvorschau"},
    {u"ABBRECHEN:", u"Abbrechen"},
    {u"IDC_RAHMEN_BEREICH:", u"Druckbereich:"},
    {u"IDC_BLATT:", u"Aktuelles Fenster"},
    {u"IDC_PROJECT:", u"Gesamtes Projekt"},
};
} // namespace
// The section name is a text of its own, "Fenster Auswahl zum Drucken", and matches neither the
// C++ name nor the title in row 413. The print range choices follow their frame text directly:
// frame 423, current window 424, whole project 425.
constinit const DictionarySection AuswahlZumDrucken{u"Fenster Auswahl zum Drucken", 413, kAuswahlZumDrucken};

namespace {
// Entries 426 to 429.
constexpr DictionaryEntry kSprachenauswahl[] = {
    {u"FN_SPRACHENAUSWAHL:", u"Sprachenauswahl"},
    {u"TASTE_SPEICHERN:", u"Speichern ..."},
    {u"TASTE_OK:", u"Setzen"},
    {u"TASTE_ABBRUCH:", u"Abbrechen"},
};
} // namespace
// TASTE_OK: reads "Setzen" here, so the key names the button's role and not its caption. The
// cancel key is TASTE_ABBRUCH:, where the other sections of this file that have a TASTE_ cancel
// key use TASTE_ABBRECHEN:.
constinit const DictionarySection Sprachenauswahl{u"Fenster Sprachenauswahl", 426, kSprachenauswahl};

namespace {
// Entries 430 to 433.
constexpr DictionaryEntry kFehlermeldungDlg[] = {
    {u"FENSTER_NAME:", u"QLM-Fehler"},
    {u"FEHLER_RAHMEN:", u"Fehlermeldung"},
    {u"WARNUNG_RAHMEN:", u"Warnungen"},
    {u"TASTE_OK:", u"OK"},
};
} // namespace
// Errors and warnings have separate frame texts, 431 and 432. The four rows end at 433, and the
// password section starts at 434, so there is no spare number between them.
constinit const DictionarySection FehlermeldungDlg{u"FehlermeldungDlg", 430, kFehlermeldungDlg};

namespace {
// Entries 434 to 436.
constexpr DictionaryEntry kKennworteingabeDlg[] = {
    {u"FENSTER_NAME:", u"Erweiterte Mode freigeben"},
    {u"KENNWORT_RAHMEN:", u"Geben Sie bitte das Kennwort ein:"},
    {u"TASTE_OK:", u"Freigeben"},
};
} // namespace
// The shortest table of this file: 434 plus three rows ends at 436. It holds no cancel text, and a
// fourth row would take 437, the title of ExportFormatDlg.
constinit const DictionarySection KennworteingabeDlg{u"KennworteingabeDlg", 434, kKennworteingabeDlg};

namespace {
// Entries 437 to 440.
constexpr DictionaryEntry kExportFormatDlg[] = {
    {u"FENSTER_NAME:", u"Datenformat beim Export"},
    {u"TASTE_TEXTFORMAT:", u"Export im Textformat mit Überfahrtengeschichte"},
    {u"TASTE_CSV_FORMAT:", u"Export im Tabellenformat (CSV) ohne Überfahrtengeschichte"},
    {u"TASTE_ABBRECHEN:", u"Export abbrechen"},
};
} // namespace
// The two format texts also state what the user gets: the text format includes the history of
// passes, CSV leaves it out. They need changing if the export changes. Numbering goes on at 441
// with Symbolleiste in ToolbarSection.cpp, not with the next table below.
constinit const DictionarySection ExportFormatDlg{u"ExportFormatDlg", 437, kExportFormatDlg};

namespace {
// Entries 503 to 517.
constexpr DictionaryEntry kEinheitenDlg[] = {
    {u"FENSTER_NAME:", u"Einheitenauswahl"},
    {u"TASTE_OK:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"LABEL_LAENGE:", u"Länge"},
    {u"LABEL_GESCHWINDIGKEIT:", u"Geschwindigkeit"},
    {u"LABEL_TEMPERATUR:", u"Temperatur"},
    {u"LABEL_GEWICHT:", u"Gewicht"},
    {u"LAENGE_EUROPA:", u"Kilometer,Meter,Millimeter|km,m,mm"},
    {u"LAENGE_USA:", u"Meile,Fuß,Zoll|mile,ft,in"},
    {u"GESCHW_EUROPA:", u"Kilometer pro Stunde|km/h"},
    {u"GESCHW_USA:", u"Meilen pro Stunde|mph"},
    {u"TEMPERATUR_EUROPA:", u"Grad Celsius|°C"},
    {u"TEMPERATUR_USA:", u"Grad Fahrenheit|°F"},
    {u"GEWICHT_EUROPA:", u"Kilogramm|kg"},
    {u"GEWICHT_USA:", u"Pfund|lb"},
};
} // namespace
// Rows 510 to 517 pack two lists into one text: unit names before the bar, symbols after it, each
// separated by commas. Names and symbols pair up by position, so in "Meile,Fuß,Zoll|mile,ft,in"
// the second name, Fuß, belongs to ft. A translation has to keep the bar, the number of commas and
// the order. The start is 503 because Symbolleiste ends at 502.
constinit const DictionarySection EinheitenDlg{u"EinheitenDlg", 503, kEinheitenDlg};

namespace {
// Entries 518 to 534.
constexpr DictionaryEntry kDateiExportDlg[] = {
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"STEP_FILE_OPEN:", u"Ausgabedatei öffnen:"},
    {u"STEP_PROJECT_INFO:", u"Projektinformation ausgeben:"},
    {u"STEP_PROJECT_VERSION:", u"Projektversion ausgeben:"},
    {u"STEP_FUSSZEILEN:", u"Fusszeilen ausgeben:"},
    {u"STEP_ALTERNATIVWERTE:", u"Alternativwertenbeschreibung ausgeben:"},
    {u"STEP_WINDOWS_SETTINGS:", u"Fenstereinstellungen je nach Messwertentyp ausgeben:"},
    {u"STEP_SONSTIGE_EINSTELL:", u"Sonstige Einstellungen ausgeben:"},
    {u"STEP_AKTUELLE_INDEXE:", u"Aktuelle Indexe ausgeben:"},
    {u"STEP_GEOPOSITIONEN:", u"Messpunkte ausgeben:"},
    {u"STEP_SCHICHTEN:", u"Schichten ausgeben:"},
    {u"STEP_MASCHINEN:", u"Maschinen ausgeben:"},
    {u"STEP_DATEN:", u"Messdaten ausgeben:"},
    {u"STEP_AUSWERTUNG:", u"Datenauswertung:"},
    {u"MASCHINE:", u"Maschine:"},
    {u"SCHICHT:", u"Schicht:"},
    {u"BEREICH:", u"Bereich:"},
};
} // namespace
// The STEP_ rows 519 to 531 name stages of the export, and rows 532 to 534 label the machine,
// layer and area. There is no title row: the table begins with the cancel text at 518, so the
// first number must not be taken for a window title.
constinit const DictionarySection DateiExportDlg{u"DateiExportDlg", 518, kDateiExportDlg};

namespace {
// Entries 535 to 538.
constexpr DictionaryEntry kSchnittBerechnenDlg[] = {
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"STEP_KOORDINATEN_SAMMELN:", u"Koordinaten werden gesammelt"},
    {u"STEP_DATEN_BERECHNEN:", u"Schnittdaten werden berechnet"},
    {u"FENSTER_NAME:", u"Berechnung der Schnittdaten"},
};
} // namespace
// The title comes last, at 538, behind the cancel text and the two stage texts. A reader that
// expects the title in the first row would get "Abbrechen"; FENSTER_NAME: has to be found by its
// key.
constinit const DictionarySection SchnittBerechnenDlg{u"SchnittBerechnenDlg", 535, kSchnittBerechnenDlg};

} // namespace sections
// clang-format on
