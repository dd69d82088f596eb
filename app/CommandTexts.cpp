/*
 * Turns a command number into its status-bar prompt and its tooltip. CommandPrompt and CommandTip
 * first look the command up in CommandTextKeys; a hit gives the row number, and SplitCommandText
 * fetches that row's text in the current language and cuts it at the first "|". Only a command
 * without a row goes on to the fixed texts of ResourceTextOf. Nothing is cached here, so a change
 * of language shows at the next call.
 */
#include "app/CommandTexts.h"

#include "app/CommandIds.h"
#include "texts/TextTable.h"

// The position of a row selects its text, so the order is part of the data: row 0 reads entry 441,
// row 61 entry 502. Inserting, removing or moving a row shifts every text behind it unless the
// text table changes in step.
const std::array<CommandTextKey, CommandTextCount> CommandTextKeys = {{
    {u"ID_FILE_NEW:", 57600},
    {u"ID_FILE_OPEN:", 57601},
    {u"ID_DATEI_NEUERABSCHNITT:", 32860},
    {u"ID_DATEI_IMPORT:", 32854},
    {u"ID_DATEI_EXPORT:", 32855},
    {u"ID_PRINT_WINDOW:", 32799},
    {u"ID_APP_EXIT:", 57665},
    {u"ID_PROJEKT_GRUNDEINSTELLUNGEN:", 32830},
    {u"ID_PROJEKT_KOORDINATENSYSTEM:", 32831},
    {u"ID_PROJEKT_MESSPUNKTE:", 32832},
    {u"ID_PROJEKT_KALIBRIERUNG:", 32833},
    {u"ID_PROJEKT_SCHICHT_WAEHLEN:", 32834},
    {u"ID_PROJEKT_SCHICHTBEARBEITEN:", 32835},
    {u"ID_PROJEKT_GEOLINIEN:", 32844},
    {u"ID_KOMMUNIKATION_DORV:", 32836},
    {u"ID_ANSICHT_ZOOM_PLUS:", 32837},
    {u"ID_ANSICHT_ZOOM_MINUS:", 32838},
    {u"ID_ANSICHT_ZOOM_GESAMTANSICHT:", 32840},
    {u"ID_ANSICHT_ZOOM_BEREICH:", 32839},
    {u"ID_ANSICHT_ZOOM_SYNCHRON:", 32841},
    {u"ID_ANSICHT_GETEILTER_BILDSCHIRM:", 32842},
    {u"ID_ANSICHT_FENSTER_EINSTELLUNGEN:", 32843},
    {u"ID_DATEI_BITMAP_LAYER:", 32815},
    {u"ID_STATION_EINBLENDEN:", 32803},
    {u"ID_BITMAP_IMPORT:", 32820},
    {u"ID_BITMAP_UHRSPRUNGSPUNKT:", 32818},
    {u"ID_BITMAP_VERSCHIEBEN:", 32816},
    {u"ID_BITMAP_ZIEHEN:", 32817},
    {u"ID_BITMAP_DREHEN:", 32819},
    {u"ID_BITMAP_SAVE_AS:", 32825},
    {u"ID_GEOLINIEN_IMPORT:", 32824},
    {u"ID_GEOLINIE_KALIBRIEREN:", 32807},
    {u"ID_GEOLINIE_DREHEN:", 32813},
    {u"ID_GEOLINIE_EINSTELLUNGEN:", 32814},
    {u"ID_ANALYSE_REPLAY:", 32846},
    {u"ID_ANALYSE_FILTER:", 32847},
    {u"ID_ANALYSE_DISTANZMESSUNG:", 32856},
    {u"ID_ANALYSE_PUNKTANALYSE:", 32857},
    {u"ID_OPTIONEN_SPRACHE:", 32848},
    {u"ID_OPTIONEN_EINHEITEN:", 32849},
    {u"ID_OPTIONEN_PFADE:", 32850},
    {u"ID_APP_ABOUT:", 57664},
    {u"AFX_IDS_IDLEMESSAGE:", 57345},
    {u"IDC_FENSTER_TYP_BTN:", 1523},
    {u"IDC_SCHICHTEN_AUSWAHL_BTN:", 1524},
    {u"IDC_SPEICHERN_BTN:", 1525},
    {u"IDC_MENU_AUS_BTN:", 1526},
    {u"IDC_MESSPUNKT_BTN:", 1527},
    {u"IDC_VORGABEN_BTN:", 1528},
    {u"IDC_START_BTN:", 1529},
    {u"IDC_ONLINE_BTN:", 1530},
    {u"IDC_KOMPASS:", 1539},
    {u"ID_PROJEKT_LANDKARTEN:", 32845},
    {u"ID_DATEI_IC_EXPORT_ALL:", 32866},
    {u"ID_DATEI_IC_EXPORT_PROOF:", 32873},
    {u"ID_EDIT_HAND:", 32804},
    {u"ID_EDIT_FERNGLAS:", 32805},
    {u"ID_EDIT_LINEAL:", 32810},
    {u"ID_EDIT_CUT:", 57635},
    {u"ID_EDIT_ZOOM:", 32778},
    {u"ID_ZOOM_ANPASSEN:", 32821},
    {u"ID_EDIT_POSITION:", 32853},
}};

