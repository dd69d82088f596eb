/*
 * Checks the text functions that take dictionary-like files apart and the ones that list such
 * files. GetSection cuts out the body of a bracketed section, GetKeyValue finds one value in a
 * text of key lines, and GetTagValue consumes a tagged string piece by piece. FormatDictionaryLine
 * goes the other way and builds a line. The listing tests work on files in a temporary home, and
 * the last one goes through the profile setting and the shared list in appTexts().
 */
#include "texts/SectionedText.h"

#include "platform/Profile.h"
#include "support/TempHome.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Creates an empty file, or empties an existing one. A failed ASSERT leaves only this helper: the
// calling test is marked as failed but runs on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(SectionedTextTest, GetSectionCutsTheBodyAtTheNextBracketAndTrimsIt)
{
    const QString text = QStringLiteral("[A]\r\n\tX:\t1\r\n[B]\r\n\tY:\t2 [inside]\r\n\tZ:\t3\r\n[C]\r\n");
    EXPECT_EQ(GetSection(text, u"A"), QStringLiteral("X:\t1"));
    // A '[' in a value ends the body there; later keys are not in it.
    EXPECT_EQ(GetSection(text, u"B"), QStringLiteral("Y:\t2"));
    // A section with an empty body and a missing section compare equal here, since a null QString
    // equals an empty one.
    EXPECT_EQ(GetSection(text, u"C"), QString());
    EXPECT_EQ(GetSection(text, u"D"), QString());
    // Case counts.
    EXPECT_EQ(GetSection(text, u"a"), QString());
}

TEST(SectionedTextTest, GetSectionTakesTheFirstHeaderEvenInsideAnotherValue)
{
    // The header is searched as plain text, so the first "[B]" is the one in the value of X. The
    // body from there to the next '[' is " here" and the line end, trimmed to "here"; the line
    // with Y is never reached.
    const QString text = QStringLiteral("[A]\r\n\tX:\tsee [B] here\r\n[B]\r\n\tY:\t2\r\n");
    EXPECT_EQ(GetSection(text, u"B"), QStringLiteral("here"));
}

