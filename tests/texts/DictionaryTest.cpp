/*
 * Tests loading and saving whole dictionary files through the shared tables in appTexts(). A
 * typical test changes CurrentTexts or writes a file into the fixture's temporary home, calls
 * SaveDictionary or LoadDictionary, and then looks at the bytes or the table. The fixture puts the
 * German texts into CurrentTexts and DefaultTexts before and after each test, so changes to the
 * shared state do not reach the next one. Blocks that write to the tables hold the lock and
 * release it before loading, saving or fetching a text.
 */
#include "texts/Dictionary.h"

#include "DictionaryFixture.h"

#include "platform/TextFiles.h"
#include "support/TempHome.h"
#include "texts/DictionarySections.h"
#include "texts/SectionedText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace {

/** Every keyed entry's German text, as the language application builds it. */
TextTable germanTable()
{
    TextTable t;
    ApplyDictionaryText({}, t);
    return t;
}

// Uses a non-fatal check because a fatal one is allowed only in functions that return void; after
// a failed read the test goes on with whatever bytes are there.
QByteArray readBytes(const QString& path)
{
    QByteArray bytes;
    EXPECT_TRUE(platform::readWholeFile(path, bytes)) << path.toStdString();
    return bytes;
}

// Replaces the whole content, so a test can reuse one path for several files. The file is closed
// when f goes out of scope, which makes the bytes visible to the load that follows. A failed
// assertion leaves only this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

using DictionaryTest = DictionaryFixture;

} // namespace

TEST_F(DictionaryTest, TheSectionsCoverEveryKeyedEntryOfTheTable)
{
    std::set<QString> names;
    int keyed = 0;
    for (const DictionarySection* s : DictionarySectionsInFileOrder()) {
        names.insert(s->nameText());
        keyed += s->count();
    }
    // The set drops repeated names, so this size means 50 different sections. The entries run from
    // 0 to 895, and those 896 less the five spare ones at the end of this test make 891.
    EXPECT_EQ(names.size(), 50u);
    EXPECT_EQ(keyed, 891);
    // TextBlocks describes the same ranges a second time. Each block has to agree with the section
    // that owns its first entry, in name, start and number of keys.
    for (const TextBlock& block : TextBlocks) {
        const QString name =
            QString::fromUtf16(block.section.data(), static_cast<qsizetype>(block.section.size()));
        SCOPED_TRACE(name.toStdString());
        const DictionarySection* s = SectionOfEntry(block.first);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->nameText(), name);
        EXPECT_EQ(s->first, block.first);
        EXPECT_EQ(s->count(), block.keys);
        // A new set for each block, because a key may occur again in another section but not twice
        // in its own.
        std::set<std::u16string_view> keys;
        for (const DictionaryEntry& e : s->entries) {
            EXPECT_FALSE(e.german.empty());
            // Keys are sought as plain text, so the colon is what keeps a key from matching a
            // longer one that merely begins with it.
            EXPECT_TRUE(e.key.ends_with(u':'));
            EXPECT_TRUE(keys.insert(e.key).second) << "duplicate key";
        }
    }
    for (int spare : {395, 596, 597, 598, 599})
        EXPECT_EQ(SectionOfEntry(spare), nullptr);
}

