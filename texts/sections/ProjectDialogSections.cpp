// Dictionary keys and German texts of the new-project, unit-factor, capture, point-analysis, section-legend
// and measuring-point dialogs. One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 355 to 365.
constexpr DictionaryEntry kNewPrjDlg[] = {
    {u"FENSTER_NAME:", u"Das neue Projekt anlegen"},
    {u"BAUSTELLE:", u"Baustelle:"},
    {u"PROJEKTART:", u"Projektart"},
    {u"ERDBAU:", u"Erdbau"},
    {u"ASPHALT:", u"Asphalt"},
    {u"UEBERFAHRTEN:", u"Überfahrtendarstellung"},
    {u"HALBIEREN:", u"Überfahrtenanzahl halbieren"},
    {u"KOMMENTAR:", u"Kommentar"},
    {u"TASTE_AENDERN:", u"Ändern"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
// Rows such as PROJEKTART:, ERDBAU: and HALBIEREN: repeat keys and texts of Grundeinstellungen in
// MenuSections.cpp, so a new wording has to be made in both places. Not every key matches: the
// change button is TASTE_AENDERN: here and AENDERN: there.
constinit const DictionarySection NewPrjDlg{u"NewPrjDlg", 355, kNewPrjDlg};

namespace {
// Entries 366 to 376.
constexpr DictionaryEntry kNonMetrischeEinheitenDlg[] = {
    {u"FENSTER_NAME:", u"Einheiten"},
    {u"I_METER:", u"1.00000000 Meter = 1 Internationales Meter"},
    {u"I_FUSS:", u"0.30479999 Meter = 1 Internationales Fuß"},
    {u"I_YARD:", u"0.91440276 Meter = 1 Internationales Yard"},
    {u"US_FUSS:", u"0.30480061 Meter = 1 US Survey Fuß"},
    {u"US_YARD:", u"0.91440183 Meter = 1 US Survey Yard"},
    {u"PR_FUSS:", u"0.31384999 Meter = 1 Preußisches Fuß"},
    {u"SEEMEILE:", u"1852.00000 Meter = 1 Seemeile"},
    {u"LANDMEILE:", u"1609.34000 Meter = 1 Landmeile"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
// Each factor is written ten characters wide, from "0.30480061" to "1852.00000", so the decimals
// shrink as the whole part grows. The US rows fit each other: three times 0.30480061 is
// 0.91440183, the yard in row 371. Changing one of them calls for changing the other.
constinit const DictionarySection NonMetrischeEinheitenDlg{u"NonMetrischeEinheitenDlg", 366, kNonMetrischeEinheitenDlg};

namespace {
// Entries 377 to 384.
constexpr DictionaryEntry kPositionserfassungDlg[] = {
    {u"FENSTER_NAME:", u"Positionserfassung"},
    {u"SCHICHT:", u"Schicht:"},
    {u"BEZEICHNUNG:", u"Bezeichnung:"},
    {u"ART_RAHMEN:", u"Art des Meßpunktes"},
    {u"KALIBRIERPUNKT_DIREKT:", u"Kalibrierpunkt direkt"},
    {u"INFOPUNKT:", u"Infopunkt"},
    {u"KALIBRIERPUNKT_LETZTE_MESSUNG:", u"Kalibrierpunkt letzte Messung"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
// Rows 381 to 383 are the three kinds of point offered under the frame text in row 380. The table
// has a cancel text at 384 but none for OK.
constinit const DictionarySection PositionserfassungDlg{u"PositionserfassungDlg", 377, kPositionserfassungDlg};

namespace {
// Entries 385 to 389.
constexpr DictionaryEntry kPunktanalyseDlg[] = {
    {u"FENSTER_NAME:", u"Punktanalyse"},
    {u"LATITUDE:", u"Latitude:"},
    {u"LONGITUDE:", u"Longitude:"},
    {u"UEBERFAHRTEN:", u"Überfahrten:"},
    {u"TASTE_OK:", u"OK"},
};
} // namespace
// UEBERFAHRTEN: reads "Überfahrten:" here but "Überfahrtendarstellung" in NewPrjDlg, so the same
// key carries different texts and needs its section to be unambiguous. The only button text is OK,
// at 389.
constinit const DictionarySection PunktanalyseDlg{u"PunktanalyseDlg", 385, kPunktanalyseDlg};

namespace {
// Entries 390 to 394.
constexpr DictionaryEntry kSchnittlegende[] = {
    {u"FN_SCHNITTLEGENDE:", u"Einstellungen ( Schnitt - Fenster )"},
    {u"TXT_SCHICHT:", u"Schicht"},
    {u"TXT_OBERFLAECHE:", u"Oberfläche"},
    {u"TXT_PREFIX:", u"Schicht: OF"},
    {u"TXT_TIEFER:", u"und tiefer"},
};
} // namespace
// Five rows from 390 end at 394, while Positionseingabe starts at 396, so 395 belongs to neither
// table. Do not close that gap by lowering the next start number: all 17 numbers of that section
// would shift by one.
constinit const DictionarySection Schnittlegende{u"Fenster Schnittlegende", 390, kSchnittlegende};

namespace {
// Entries 396 to 412.
constexpr DictionaryEntry kPositionseingabe[] = {
    {u"FN_POSITIONSEINGABEFENSTER:", u"Positions- und Kalibrier-Eingabefenster"},
    {u"HDR_K_PUNKT:", u"K-Punkt"},
    {u"TXT_MESSWERT:", u"Verdichtungsmeßwert:"},
    {u"HDR_SCHICHT:", u"Schicht"},
    {u"REFERENZMESSUNG_RAHMEN:", u"Referenzmessung"},
    {u"DARSTELLUNG_RAHMEN:", u"Darstellung"},
    {u"DARSTELLUNG_AUSBLENDEN:", u"Ausblenden"},
    {u"TASTE_EINFUEGEN:", u"einfügen"},
    {u"TASTE_UMBENENNEN:", u"umbenennen"},
    {u"TASTE_LOESCHEN:", u"löschen"},
    {u"TASTE_EXPORT_DATEI:", u"Positionen aus Datei exportieren"},
    {u"TASTE_EXPORT:", u"Exportieren"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"DARSTELLUNG_DIESE_SCHICHT:", u"In dieser Schicht einblenden"},
    {u"DARSTELLUNG_ALLE_SCHICHTEN:", u"Schichtübergreifend einblenden"},
    {u"TASTE_IMPORT:", u"Importieren"},
};
} // namespace
// The three display choices are not neighbours: hiding is row 402, showing in this layer 410 and
// showing across layers 411. Sorting them together would renumber the rows between them. Likewise,
// import stands at 412, apart from the export texts at 406 and 407. The last number touches
// AuswahlZumDrucken, which starts at 413 in PrintDialogSections.cpp.
constinit const DictionarySection Positionseingabe{u"Fenster Positionseingabe", 396, kPositionseingabe};

} // namespace sections
// clang-format on
