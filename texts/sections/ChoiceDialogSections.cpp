// Dictionary keys and German texts of the choice, open and planning-file dialogs.
// One {key, German text} row per keyed entry, in entry order.
#include "texts/DictionarySections.h"

// The tables keep one row per entry, however long its text.
// clang-format off
namespace sections {

namespace {
// Entries 101 to 102.
constexpr DictionaryEntry kAuswahlDlg[] = {
    {u"IDC_OK:", u"OK"},
    {u"IDC_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection AuswahlDlg{u"AuswahlDlg", 101, kAuswahlDlg};

namespace {
// Entries 103 to 118.
constexpr DictionaryEntry kLadenDlg[] = {
    {u"FENSTER_NAME:", u"Datei laden"},
    {u"BAUSTELLE_LABEL:", u"Baustelle:"},
    {u"ABSCHNITT_LABEL:", u"Abschnitt:"},
    {u"TASTE_ABBRECHEN:", u"Abbrechen"},
    {u"TASTE_LADEN:", u"Laden"},
    {u"TEXT_BESCHREIBUNG:", u"Beschreibung:"},
    {u"TEXT_PROJEKT_KOMMENTAR:", u"Projektkommentar:"},
    {u"TEXT_VERSION:", u"Version:"},
    {u"TEXT_PROJEKT_ART:", u"Projektart:"},
    {u"TEXT_FAHRZEUG_NR:", u"Fahrgestell-Nr.:"},
    {u"TEXT_DATENSAETZE:", u"Datensätze:"},
    {u"TEXT_BEGINN:", u"Beginn:"},
    {u"TEXT_ENDE:", u"Ende:"},
    {u"TEXT_AUSLESEVORGANG:", u"Auslesevorgang ..."},
    {u"TEXT_KEINE_ANGABEN:", u"Keine Angaben"},
    {u"TASTE_UMBENENNEN:", u"Abschnitt umbenennen"},
};
} // namespace
constinit const DictionarySection LadenDlg{u"Fenster LadenDlg", 103, kLadenDlg};

namespace {
// Entries 119 to 125.
constexpr DictionaryEntry kDateienListeDlg[] = {
    {u"FENSTER_NAME_GEOLINIEN:", u"Geolinienauswahl"},
    {u"FENSTER_NAME_LANDKARTEN:", u"Landkartenauswahl"},
    {u"IDC_TXT_VORHANDEN:", u"Vorhanden"},
    {u"IDC_TXT_STATION:", u"ST"},
    {u"IDC_TXT_EINGEFUEGT:", u"Eingefügt"},
    {u"IDC_UEBERNEHMEN:", u"OK"},
    {u"IDC_ABBRECHEN:", u"Abbrechen"},
};
} // namespace
constinit const DictionarySection DateienListeDlg{u"DateienListeDlg", 119, kDateienListeDlg};

} // namespace sections
// clang-format on
