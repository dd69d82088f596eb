/*
 * Pins down the small conversion helpers for texts, colours, class numbers, rounding, times and
 * typed numbers, mostly at their edges: empty or missing fields, NaN, values beyond a type's range
 * and dates that do not exist. The helpers are called directly with literal values; only the file
 * helper needs a temporary folder.
 */
#include "core/TextHelpers.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

TEST(TextHelpersTest, TextStartsWith)
{
    EXPECT_FALSE(TextStartsWith(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_TRUE(TextStartsWith(QStringLiteral("abc"), QStringLiteral("ab")));
    EXPECT_FALSE(TextStartsWith(QStringLiteral("Abc"), QStringLiteral("ab")));
    EXPECT_TRUE(TextStartsWith(QStringLiteral("x"), QString()));
}

TEST(TextHelpersTest, ColorToArgbSwapsRedAndBlue)
{
    EXPECT_EQ(ColorToArgb(0x00102030u), 0xFF302010u);
    // The top byte of the input is dropped and the result is always opaque: AB gives the same FF
    // as 00.
    EXPECT_EQ(ColorToArgb(0xAB102030u), 0xFF302010u);
}

TEST(TextHelpersTest, EscapeControlChars)
{
    // The percent sign has to be escaped as well, or a literal %2C in a text could not be told
    // from an escaped comma.
    EXPECT_EQ(EscapeControlChars(QStringLiteral("50%,1")), QStringLiteral("50%25%2C1"));
    EXPECT_EQ(EscapeControlChars(QStringLiteral("a\tb\x1f")), QStringLiteral("a%09b%1F"));
    EXPECT_EQ(EscapeControlChars(QStringLiteral("Straße ok")), QStringLiteral("Straße ok"));
}

TEST(TextHelpersTest, ValueToClassIndex)
{
    // Classes count from 1; 0 means before min and n + 1 means at max or beyond. A class includes
    // its lower edge: for 0 to 49 in 16 classes the width is 3.0625, so 9.1875 = 3 * 3.0625 opens
    // class 4 and 9.18 is still in class 3. When max is below min the direction turns round, so -1
    // on 0 to -16 is class 2 and +1 lies before the start. An empty range and NaN both give 0.
    const struct
    {
        double min, max;
        int n;
        double v;
        int expected;
    } cases[] = {
        {0, 16, 16, 0, 1},
        {0, 16, 16, 15.99, 16},
        {0, 16, 16, 16, 17},
        {0, 16, 16, -0.01, 0},
        {0, -16, 16, -1, 2},
        {0, -16, 16, 1, 0},
        {0, -16, 16, -16, 17},
        {5, 5, 16, 5, 0},
        {5, 5, 16, 100, 0},
        {0, 16, 16, std::nan(""), 0},
        {0, 16, 16, 1e300, 17},
        // Values on the class edges of legends whose step is no round number.
        {0.5, 3.5, 16, 3.5, 17},
        {0.5, 3.5, 16, 3.49, 16},
        {0.5, 3.5, 16, 0.5, 1},
        {0, 49, 16, 9.1875, 4},
        {0, 49, 16, 9.18, 3},
        {-20, 120, 16, 120, 17},
        {0, 160, 16, 79.9f, 8},
        {0, 160, 16, 80, 9},
        {0, 160, 16, -0.1f, 0},
        {0, -16, 16, -0.5, 1},
        {0, -16, 16, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " v=" << c.v);
        EXPECT_EQ(ValueToClassIndex(c.min, c.max, c.n, c.v), c.expected);
    }
}

TEST(TextHelpersTest, RoundHalfAway)
{
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.4999), 2);
    EXPECT_EQ(RoundHalfAway(-0.4), 0);
    EXPECT_EQ(RoundHalfAway(std::nan("")), 0);
    // Values beyond 64 bits stop at the limits of the type, because converting such a double
    // directly is undefined in C++.
    EXPECT_EQ(RoundHalfAway(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(RoundHalfAway(-1e300), std::numeric_limits<int64_t>::min());
}

TEST(TextHelpersTest, FormatDoubleMatchesTheUpperCaseGeneralFormat)
{
    // Fifteen significant digits are the turning point: 123456789012345 prints in full, while the
    // 16-digit value is rounded and takes an exponent, 1.23456789012346E+15.
    for (double v : {0.0, 1.0, 0.1, -2.5, 123456789012345.0, 1234567890123456.0, 1e20, 1.5e-7, 0.0001, 84.0,
                     3.14159265358979312, 1.0 / 3.0}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.15G", v);
        EXPECT_EQ(FormatDouble(v), QString::fromLatin1(expected)) << v;
    }
}

TEST(TextHelpersTest, FormatPackedTime)
{
    const PackedTime t = EncodeRecordTime(15, 3, 2024, 14, 30, 25, 99);
    EXPECT_EQ(FormatPackedTime(t, false, 0.0), QStringLiteral("15.03.24;14:30:25.99"));
    // The offset is in days, so 1.0 / 24.0 moves the time by one hour.
    EXPECT_EQ(FormatPackedTime(t, true, 1.0 / 24.0), QStringLiteral("15.03.24;15:30:25.99"));
    // Crossing midnight and the year.
    EXPECT_EQ(FormatPackedTime(EncodeRecordTime(31, 12, 2024, 23, 30, 0, 5), true, 1.0 / 24.0),
              QStringLiteral("01.01.25;00:30:00.05"));
    // A time that spells no date is shown as stored.
    EXPECT_EQ(FormatPackedTime(EncodeRecordTime(31, 2, 2024, 1, 2, 3, 4), true, 1.0),
              QStringLiteral("31.02.24;01:02:03.04"));
}

TEST(TextHelpersTest, GetPipeField)
{
    EXPECT_EQ(GetPipeField(QStringLiteral("a|b|c"), 0), QStringLiteral("a"));
    EXPECT_EQ(GetPipeField(QStringLiteral("a|b|c"), 1), QStringLiteral("b"));
    EXPECT_EQ(GetPipeField(QStringLiteral("a|b|c"), 2), QStringLiteral("c"));
    EXPECT_EQ(GetPipeField(QStringLiteral("a|b|c"), 3), QString());
    EXPECT_EQ(GetPipeField(QStringLiteral("whole"), 0), QStringLiteral("whole"));
    // An empty field and a field past the end compare equal here, so a caller cannot tell them
    // apart by comparing with an empty string.
    EXPECT_EQ(GetPipeField(QStringLiteral("a||c"), 1), QString());
}

TEST(TextHelpersTest, CreateFileIfMissingKeepsAnExistingFile)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("marker.txt"));
    CreateFileIfMissing(path);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content");
    }
    CreateFileIfMissing(path);
    // Still the 7 bytes of "content": the second call must not truncate the file.
    EXPECT_EQ(QFileInfo(path).size(), 7);
    CreateFileIfMissing(home.file(QStringLiteral("no/such/folder.txt"))); // ignored
}

