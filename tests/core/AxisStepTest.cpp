#include "core/AxisStep.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AxisStepTest, TheMinorStepIsAPowerOfTenAndEveryNthTickIsLabelled)
{
    struct Case
    {
        double spacing;
        double minor;
        int every;
    };
    const Case cases[] = {
        {6.0, 1.0, 10},   // 6 steps of 1 would be labelled: more than 5, so every tenth
        {2.5, 1.0, 3},    // 2.5 rounds half up to 3
        {2.4, 1.0, 2},    // and 2.4 down to 2
        {10.0, 1.0, 10},  // d / 10 is a power of ten itself
        {25.0, 10.0, 3},  // 2.5 rounds half up to 3
        {0.84, 0.1, 10},  // 8.4 steps
        {0.05, 0.01, 5},  // the smallest power of ten not below 0.005
        {12.0, 10.0, 1},  // 1.2 steps round to 1
        {150.0, 100.0, 2} // 1.5 rounds half up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        const AxisStep s = AxisStepFor(c.spacing);
        EXPECT_NEAR(s.Minor, c.minor, c.minor * 1e-12);
        EXPECT_EQ(s.LabelEvery, c.every);
    }
}

TEST(AxisStepTest, ASpacingThatIsNoPositiveNumberGivesOneEveryOne)
{
    for (const double d : {0.0, -3.0, std::nan(""), double(INFINITY)}) {
        const AxisStep s = AxisStepFor(d);
        EXPECT_EQ(s.Minor, 1.0);
        EXPECT_EQ(s.LabelEvery, 1);
    }
    EXPECT_EQ(PowerOfTenNotBelow(0.84), 1.0);
    EXPECT_EQ(PowerOfTenNotBelow(1.0), 1.0);
    EXPECT_EQ(PowerOfTenNotBelow(1.2), 10.0);
    EXPECT_EQ(PowerOfTenNotBelow(-1.0), 1.0);
}
