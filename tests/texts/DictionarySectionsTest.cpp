/*
 * Checks the section tables and the readers and writers that turn one section's lines into table
 * entries and back. Everything runs in memory: a test builds a body or a whole dictionary text,
 * reads it into a local TextTable and compares entries by number with the file's text or with the
 * German one. ApplyDictionaryText takes a text with "[name]" headers, while the Read and Write
 * functions handle a body without its header. The entry numbers tie keys, German texts and table
 * together, so moving an entry means changing the numbers here as well.
 */
#include "texts/DictionarySections.h"

#include "texts/Dictionary.h"
#include "texts/SectionedText.h"

#include <gtest/gtest.h>

namespace {

// Applying an empty text finds no section, so the keyed entries fall back to their built-in German
// texts. The tests use the result as the expected fallback.
TextTable germanTable()
{
    TextTable t;
    ApplyDictionaryText({}, t);
    return t;
}

// Finds the key by the entry's distance from its section's first entry: in a section that starts
// at 624, entry 631 has index 7. An entry outside the sections gives an empty string, so a wrong
// number fails the comparison instead of dereferencing null.
QString keyOf(int entry)
{
    const DictionarySection* s = SectionOfEntry(entry);
    if (!s)
        return {};
    const std::u16string_view k = s->entries[static_cast<std::size_t>(entry - s->first)].key;
    return QString::fromUtf16(k.data(), static_cast<qsizetype>(k.size()));
}

/** A dictionary text of the given sections, each body as given. */
QString fileText(std::initializer_list<std::pair<const char*, const char*>> sectionBodies)
{
    QString text;
    // The bodies are joined without a separator, so each one has to end with its own line end, or
    // the next header would continue its last line. Passing name and body to one arg() call keeps
    // a "%1" inside a name from being replaced by the body.
    for (const auto& [name, body] : sectionBodies)
        text += QStringLiteral("[%1]\r\n%2").arg(QString::fromUtf8(name), QString::fromUtf8(body));
    return text;
}

} // namespace