namespace {
constexpr int kFirstEntry = TextEntry::Symbolleiste;
constexpr qsizetype kTipLength = 79;
} // namespace

int CommandTextIndex(int command)
{
    // A plain scan where the first match wins; the rows follow the text table and are not sorted
    // by command, so a binary search would fail.
    for (int k = 0; k < CommandTextCount; ++k)
        if (CommandTextKeys[static_cast<std::size_t>(k)].command == command)
            return k;
    return -1;
}

QString SplitCommandText(int k, CommandTextPart which)
{
    // Also catches the -1 that CommandTextIndex returns for an unknown command.
    if (k < 0 || k >= CommandTextCount)
        return {};
    const QString text = appTexts().current(kFirstEntry + k);
    // With "Opens a file|Open" the bar is at 12: the prompt is "Opens a file" and the tip "Open".
    // Without a bar the whole text is the prompt and the tip stays empty.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (which == CommandTextPart::Prompt)
        return bar < 0 ? text : text.left(bar);
    if (bar < 0)
        return {};
    QString tip = text.mid(bar + 1);
    if (tip.size() > kTipLength) {
        // The length counts UTF-16 units. With units 78 and 79 forming one surrogate pair, a cut
        // at 79 would leave its first half behind, so 78 units are kept. Reading tip[keep] is
        // within range because the tip is longer than 79 here.
        qsizetype keep = kTipLength;
        if (tip[keep - 1].isHighSurrogate() && tip[keep].isLowSurrogate())
            --keep; // never half a character
        tip.truncate(keep);
    }
    return tip;
}

// Reached from CommandPrompt and CommandTip only for commands without a row in CommandTextKeys; an
// unknown command gives two empty strings, not an error.
ResourceCommandText ResourceTextOf(int command)
{
    // Commands outside the dictionary block keep the texts built into the program.
    switch (command) {
    case Cmd::ID_ADD_TO_PROJECT:
        return {QString(), QStringLiteral("Dem Project hinzufügen")};
    case Cmd::ID_FILE_SAVE_AS:
        return {QStringLiteral("Speichert das aktive Dokument unter neuem Namen."),
                QStringLiteral("Speichern unter...")};
    case Cmd::ID_EXTRA:
        return {QStringLiteral("Wiederholt die Funktionalität der Taste \"Extra\"."),
                QStringLiteral("Extra")};
    case Cmd::ID_SPRACHE_AUSWAEHLEN:
        return {QStringLiteral("Sprache auswählen"), QStringLiteral("Sprache")};
    case Cmd::ID_ZOOM_IN:
        return {QString(), QStringLiteral("Vergrößen")};
    case Cmd::ID_ZOOM_OUT:
        return {QString(), QStringLiteral("Verkleinen")};
    case Cmd::ID_ENDLOSSCHLEIFE:
        return {QStringLiteral("Endlosschleife für Guard-Test"), QStringLiteral("Endlosschleife")};
    default:
        return {};
    }
}

QString CommandPrompt(int command)
{
    const int k = CommandTextIndex(command);
    // The row decides, not its content: a command with a row whose text is empty gets an empty
    // prompt and does not fall back to the built-in one.
    return k >= 0 ? SplitCommandText(k, CommandTextPart::Prompt) : ResourceTextOf(command).prompt;
}

QString CommandTip(int command)
{
    const int k = CommandTextIndex(command);
    return k >= 0 ? SplitCommandText(k, CommandTextPart::Tip) : ResourceTextOf(command).tip;
}
