/*
 * Checks the section chart from the computation of its values to the pixels of its curves, markers
 * and grid. ComputeSectionData turns the Positions of a sample into its Values and writes the axis
 * range into the view; the fixture supplies a small project and section for that half.
 * DrawSectionChart is checked apart, over samples whose Values are written by hand, so those tests
 * do not depend on the computation. Data points are looked up through SectionValueToPixel and
 * ChartValueToPixel rather than at fixed pixels.
 */
#include "mapview/SectionChart.h"

#include "MapTestSupport.h"

#include "mapview/ChartAxes.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so a test may change layers, samples or
// positions without restoring them.
class SectionChartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three passes over one point, oldest first: ZSW 80, 90, 100 and altitudes 10, 11, 12 m.
        for (int k = 0; k < 3; ++k) {
            MeasurementRecord r = recordAt(0.0, 0.0);
            // The record holds ZSW in tenths: 800 is shown as 80.
            r.ZSW = static_cast<int16_t>(800 + 100 * k);
            r.Altitude = 10.0f + static_cast<float>(k);
            positions.push_back(append(*data, filter, r));
        }
        SectionSample sample;
        sample.Distance = 2.0;
        // Newest pass first, the reverse of the order of appending. Values come back in the same
        // order, so index 0 belongs to the newest pass.
        sample.Positions = {positions[2], positions[1], positions[0]};
        // The first sample has no passes. It must not bring a 0 into the value range: with every
        // value 5 the range starts from 5, not from 0.
        section.SectionSamples = {SectionSample{0.0, {}, {}}, sample};
        section.SectionSampleCount = 2;
        section.SectionFirstDistance = 0.0;
        section.SectionLastDistance = 2.0;
        section.SectionMaxPasses = 3;
    }

    // Returns the values of the second sample, the one with passes. The result lives in the shared
    // section, and a second call must replace the values of the first, not append to them.
    std::vector<double> valuesFor(int partnerType)
    {
        WindowView view;
        ComputeSectionData(section, *data, partnerType, noModel, view);
        return section.SectionSamples[1].Values;
    }

    std::unique_ptr<GlobalDataBlock> data = makeProject();
    FilterSettings filter;
    std::vector<POSITION> positions;
    SectionData section;
    // A result of -1 means that no model answered, so the compaction degree follows its fixed
    // steps from 840 upwards.
    ModelCallFn noModel = [](ModelRecord&) { return -1; };
};

} // namespace

// The arguments are the types of two windows and the result is the index of the one with type 8.
// It is -1 when neither has that type and also when both have it, since then no partner is left to
// take values from.
TEST(SectionChartWindowTest, TheChartWindowIsTheOnlyOneOfTypeEight)
{
    EXPECT_EQ(SectionChartWindow(8, 0), 0);
    EXPECT_EQ(SectionChartWindow(1, 8), 1);
    EXPECT_EQ(SectionChartWindow(8, 8), -1);
    EXPECT_EQ(SectionChartWindow(0, 9), -1);
}