// Looks at samples spread over the table, with key and German text checked under the same number,
// so a shift in either one shows. Keys are unique only within a section: FENSTER_NAME: stands at
// both 159 and 242. The bars are part of the stored text.
TEST(DictionarySectionsTest, EntriesHaveTheirKeysAndGermanTexts)
{
    const TextTable t = germanTable();
    const struct
    {
        int entry;
        const char* key;
        const char* german;
    } rows[] = {
        // language, main view, preset lines, formatting lines, messages, meter texts
        {0, "Sprache:", "Deutsch"},
        {555, "TEXT_FAHRZEUG:", "FZ: Nr. |;Typ"},
        {563, "TITELZEILE_PRAEFIX:", "| XQV      |"},
        {581, "DZ_UNBENANNT:", "Unbenannt"},
        {592, "FMTZ_AMP_RMV_GES_TM:", "Amp|RMV|Gsw|TM|nicht |erreicht|Übf"},
        {595, "FMTZ_MITTELWERT_STUFE_FLAECHE:", "(Mittelwert)|Stufe|Fläche|von|m²"},
        {602,
         "MELDUNG_DATEI_EXISTIERT:", "Die o.g. Datei besteht bereis.|Soll diese Datei überschrieben werden?"},
        {622, "MELDUNG_AUTO_RESTART:", "Auto Restart"},
        {631, "QLM_FEHLER_007:", "QLM Fehler Nr.7"},
        {879, "QLM_FEHLER_255:", "QLM Fehler Nr.255"},
        {880, "QLM_WARNUNG_01:", "Warnung 1"},
        {895, "QLM_WARNUNG_16:", "Warnung 16"},
        // window types, directions, work settings
        {2, "ZSW_VERDICHTUNG:", "Bodensteifigkeit (ZSW)|(MN/m²)"},
        {10, "STATISTIK:", "Statistik"},
        {18, "SPRUNGBETRIEB_LABEL:", "QLM - Sprungbetrieb Bit 1:"},
        {20, "KOPFZEILEN:",
         "Zur Sicherstellung der Meßgenauigkeit gemäß der eingestellten Kalibrierung ist der "
         "Verdichtungsprozeß mit "
         "folgender Einstellung durchzuführen :"},
        {39, "GPS_QUALITAT_9:", "GPS Mode 9"},
        // measured values, units, terms, end values
        {51, "QLM_MESSWERT_AKUST_DAEMPFUMG:", "X3"},
        {58, "QLM_MESSWERT_TEMPERATUR:", "°C"},
        {82, "NEUER_ABSCHNITT:", "Abschnitt"},
        {100, "EW_TASTE_ABBRECHEN:", "Abbrechen"},
        // choice, open and file-list dialogs
        {101, "IDC_OK:", "OK"},
        {116, "TEXT_AUSLESEVORGANG:", "Auslesevorgang ..."},
        {125, "IDC_ABBRECHEN:", "Abbrechen"},
        // layer, colour and window dialogs
        {146, "VERDICHTUNGSGRAD_EINHEIT:", "%"},
        {147, "FN_FARBENENSTELLUNG:", "Einstellung der Hintergrund- und Textfarben"},
        {159, "FENSTER_NAME:", "Fenstereinstellung"},
        // filter and coordinate-system dialogs
        {178, "IDC_VM_VIBRATION:", "Betrieb mit Vibration"},
        {191, "SUMMAND_OST:", "Summand Ost (Meter) ± :"},
        {194, "MULTIPLIKATOR_OST:", "Multiplikator Ost x :"},
        // import and geoline dialogs
        {203, "KOORDINATENSYSTEM:", "Koordinatensystem ..."},
        {215, "MENU_BEZEICHUNG:", "Bezeichnung"},
        {242, "FENSTER_NAME:", "Messpunkte importieren"},
        {252, "BUTTON_KOORDINATENSYSTEM:", "Koordinatensystem..."},
        // menus and basic settings
        {71, "MENU_INFO:", "?"},
        {262, "VIBRATION:", "Vibration"},
        {271, "IDC_EXPORT_VIBRATION:", "Nur Vibrationsmode"},
        // folder, network and legend dialogs
        {285, "WORTERBUCHER:", "Worterbücher:"},
        {305, "FARBE_UNBEKANNT:", "Farbe \"Unbekannte Verdichtungsänderung\" für die erste Überfahrt:"},
        {308, "FN_UEBERFAHRTENLEGENDE:", "Einstellungen ( Überfahrten - Fenster )"},
        // calibration and manual measuring point
        {329, "MELDUNG_ZUWEISEN:", "Soll  die aktuelle Kalibrierung der Schicht zugewiesen werden?"},
        {354, "TASTE_PASTE:", "Aus Zwischenablage einfügen"},
        // project, unit factor, capture, analysis, section legend, editor
        {368, "I_FUSS:", "0.30479999 Meter = 1 Internationales Fuß"},
        {374, "LANDMEILE:", "1609.34000 Meter = 1 Landmeile"},
        {393, "TXT_PREFIX:", "Schicht: OF"},
        {412, "TASTE_IMPORT:", "Importieren"},
        // print, language, errors, password, export, units, export progress, cross section
        {416, "TXT_RROJEKTINFORMATION:", "Projektinformation"},
        {429, "TASTE_ABBRUCH:", "Abbrechen"},
        {510, "LAENGE_EUROPA:", "Kilometer,Meter,Millimeter|km,m,mm"},
        {511, "LAENGE_USA:", "Meile,Fuß,Zoll|mile,ft,in"},
        {538, "FENSTER_NAME:", "Berechnung der Schnittdaten"},
        // command texts
        {441, "ID_FILE_NEW:", "Erstellt ein neues Projekt.|Neu"},
        {483, "AFX_IDS_IDLEMESSAGE:", "Bereit"},
        {492, "IDC_KOMPASS:", "Bildrotation jeweils auf 45°.|Bildrotation"},
        {502, "ID_EDIT_POSITION:", "Position zur Analyse auswählen.|Position"},
    };
    // The expectations are non-fatal, so one run reports each row that differs, with its entry
    // number from the trace.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        EXPECT_EQ(keyOf(r.entry), QString::fromUtf8(r.key));
        EXPECT_EQ(t[r.entry], QString::fromUtf8(r.german));
    }
}

TEST(DictionarySectionsTest, AMissingKeyOrSectionKeepsTheGermanTextWhileOthersTakeTheFile)
{
    // Starts from an empty table and not from the German one, so a German text found afterwards
    // was put there by ApplyDictionaryText.
    TextTable t;
    ApplyDictionaryText(fileText({
                            {"Fahrtrichtung", "\tRICHTUNG_EGAL:\tany\r\n\tRICHTUNG_VORWAERTS:\t\r\n"},
                            {"Symbolleiste", "\tID_FILE_OPEN:\tOpens a project.|Open\r\n"},
                            {"Hauptansicht", "\tTEXT_FAHRZEUG:\tVehicle\r\n"},
                            {"NewPrjDlg", "\tFENSTER_NAME:\tNew project\r\n"},
                            {"EinheitenDlg", "\tLAENGE_USA:\tMile,Foot,Inch|mi,ft,in\r\n"},
                        }),
                        t);
    // RICHTUNG_VORWAERTS: is present but has nothing after its tab, and a blank value counts like
    // a missing key: entry 12 gets the German text while its neighbour 11 takes "any". Likewise
    // 442 comes from the file and 441, whose key is absent, stays German.
    const TextTable german = germanTable();
    EXPECT_EQ(t[11], QStringLiteral("any"));
    EXPECT_EQ(t[12], german[12]); // blank value
    EXPECT_EQ(t[18], QStringLiteral("QLM - Sprungbetrieb Bit 1:"));
    EXPECT_EQ(t[442], QStringLiteral("Opens a project.|Open"));
    EXPECT_EQ(t[441], german[441]);
    EXPECT_EQ(t[555], QStringLiteral("Vehicle"));
    EXPECT_EQ(t[355], QStringLiteral("New project"));
    EXPECT_EQ(t[511], QStringLiteral("Mile,Foot,Inch|mi,ft,in"));
    // Whole sections missing from the file.
    for (int i = 74; i <= 85; ++i)
        EXPECT_EQ(t[i], german[i]) << i;
}

