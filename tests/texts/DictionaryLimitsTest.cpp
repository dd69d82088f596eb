#include "texts/Dictionary.h"

#include "DictionaryFixture.h"

#include "platform/TextFiles.h"
#include "support/TempHome.h"
#include "texts/DictionarySections.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

qsizetype tableCharacters(const TextTable& t)
{
    qsizetype n = 0;
    for (int i = 0; i < TextTable::Size; ++i)
        n += t[i].size();
    return n;
}

class DictionaryLimitsTest : public DictionaryFixture
{
protected:
    // Every key of the meter errors on one line before a long run without a line end: each key's text runs
    // to that line's end.
    void loadKeysChainedOnOneLongLine()
    {
        QString line;
        for (const DictionaryEntry& e : sections::QlmFehler.entries)
            line += QString::fromUtf16(e.key.data(), static_cast<qsizetype>(e.key.size())) + QLatin1Char(' ');
        line += QString(300000, QLatin1Char('x'));
        const QString path = mHome.file(QStringLiteral("chained.txt"));
        writeBytes(path, utf16File(QStringLiteral("[QLM Fehler numerisch codiert]\r\n") + line));
        LoadDictionary(path);
    }
};

} // namespace

TEST_F(DictionaryLimitsTest, KeysChainedOnOneLongLineDoNotFillTheTableWithCopiesOfIt)
{
    // Every key of the meter errors on one line before a long run without a line end: each key's text
    // runs to that line's end, so each entry would hold its own copy of nearly the whole line.
    loadKeysChainedOnOneLongLine();

    const TextTable& t = appTexts().CurrentTexts;
    qsizetype longest = 0;
    for (int n = 0; n < 256; ++n)
        longest = std::max(longest, t[TextEntry::MeterErrors + n].size());
    EXPECT_LE(longest, DictionaryLimits::MaxTextLength);
    EXPECT_LE(tableCharacters(t), qsizetype{TextTable::Size} * DictionaryLimits::MaxTextLength);
    // The text itself still comes through, only cut.
    EXPECT_EQ(t[TextEntry::MeterErrors + 255], QString(DictionaryLimits::MaxTextLength, QLatin1Char('x')));
}

TEST_F(DictionaryLimitsTest, TextsUpToTheLimitComeThroughWholeAndLongerOnesAreCut)
{
    const struct
    {
        const char* legend;
        QString text;
        QString expected;
    } cases[] = {
        {"short", QStringLiteral("File"), QStringLiteral("File")},
        {"at the limit", QString(DictionaryLimits::MaxTextLength, QLatin1Char('a')),
         QString(DictionaryLimits::MaxTextLength, QLatin1Char('a'))},
        {"one over", QString(DictionaryLimits::MaxTextLength + 1, QLatin1Char('b')),
         QString(DictionaryLimits::MaxTextLength, QLatin1Char('b'))},
        // A character outside the basic plane is never cut in half.
        {"pair across the limit",
         QString(DictionaryLimits::MaxTextLength - 1, QLatin1Char('c')) +
             QString::fromUtf8("\xF0\x9F\x98\x80"),
         QString(DictionaryLimits::MaxTextLength - 1, QLatin1Char('c'))},
    };
    const QString path = mHome.file(QStringLiteral("long.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        writeBytes(path, utf16File(QStringLiteral("[Hauptmenü]\r\n\tMENU_DATEI:\t") + c.text +
                                   QStringLiteral("\t\t//: Datei\r\n\tMENU_INFO:\tHelp\r\n")));
        LoadDictionary(path);
        EXPECT_EQ(appTexts().CurrentTexts[64], c.expected);
        EXPECT_EQ(appTexts().CurrentTexts[71], QStringLiteral("Help"));
    }
}

TEST_F(DictionaryLimitsTest, AFileLargerThanAnyDictionaryIsNotReadAndGivesTheGermanTexts)
{
    const QString path = mHome.file(QStringLiteral("huge.txt"));
    const QByteArray head = utf16File(QStringLiteral("[Hauptmenü]\r\n\tMENU_DATEI:\tFile\r\n"));
    // Filled up with line ends to exactly the limit, the file is read; one character more, it is not.
    QByteArray bytes = head;
    while (bytes.size() < DictionaryLimits::MaxFileBytes)
        bytes += platform::toUtf16Le(u"\n");
    ASSERT_EQ(bytes.size(), DictionaryLimits::MaxFileBytes);
    writeBytes(path, bytes);
    LoadDictionary(path);
    EXPECT_EQ(appTexts().CurrentTexts[64], QStringLiteral("File"));

    bytes += platform::toUtf16Le(u"\n");
    writeBytes(path, bytes);
    LoadDictionary(path);
    EXPECT_EQ(appTexts().CurrentTexts, appTexts().DefaultTexts);
}

TEST_F(DictionaryLimitsTest, ACutTextHoldsNoMoreMemoryThanItsLimit)
{
    // Each key of the meter errors starts a text that runs to the end of one long line: every cut text must
    // give back the rest of that line, or the table keeps a line's worth of memory per key.
    loadKeysChainedOnOneLongLine();

    const TextTable& t = appTexts().CurrentTexts;
    int oversized = 0;
    qsizetype held = 0;
    for (int i = 0; i < TextTable::Size; ++i) {
        oversized += t[i].capacity() > DictionaryLimits::MaxTextLength ? 1 : 0;
        held += t[i].capacity();
    }
    EXPECT_EQ(oversized, 0);
    EXPECT_LE(held, qsizetype{TextTable::Size} * DictionaryLimits::MaxTextLength);
    EXPECT_EQ(t[TextEntry::MeterErrors + 255], QString(DictionaryLimits::MaxTextLength, QLatin1Char('x')));
}