TEST(TextHelpersTest, ParseDialogNumberTakesOnlyAWholeFiniteNumber)
{
    // Blanks around the number are accepted, but a decimal comma, a unit or a second sign refuses
    // the whole text. Numbers too large or too small for a double are refused too, not turned into
    // infinity or zero.
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0.3", 0.3},          {" 12 ", 12.0},          {"+1.5", 1.5},
        {"-2", -2.0},          {"1e3", 1000.0},         {"16.", 16.0},
        {"", std::nullopt},    {"-", std::nullopt},     {"1,5", std::nullopt},
        {"2m", std::nullopt},  {"+-1", std::nullopt},   {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e999", std::nullopt}, {"1e-400", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDialogNumber(QString::fromLatin1(c.text)), c.value);
    }
    // The largest doubles as FormatDouble shows them: 15 digits that round past the range read as them.
    constexpr double largest = std::numeric_limits<double>::max();
    // The largest double shows as 1.79769313486232E+308, which is slightly above it and would
    // overflow. It must still read back, or a dialog could refuse the text it was filled with; one
    // more in the last digit is refused.
    for (const double v : {largest, -largest, std::nextafter(largest, 0.0)})
        EXPECT_EQ(ParseDialogNumber(FormatDouble(v)), v < 0 ? -largest : largest) << v;
    EXPECT_EQ(ParseDialogNumber(QStringLiteral("1.79769313486233E+308")), std::nullopt);
}
