/*
 * Checks when a drawn line counts as a section and where the wings of its arrow head lie, as
 * offsets from the line's end.
 */
#include "core/SectionLine.h"

#include <gtest/gtest.h>

TEST(SectionLineTest, ALineOfSixPixelsOrLessIsNoSectionAndKeepsTheOldArrowHead)
{
    SectionLine line;
    SectionArrow(line, 0, 0, 40, 0);
    ASSERT_EQ(line.SectionValid, 1);
    const auto wings = line.SectionArrowWings;
    // The diagonal (4, 4) is about 5.7 pixels long, so the length decides, not the sum of the
    // steps; 6 is still too short and 7 is enough.
    for (const auto& [x, y] : {std::pair{6, 0}, {0, 6}, {4, 4}, {0, 0}}) {
        SectionArrow(line, 10, 10, 10 + x, 10 + y);
        EXPECT_EQ(line.SectionValid, 0) << x << ", " << y;
        EXPECT_EQ(line.SectionArrowWings, wings);
    }
    SectionArrow(line, 10, 10, 17, 10);
    EXPECT_EQ(line.SectionValid, 1);
}

TEST(SectionLineTest, TheWingsLieTenPixelsBackAndThreeToEitherSide)
{
    // In the slanted case the unrounded wings are (-8.4, -6.2) and (-3.6, -9.8).
    const struct
    {
        int x1, y1, x2, y2;
        std::array<int32_t, 4> wings;
    } cases[] = {
        {0, 0, 100, 0, {-10, 3, -10, -3}}, // east: back is -x, the sides are +-y
        {50, 80, 50, 20, {3, 10, -3, 10}}, // up the screen
        {0, 0, 30, 40, {-8, -6, -4, -10}}, // u = (0.6, 0.8): -10u -+ 3 (-0.8, 0.6), rounded half away
    };
    for (const auto& c : cases) {
        SectionLine line;
        SectionArrow(line, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(line.SectionValid, 1);
        EXPECT_EQ(line.SectionArrowWings, c.wings) << c.x2 << ", " << c.y2;
    }
}
