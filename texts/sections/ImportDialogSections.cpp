// Dictionary keys and German texts of the import and geoline dialogs.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 200 to 213.
constexpr DictionaryEntry kGeolinienImportDlg[] = {
    {u"FENSTER_NAME:", u"Geolinien importieren"},
    {u"TXT_SOURCE:", u"Quelle:"},
    {u"ERSTE_ZEILE:", u"Erste Datenzeile:"},
    {u"KOORDINATENSYSTEM:", u"Koordinatensystem ..."},
    {u"TXT_ZIEL:", u"Ziel:"},
    {u"IMPORTIEREN:", u"Importieren"},
    {u"CANCEL:", u"Abbrechen"},
    {u"LIST_KEINE:", u"Keine"},
    {u"LIST_STATION:", u"Stationsname"},
    {u"LIST_OST:", u"Ost-Koordinate"},
    {u"LIST_NORD:", u"Nord-Koordinate"},
    {u"LIST_HOEHE:", u"Höhe-Wert"},
    {u"SPALTE:", u"Spalte"},
    {u"CAPTION:", u"Geben Sie den Geolinienname ein"},
};
} // namespace
// Numbers follow from position: the first row is 200, so LIST_KEINE:, at index 7, is 207 and
// CAPTION:, at index 13, is 213. Inserting or moving a row shifts the numbers of the rows behind
// it, and a fifteenth row would reach 214, where MesspunkteImportDlg starts. constinit makes the
// build fail unless the section can be initialised at compile time, so start-up code in other
// source files finds it filled.
constinit const DictionarySection GeolinienImportDlg{u"GeolinienImportDlg", 200, kGeolinienImportDlg};

namespace {
// Entries 214 to 244.
constexpr DictionaryEntry kMesspunkteImportDlg[] = {
    {u"MENU_KEINE_AUSWERTUNG:", u"Keine Auswertung"},
    {u"MENU_BEZEICHUNG:", u"Bezeichnung"},
    {u"MENU_LONGITUDE:", u"Longitude"},
    {u"MENU_LATITUDE:", u"Latitude"},
    {u"MENU_ALTITUDE:", u"Altitude"},
    {u"MENU_KP_INFO:", u"KalibrierpunktInfo"},
    {u"MENU_KP_AKTIV:", u"KalibrierpunktAktiv"},
    {u"MENU_TEXTFARBE:", u"Textfarbe"},
    {u"MENU_HINTERGRUNDFARBE:", u"Hintergrundfarbe"},
    {u"MENU_TEXTAUSRICHTUNG:", u"Textausrichtung"},
    {u"MENU_DARSTELLUNG:", u"Darstellung"},
    {u"MENU_ZEITSTEMPEL:", u"Zeitstempel"},
    {u"MENU_ZSW:", u"ZSW"},
    {u"MENU_RMV:", u"RMV"},
    {u"MENU_GESCHWINDIGKEIT:", u"Geschwindigkeit"},
    {u"MENU_FAHRTRICHTUNG:", u"Fahrtrichtung"},
    {u"MENU_AMPLITUDE:", u"Amplitude"},
    {u"MENU_FREQUENZ:", u"Frequenz"},
    {u"MENU_REFERENZ_0:", u"Referenzmesswert_0"},
    {u"MENU_REFERENZ_1:", u"Referenzmesswert_1"},
    {u"MENU_REFERENZ_2:", u"Referenzmesswert_2"},
    {u"MENU_REFERENZ_3:", u"Referenzmesswert_3"},
    {u"MENU_REFERENZ_4:", u"Referenzmesswert_4"},
    {u"MENU_REFERENZ_5:", u"Referenzmesswert_5"},
    {u"MENU_REFERENZ_6:", u"Referenzmesswert_6"},
    {u"MENU_REFERENZ_7:", u"Referenzmesswert_7"},
    {u"MENU_REFERENZ_8:", u"Referenzmesswert_8"},
    {u"MENU_REFERENZ_9:", u"Referenzmesswert_9"},
    {u"FENSTER_NAME:", u"Messpunkte importieren"},
    {u"TXT_SCHICHT_AUSWAHL:", u"Der Schicht zuordnen:"},
    {u"TXT_WALZE_AUSWAHL:", u"Der Walze zuordnen:"},
};
} // namespace
// The ten reference rows have to stay together and in digit order for number and digit to keep in
// step: MENU_REFERENZ_0: is 232, so digit n is 232 + n and MENU_REFERENZ_9: is 241. The window
// title follows them at 242, so the start number 214 belongs to a menu text and not to the title,
// unlike in GeolinienImportDlg.
constinit const DictionarySection MesspunkteImportDlg{u"MesspunkteImportDlg", 214, kMesspunkteImportDlg};

namespace {
// Entries 245 to 254.
constexpr DictionaryEntry kGeolinieneinstellungen[] = {
    {u"FN_GEOLINIENEINSTELLUNGEN:", u"Geolinieneinstellungen"},
    {u"TEXT_LINIENFARBE:", u"Linienfarbe:"},
    {u"RAHMEN_TEXTAUSRICHTUNG:", u"Textausrichtung"},
    {u"RADIO_LINKS:", u"Links"},
    {u"RADIO_RECHTS:", u"Rechts"},
    {u"RADIO_OBEN:", u"Oben"},
    {u"RADIO_UNTEN:", u"Unten"},
    {u"BUTTON_KOORDINATENSYSTEM:", u"Koordinatensystem..."},
    {u"TASTE_OK:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
// Ten rows from 245 end at 254, and 255 is already the start of Grundeinstellungen in
// MenuSections.cpp, so an added row means renumbering there as well. The title key is
// FN_GEOLINIENEINSTELLUNGEN:, while both import sections use FENSTER_NAME:, so one title key does
// not fit all three.
constinit const DictionarySection Geolinieneinstellungen{u"Geolinieneinstellungen", 245, kGeolinieneinstellungen};

} // namespace sections
// clang-format on