TEST(SectionedTextTest, GetKeyValueFindsTheFirstOccurrenceAndCutsTheComment)
{
    // The key is also searched as plain text, not as a whole word at the start of a line.
    // "VIBRATION:" therefore matches the tail of "IDC_EXPORT_VIBRATION:" when that line comes
    // first, and "B:" matches inside a comment. The value runs to the line end or to the first
    // "//:", whichever comes first, and is then trimmed, while blanks within it stay.
    const struct
    {
        const char* legend;
        QString text;
        QString key;
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("\tA:\tone\t\t//: eins\r\n\tB:\ttwo\r\n"), QStringLiteral("B:"),
         QStringLiteral("two")},
        {"comment cut", QStringLiteral("\tA:\tone\t\t//: eins\r\n"), QStringLiteral("A:"),
         QStringLiteral("one")},
        {"tail of a longer key", QStringLiteral("\tIDC_EXPORT_VIBRATION:\texport\r\n\tVIBRATION:\tvib\r\n"),
         QStringLiteral("VIBRATION:"), QStringLiteral("export")},
        {"own line first", QStringLiteral("\tVIBRATION:\tvib\r\n\tIDC_EXPORT_VIBRATION:\texport\r\n"),
         QStringLiteral("VIBRATION:"), QStringLiteral("vib")},
        {"key inside an earlier comment", QStringLiteral("\tA:\tx\t\t//: B: y\r\n\tB:\tz\r\n"),
         QStringLiteral("B:"), QStringLiteral("y")},
        {"missing", QStringLiteral("\tA:\tx\r\n"), QStringLiteral("C:"), QString()},
        {"blank value", QStringLiteral("\tA:\t \t \r\n"), QStringLiteral("A:"), QString()},
        {"value with marker loses the rest", QStringLiteral("\tA:\tx //: y //: z\r\n"), QStringLiteral("A:"),
         QStringLiteral("x")},
        {"LF line ends", QStringLiteral("\tA:\tone\n\tB:\ttwo\n"), QStringLiteral("A:"),
         QStringLiteral("one")},
        {"last line without line end", QStringLiteral("\tA:\tone\r\n\tB:\t two "), QStringLiteral("B:"),
         QStringLiteral("two")},
        {"inner blanks stay", QStringLiteral("\tA:\tSoll  die\r\n"), QStringLiteral("A:"),
         QStringLiteral("Soll  die")},
        {"case counts", QStringLiteral("\ta:\tx\r\n"), QStringLiteral("A:"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(GetKeyValue(c.text, c.key), c.expected);
    }
}

TEST(SectionedTextTest, GetTagValueWalksThroughRepeatedTags)
{
    // The text is both input and output: a hit removes everything up to the end of the value. The
    // first call takes " first ", trims it and leaves "<X>x<N>second". The second skips "<X>x" to
    // reach the next <N>, and that skipped part is lost as well.
    QString text = QStringLiteral("<N> first <X>x<N>second");
    EXPECT_EQ(GetTagValue(text, u"N"), QStringLiteral("first"));
    EXPECT_EQ(text, QStringLiteral("<X>x<N>second"));
    EXPECT_EQ(GetTagValue(text, u"N"), QStringLiteral("second"));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(GetTagValue(text, u"N"), QString());

    // A tag that is not found must leave the text as it was, so that other tags can still be read
    // from it.
    QString unchanged = QStringLiteral("<A>1");
    EXPECT_EQ(GetTagValue(unchanged, u"B"), QString());
    EXPECT_EQ(unchanged, QStringLiteral("<A>1"));
}

TEST(SectionedTextTest, ValueOrDefaultTakesTheDefaultOnlyForAnEmptyValue)
{
    EXPECT_EQ(ValueOrDefault(QString(), QStringLiteral("d")), QStringLiteral("d"));
    // A single blank counts as a value; nothing is trimmed before the test for empty.
    EXPECT_EQ(ValueOrDefault(QStringLiteral(" "), QStringLiteral("d")), QStringLiteral(" "));
    EXPECT_EQ(ValueOrDefault(QStringLiteral("v"), QStringLiteral("d")), QStringLiteral("v"));
}

TEST(SectionedTextTest, FormatDictionaryLine)
{
    // The two numbers are the tabs before the key and the tabs between key and value. A comment
    // adds two tabs and "//: ", an empty one adds nothing, and a negative count such as -3 gives
    // no tabs.
    EXPECT_EQ(FormatDictionaryLine(u"[Meldungen]", {}, {}, 0, 0), QStringLiteral("[Meldungen]\r\n"));
    EXPECT_EQ(FormatDictionaryLine(u"A:", u"x", u"y", 1, 1), QStringLiteral("\tA:\tx\t\t//: y\r\n"));
    EXPECT_EQ(FormatDictionaryLine(u"A:", u"x", {}, 1, 1), QStringLiteral("\tA:\tx\r\n"));
    EXPECT_EQ(FormatDictionaryLine(u"A:", u"x", {}, -3, 2), QStringLiteral("A:\t\tx\r\n"));
}

TEST(SectionedTextTest, ListDictionaryFilesListsTextFilesByNameAndTakesThePrefixAsWritten)
{
    TempHome home;
    const QString dir = home.file(QStringLiteral("dict"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // Created in reverse order, so the expected list also shows that the names come back sorted.
    touch(dir + QStringLiteral("/Englisch.txt"));
    touch(dir + QStringLiteral("/Deutsch.txt"));
    touch(dir + QStringLiteral("/notes.lst"));
    touch(home.file(QStringLiteral("dictionary-extra.txt")));

    EXPECT_EQ(ListDictionaryFiles(dir + QLatin1Char('/')),
              (QStringList{QStringLiteral("Deutsch.txt"), QStringLiteral("Englisch.txt")}));
    // Without the trailing separator the folder text is the start of names in its parent.
    EXPECT_EQ(ListDictionaryFiles(dir), (QStringList{QStringLiteral("dictionary-extra.txt")}));
    // A folder that does not exist gives an empty list, the same result as a folder without text
    // files.
    EXPECT_TRUE(ListDictionaryFiles(home.file(QStringLiteral("missing/"))).isEmpty());
}

TEST(SectionedTextTest, ListDictionariesRefillsTheApplicationListFromTheProfileFolder)
{
    TempHome home;
    const QString dir = home.file(QStringLiteral("Dictionary/"));
    ASSERT_TRUE(QDir().mkpath(dir));
    touch(dir + QStringLiteral("Deutsch.txt"));
    // The stale entry shows that the list is replaced and not added to.
    appTexts().DictionaryFiles = {QStringLiteral("stale.txt")};

    // The folder is stored with its trailing separator, because the listing takes the text as a
    // prefix.
    ASSERT_TRUE(
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Dictionary"), dir));
    EXPECT_EQ(ListDictionaries(), QStringList{QStringLiteral("Deutsch.txt")});
    EXPECT_EQ(appTexts().DictionaryFiles, QStringList{QStringLiteral("Deutsch.txt")});

    ASSERT_TRUE(platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Dictionary"),
                                               home.file(QStringLiteral("nowhere/"))));
    // The shared list is what counts here: a missing folder must empty it and not leave
    // Deutsch.txt from the call before.
    ListDictionaries();
    EXPECT_TRUE(appTexts().DictionaryFiles.isEmpty());
}