// Several sections share key names, so a search over the whole file would take the wrong line.
// FENSTER_NAME: occurs once here, under Fensterauswahl, and sets 153; entry 159 has the same key
// in Fenstereinstellung, whose body lacks it, and so stays German.
TEST(DictionarySectionsTest, ASectionsKeysAreSoughtInItsOwnBodyOnly)
{
    TextTable t;
    ApplyDictionaryText(fileText({
                            {"Fensterauswahl", "\tFENSTER_NAME:\tWindow\r\n"},
                            {"Fenstereinstellung", "\tRAHMEN_LINKS:\tleft keys\r\n"},
                            {"Filtereinstellungen", "\tTASTE_OK:\tApply\r\n"},
                            {"GeoDllErweitertDlg", "\tTASTE_ABBRECHEN:\tCancel\r\n"},
                            {"Messwerte QLM", "\tQLM_MESSWERT_ZSW:\tStiffness\r\n"},
                        }),
                        t);
    EXPECT_EQ(t[153], QStringLiteral("Window"));
    EXPECT_EQ(t[159], QStringLiteral("Fenstereinstellung"));
    EXPECT_EQ(t[160], QStringLiteral("left keys"));
    // The only TASTE_OK: line belongs to Filtereinstellungen and sets 171. Entry 196 stays German
    // although its neighbour 197 is read from GeoDllErweitertDlg.
    EXPECT_EQ(t[171], QStringLiteral("Apply"));
    EXPECT_EQ(t[196], QStringLiteral("Übernehmen"));
    EXPECT_EQ(t[197], QStringLiteral("Cancel"));
    EXPECT_EQ(t[43], QStringLiteral("Stiffness"));
    EXPECT_EQ(t[54], QStringLiteral("ZSW"));
}

