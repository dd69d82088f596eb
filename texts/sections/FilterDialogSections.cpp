// Dictionary keys and German texts of the filter and coordinate-system dialogs.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 164 to 183.
constexpr DictionaryEntry kFiltereinstellungen[] = {
    {u"FENSTER_NAME:", u"Filtereinstellungen"},
    {u"RAHMEN_SCHICHTEN:", u"Schichten"},
    {u"ALLE_EINBLENDEN:", u"Alle einblenden"},
    {u"AENDERN:", u"Ändern"},
    {u"ALLE_AUSBLENDEN:", u"Alle ausblenden"},
    {u"RAHMEN_ZEITRAUM:", u"Zeitraum"},
    {u"RAHMEN_ALTITUDE:", u"Höhe"},
    {u"TASTE_OK:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"FORMAT_EINBLENDEN:", u"Einblenden"},
    {u"FORMAT_AUSBLENDEN:", u"Ausblenden"},
    {u"VERDICHTUNGSMODUS:", u"Verdichtungsmodus"},
    {u"TEMPERATUR:", u"Temperatur"},
    {u"IDC_VM_EGAL:", u"Spielt keine Rolle"},
    {u"IDC_VM_VIBRATION:", u"Betrieb mit Vibration"},
    {u"VM_OSZILLATION:", u"Betrieb mit Oszillation"},
    {u"VM_STAHLBANDAGE:", u"Betrieb statisch mit Stahlbandage"},
    {u"VM_GUMMIBANDAGE:", u"Betrieb statisch mit Gummibandage"},
    {u"RAHMEN_MASCHINEN:", u"Maschinen"},
    {u"VM_OHNE_AUSWERTUNG:", u"Betrieb ohne VM-Auswertung"},
};
} // namespace
constinit const DictionarySection Filtereinstellungen{u"Filtereinstellungen", 164, kFiltereinstellungen};

namespace {
// Entries 184 to 199.
constexpr DictionaryEntry kGeoDllErweitertDlg[] = {
    {u"FENSTER_NAME:", u"Koordinaten- und Bezugssystemauswahl"},
    {u"KONTINENT:", u"Kontinent:"},
    {u"LAND:", u"Land oder Gruppe:"},
    {u"KOORDINATENSYSTEM:", u"Koordinatensystem:"},
    {u"BEZUGSSYSTEM:", u"Bezugssystem:"},
    {u"BEREICH:", u"Bereich (Länge/Breite):"},
    {u"NOTATION:", u"Notation (Ost/Nord):"},
    {u"SUMMAND_OST:", u"Summand Ost (Meter) ± :"},
    {u"SUMMAND_NORD:", u"Summand Nord (Meter) ± :"},
    {u"DEZIMALSTELLEN:", u"Dezimalstellen:"},
    {u"MULTIPLIKATOR_OST:", u"Multiplikator Ost x :"},
    {u"MULTIPLIKATOR_NORD:", u"Multiplikator Nord x :"},
    {u"TASTE_OK:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"TASTE_SPRACHE:", u"Sprache ändern"},
    {u"STANDARD_BEZ_SYS:", u"Standard-Bezugssystem:"},
};
} // namespace
constinit const DictionarySection GeoDllErweitertDlg{u"GeoDllErweitertDlg", 184, kGeoDllErweitertDlg};

} // namespace sections
// clang-format on
