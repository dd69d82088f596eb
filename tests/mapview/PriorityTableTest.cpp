/*
 * Checks how a cell's temperature, passes and compaction degree become a priority class from 1 to
 * 4, and how the table behind it is kept in the profile. Thresholds pick a factor for each input,
 * the three factors are multiplied, and the class limits divide the product.
 */
#include "mapview/PriorityTable.h"

#include "support/TempHome.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

TEST(PriorityTableTest, DefaultsRankColdOrCompactedCellsLowestAndFreshHotCellsHighest)
{
    const PriorityTable t = PriorityTable::defaults();
    struct Case
    {
        const char* legend;
        int temperature, passes, degree, expected;
    };
    // Temperature and degree are in tenths: 1400 is 140 °C, 1000 is 100 %.
    const Case cases[] = {
        {"too cold to roll", 700, 1, 860, 1},
        {"compacted to 100 %", 1400, 6, 1000, 1},
        {"first pass at 140 C", 1400, 1, 859, 4},
        {"cooling towards the limit", 900, 3, 950, 4},
        {"several passes, nearly done", 1400, 7, 940, 2},
        {"very hot, a few passes", 1700, 2, 950, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(PriorityClass(t, c.temperature, c.passes, c.degree), c.expected);
    }
}

TEST(PriorityTableTest, ClassLimitsSplitTheProductOfTheFactors)
{
    PriorityTable t;
    // With equal factors, temperature and passes have no influence, so the product is the
    // compaction factor alone: degree 15 gives 1, which already reaches the first limit, hence
    // class 2.
    t.TemperatureFactors = {1, 1, 1, 1, 1, 1};
    t.PassFactors = {1, 1, 1, 1, 1, 1};
    t.CompactionThresholds = {10, 20, 30, 40, 50};
    t.CompactionFactors = {0, 1, 2, 3, 4, 1 << 30};
    t.ClassLimits = {1, 2, 4};
    EXPECT_EQ(PriorityClass(t, 0, 0, 5), 1);
    EXPECT_EQ(PriorityClass(t, 0, 0, 15), 2);
    EXPECT_EQ(PriorityClass(t, 0, 0, 30), 3);
    EXPECT_EQ(PriorityClass(t, 0, 0, 45), 4);
    t.TemperatureFactors.fill(1 << 20);
    // 2^20 * 2^30 is 2^50, which 32 bits would reduce to 0 and so to class 1.
    EXPECT_EQ(PriorityClass(t, 0, 0, 60), 4) << "large factors do not wrap around";
    // Not even the largest a profile can hold: three of them overflow 64 bits.
    t.TemperatureFactors.fill(INT32_MAX);
    t.PassFactors.fill(INT32_MAX);
    t.CompactionFactors.fill(INT32_MIN);
    // A negative product lies below the first limit.
    EXPECT_EQ(PriorityClass(t, 0, 0, 60), 1);
    t.CompactionFactors.fill(INT32_MAX);
    EXPECT_EQ(PriorityClass(t, 0, 0, 60), 4);
}

TEST(PriorityTableTest, IsAProfileSettingWithDefaults)
{
    // The first load expects the defaults, so it needs a home without a saved table.
    TempHome home;
    EXPECT_EQ(PriorityTable::load(), PriorityTable::defaults());

    PriorityTable t = PriorityTable::defaults();
    t.ClassLimits = {2, 9, 30};
    t.TemperatureThresholds[0] = -50;
    t.ClassNames = {QStringLiteral("fertig"), QStringLiteral("niedrig"), QStringLiteral("mittel"),
                    QStringLiteral("hoch")};
    ASSERT_TRUE(t.save());
    EXPECT_EQ(PriorityTable::load(), t);

    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Prioritaetstabelle"),
                                   QStringLiteral("1;2;x"));
    const PriorityTable broken = PriorityTable::load();
    EXPECT_EQ(broken.ClassLimits, PriorityTable::defaults().ClassLimits) << "a broken table falls back";
    EXPECT_FALSE(PriorityTable::fromNumbersText(t.numbersText() + QStringLiteral(";5")));
    // The numbers text leaves out the class names, so the table read from it equals t with its
    // names emptied.
    EXPECT_EQ(*PriorityTable::fromNumbersText(t.numbersText()), [&] {
        PriorityTable n = t;
        n.ClassNames = {};
        return n;
    }());
}
