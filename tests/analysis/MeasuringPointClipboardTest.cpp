/*
 * Covers the text line that carries a measuring point over the clipboard: FormatLine turns a point
 * into keyed values and ParseLine reads them into an existing point. Several tests send
 * samplePoint() through both and compare the result with what the line can carry, since colours,
 * large doubles and negative speeds change form on the way. ParseLine either accepts a complete
 * line or returns false and leaves the target as it was, so the target can be a point already in
 * use.
 */
#include "analysis/MeasuringPointClipboard.h"

#include <gtest/gtest.h>

#include <limits>

using namespace MeasuringPointClipboard;

namespace {

// Of RollerValues the line carries index 3 (speed), 4 (frequency), 6 (amplitude), 7 (direction), 8
// (ZSW), 9 (RMV) and 12 (layer). Entries it does not carry, such as 2, 13 and 14, hold numbers of
// their own, so that a wrong index shows up in the text.
MeasuringPoint samplePoint()
{
    MeasuringPoint p;
    p.Name = QStringLiteral("MP7");
    p.Comment = QStringLiteral("Platte");
    p.CalibrationPoint = 1;
    p.Active = 1;
    p.Latitude = 50.9812345678901;
    p.Longitude = 11.0312345678901;
    p.Altitude = 302.25;
    p.BackColour = 0x00FF8000;
    p.TextColour = 0x00000012;
    p.TextAlignment = 3;
    p.DisplayMode = 2;
    for (int i = 0; i < 10; ++i)
        p.ReferenceValues[static_cast<std::size_t>(i)] = 40.5 + i;
    p.Machine = 4;
    p.Time = 45352.4302083333;
    p.RollerValues = {0, 0, 1450, -12, 300, 1, 80, 2, 523, 410, 0, 80, 3, 2130, 1210, 5200, 865, 0, 0, 0, 0};
    return p;
}

} // namespace

TEST(MeasuringPointClipboardTest, TheLineHoldsTheItemsInTheirOrderAndForms)
{
    // Colours are six hexadecimal digits with leading zeros, so 0x12 becomes 000012. The speed is
    // written as an unsigned 32-bit number: -12 becomes 4294967296 - 12 = 4294967284.
    const QString line = FormatLine(samplePoint());
    EXPECT_EQ(
        line,
        QStringLiteral("Lat:50.9812345678901\tLon:11.0312345678901\tAlt:302.25\tSchicht:3\tHintergrund:ff8000"
                       "\tTextfarbe:000012\tKalibrierpunktInfo:1\tKalibrierpunktAktiv:1\tTextausrichtung:3"
                       "\tDarstellung:2\tZeitstempel:45352.4302083333\tWalze:4\tZSW:523\tRMV:410\tRichtung:2"
                       "\tGeschwindigkeit:4294967284\tAmplitude:80\tFrequenz:300\tReferenzmesswert[0]:40.5"
                       "\tReferenzmesswert[1]:41.5\tReferenzmesswert[2]:42.5\tReferenzmesswert[3]:43.5"
                       "\tReferenzmesswert[4]:44.5\tReferenzmesswert[5]:45.5\tReferenzmesswert[6]:46.5"
                       "\tReferenzmesswert[7]:47.5\tReferenzmesswert[8]:48.5\tReferenzmesswert[9]:49.5\r\n"));
}

TEST(MeasuringPointClipboardTest, APastedLineReproducesTheCarriedValuesAndKeepsTheRest)
{
    const MeasuringPoint source = samplePoint();
    MeasuringPoint target;
    target.Name = QStringLiteral("MP12");
    target.Machine = 1;
    // The source holds 2130 at this index, so a 999 that survives shows that the parser left the
    // entry alone.
    target.RollerValues[13] = 999;
    ASSERT_TRUE(ParseLine(FormatLine(source), target));

    EXPECT_EQ(target.Name, QStringLiteral("MP12")) << "the name is not part of the line";
    EXPECT_EQ(target.Machine, 1) << "the machine number is read and dropped";
    EXPECT_EQ(target.RollerValues[13], 999) << "values the line does not carry stay";
    EXPECT_EQ(target.Latitude, source.Latitude);
    EXPECT_EQ(target.Longitude, source.Longitude);
    EXPECT_EQ(target.Altitude, source.Altitude);
    EXPECT_EQ(target.BackColour, source.BackColour);
    EXPECT_EQ(target.TextColour, source.TextColour);
    EXPECT_EQ(target.CalibrationPoint, 1);
    EXPECT_EQ(target.Active, 1);
    EXPECT_EQ(target.TextAlignment, 3);
    EXPECT_EQ(target.DisplayMode, 2);
    EXPECT_DOUBLE_EQ(target.Time, source.Time);
    EXPECT_EQ(target.ReferenceValues, source.ReferenceValues);
    // These are the seven roller values in the line. The speed text 4294967284 is 0xFFFFFFF4; its
    // low half 0xFFF4 is -12 as an int16_t.
    for (int k : {3, 4, 6, 7, 8, 9, 12})
        EXPECT_EQ(target.RollerValues[static_cast<std::size_t>(k)],
                  source.RollerValues[static_cast<std::size_t>(k)])
            << "roller value " << k;
    EXPECT_EQ(target.RollerValues[3], -12) << "the low 16 bits restore a negative speed";
}

