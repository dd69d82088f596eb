// Dictionary keys and German texts of the main menu, the popup menu and the basic settings.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 64 to 71.
constexpr DictionaryEntry kHauptmenue[] = {
    {u"MENU_DATEI:", u"Datei"},
    {u"MENU_PROJEKT:", u"Projekt"},
    {u"MENU_KOMMUNIKAT:", u"Kommunikation"},
    {u"MENU_ANSICHT:", u"Ansicht"},
    {u"MENU_PLANUNGSDATEN:", u"Planungsdaten"},
    {u"MENU_ANALYSE:", u"Analyse"},
    {u"MENU_OPTIONEN:", u"Optionen"},
    {u"MENU_INFO:", u"?"},
};
} // namespace
constinit const DictionarySection Hauptmenue{u"Hauptmenü", 64, kHauptmenue};

namespace {
// Entries 72 to 73.
constexpr DictionaryEntry kPopupMenu[] = {
    {u"POPUP_MENU_1_COPY:", u"In Zwischenablage Kopieren"},
    {u"POPUP_MENU_1_CANCEL:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection PopupMenu{u"Popup Menü im Positionseingabefenster", 72, kPopupMenu};

namespace {
// Entries 255 to 278.
constexpr DictionaryEntry kGrundeinstellungen[] = {
    {u"FENSTER_NAME:", u"Grundeinstellungen"},
    {u"PROJEKTART:", u"Projektart"},
    {u"ERDBAU:", u"Erdbau"},
    {u"ASPHALT:", u"Asphalt"},
    {u"SPEICHERBEDINGUNGEN:", u"Speicherbedingungen"},
    {u"WEGDIFFERENZ:", u"min. Wegdifferenz"},
    {u"WEGDIFFERENZ_EINHEIT:", u"m"},
    {u"VIBRATION:", u"Vibration"},
    {u"UEBERFAHRTEN:", u"Überfahrtendarstellung"},
    {u"HALBIEREN:", u"Überfahrtenanzahl halbieren"},
    {u"KOMMENTAR:", u"Kommentar"},
    {u"AENDERN:", u"Ändern"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"IC_DATA_EXPORT:", u"IC-Data-Export"},
    {u"IC_KACHEL_GROESSE:", u"Kachelzellengröße"},
    {u"IDC_EXPORT_VIBRATION:", u"Nur Vibrationsmode"},
    {u"IDC_ORTSZEIT_RAHMEN:", u"Umrechnung der Ortszeit"},
    {u"IDC_ORTSZEIT_NONE:", u"Keine Umrechnung"},
    {u"IDC_ORTSZEIT_SYSTEM:", u"Regionale Einstellungen des Betriebssystem"},
    {u"IDC_ORTSZEIT_USER:", u"Benutzerdefinierter Zeitversatz"},
    {u"IDC_SPB1_RAHMEN:", u"Sprungbetrieb / Marschalldichte"},
    {u"IDC_SPB1_FARBE:", u"Sprungbetrieb Bit 1: Sonderfarbe benutzen"},
    {u"IDC_MD_FREIGABE:", u"Darstellung der Marschalldichte freigeben"},
};
} // namespace
constinit const DictionarySection Grundeinstellungen{u"Grundeinstellungen", 255, kGrundeinstellungen};

} // namespace sections
// clang-format on
