// Dictionary keys and German texts of the folder, site-network and legend dialogs.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 279 to 287.
constexpr DictionaryEntry kRegistryDirectories[] = {
    {u"FENSTER_NAME:", u"Unterverzeichnisse zuordnen"},
    {u"ARBEITSPLATZ:", u"Arbeitsplatz:"},
    {u"GEOLINIEN:", u"Geolinien:"},
    {u"LANDKARTEN:", u"Landkarten:"},
    {u"DECKBLATT:", u"Deck- und Abschlussblatt:"},
    {u"KALIBRIERUNG:", u"Kalibrierung:"},
    {u"WORTERBUCHER:", u"Worterbücher:"},
    {u"TASTE_OK:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection RegistryDirectories{u"RegistryDirectories", 279, kRegistryDirectories};

namespace {
// Entries 288 to 292.
constexpr DictionaryEntry kDorvNetzDlg[] = {
    {u"FENSTER_NAME:", u"Kommunikation"},
    {u"HDR_MASCHINE:", u"Maschinenliste:"},
    {u"HDR_IP:", u"IP-Liste:"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection DorvNetzDlg{u"DorvNetzDlg", 288, kDorvNetzDlg};

namespace {
// Entries 293 to 307.
constexpr DictionaryEntry kDefaultLegendeDlg[] = {
    {u"FENSTER_NAME:", u"Legende des Fensters"},
    {u"TXT_MIN_WERT:", u"minimaler Wert:"},
    {u"TXT_MAX_WERT:", u"maximaler Wert:"},
    {u"TXT_PALETTEN:", u"Voreingestellte Paletten:"},
    {u"TXT_STUFE:", u"Stufe"},
    {u"TXT_WERTENBEREICH:", u"Wertenbereich"},
    {u"TXT_ANPASSEN:", u"Wertenbereich anpassen"},
    {u"TXT_SKALIEREN:", u"Skalieren"},
    {u"BUTTON_SET_PALETTE:", u"Palette setzen"},
    {u"TXT_FARBE:", u"Farbe"},
    {u"TASTE_OK:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"FARBE_UNBEKANNT:", u"Farbe \"Unbekannte Verdichtungsänderung\" für die erste Überfahrt:"},
    {u"BUTTON_SAVE_PALETTE:", u"Palette speichern"},
    {u"TXT_SONDER_FARBE:", u"Sonderfarbe beim Sprungbetrieb Bit1:"},
};
} // namespace
constinit const DictionarySection DefaultLegendeDlg{u"DefaultLegendeDlg", 293, kDefaultLegendeDlg};

namespace {
// Entries 308 to 312.
constexpr DictionaryEntry kUeberfahrtenlegende[] = {
    {u"FN_UEBERFAHRTENLEGENDE:", u"Einstellungen ( Überfahrten - Fenster )"},
    {u"TXT_UEBERFAHRT_NR:", u"Überfahrt Nr."},
    {u"TXT_UEBERFAHRT_FARBE:", u"Farbe"},
    {u"TASTE_OK:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection Ueberfahrtenlegende{u"Fenster Ueberfahrtenlegende", 308, kUeberfahrtenlegende};

} // namespace sections
// clang-format on
