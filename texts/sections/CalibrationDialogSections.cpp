// Dictionary keys and German texts of the calibration and manual measuring-point dialogs.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 313 to 329.
constexpr DictionaryEntry kKalibrierungDlg[] = {
    {u"FENSTER_NAME:", u"Kalibrierung"},
    {u"SCHICHT_LABEL:", u"Schicht:"},
    {u"ENDWERT_LABEL:", u"Kalibriermethode:"},
    {u"AKTIV_LABEL:", u"A"},
    {u"BEZEICHNUNG_LABEL:", u"Bezeichnung"},
    {u"MANUELL_GEAENDERT:", u"Manuell geändert:"},
    {u"REGRESSION_RAHMEN:", u"Regressionsgerade:"},
    {u"LETZTE_AKTUALISIERUNG:", u"Letzte Aktualisierung:"},
    {u"KORRELATION_LABEL:", u"Korrelationskoeffizient:"},
    {u"BUTTON_AKTUALISIEREN:", u"Aktualisieren"},
    {u"BEDINGUNGEN_RAHMEN:", u"Bedingungen:"},
    {u"KOMMENTAR_LABEL:", u"Kommentar:"},
    {u"NAME_KALIBRIERUNG_LABEL:", u"Name Kalibrierung:"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"MELDUNG_UEBERSCHREIBEN:", u"Die Kalibrierung existiert schon und wird überschrieben!"},
    {u"MELDUNG_ZUWEISEN:", u"Soll  die aktuelle Kalibrierung der Schicht zugewiesen werden?"},
};
} // namespace
// Row i of the array belongs to entry 313 + i, so KORRELATION_LABEL, at index 8, is entry 321 and
// the 17th row ends the block at 329. The next section starts at 330: a row added here would run
// into it, and one inserted in the middle would also shift the text of every later row. New rows
// therefore need the following first entries and the code using those numbers changed with them.
constinit const DictionarySection KalibrierungDlg{u"KalibrierungDlg", 313, kKalibrierungDlg};

namespace {
// Entries 330 to 354.
constexpr DictionaryEntry kMesspunktManuellDlg[] = {
    {u"FENSTER_NAME:", u"Messpunkt manuell eintragen"},
    {u"BEZEICHNUNG_RAHMEN:", u"Bezeichnung"},
    {u"ART_RAHMEN:", u"Art des Meßpunktes"},
    {u"RADIO_KALIBRIERPUNKT:", u"Kalibrierpunkt"},
    {u"RADIO_INFOPUNKT:", u"Infopunkt"},
    {u"GPS_RAHMEN:", u"GPS-Koordinaten"},
    {u"LATITUDE_LABEL:", u"Latitude(°):"},
    {u"LONGITUDE_LABEL:", u"Longitude(°):"},
    {u"KSYS_RAHMEN:", u"Koordinaten im Koordinatensystem"},
    {u"NORD_LABEL:", u"Koordinate Nord:"},
    {u"OST_LABEL:", u"Koordinate Ost:"},
    {u"TASTE_AUTOMATISCH:", u"Messdaten automatisch finden"},
    {u"TASTE_MANUELL:", u"Messdaten manuell eintragen"},
    {u"MESSUNG_RAHMEN:", u"Messung Walze"},
    {u"SCHICHT_LABEL:", u"Schicht:"},
    {u"TYP_LABEL:", u"Typ:"},
    {u"WERKSNUMMER_LABEL:", u"Werksnummer:"},
    {u"ALTITUDE_LABEL:", u"Altitude(m):"},
    {u"DATUM_LABEL:", u"Datum:"},
    {u"ZEIT_LABEL:", u"Zeit:"},
    {u"IDC_TXT_ZSW:", u"Verdichtung:"},
    {u"IDC_TXT_RMV:", u"Sprungindikator:"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"TASTE_PASTE:", u"Aus Zwischenablage einfügen"},
};
} // namespace
// The 25 rows fill 330 to 354, with TASTE_PASTE at index 24 as the last. Keys such as
// FENSTER_NAME, SCHICHT_LABEL and TASTE_OK also occur in KalibrierungDlg, so a key identifies an
// entry only together with its section. Within a section no key may be contained in another,
// because GetKeyValue takes the first match. constinit makes the compiler reject an initializer
// that needs run-time code, so the section is ready before dynamic initialization begins.
constinit const DictionarySection MesspunktManuellDlg{u"MesspunktManuellDlg", 330, kMesspunktManuellDlg};

} // namespace sections
// clang-format on