TEST_F(DictionaryTest, AnEmptyPathGivesEveryKeyedEntryItsGermanTextAndLeavesSpareEntriesEmpty)
{
    {
        // Filling the table with "old" shows that the load overwrites keyed entries and does not
        // just fill empty ones. The spare entries are emptied by hand, so for them the test shows
        // that the load puts nothing in, not that it clears them.
        std::lock_guard g(appTexts().lock);
        for (int i = 0; i < TextTable::Size; ++i)
            appTexts().CurrentTexts[i] = QStringLiteral("old");
        appTexts().CurrentTexts[395] = QString();
        for (int i = 596; i < 600; ++i)
            appTexts().CurrentTexts[i] = QString();
    }
    LoadDictionary({});
    const TextTable& t = appTexts().CurrentTexts;
    EXPECT_EQ(t[0], QStringLiteral("Deutsch"));
    EXPECT_EQ(t[1], QStringLiteral("Überfahrten|(Male)"));
    EXPECT_EQ(t[441], QStringLiteral("Erstellt ein neues Projekt.|Neu"));
    EXPECT_EQ(t[483], QStringLiteral("Bereit"));
    EXPECT_EQ(t[563], QStringLiteral("| XQV      |"));
    EXPECT_EQ(t[624], QStringLiteral("QLM Fehler Nr.0"));
    EXPECT_EQ(t[879], QStringLiteral("QLM Fehler Nr.255"));
    EXPECT_EQ(t[880], QStringLiteral("Warnung 1"));
    EXPECT_EQ(t[895], QStringLiteral("Warnung 16"));
    for (int i = 0; i < TextTable::Size; ++i) {
        if (SectionOfEntry(i))
            EXPECT_FALSE(t[i].isEmpty()) << i;
        else
            EXPECT_TRUE(t[i].isEmpty()) << i;
    }
    // DefaultTexts was copied from an equal load in the fixture's SetUp, so two loads of an empty
    // path have to agree.
    EXPECT_EQ(t, appTexts().DefaultTexts);
}

TEST_F(DictionaryTest, SavingTheGermanTextsWritesTheCompleteFile)
{
    const QString path = mHome.file(QStringLiteral("Deutsch.txt"));
    ASSERT_TRUE(SaveDictionary(path));
    const QByteArray bytes = readBytes(path);
    // Fatal, because the two mark bytes are indexed next and then sliced off.
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const QString text = platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
    // Two bytes for the mark and two for each UTF-16 unit: decoding has dropped nothing, and there
    // is no odd byte at the end.
    EXPECT_EQ(bytes.size(), 2 + 2 * text.size());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("\r\n\r\n")));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // 50 headers and 891 key lines make the 941 lines.
    ASSERT_EQ(lines.size(), 942); // 941 lines and the empty rest after the last line end
    EXPECT_EQ(lines[0], QStringLiteral("[Wörterbuch]"));
    EXPECT_EQ(lines[1], QStringLiteral("\tSprache:\tDeutsch\t\t//: Deutsch"));
    // The sections follow a file order of their own, not the entry numbers: the second one does
    // not hold entry 1.
    EXPECT_EQ(lines[2], QStringLiteral("[SchnittBerechnenDlg]"));
    EXPECT_EQ(lines[3], QStringLiteral("\tTASTE_ABBRECHEN:\tAbbrechen\t\t//: Abbrechen"));
    EXPECT_EQ(lines[940], QStringLiteral("\tQLM_WARNUNG_16:\tWarnung 16\t\t//: Warnung 16"));
    // Any change in the length of a name, key or German text moves this number. One letter more in
    // a German text adds two, since it is written as value and again as comment.
    EXPECT_EQ(text.size(), 56740); // headers and key lines of every section with the German texts
    int headers = 0;
    for (const QString& line : lines)
        headers += line.startsWith(QLatin1Char('[')) ? 1 : 0;
    EXPECT_EQ(headers, 50);
}

TEST_F(DictionaryTest, ASavedFileLoadsBackToTheSameTable)
{
    // Gives each keyed entry a text of its own with a non-ASCII letter and a bar. Spare entries
    // have no key, so a file cannot carry them; they stay empty on both sides of the comparison.
    TextTable changed = germanTable();
    for (int i = 0; i < TextTable::Size; ++i)
        if (SectionOfEntry(i))
            changed[i] = QStringLiteral("T%1 ä|x").arg(i);
    {
        std::lock_guard g(appTexts().lock);
        appTexts().CurrentTexts = changed;
    }
    const QString path = mHome.file(QStringLiteral("Other.txt"));
    ASSERT_TRUE(SaveDictionary(path));
    // Goes back to German in between, and the check that the tables differ proves that the final
    // match comes from reading the file.
    LoadDictionary({});
    EXPECT_NE(appTexts().CurrentTexts, changed);
    LoadDictionary(path);
    EXPECT_EQ(appTexts().CurrentTexts, changed);
}