TEST_F(SectionChartTest, EachPassGetsTheValueThePartnerWindowShows)
{
    data->AlternativeValues[0].Source = 1; // ZSW
    // End value = 2 * ZSW + 1, so a ZSW of 100 gives 201.
    data->Layers[1].Slope[0] = 2.0;
    data->Layers[1].Offset[0] = 1.0;
    struct Case
    {
        int partner;
        std::vector<double> values; // newest pass first
    };
    // ZswChange is the difference to the pass before: 100 - 90, then 90 - 80, and 0 for the oldest
    // pass, which has none before it. The degree is counted in tenths of a percent, so 891 becomes
    // 89.1.
    const Case cases[] = {
        {WindowTypes::Passes, {3, 2, 1}},
        {WindowTypes::Zsw, {100, 90, 80}},
        {WindowTypes::CompactionDegree, {89.1, 87.6, 85.9}}, // no model: 840 -> 859 -> 876 -> 891
        {WindowTypes::ZswChange, {10, 10, 0}},
        {WindowTypes::Altitude, {12, 11, 10}},
        {WindowTypes::FirstEndValue, {201, 181, 161}},
        {WindowTypes::VoidContent, {0, 0, 0}},
        {WindowTypes::AltitudeRelative, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partner);
        const std::vector<double> v = valuesFor(c.partner);
        // Stops here on a wrong size, because the loop below indexes three elements.
        ASSERT_EQ(v.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(v[k], c.values[k], 1e-4);
    }
}

TEST_F(SectionChartTest, EndValueOfARecordOnAnUnknownLayerIsZero)
{
    // With a count of 1 the only known layer is 0, so layer 1 is out of range even though its
    // calibration entry exists.
    data->LayerCount = 1; // the records lie on layer 1
    data->AlternativeValues[0].Source = 1;
    EXPECT_EQ(valuesFor(WindowTypes::FirstEndValue), (std::vector<double>{0, 0, 0}));
}

TEST_F(SectionChartTest, TheModelChainsTheDegreeFromPassToPass)
{
    std::vector<int32_t> seenIn;
    // Passes are computed from oldest to newest, and each VerdOut is the next VerdIn: 840, 870,
    // 900. The last output, 930, is the 93.0 % of the newest pass at index 0.
    ModelCallFn model = [&](ModelRecord& m) {
        seenIn.push_back(m[ModelRecord::VerdIn]);
        m[ModelRecord::VerdOut] = m[ModelRecord::VerdIn] + 30;
        return 0;
    };
    WindowView view;
    ComputeSectionData(section, *data, WindowTypes::CompactionDegree, model, view);
    EXPECT_EQ(seenIn, (std::vector<int32_t>{840, 870, 900}));
    EXPECT_NEAR(section.SectionSamples[1].Values[0], 93.0, 1e-9);

    ModelCallFn high = [](ModelRecord& m) {
        m[ModelRecord::VerdOut] = 2000;
        return 0;
    };
    ComputeSectionData(section, *data, WindowTypes::CompactionDegree, high, view);
    EXPECT_NEAR(section.SectionSamples[1].Values[0], 103.0, 1e-9) << "never above 103 %";
}

TEST_F(SectionChartTest, RangesAreWidenedByATwentiethAndEqualValuesSpanOne)
{
    // Three passes at one point, every value 5: 5 .. 6 widened to 4.95 .. 6.05.
    data->Layers[1].Slope[0] = 0.0;
    // A slope of 0 makes the end value equal to the offset, whatever the record holds.
    data->Layers[1].Offset[0] = 5.0;
    WindowView view;
    ComputeSectionData(section, *data, WindowTypes::FirstEndValue, noModel, view);
    EXPECT_NEAR(view.SectionRange[ChartRange::YMin], 4.95, 1e-12);
    EXPECT_NEAR(view.SectionRange[ChartRange::YMax], 6.05, 1e-12);
    EXPECT_NEAR(view.SectionRange[ChartRange::XMin], -0.1, 1e-12);
    EXPECT_NEAR(view.SectionRange[ChartRange::XMax], 2.1, 1e-12);

    // The count decides, not the size of the vector, which still holds two samples. Both axes then
    // get the plain range 0 .. 1 without widening.
    section.SectionSampleCount = 0; // a cancelled computation
    ComputeSectionData(section, *data, WindowTypes::Zsw, noModel, view);
    EXPECT_EQ(view.SectionRange[ChartRange::XMin], 0.0);
    EXPECT_EQ(view.SectionRange[ChartRange::XMax], 1.0);
    EXPECT_EQ(view.SectionRange[ChartRange::YMin], 0.0);
    EXPECT_EQ(view.SectionRange[ChartRange::YMax], 1.0);
}

// Neighbouring doubles near 1e17 are 16 apart, so 1e17 + 1 is 1e17 again. The negative value
// checks the other sign, and 3e38 lies just below the largest float.
TEST_F(SectionChartTest, EqualValuesTooLargeToGainOneStillSpanTheChartsHeight)
{
    // A calibration line of a damaged file: every value 1e17, where adding 1 changes nothing. The range
    // had no span, and every point went to the top edge.
    for (const double value : {1e17, -1e17, 3e38}) {
        SCOPED_TRACE(value);
        data->Layers[1].Slope[0] = 0.0;
        data->Layers[1].Offset[0] = value;
        WindowView view;
        ComputeSectionData(section, *data, WindowTypes::FirstEndValue, noModel, view);
        ChartWindow chart;
        DeriveWindowView(chart.s, view, 3779.0);
        ASSERT_LT(view.SectionRange[ChartRange::YMin], view.SectionRange[ChartRange::YMax]);
        const int y = ChartValueToPixel(chart.s, value);
        EXPECT_GT(y, 0) << "the top edge";
        EXPECT_LT(y, chart.s.RasterHeight);
    }
}

// The range in the view is input as well as output: the old 2 .. 4 stays and is widened by 2 / 20
// on each side, to 1.9 .. 4.1.
TEST_F(SectionChartTest, WithoutPassesTheValueRangeKeepsItsPreviousValues)
{
    section.SectionSamples[1].Positions.clear();
    WindowView view;
    view.SectionRange[ChartRange::YMin] = 2.0;
    view.SectionRange[ChartRange::YMax] = 4.0;
    ComputeSectionData(section, *data, WindowTypes::Zsw, noModel, view);
    EXPECT_NEAR(view.SectionRange[ChartRange::YMin], 1.9, 1e-12);
    EXPECT_NEAR(view.SectionRange[ChartRange::YMax], 4.1, 1e-12);
}

// The project holds three records, so 999999 matches none. Only that pass becomes 0; the older
// ones keep their values.
TEST_F(SectionChartTest, ARecordNoLongerInTheListGetsZeroAndNoCrash)
{
    section.SectionSamples[1].Positions[0] = 999999;
    const std::vector<double> v = valuesFor(WindowTypes::Zsw);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_NEAR(v[1], 90.0, 1e-4);
}

TEST(SectionChartDrawTest, RanksAboveSeventeenTakeTheColourOfClassSeventeen)
{
    ChartWindow w;
    LegendPalette legend = makePalette(8, -1.0f, -17.0f, kSeriesA);
    SectionData section;
    SectionSample sample;
    sample.Distance = 10.0;
    for (int r = 1; r <= 20; ++r)
        sample.Values.push_back(r); // rank r at value r
    // DrawSectionChart is handed no project data, so the positions are mere placeholders, one for
    // each value.
    sample.Positions.assign(20, 1);
    section.SectionSamples = {sample};
    section.SectionSampleCount = 1;
    section.SectionMaxPasses = 20;
    SectionChartStyle style;
    style.Legend = &legend;
    DrawSectionChart(w.image, w.s, section, style);

    const int x = SectionValueToPixel(w.s, 10.0);
    for (int r : {1, 5, 16, 17, 18, 20}) {
        SCOPED_TRACE(r);
        const int y = ChartValueToPixel(w.s, r);
        // Ranks 18 and 20 must stop at index 17. The palette and the image hold red and blue in
        // opposite order, hence the swap; the mask drops the alpha byte of the pixel.
        const uint32_t expected = SwapRedBlue(kSeriesA[static_cast<std::size_t>(std::min(r, 17))]);
        EXPECT_EQ(w.image.pixel(x, y) & 0xFFFFFFu, expected);
    }
}

TEST(SectionChartDrawTest, SwitchedOnRanksGetAThickMarkerAndCurvesBreakWithoutTheirRank)
{
    ChartWindow w;
    LegendPalette legend = makePalette(8, -1.0f, -17.0f, kSeriesA);
    SectionData section;
    // Three samples; the middle one has only one pass, so rank 2 breaks there.
    section.SectionSamples = {SectionSample{2.0, {1, 2}, {10.0, 20.0}}, SectionSample{10.0, {1}, {10.0}},
                              SectionSample{18.0, {1, 2}, {10.0, 20.0}}};
    section.SectionSampleCount = 3;
    section.SectionMaxPasses = 2;
    SectionChartStyle style;
    style.Legend = &legend;
    style.ThickRank = [](int rank) { return rank == 1; };
    DrawSectionChart(w.image, w.s, section, style);

    const uint32_t rank1 = SwapRedBlue(kSeriesA[1]);
    const uint32_t rank2 = SwapRedBlue(kSeriesA[2]);
    const int y1 = ChartValueToPixel(w.s, 10.0);
    const int y2 = ChartValueToPixel(w.s, 20.0);
    const int x0 = SectionValueToPixel(w.s, 2.0);
    EXPECT_EQ(w.image.pixel(x0 + 3, y1 + 3) & 0xFFFFFFu, rank1) << "thick marker reaches 3 pixels";
    EXPECT_EQ(w.image.pixel(x0 + 1, y2 + 1) & 0xFFFFFFu, rank2);
    EXPECT_EQ(w.image.pixel(x0 + 3, y2 + 3) & 0xFFFFFFu, 0xFFFFFFu) << "thin marker only 1 pixel";
    EXPECT_EQ(w.image.pixel(SectionValueToPixel(w.s, 6.0), y1) & 0xFFFFFFu, rank1)
        << "rank 1 joins its samples";
    // Rank 2 has the same height in the first and last samples. A line drawn straight across the
    // gap would pass through this pixel, halfway between distances 2 and 10.
    EXPECT_EQ(w.image.pixel(SectionValueToPixel(w.s, 6.0), y2) & 0xFFFFFFu, 0xFFFFFFu) << "rank 2 breaks";
}

TEST(SectionChartDrawTest, GridIsDottedGreyAndLeftOutWhilePrinting)
{
    SectionData empty;
    SectionChartStyle style;
    // This line runs down pixel column 50, which is the column counted below.
    style.HorizontalGrid = {AxisLine{50, 0, 50, 100}};
    style.VerticalGrid = {AxisLine{0, 40, 200, 40}};
    ChartWindow screen;
    DrawSectionChart(screen.image, screen.s, empty, style);
    int grey = 0;
    for (int y = 0; y < 100; ++y)
        grey += (screen.image.pixel(50, y) & 0xFFFFFFu) == 0xD2D2D2u;
    EXPECT_GT(grey, 20);
    EXPECT_LT(grey, 100) << "dotted, not solid";

    ChartWindow printed;
    style.Printing = true;
    DrawSectionChart(printed.image, printed.s, empty, style);
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(printed.image.pixel(50, y) & 0xFFFFFFu, 0xFFFFFFu);
}