// A key is sought as plain text and its first occurrence counts, even in the middle of another
// key. "VIBRATION:" is also the end of "IDC_EXPORT_VIBRATION:", so the order of the lines decides
// what entry 262 receives.
TEST(DictionarySectionsTest, AShortKeyIsFoundInsideALongerKeyThatComesFirst)
{
    // With the export line first, 262 gets "Export only" although its own line follows. With an
    // empty export value the first hit is blank, so 262 falls back to "Vibration"; the later "Vib"
    // is not looked for.
    const struct
    {
        const char* legend;
        const char* body;
        const char* vibration;
        const char* exportVibration;
    } cases[] = {
        {"writer's order", "\tVIBRATION:\tVib\r\n\tIDC_EXPORT_VIBRATION:\tExport only\r\n", "Vib",
         "Export only"},
        {"export line first", "\tIDC_EXPORT_VIBRATION:\tExport only\r\n\tVIBRATION:\tVib\r\n", "Export only",
         "Export only"},
        {"no vibration line", "\tIDC_EXPORT_VIBRATION:\tExport only\r\n", "Export only", "Export only"},
        {"empty export value", "\tIDC_EXPORT_VIBRATION:\t\r\n\tVIBRATION:\tVib\r\n", "Vibration",
         "Nur Vibrationsmode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // A new table per case keeps a text from an earlier case from passing as this one's
        // result.
        TextTable t;
        ReadGrundeinstellungen(QString::fromUtf8(c.body), t);
        EXPECT_EQ(t[262], QString::fromUtf8(c.vibration));
        EXPECT_EQ(t[271], QString::fromUtf8(c.exportVibration));
    }
    // The writer puts the short key first, so its own files read back right.
    TextTable t = germanTable();
    t[262] = QStringLiteral("V");
    t[271] = QStringLiteral("E");
    TextTable back;
    // Entry 262 is written before 271, so the first "VIBRATION:" in the body is the short key's
    // own line and both values survive.
    ReadGrundeinstellungen(WriteGrundeinstellungen(t, germanTable()), back);
    EXPECT_EQ(back[262], QStringLiteral("V"));
    EXPECT_EQ(back[271], QStringLiteral("E"));
}

// The number in a key is matched as text, not as a value. Error keys have three digits and count
// from 0, so QLM_FEHLER_012: is 624 + 12 = 636, while QLM_FEHLER_7: matches nothing and 631 stays
// German. Warning keys have two digits and count from 1: QLM_WARNUNG_16: is 880 + 15 = 895.
TEST(DictionarySectionsTest, MeterTextKeysNeedTheirLeadingZeros)
{
    TextTable t;
    ApplyDictionaryText(fileText({{"QLM Fehler numerisch codiert", "\tQLM_FEHLER_7:\tseven\r\n"
                                                                   "\tQLM_FEHLER_012:\ttwelve\r\n"},
                                  {"QLM Warnungen bitweise codiert", "\tQLM_WARNUNG_3:\tthree\r\n"
                                                                     "\tQLM_WARNUNG_16:\tlast\r\n"}}),
                        t);
    EXPECT_EQ(t[631], QStringLiteral("QLM Fehler Nr.7"));
    EXPECT_EQ(t[636], QStringLiteral("twelve"));
    EXPECT_EQ(t[882], QStringLiteral("Warnung 3"));
    EXPECT_EQ(t[895], QStringLiteral("last"));
}

// The cancel key of this section is TASTE_ABBRUCH:, so a TASTE_ABBRECHEN: line, the spelling used
// in other sections, leaves entry 429 German. TASTE_OK: beside it is still read.
TEST(DictionarySectionsTest, ALanguageKeyOfAnotherSpellingIsNotFound)
{
    TextTable t;
    ReadSprachenauswahl(QStringLiteral("\tTASTE_ABBRECHEN:\tCancel\r\n\tTASTE_OK:\tSet\r\n"), t);
    EXPECT_EQ(t[429], QStringLiteral("Abbrechen"));
    EXPECT_EQ(t[428], QStringLiteral("Set"));
}

TEST(DictionarySectionsTest, WritersWriteTheirKeysInEntryOrderWithTheGermanTextAsComment)
{
    const TextTable german = germanTable();
    TextTable english = german;
    english[147] = QStringLiteral("Colours");
    english[152] = QStringLiteral("Cancel");
    const QString lines = WriteFarbenEinstellungen(english, german);
    // Each line ends with CR LF, so the split leaves an empty rest that is skipped; the six parts
    // are entries 147 to 152.
    const QStringList parts = lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(parts.size(), 6);
    EXPECT_EQ(
        parts.first(),
        QStringLiteral("\tFN_FARBENENSTELLUNG:\tColours\t\t//: Einstellung der Hintergrund- und Textfarben"));
    EXPECT_EQ(parts.last(), QStringLiteral("\tTASTE_ABBRECHEN:\tCancel\t\t//: Abbrechen"));

    // Every section reads back what it writes (texts without blanks at their ends, '[', CR or "//:").
    TextTable changed = german;
    // Prefixing the entry number makes each text differ from its German one and from its
    // neighbours', so neither a fallback nor a mix-up of entries can pass the comparison below.
    for (int i = 1; i < TextTable::Size; ++i)
        if (SectionOfEntry(i))
            changed[i] = QStringLiteral("#%1 %2").arg(i).arg(german[i]);
    for (const DictionarySection* s : DictionarySectionsInFileOrder()) {
        SCOPED_TRACE(s->nameText().toStdString());
        const QString body = WriteSection(*s, changed, german);
        // One line end per entry: bars inside a text do not break its line.
        EXPECT_EQ(body.count(QStringLiteral("\r\n")), s->count());
        TextTable back;
        ReadSection(*s, body, back);
        for (int i = s->first; i < s->first + s->count(); ++i)
            EXPECT_EQ(back[i], changed[i]) << i;
    }
}

// Prompt and short text are stored together in one entry with the bar between them; reading keeps
// the bar.
TEST(DictionarySectionsTest, TheCommandTextsSplitIntoPromptAndShortText)
{
    TextTable t;
    ReadSymbolleiste(QStringLiteral("\tID_APP_EXIT:\tQuits.|Exit\r\n\tAFX_IDS_IDLEMESSAGE:\tReady\r\n"), t);
    EXPECT_EQ(t[447], QStringLiteral("Quits.|Exit"));
    EXPECT_EQ(t[483], QStringLiteral("Ready"));
    EXPECT_EQ(
        t[482],
        QStringLiteral(
            "Zeigt Programm-Informationen, Versionsnummer und Copyright an.|Info über DORV PC Software"));
    // Of the 62 command entries from 441 to 502, only the idle message at 483 is a single text
    // without a bar. The condition on the right is the expected result for each number.
    for (int i = 441; i <= 502; ++i)
        EXPECT_EQ(t[i].contains(QLatin1Char('|')), i != 483) << i;
}
