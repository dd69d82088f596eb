// The coordinate-system block's text line and the scanf-style reader under it.
#include "core/KSN.h"
#include "core/ScanText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The offsets, FactorNorth = 1.25 and OffsetNorth = 5000000.125 are exact in binary, but
// 0.30480061 is not, so it shows whether the written decimals are enough to read back the same
// double.
KSN sampleBlock()
{
    KSN k;
    k.ContinentIndex = 4;
    k.CountryIndex = 2;
    k.SystemIndex = 1;
    k.DatumIndex = 1;
    k.SystemNumber = 2003;
    k.DatumNumber = 12;
    k.Decimals = 3;
    k.FactorEast = 0.30480061;
    k.OffsetEast = -1234.5;
    k.FactorNorth = 1.25;
    k.OffsetNorth = 5000000.125;
    return k;
}

// Both forms of the line are covered: the long one writes the four doubles with fifteen decimals,
// the short one writes plain 1 and 0. In the text the two default blocks differ only in the
// seventh number, 11 against 3.
TEST(KSNTest, DefaultsAreTheProjectsAndTheGeolinesBlocks)
{
    const KSN project = KSN::ProjectDefault();
    EXPECT_EQ(FormatKsnLine(project),
              QStringLiteral("KSN;7;0;12;0;6;10;11;1.000000000000000;0.000000000000000;1.000000000000000;"
                             "0.000000000000000;"));
    EXPECT_TRUE(project.isGeographic());
    // TextResult and GeoArea do not appear in the line, so the string comparison above cannot
    // cover them.
    EXPECT_EQ(project.TextResult, 0);
    EXPECT_EQ(project.GeoArea, (KsnGeoArea{-180, 180, -90, 90}));
    EXPECT_EQ(FormatKsnLineShort(KSN::GeolineDefault()), QStringLiteral("KSN;7;0;12;0;6;10;3;1;0;1;0;"));
}

// Parsing fills only the persistent part of the block. That is why samePersistentPart is compared
// here and not the whole block.
TEST(KSNTest, LineRoundTripKeepsEveryPersistentField)
{
    for (const KSN& block : {KSN::ProjectDefault(), KSN::GeolineDefault(), sampleBlock()}) {
        const QString line = FormatKsnLine(block);
        SCOPED_TRACE(line.toStdString());
        KSN read;
        read.TextResult = 1; // the run-time part is not the line's business
        ASSERT_TRUE(ParseKsnLine(line, read));
        EXPECT_TRUE(read.samePersistentPart(block));
        EXPECT_EQ(read.TextResult, 1);
        // The short form of the geoline description reads back the same.
        KSN shortRead;
        ASSERT_TRUE(ParseKsnLine(FormatKsnLineShort(block), shortRead));
        EXPECT_TRUE(shortRead.samePersistentPart(block));
    }
}

// Two independent settings can bring in a decimal comma: Qt's default locale and the C library's
// LC_NUMERIC. Both are switched to German before the line is written and read.
TEST(KSNTest, WrittenAndReadInTheCLocaleWhateverTheUsersLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Passing a null locale only asks for the current setting and changes nothing.
    const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    // If the locale is not installed, setlocale returns null and leaves LC_NUMERIC as it was.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    const QString line = FormatKsnLine(sampleBlock());
    EXPECT_FALSE(line.contains(QLatin1Char(',')));
    EXPECT_TRUE(line.contains(QStringLiteral(";0.304800610000000;")));
    KSN read;
    ASSERT_TRUE(ParseKsnLine(line, read));
    EXPECT_DOUBLE_EQ(read.FactorEast, 0.30480061);
    EXPECT_DOUBLE_EQ(read.OffsetNorth, 5000000.125);

    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(before);
    if (!german)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed; only Qt's default locale was German";
}