TEST_F(DictionaryTest, FilesWithoutTextsGiveTheGermanTexts)
{
    const QString path = mHome.file(QStringLiteral("bad.txt"));
    const QByteArray valid = utf16File(QStringLiteral("[Hauptmenü]\r\n\tMENU_DATEI:\tFile\r\n"));
    // The cases without a mark and with the swapped mark keep the text bytes of the valid file, so
    // the first two bytes alone decide whether it is accepted.
    const struct
    {
        const char* legend;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"only the byte-order mark", QByteArray("\xFF\xFE", 2)},
        {"no byte-order mark", platform::toUtf16Le(QStringLiteral("[Hauptmenü]\r\n\tMENU_DATEI:\tFile\r\n"))},
        {"8-bit text", platform::toWindows1252(QStringLiteral("[Hauptmenü]\r\n\tMENU_DATEI:\tFile\r\n"))},
        {"big-endian mark", QByteArray("\xFE\xFF", 2) + valid.sliced(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Loads the valid file before each bad one. Entry 64 then holds "File", so the bad file
        // has to bring the German text back actively, not just leave the table alone.
        writeBytes(path, valid);
        LoadDictionary(path);
        ASSERT_EQ(appTexts().CurrentTexts[64], QStringLiteral("File"));
        writeBytes(path, c.bytes);
        LoadDictionary(path);
        EXPECT_EQ(appTexts().CurrentTexts, appTexts().DefaultTexts);
    }
    LoadDictionary(mHome.file(QStringLiteral("missing.txt")));
    EXPECT_EQ(appTexts().CurrentTexts, appTexts().DefaultTexts);
}

TEST_F(DictionaryTest, LoadingAcceptsAnyOrderLfLineEndsAnOddByteAndStopsAtNul)
{
    const QString path = mHome.file(QStringLiteral("mixed.txt"));
    // Sections in another order, LF line ends, no final line end, an odd last byte.
    QByteArray bytes = utf16File(QStringLiteral("[Meldungen]\n\tMELDUNG_AUTO_RESTART:\tRestarted\n"
                                                "[Wörterbuch]\n\tSprache:\tEnglish\n"
                                                "[Hauptmenü]\n\tMENU_DATEI:\tFile\n\tMENU_INFO:\tHelp"));
    // Half a UTF-16 unit after "Help"; it is dropped and the last text stays whole.
    bytes.append('\x41');
    writeBytes(path, bytes);
    LoadDictionary(path);
    EXPECT_EQ(appTexts().CurrentTexts[0], QStringLiteral("English"));
    EXPECT_EQ(appTexts().CurrentTexts[622], QStringLiteral("Restarted"));
    EXPECT_EQ(appTexts().CurrentTexts[64], QStringLiteral("File"));
    EXPECT_EQ(appTexts().CurrentTexts[71], QStringLiteral("Help"));
    // The section is in the file but this key is not, so the German text stands beside the loaded
    // ones.
    EXPECT_EQ(appTexts().CurrentTexts[65], QStringLiteral("Projekt"));

    QString withNul = QStringLiteral("[Hauptmenü]\r\n\tMENU_DATEI:\tFile\r\n");
    // In UTF-16LE an ASCII letter has a zero byte too, so it is a whole NUL character that ends
    // the text. MENU_INFO: after it is not read and 71 stays "?".
    withNul.append(QChar(u'\0'));
    withNul.append(QStringLiteral("\tMENU_INFO:\tHelp\r\n"));
    writeBytes(path, utf16File(withNul));
    LoadDictionary(path);
    EXPECT_EQ(appTexts().CurrentTexts[64], QStringLiteral("File"));
    EXPECT_EQ(appTexts().CurrentTexts[71], QStringLiteral("?"));
}

TEST_F(DictionaryTest, TextsThatCannotSurviveAFileComeBackAsWrittenRulesSay)
{
    {
        std::lock_guard g(appTexts().lock);
        TextTable& t = appTexts().CurrentTexts;
        t[64] = QStringLiteral("  padded  ");
        t[65] = QString();
        t[232] = QStringLiteral("Referenzmesswert[0]"); // '[' ends the section body
        t[0] = QStringLiteral("Español");
        // Differs from "Deutsch" on purpose: the saved line still carries "Deutsch" as its
        // comment, so for entry 0 the comment does not come from DefaultTexts.
        appTexts().DefaultTexts[0] = QStringLiteral("something else");
    }
    const QString path = mHome.file(QStringLiteral("quirks.txt"));
    ASSERT_TRUE(SaveDictionary(path));
    const QString text = DecodeDictionaryBytes(readBytes(path));
    EXPECT_TRUE(text.contains(QStringLiteral("\tSprache:\tEspañol\t\t//: Deutsch\r\n")));
    // An empty text is still written with its key, and the tab after the key meets the two before
    // the comment. On loading, the blank value gives the German text, so an entry cannot be kept
    // empty through a file.
    EXPECT_TRUE(text.contains(QStringLiteral("\tMENU_PROJEKT:\t\t\t//: Projekt\r\n")));

    LoadDictionary(path);
    const TextTable& t = appTexts().CurrentTexts;
    EXPECT_EQ(t[0], QStringLiteral("Español"));
    EXPECT_EQ(t[64], QStringLiteral("padded"));
    EXPECT_EQ(t[65], QStringLiteral("Projekt"));
    // The bracket ends the body even inside a value, so only the part before it is read. Keys
    // written after it in that section are cut off as well and fall back to German.
    EXPECT_EQ(t[232], QStringLiteral("Referenzmesswert"));
    EXPECT_EQ(t[233], QStringLiteral("Referenzmesswert_1"));
    EXPECT_EQ(t[244], QStringLiteral("Der Walze zuordnen:"));
}

TEST_F(DictionaryTest, AFailedSaveReportsFailureAndLeavesWhatWasThere)
{
    EXPECT_FALSE(SaveDictionary({}));
    const QString missingFolder = mHome.file(QStringLiteral("no/such/folder/Dictionary.txt"));
    // Saving does not create missing folders.
    EXPECT_FALSE(SaveDictionary(missingFolder));
    EXPECT_FALSE(QFile::exists(missingFolder));

    // A folder with content stands where the file should go, so the file cannot take its place;
    // the save has to fail and leave that content alone.
    const QString folder = mHome.file(QStringLiteral("Dictionary.txt"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/keep")));
    EXPECT_FALSE(SaveDictionary(folder));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/keep")).isDir());
    // No temporary file is left beside it.
    EXPECT_TRUE(
        QDir(mHome.path()).entryList({QStringLiteral("Dictionary.txt?*")}, QDir::AllEntries).isEmpty());

    // Over an existing file the old content is replaced whole.
    const QString path = mHome.file(QStringLiteral("old.txt"));
    // Longer than the German file, which takes 2 + 2 * 56740 = 113482 bytes, so a save that only
    // overwrote the start would leave old bytes behind and fail the comparison.
    writeBytes(path, QByteArray(200000, 'x'));
    ASSERT_TRUE(SaveDictionary(path));
    EXPECT_EQ(readBytes(path), DictionaryFileBytes(appTexts().CurrentTexts, appTexts().DefaultTexts));
}

// The number counts from entry 539, so 16 means 555, "FZ: Nr. |;Typ". True gives the part before
// the first bar and false the rest; without a bar the whole text is the first part and the second
// is empty.
TEST_F(DictionaryTest, GetHauptansichtTextSplitsAtTheFirstBar)
{
    EXPECT_EQ(GetHauptansichtText(16, true), QStringLiteral("FZ: Nr. "));
    EXPECT_EQ(GetHauptansichtText(16, false), QStringLiteral(";Typ"));
    EXPECT_EQ(GetHauptansichtText(13, true), QStringLiteral("Zoom"));
    EXPECT_EQ(GetHauptansichtText(13, false), QString());
    {
        std::lock_guard g(appTexts().lock);
        appTexts().CurrentTexts[539 + 16] = QStringLiteral("Machine|a|b");
    }
    EXPECT_EQ(GetHauptansichtText(16, false), QStringLiteral("a|b"));
    // Both numbers would land on entries of the table that have texts, 564 and 538, yet the result
    // is empty: the number is checked against the view's own range, not the table's.
    EXPECT_EQ(GetHauptansichtText(25, true), QString());
    EXPECT_EQ(GetHauptansichtText(-1, true), QString());
}
