/*
 * Checks how a line drawn across map pixels becomes a row of samples, each with its distance from
 * the start and the records found at its pixel. The fixture replaces projection and record lookup
 * by plain arithmetic on the pixel coordinates, so the expected values can be worked out by hand.
 * CrossSection writes into the SectionData it is given, and the tests read that after begin,
 * computeSample per index and finish.
 */
#include "analysis/CrossSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Every pixel lies on the ground at (y, x) "degrees"; the records at a point are its coordinates' sum.
CrossSection::Input input(QPoint a, QPoint b, std::vector<std::pair<double, double>>* asked = nullptr)
{
    CrossSection::Input in;
    in.Start = a;
    in.End = b;
    in.MetresPerPixel = 250.0 / 2500.0; // zoom 250 at 2500 screen pixels per metre
    in.Layer = 1;
    // Latitude comes first in this pair but longitude comes first in RecordsAtPoint, so pixel (10,
    // 20) is asked for as longitude 10, latitude 20. Returning {x, y} would swap the axes.
    in.PixelToWorld = [](int x, int y) { return std::pair<double, double>{y, x}; };
    in.RecordsAtPoint = [asked](double longitude, double latitude, int layer) {
        if (asked)
            asked->emplace_back(longitude, latitude);
        std::vector<uint32_t> out;
        // Longitude alone decides the number of records, 0 to 3: on layer 1, x = 10 gives 100 and
        // 101, x = 13 gives 100 alone.
        const int n = static_cast<int>(std::lround(longitude)) % 4;
        for (int k = 0; k < n; ++k)
            out.push_back(static_cast<uint32_t>(100 * layer + k));
        return out;
    };
    return in;
}

// begin() has to come first because it sizes the samples; finish(false) ends a run that was not
// cancelled.
void computeAll(CrossSection& c)
{
    c.begin();
    for (int k = 0; k < c.count(); ++k)
        c.computeSample(k);
    c.finish(false);
}

} // namespace

TEST(CrossSectionTest, LinePixelsRunFromStartToEndEachOnce)
{
    struct Case
    {
        const char* legend;
        QPoint a, b;
    };
    const Case cases[] = {
        {"one pixel", {5, 5}, {5, 5}},      {"horizontal", {0, 0}, {100, 0}},
        {"right to left", {30, 7}, {3, 2}}, {"bottom to top", {4, 40}, {9, 1}},
        {"diagonal", {0, 0}, {-20, -20}},   {"steep", {0, 0}, {3, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const std::vector<QPoint> p = CrossSection::LinePixels(c.a, c.b);
        // The longer axis sets the pixel count: {0, 0} to {3, 17} takes 17 steps and so 18 pixels.
        const int expected = std::max(std::abs(c.b.x() - c.a.x()), std::abs(c.b.y() - c.a.y())) + 1;
        ASSERT_EQ(static_cast<int>(p.size()), expected);
        EXPECT_EQ(p.front(), c.a);
        EXPECT_EQ(p.back(), c.b);
        // Steps of at most one pixel per axis leave no gap, and the inequality rules out a pixel
        // listed twice in a row.
        for (std::size_t k = 1; k < p.size(); ++k) {
            EXPECT_LE(std::abs(p[k].x() - p[k - 1].x()), 1);
            EXPECT_LE(std::abs(p[k].y() - p[k - 1].y()), 1);
            EXPECT_NE(p[k], p[k - 1]);
        }
    }
}

TEST(CrossSectionTest, SamplesCarryTheirDistanceAndTheRecordsOfTheCurrentLayer)
{
    SectionData s;
    std::vector<std::pair<double, double>> asked;
    CrossSection c(s, input({10, 20}, {110, 20}, &asked));
    computeAll(c);
    ASSERT_EQ(s.SectionSampleCount, 101);
    ASSERT_EQ(s.SectionSamples.size(), 101u);
    for (int k = 0; k <= 100; ++k)
        EXPECT_NEAR(s.SectionSamples[static_cast<std::size_t>(k)].Distance, k * 0.1, 1e-12);
    EXPECT_EQ(asked.front(), (std::pair<double, double>{10.0, 20.0}));
    EXPECT_EQ(s.SectionSamples[3].Positions, (std::vector<uint32_t>{100})); // pixel 13: one pass
    EXPECT_EQ(s.SectionMaxPasses, 3);
    EXPECT_EQ(s.SectionFirstDistance, 0.0);
    EXPECT_NEAR(s.SectionLastDistance, 10.0, 1e-12);
}

TEST(CrossSectionTest, ALineBackwardsStillRunsFromItsStartWithGrowingDistance)
{
    SectionData s;
    CrossSection c(s, input({50, 50}, {20, 10}));
    computeAll(c);
    // The line spans 30 by 40 pixels, hence 41 samples, while its length is the straight distance,
    // sqrt(900 + 1600) = 50 pixels.
    ASSERT_EQ(s.SectionSampleCount, 41);
    for (int k = 1; k < 41; ++k)
        EXPECT_GT(s.SectionSamples[static_cast<std::size_t>(k)].Distance,
                  s.SectionSamples[static_cast<std::size_t>(k - 1)].Distance);
    EXPECT_NEAR(s.SectionLastDistance, 5.0, 1e-12); // 50 pixels at 0.1 m
}

TEST(CrossSectionTest, StartAndEndInOnePixelGiveOneSampleAtDistanceZero)
{
    SectionData s;
    CrossSection c(s, input({7, 7}, {7, 7}));
    computeAll(c);
    ASSERT_EQ(s.SectionSampleCount, 1);
    EXPECT_EQ(s.SectionSamples[0].Distance, 0.0);
}

TEST(CrossSectionTest, ACancelledComputationLeavesNoSamplesAndTheOldTotals)
{
    SectionData s;
    // The line itself could not produce these totals: its lookup gives at most 3 records and it is
    // 6 m long.
    s.SectionMaxPasses = 9;
    s.SectionLastDistance = 77.0;
    s.SectionSamples = {SectionSample{1.0, {5, 6}, {1.0, 2.0}}};
    CrossSection c(s, input({0, 0}, {60, 0}));
    c.begin();
    EXPECT_TRUE(s.SectionSamples.size() == 61 && s.SectionSamples[0].Positions.empty())
        << "old samples are emptied";
    for (int k = 0; k < 10; ++k)
        c.computeSample(k);
    c.finish(true);
    EXPECT_EQ(s.SectionSampleCount, 0);
    EXPECT_EQ(s.SectionMaxPasses, 9);
    EXPECT_EQ(s.SectionLastDistance, 77.0);
}
