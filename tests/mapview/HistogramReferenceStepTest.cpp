// The reference value's page steps over a legend whose classes are far
// narrower than the distance from the reference to the legend's minimum: the
// class number does not fit an integer, and the step still lands next to
// where it started.
#include "mapview/Histogram.h"

#include <gtest/gtest.h>

TEST(HistogramReferenceStepTest, PageStepsOverClassesNarrowerThanAnIntegerCountsMoveByAboutOneClass)
{
    struct Case
    {
        double mu;
        int code;
        double min;
        double max;
        double expected;
    };
    const Case cases[] = {
        {1.0, HistogramScroll::PageLeft, 0.0, -1e-30, 1.0},                // falling: far below class 0
        {1.0, HistogramScroll::PageRight, 0.0, 1e-30, 1.0},                // rising: far beyond class 17
        {1.0, HistogramScroll::PageLeft, 0.0, 1e-30, 16.5 * 1e-30 / 16.0}, // back into class 17
        {5.0, HistogramScroll::PageRight, 0.0, -1e-30, 0.0},               // falling: class 1 lies below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mu " << c.mu << " code " << c.code << " max " << c.max);
        EXPECT_NEAR(StepHistogramReference(c.mu, c.code, c.min, c.max), c.expected, 1e-9);
    }
}