// The line is taken whole or not at all. With "1,5" the number ends after the 1 and the expected
// ';' meets a comma, so conversion stops there. "1e999" is different: the scanner accepts it as
// infinity, and the refusal comes from ParseKsnLine, which takes no infinite or NaN values.
TEST(KSNTest, LinesThatDoNotConvertWholeChangeNothing)
{
    const struct
    {
        const char* legend;
        const char* line;
    } cases[] = {
        {"ten values", "KSN;7;0;12;0;6;10;11;1;0;1;"},
        {"ten values and no end", "KSN;7;0;12;0;6;10;11;1;0;1"},
        {"other tag", "KSX;7;0;12;0;6;10;11;1;0;1;0"},
        {"blank before the tag", " KSN;7;0;12;0;6;10;11;1;0;1;0"},
        {"letter for a number", "KSN;7;0;x;0;6;10;11;1;0;1;0"},
        {"comma as decimal separator", "KSN;7;0;12;0;6;10;11;1,5;0;1;0"},
        {"empty", ""},
        {"infinite factor", "KSN;7;0;12;0;6;10;11;inf;0;1;0"},
        {"offset not a number", "KSN;7;0;12;0;6;10;11;1;nan;1;0"},
        {"factor too large to hold", "KSN;7;0;12;0;6;10;11;1e999;0;1;0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        KSN block = sampleBlock();
        EXPECT_FALSE(ParseKsnLine(QString::fromLatin1(c.line), block));
        // The sample block differs from the numbers in the lines, so fields stored before the
        // failing one would show up here.
        EXPECT_EQ(block, sampleBlock());
    }
}

// Narrowing follows the width of the target: 65542 is 0x10006, whose low 16 bits are 6, and -1
// becomes 4294967295 as an unsigned number, which is -1 again in an int32_t.
TEST(KSNTest, LinesReadAsScanfReadsThem)
{
    const struct
    {
        const char* legend;
        const char* line;
        uint16_t system;
        int32_t continent;
        double offsetNorth;
    } cases[] = {
        {"the default line has no last separator", "KSN;7;0;12;0;6;10;11;1;0;1;0", 6, 7, 0.0},
        {"system number 65536 + 6 keeps its low 16 bits", "KSN;7;0;12;0;65542;10;11;1;0;1;0", 6, 7, 0.0},
        {"blanks before numbers are skipped", "KSN; 7;0;12;0; 2003;12;3; 1; 0; 1; 2.5;\r\n", 2003, 7, 2.5},
        {"a minus index wraps as an unsigned number", "KSN;-1;0;12;0;6;10;11;1;0;1;0", 6, -1, 0.0},
        {"trailing text is ignored", "KSN;7;0;12;0;6;10;11;1;0;1;-3e2;and more", 6, 7, -300.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        KSN block;
        ASSERT_TRUE(ParseKsnLine(QString::fromLatin1(c.line), block));
        EXPECT_EQ(block.SystemNumber, c.system);
        EXPECT_EQ(block.ContinentIndex, c.continent);
        EXPECT_EQ(block.OffsetNorth, c.offsetNorth);
    }
}

// A single scanner runs through the whole text. Successful calls consume what they matched, so the
// calls must follow the order of the text, with the separators taken explicitly in between.
TEST(ScanTextTest, NumbersAsTheCLibraryReadsThem)
{
    ScanText text(u"  42;-7;+3;4294967297;99999999999999999999999;x");
    uint32_t u = 0;
    ASSERT_TRUE(text.scanUnsigned(u));
    EXPECT_EQ(u, 42u);
    ASSERT_TRUE(text.literal(";"));
    ASSERT_TRUE(text.scanUnsigned(u));
    // A minus sign wraps modulo 2^32: 4294967296 - 7 = 4294967289.
    EXPECT_EQ(u, 4294967289u);
    ASSERT_TRUE(text.literal(";"));
    int32_t i = 0;
    ASSERT_TRUE(text.scanInt(i));
    EXPECT_EQ(i, 3);
    ASSERT_TRUE(text.literal(";"));
    ASSERT_TRUE(text.scanUnsigned(u));
    // 4294967297 is 2^32 + 1, which leaves 1.
    EXPECT_EQ(u, 1u); // low 32 bits
    ASSERT_TRUE(text.literal(";"));
    ASSERT_TRUE(text.scanUnsigned(u));
    EXPECT_EQ(u, 0xFFFFFFFFu); // saturated
    ASSERT_TRUE(text.literal(";"));
    // Neither a failed number nor a failed literal consumes anything, so the "x" is still there
    // afterwards.
    EXPECT_FALSE(text.scanUnsigned(u));
    EXPECT_FALSE(text.literal(";"));
    EXPECT_EQ(text.remaining(), 1);

    // A number needs at least one digit and at most one sign. It ends at the first character that
    // cannot continue it, so "12,75" gives 12. Underflow, as in "1e-999", still counts as success
    // and gives 0.
    const struct
    {
        const char* text;
        bool ok;
        double value;
    } doubles[] = {
        {"1.5", true, 1.5},  {" +2.25e1", true, 22.5}, {"-0.125x", true, -0.125},
        {".5", true, 0.5},   {"1e-999", true, 0.0},    {"-", false, 0.0},
        {"+-1", false, 0.0}, {"e5", false, 0.0},       {"12,75", true, 12.0},
    };
    for (const auto& d : doubles) {
        SCOPED_TRACE(d.text);
        ScanText scan(QString::fromLatin1(d.text));
        // No row expects -1, so a success that stored nothing would be noticed.
        double v = -1.0;
        EXPECT_EQ(scan.scanDouble(v), d.ok);
        if (d.ok) {
            EXPECT_EQ(v, d.value);
        }
    }
    double big = 0.0;
    ScanText huge(u"1e999");
    ASSERT_TRUE(huge.scanDouble(big));
    EXPECT_EQ(big, std::numeric_limits<double>::infinity());
}

// Four hundred zeros push the digits outside the range of a double before the exponent is applied.
// "1" with 400 zeros and e-5 is 1e395, still infinite; "0." with 400 zeros, then 1e+5, is 1e-396,
// still zero. Leading zeros before the 1 add no magnitude, so that row underflows.
TEST(ScanTextTest, ANumberBeyondTheRangeOfDoublesGoesTheWayItsDigitsPoint)
{
    const std::string zeros(400, '0');
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        std::string text;
        double value;
        qsizetype left; // characters after the number
    } cases[] = {
        {"0." + zeros + "1", 0.0, 0},    {"-0." + zeros + "1;", -0.0, 1},
        {"1" + zeros + "e-5", inf, 0},   {"-1" + zeros + "e-5 x", -inf, 2},
        {"0." + zeros + "1e+5", 0.0, 0}, {"1e400", inf, 0},
        {"0.01e-400", 0.0, 0},           {"1" + zeros, inf, 0},
        {zeros + "1e-400", 0.0, 0},
    };
    for (const auto& c : cases) {
        // Only the first 12 and last 8 characters go into the trace. The min keeps the subtraction
        // from wrapping for "1e400", which has just five.
        SCOPED_TRACE(c.text.substr(0, 12) + "..." +
                     c.text.substr(c.text.size() - std::min<size_t>(8, c.text.size())));
        ScanText scan(QString::fromLatin1(c.text));
        double v = 12.5;
        ASSERT_TRUE(scan.scanDouble(v));
        EXPECT_EQ(v, c.value);
        // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value));
        EXPECT_EQ(scan.remaining(), c.left);
    }
}

} // namespace
