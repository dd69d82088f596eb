/*
 * Checks how a pixels-per-metre setting is read from text, with unusable text giving no value, and
 * how the figure is worked out from a screen's dots per inch.
 */
#include "mapview/PixelsPerMetre.h"

#include <gtest/gtest.h>

TEST(PixelsPerMetreTest, ZeroOrGarbageCountsAsAbsent)
{
    EXPECT_FALSE(ParsePixelsPerMetre(u"").has_value());
    EXPECT_FALSE(ParsePixelsPerMetre(u"0").has_value());
    EXPECT_FALSE(ParsePixelsPerMetre(u"abc").has_value());
    EXPECT_FALSE(ParsePixelsPerMetre(u"-5").has_value());
    EXPECT_FALSE(ParsePixelsPerMetre(u"99999999999").has_value());
    EXPECT_EQ(ParsePixelsPerMetre(u"3780"), 3780.0);
    EXPECT_EQ(ParsePixelsPerMetre(u" 3780.7"), 3780.0) << "read as \"%u\"";
}

TEST(PixelsPerMetreTest, MeasuredFromTheScreensDotsPerInch)
{
    // 96 / 0.0254 is 3779.5, rounded to 3780; zero dots per inch gives the same.
    EXPECT_EQ(PixelsPerMetreFromDpi(96.0), 3780.0);
    EXPECT_EQ(PixelsPerMetreFromDpi(0.0), 3780.0);
    EXPECT_EQ(FormatPixelsPerMetre(3780.0), QStringLiteral("3780"));
    EXPECT_EQ(ParsePixelsPerMetre(FormatPixelsPerMetre(PixelsPerMetreFromDpi(144.0))), 5669.0);
}