TEST(MeasuringPointClipboardTest, TheLargestDoublesArePastedBackAsCopied)
{
    constexpr double largest = std::numeric_limits<double>::max();
    // Rounded to fifteen digits, the largest double and 1.7976931348623155e308 both read
    // 1.79769313486232e308, which lies just above the range of a double. The reader has to bring
    // that text back to the largest double, or the copied line would be refused as infinite.
    for (const double value : {largest, -largest, 1.7976931348623155e308}) {
        SCOPED_TRACE(value);
        MeasuringPoint source = samplePoint();
        source.Latitude = source.Longitude = source.Altitude = source.Time = value;
        source.ReferenceValues.fill(value);
        MeasuringPoint target;
        ASSERT_TRUE(ParseLine(FormatLine(source), target));
        const double back = value < 0 ? -largest : largest;
        EXPECT_EQ(target.Latitude, back);
        EXPECT_EQ(target.Longitude, back);
        EXPECT_EQ(target.Altitude, back);
        EXPECT_EQ(target.Time, back);
        EXPECT_EQ(target.ReferenceValues[0], back);
        EXPECT_EQ(target.ReferenceValues[9], back);
    }
}

TEST(MeasuringPointClipboardTest, WhiteSpaceBetweenItemsIsAnyRunAlsoNone)
{
    QString line = FormatLine(samplePoint());
    line.replace(QLatin1Char('\t'), QStringLiteral(" \t  "));
    // This removes the CR LF, so the line end is optional as well.
    line.chop(2);
    MeasuringPoint p;
    ASSERT_TRUE(ParseLine(line, p));
    EXPECT_EQ(p.BackColour, 0x00FF8000u);
    QString packed = FormatLine(samplePoint());
    // With no separator left, a value ends where the next key begins, as in "Alt:302.25Schicht:3".
    packed.remove(QLatin1Char('\t'));
    EXPECT_TRUE(ParseLine(packed, p));
}

TEST(MeasuringPointClipboardTest, ATextThatIsNoCompleteLineChangesNothing)
{
    const QString good = FormatLine(samplePoint());
    QString shortLine = good;
    // Cutting at the TAB leaves 27 intact items and nothing half written, so the missing last item
    // is the one reason for refusal.
    shortLine.truncate(good.indexOf(QStringLiteral("\tReferenzmesswert[9]")));
    struct Case
    {
        const char* legend;
        QString text;
    };
    const Case cases[] = {
        {"empty", QString()},
        {"27 values", shortLine},
        {"a key misspelt", QString(good).replace(QStringLiteral("Walze:"), QStringLiteral("Walzen:"))},
        {"a letter for a number", QString(good).replace(QStringLiteral("ZSW:523"), QStringLiteral("ZSW:x"))},
        {"white space before the first key", QStringLiteral(" ") + good},
        {"a latitude that is no finite number",
         QString(good).replace(QStringLiteral("Lat:50.9812345678901"), QStringLiteral("Lat:inf"))},
        {"a colour without a digit", QString(good).replace(QStringLiteral("ff8000"), QStringLiteral("zz"))},
        {"a project file's bytes", QString::fromLatin1("\x01\x02\x00Lat:", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MeasuringPoint p;
        p.Latitude = 1.5;
        // The whole point is compared, not just the latitude: a line that fails at its last item
        // must not leave the earlier values behind in the target.
        const MeasuringPoint before = p;
        EXPECT_FALSE(ParseLine(c.text, p));
        EXPECT_EQ(p, before);
    }
}

// With 1000000 in place of ff8000 the reader takes 100000 and then meets a 0 where Textfarbe has
// to begin, so the line is refused and no shortened colour is stored.
TEST(MeasuringPointClipboardTest, AColourReadsAtMostSixDigits)
{
    // seven digits: the seventh is taken for the next key
    const QString line =
        QString(FormatLine(samplePoint())).replace(QStringLiteral("ff8000"), QStringLiteral("1000000"));
    MeasuringPoint q;
    EXPECT_FALSE(ParseLine(line, q));
}

TEST(MeasuringPointClipboardTest, AColourAboveWhiteIsCopiedAsTheAlmostWhiteItIsDrawnIn)
{
    struct Case
    {
        uint32_t stored;
        uint32_t pasted;
    };
    // 0x00FFFFFF is the last value that passes unchanged and 0x01000000 the first that does not.
    // 0x01FF8000 shows that the upper byte is not simply masked off, which would give ff8000.
    // Written with more than six digits, such a colour would make the line unreadable.
    const Case cases[] = {{0x00FFFFFF, 0x00FFFFFF},
                          {0x01000000, 0x00FFFFFE},
                          {0x01FF8000, 0x00FFFFFE},
                          {0xFFFFFFFF, 0x00FFFFFE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MeasuringPoint source = samplePoint();
        source.BackColour = c.stored;
        source.TextColour = c.stored;
        MeasuringPoint target;
        ASSERT_TRUE(ParseLine(FormatLine(source), target));
        EXPECT_EQ(target.BackColour, c.pasted);
        EXPECT_EQ(target.TextColour, c.pasted);
        EXPECT_EQ(target.ReferenceValues, source.ReferenceValues) << "the values after the colours are read";
    }
}

TEST(MeasuringPointClipboardTest, TheFuzzEntryTakesAnyBytes)
{
    // The inputs range from no bytes over a lone key and a line cut after 100 bytes to 9000 TABs;
    // the entry returns 0 for each of them, whether or not the text parses.
    const QByteArray line = FormatLine(samplePoint()).toLatin1();
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("Lat:"), line, line.left(100), QByteArray(9000, '\t')})
        EXPECT_EQ(FuzzClipboardLine(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size())),
                  0);
}
