// The line and field cutting of a source table for the import's preview, at its edges, and a source held
// in memory that is larger than any table read from disk.
#include "analysis/MeasuringPointTable.h"

#include <gtest/gtest.h>

using namespace MeasuringPointTable;

namespace {

// Runs each text through both ways of cutting: Lines for the whole list and LineAt for one index.
// They must agree on every line, so that a preview reading single lines shows the same rows.
TEST(PointTablePathsTest, TheLinesOfATextAreThoseThePreviewShowsOneByOne)
{
    const struct
    {
        const char* legend;
        QString text;
        QStringList lines;
    } cases[] = {
        {"an empty text is one empty line", QString(), {QString()}},
        {"no line end", QStringLiteral("P1\t1"), {QStringLiteral("P1\t1")}},
        {"a last line end leaves an empty line", QStringLiteral("a\r\n"), {QStringLiteral("a"), QString()}},
        {"LF and CR LF alike",
         QStringLiteral("a\nb\r\nc"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"empty lines count", QStringLiteral("\n\r\n"), {QString(), QString(), QString()}},
        {"a CR alone is no line end", QStringLiteral("x\ry"), {QStringLiteral("x\ry")}},
        {"only the CR right before LF goes",
         QStringLiteral("x\r\r\ny"),
         {QStringLiteral("x\r"), QStringLiteral("y")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const QStringList lines = Lines(c.text);
        EXPECT_EQ(lines, c.lines);
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(LineAt(c.text, i), lines[i]) << i;
        // An index outside the text gives an empty string rather than an error. It compares equal
        // to a real empty line, so callers need the line count to tell them apart.
        EXPECT_EQ(LineAt(c.text, static_cast<int>(lines.size())), QString()) << "past the last line";
        EXPECT_EQ(LineAt(c.text, -1), QString()) << "before the first line";
    }
    // The two tabs in a row enclose an empty field at index 2, which moves 11.5 to index 3.
    const QString line = QStringLiteral("P1\t50.5\t\t11.5");
    EXPECT_EQ(FieldAt(line, 0), QStringLiteral("P1"));
    EXPECT_EQ(FieldAt(line, -1), QString()) << "no column before the first";
    EXPECT_EQ(FieldAt(line, 3), QStringLiteral("11.5"));
}

TEST(PointTablePathsTest, ASourceLargerThanTheLimitIsRefusedWhateverItsMark)
{
    // One byte over the limit is the smallest size that must be refused, and no text may come back
    // with it.
    QByteArray bytes(MaxSourceBytes + 1, 'a');
    EXPECT_EQ(DecodeSource(bytes).Status, SourceStatus::TooLarge);
    EXPECT_TRUE(DecodeSource(bytes).Text.isEmpty());
    // FF FE is the UTF-16 little-endian byte order mark.
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    EXPECT_EQ(DecodeSource(bytes).Status, SourceStatus::TooLarge);
    // Now exactly at the limit, which is still accepted. The two mark bytes are dropped and each
    // remaining pair becomes one character.
    bytes.chop(1);
    const Source atTheLimit = DecodeSource(bytes);
    EXPECT_EQ(atTheLimit.Status, SourceStatus::Ok);
    EXPECT_EQ(atTheLimit.Text.size(), (MaxSourceBytes - 2) / 2);
}

} // namespace
