// Dictionary keys and German texts of measured values, their units, general terms and the end-value dialog.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 42 to 52.
constexpr DictionaryEntry kMesswerteQlm[] = {
    {u"QLM_MESSWERT_GESCHWINDIGKEIT:", u"Geschwindigkeit"},
    {u"QLM_MESSWERT_ZSW:", u"ZSW"},
    {u"QLM_MESSWERT_RMV:", u"RMV"},
    {u"QLM_MESSWERT_FREQUENZ:", u"Frequenz"},
    {u"QLM_MESSWERT_AMPLITUDE:", u"Amplitude"},
    {u"QLM_MESSWERT_TEMPERATUR:", u"Temperatur"},
    {u"QLM_MESSWERT_BANDAGENBREITE:", u"Bandagenbreite"},
    {u"QLM_MESSWERT_TEXTURTIEFE:", u"X1"},
    {u"QLM_MESSWERT_TEXTURTALDURCHM:", u"X2"},
    {u"QLM_MESSWERT_AKUST_DAEMPFUMG:", u"X3"},
    {u"QLM_MESSWERT_AKUST_FREQUENZ:", u"X4"},
};
} // namespace
// Each key here occurs again in EinheitenMesswerteQlm, in the same order. A value and its unit
// therefore lie 11 numbers apart: QLM_MESSWERT_FREQUENZ: is 45 here and 56 there. Add, move or
// rename a row in both tables together, or the pairs no longer match by key or by distance.
constinit const DictionarySection MesswerteQlm{u"Messwerte QLM", 42, kMesswerteQlm};

namespace {
// Entries 53 to 63.
constexpr DictionaryEntry kEinheitenMesswerteQlm[] = {
    {u"QLM_MESSWERT_GESCHWINDIGKEIT:", u"km/h"},
    {u"QLM_MESSWERT_ZSW:", u"ZSW"},
    {u"QLM_MESSWERT_RMV:", u"RMV"},
    {u"QLM_MESSWERT_FREQUENZ:", u"Hz"},
    {u"QLM_MESSWERT_AMPLITUDE:", u"mm"},
    {u"QLM_MESSWERT_TEMPERATUR:", u"°C"},
    {u"QLM_MESSWERT_BANDAGENBREITE:", u"mm"},
    {u"QLM_MESSWERT_TEXTURTIEFE:", u"??"},
    {u"QLM_MESSWERT_TEXTURTALDURCHM:", u"??"},
    {u"QLM_MESSWERT_AKUST_DAEMPFUMG:", u"??"},
    {u"QLM_MESSWERT_AKUST_FREQUENZ:", u"??"},
};
} // namespace
// Since the keys equal those of MesswerteQlm, a key alone does not tell a name from a unit; the
// section has to be known too. QLM_MESSWERT_FREQUENZ: gives "Frequenz" there and "Hz" here. ZSW
// and RMV have the same text in both tables.
constinit const DictionarySection EinheitenMesswerteQlm{u"Einheiten der Messwerte QLM", 53, kEinheitenMesswerteQlm};

namespace {
// Entries 74 to 85.
constexpr DictionaryEntry kBegriffe[] = {
    {u"NEUE_SCHICHT:", u"Schicht 1"},
    {u"SCHICHTNAME_1:", u"Geben Sie den neuen Schichtnamen ein."},
    {u"SCHICHTNAME_2:", u"Geben Sie den Schichtnamen ein."},
    {u"MAP_SAVE:", u"Landkarte speichern unter..."},
    {u"FN_SCHICHTENAUSWAHL:", u"Schichtenauswahl"},
    {u"MAP_CASE:", u"Landkartenauswahl"},
    {u"NEUE_BEZEICHNUNG:", u"Geben Sie die neue Bezeichnung ein."},
    {u"DATEN_REPLAY:", u"Datenwiedergabe"},
    {u"NEUER_ABSCHNITT:", u"Abschnitt"},
    {u"ABSCHNITTNAME_1:", u"Geben Sie den neuen Abschnitt ein."},
    {u"GEOLINIEN_AUSWAHL:", u"Geolinienauswahl"},
    {u"ABSCHNITT_UMBENENNEN:", u"Geben Sie den neuen Abschnittname ein."},
};
} // namespace
// The start is 74 because PopupMenu in MenuSections.cpp ends at 73. Twelve rows lead to 85,
// directly before EinstellbareMesswerte. The rows mix window titles, input prompts and preset
// names such as "Schicht 1", so a text's role has to be read from its key and not from its place.
constinit const DictionarySection Begriffe{u"Begriffe", 74, kBegriffe};

namespace {
// Entries 86 to 100.
constexpr DictionaryEntry kEinstellbareMesswerte[] = {
    {u"EW_FENSTER_NAME:", u"Einstellbare Endwerte"},
    {u"EW_INDEX_LABEL:", u"Endwert Nummer:"},
    {u"EW_QUELLE_LABEL:", u"Funktionsargument (Quelle):"},
    {u"EW_NAME_LABEL:", u"Endwertname:"},
    {u"EW_EINHEIT_LABEL:", u"Endwerteinheit:"},
    {u"EW_DARSTELLBAR_ASPHALT:", u"Darstellbar im Asphalt-Projekt:"},
    {u"EW_DARSTELLBAR_ERDBAU:", u"Darstellbar im Erdbau-Projekt:"},
    {u"EW_RAHMEN:", u"Prognose"},
    {u"EW_PROGNOSE:", u"Zeitabhängige Prognose:"},
    {u"EW_NAEHERUNG_LABEL:", u"Bei Näherungswert:"},
    {u"EW_VON_LABEL:", u"Änderung von:"},
    {u"EW_BIS_LABEL:", u"bis:"},
    {u"EW_DAUER_LABEL:", u"dauert:"},
    {u"EW_TASTE_OK:", u"OK"},
    {u"EW_TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
// Rows 96 to 98 are parts of one sentence, "Änderung von: ... bis: ... dauert: ...", with values
// in between, so a change to one text has to suit the other two. The section name, "Einstellbare
// Messwerte", differs from the window title in row 86, "Einstellbare Endwerte"; changing the title
// leaves the section name alone.
constinit const DictionarySection EinstellbareMesswerte{u"Einstellbare Messwerte", 86, kEinstellbareMesswerte};

} // namespace sections
// clang-format on
