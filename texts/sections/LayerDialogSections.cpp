// Dictionary keys and German texts of the layer, colour and window dialogs.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 126 to 146.
constexpr DictionaryEntry kEditSchichtDlg[] = {
    {u"FENSTER_NAME:", u"Schichteinstellungen"},
    {u"IDC_BODENART:", u"Bodenart:"},
    {u"IDC_SCHICHTDICKE:", u"Schichtdicke:"},
    {u"IDC_SCHICHTDICKE_EINHEIT:", u"mm"},
    {u"IDC_KALIBRIERUNG:", u"Kalibrierung:"},
    {u"IDC_VERDICHTUNGSWIDERSTAND:", u"Verdichtungswiderstand"},
    {u"IDC_GERING:", u"gering"},
    {u"IDC_MITTEL:", u"mittel"},
    {u"IDC_HOCH:", u"hoch"},
    {u"IDC_VERDICHTUNGSGRAD:", u"Verdichtungsgrad nach Fertiger:"},
    {u"IDC_BUTTON_EINFUEGEN:", u"einfügen"},
    {u"IDC_BUTTON_UMBENENNEN:", u"umbenennen"},
    {u"IDC_BUTTON_LOESCHEN:", u"löschen"},
    {u"IDC_KOMMENTAR_LABEL:", u"Kommentar:"},
    {u"IDC_BUTTON_OK:", u"OK"},
    {u"IDC_BUTTON_ABBRECHEN:", u"Abbrechen"},
    {u"IDC_KOPPELUNG_RAHMEN:", u"Koppelung an Höhenlinien"},
    {u"IDC_KOPPELUNG_LINIE_1:", u"Linie 1:"},
    {u"IDC_KOPPELUNG_LINIE_2:", u"Linie 2:"},
    {u"IDC_KOPPELUNG_LINIE_3:", u"Linie 3:"},
    {u"VERDICHTUNGSGRAD_EINHEIT:", u"%"},
};
} // namespace
constinit const DictionarySection EditSchichtDlg{u"EditSchichtDlg", 126, kEditSchichtDlg};

namespace {
// Entries 147 to 152.
constexpr DictionaryEntry kFarbenEinstellungen[] = {
    {u"FN_FARBENENSTELLUNG:", u"Einstellung der Hintergrund- und Textfarben"},
    {u"TXT_BEISPIEL:", u"Beispiel"},
    {u"TASTE_HINTERGRUND:", u"Hintergrund ändern..."},
    {u"TASTE_TEXTFARBE:", u"Textfarbe ändern..."},
    {u"TASTE_UEBERNEHMEN:", u"Übernehmen"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection FarbenEinstellungen{u"FarbenEinstellungen", 147, kFarbenEinstellungen};

namespace {
// Entries 153 to 158.
constexpr DictionaryEntry kFensterauswahl[] = {
    {u"FENSTER_NAME:", u"Fenster"},
    {u"RAHMEN_LINKS:", u"links"},
    {u"RAHMEN_RECHTS:", u"rechts"},
    {u"IDC_GETEILT:", u"geteilter Bildschirm"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection Fensterauswahl{u"Fensterauswahl", 153, kFensterauswahl};

namespace {
// Entries 159 to 163.
constexpr DictionaryEntry kFenstereinstellung[] = {
    {u"FENSTER_NAME:", u"Fenstereinstellung"},
    {u"RAHMEN_LINKS:", u"Fensterauswahl links"},
    {u"RAHMEN_RECHTS:", u"Fensterauswahl rechts"},
    {u"TASTE_OK:", u"OK"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection Fenstereinstellung{u"Fenstereinstellung", 159, kFenstereinstellung};

} // namespace sections
// clang-format on
