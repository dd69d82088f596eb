/*
 * Checks the built-in legend palettes against values written out by hand. Palettes 0 to 9 differ
 * and are compared row by row with a table, while 10 to 19 share one range and are checked in a
 * loop. The background of class 1 stands for the colour series in both parts, and a few further
 * classes are sampled.
 */
#include "core/LegendPalette.h"

#include <gtest/gtest.h>

TEST(DefaultLegendPalettesTest, TheTwentyPalettesHaveTheirRangesSeriesAndBlackTexts)
{
    const auto palettes = DefaultLegendPalettes();
    struct Row
    {
        int index;
        float min, max, reference;
        uint32_t class1; //!< background of class 1 tells the series apart
    };
    // The minimum may be larger than the maximum: palette 3 runs from 100 down to 0 and palette 8
    // from -1 down to -17. Code using the ranges must not assume rising order.
    const Row rows[] = {{0, 1.0f, 17.0f, -1.0f, 0x3A35DE},     {1, 0.0f, 16.0f, -1.0f, 0xE9DDFA},
                        {2, 85.0f, 101.0f, -1.0f, 0xE9DDFA},   {3, 100.0f, 0.0f, -1.0f, 0xE9DDFA},
                        {4, -16.0f, 16.0f, -100.0f, 0xE9DDFA}, {5, -100.0f, 1700.0f, -2000.0f, 0xE9DDFA},
                        {6, -7.0f, 9.0f, -10.0f, 0xE9DDFA},    {7, 0.0f, 16.0f, -1.0f, 0x006400},
                        {8, -1.0f, -17.0f, 0.0f, 0x3A35DE},    {9, 0.0f, 16.0f, -1.0f, 0xE9DDFA}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const LegendPalette& p = palettes[static_cast<std::size_t>(r.index)];
        // The window type equals the position in the array, so a palette can be found by indexing.
        EXPECT_EQ(int(p.WindowType), r.index);
        EXPECT_EQ(float(p.MinValue), r.min);
        EXPECT_EQ(float(p.MaxValue), r.max);
        EXPECT_EQ(float(p.ReferenceValue), r.reference);
        EXPECT_EQ(uint32_t(p.BackColor[1]), r.class1);
    }
    for (int i = 10; i < 20; ++i) {
        SCOPED_TRACE(i);
        const LegendPalette& p = palettes[static_cast<std::size_t>(i)];
        EXPECT_EQ(int(p.WindowType), i);
        EXPECT_EQ(float(p.MinValue), 0.0f);
        EXPECT_EQ(float(p.MaxValue), 16.0f);
        EXPECT_EQ(float(p.ReferenceValue), -1.0f);
        EXPECT_EQ(uint32_t(p.BackColor[1]), 0xB4710Au);
        EXPECT_EQ(uint32_t(p.BackColor[17]), 0x323232u);
    }
    // Series C: five colours, then grey.
    const LegendPalette& c = palettes[7];
    EXPECT_EQ(uint32_t(c.BackColor[0]), 0x646464u);
    EXPECT_EQ(uint32_t(c.BackColor[4]), 0x0000FFu);
    EXPECT_EQ(uint32_t(c.BackColor[5]), 0x646464u);
    EXPECT_EQ(uint32_t(c.BackColor[17]), 0x646464u);
    // Palette 0 ends in a darker grey than palette 7, so the last class also depends on the
    // series.
    EXPECT_EQ(uint32_t(palettes[0].BackColor[17]), 0x323232u);
    for (const LegendPalette& p : palettes)
        for (uint32_t t : p.TextColor)
            EXPECT_EQ(t, 0u);
}
