// Dictionary keys and German texts of window types, driving directions and the work settings.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 1 to 10.
constexpr DictionaryEntry kFixierteAnsichten[] = {
    {u"UEBERFAHRTEN:", u"Überfahrten|(Male)"},
    {u"ZSW_VERDICHTUNG:", u"Bodensteifigkeit (ZSW)|(MN/m²)"},
    {u"ASPHALT_VERDICHTUNGSGRAD_1:", u"Verdichtungsgrad (Marshalldichte)|(%)"},
    {u"ASPHALT_VERDICHTUNGSGRAD_2:", u"Verdichtungsgrad (Hohlraumgehalt)|(%)"},
    {u"VERDICHTUNGSAENDERUNG:", u"Verdichtungsänderung|(MN/m²)"},
    {u"HOEHE_ABSOLUT:", u"Höhe absolut|(m)"},
    {u"HOEHE_RELATIV:", u"Höhe relativ|(m)"},
    {u"BEARBEITUNGSPRIORITAET:", u"Bearbeitungspriorität"},
    {u"SCHNITT:", u"Schnitt"},
    {u"STATISTIK:", u"Statistik"},
};
} // namespace
// Numbering starts at 1 and not at 0, so a row's index is its number minus one: SCHNITT: is number
// 9 at index 8. The first seven texts carry a unit in parentheses behind a bar, as in "Höhe
// absolut|(m)"; the last three have neither bar nor unit, so a split must accept a single part.
constinit const DictionarySection FixierteAnsichten{u"Fixierte Ansichten", 1, kFixierteAnsichten};

namespace {
// Entries 11 to 18.
constexpr DictionaryEntry kFahrtrichtung[] = {
    {u"RICHTUNG_EGAL:", u"egal"},
    {u"RICHTUNG_VORWAERTS:", u"vorwärts"},
    {u"RICHTUNG_RUECKWAERTS:", u"rückwärts"},
    {u"RICHTUNG_LABEL:", u"Richtung:"},
    {u"SPRUNGBETRIEB_EGAL:", u"egal"},
    {u"SPRUNGBETRIEB_SET:", u"gesetzt (1)"},
    {u"SPRUNGBETRIEB_RESET:", u"zurückgesetzt (0)"},
    {u"SPRUNGBETRIEB_LABEL:", u"QLM - Sprungbetrieb Bit 1:"},
};
} // namespace
// Two groups of four share one pattern, three choices followed by their label: 11 to 14 for the
// direction and 15 to 18 for the bit. Both "egal" rows have their own key, so one can be reworded
// without touching the other.
constinit const DictionarySection Fahrtrichtung{u"Fahrtrichtung", 11, kFahrtrichtung};

namespace {
// Entries 19 to 41.
constexpr DictionaryEntry kArbeitsvorgaben[] = {
    {u"FENSTER_NAME:", u"Arbeitsvorgaben"},
    {u"KOPFZEILEN:", u"Zur Sicherstellung der Meßgenauigkeit gemäß der eingestellten Kalibrierung ist der Verdichtungsprozeß mit folgender Einstellung durchzuführen :"},
    {u"GESCHWINDIGKEIT:", u"Geschwindigkeit"},
    {u"FREQUENZ:", u"Frequenz"},
    {u"AMPLITUDE:", u"Amplitude"},
    {u"RICHTUNG:", u"Fahrtrichtung"},
    {u"TASTE_OK:", u"OK"},
    {u"AKTUELLE_INFO_RAHMEN:", u"Aktuelle Information"},
    {u"SW_VERSION_LABEL:", u"Software-Version"},
    {u"GPS_QUALITAT_LABEL:", u"GPS-Qualität"},
    {u"DLL_VERSION_LABEL:", u"Version Traskel DLL"},
    {u"GPS_QUALITAT_0:", u"kein Empfang"},
    {u"GPS_QUALITAT_1:", u"GPS"},
    {u"GPS_QUALITAT_2:", u"DGPS"},
    {u"GPS_QUALITAT_3:", u"GPS Mode 3"},
    {u"GPS_QUALITAT_4:", u"GPS Mode 4"},
    {u"GPS_QUALITAT_5:", u"GPS Mode 5"},
    {u"GPS_QUALITAT_6:", u"GPS Mode 6"},
    {u"GPS_QUALITAT_7:", u"GPS Mode 7"},
    {u"GPS_QUALITAT_8:", u"GPS Mode 8"},
    {u"GPS_QUALITAT_9:", u"GPS Mode 9"},
    {u"QLM_VERSION_LABEL:", u"Software-Version QLM"},
    {u"OS_VERSION_LABEL:", u"Betriebssystem"},
};
} // namespace
// The quality texts have to stay in digit order: GPS_QUALITAT_0: is 30, so digit n is 30 + n and
// GPS_QUALITAT_9: is 39. Rows 40 and 41 follow with further version labels, which puts them apart
// from the labels at 27 to 29. The table ends at 41, directly before MesswerteQlm, so an eleventh
// quality text would shift the sections behind it.
constinit const DictionarySection Arbeitsvorgaben{u"Arbeitsvorgaben", 19, kArbeitsvorgaben};

} // namespace sections
// clang-format on
