/*
 * Checks how chart windows turn values into pixels, tick steps, labels and grid lines. chart()
 * builds a window state from ranges and a raster size, and input() supplies fixed character cells,
 * client sizes and unit names; ComputeSectionAxes or ComputeHistogramAxes then turns both into the
 * axis content that the tests compare. Character size and pixel scale together set the tick step,
 * so the expected labels hold just for these numbers. DistanceLabelRows is tested on its own
 * because each labelled distance spreads over three rows of units.
 */
#include "mapview/ChartAxes.h"

#include "MapTestSupport.h"

#include "core/GraphicWindowState.h"
#include "core/LegendPalette.h"
#include "core/WindowTransform.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// A chart window of w x h pixels over the given ranges.
void chart(GraphicWindowState& s, int type, int w, int h, double x0, double x1, double y0, double y1)
{
    // Type and raster size are set first because DeriveWindowView works on this state. The last
    // two elements of the range are the scales, passed as 0 and worked out there from range and
    // raster: 100 pixels over 0 to 10 give 10 pixels per unit.
    s.WindowType = type;
    s.RasterWidth = w;
    s.RasterHeight = h;
    WindowView v;
    auto& r = type == WindowTypes::SectionChart ? v.SectionRange : v.HistogramRange;
    r = {x0, x1, y0, y1, 0, 0};
    DeriveWindowView(s, v, 3779.0);
}

ChartAxesInput input(bool us = false)
{
    ChartAxesInput in;
    in.CharCell = QSize(7, 13);
    // The horizontal strip is 570 wide: the 70 of the vertical strip plus 500 for the chart. The
    // tests therefore use charts of 500 by 300 pixels with this input.
    in.HorizontalClient = QSize(570, 65);
    in.VerticalClient = QSize(70, 300);
    in.UsUnits = us;
    in.LargeUnit = us ? QStringLiteral("mile") : QStringLiteral("km");
    in.MediumUnit = us ? QStringLiteral("ft") : QStringLiteral("m");
    in.SmallUnit = us ? QStringLiteral("in") : QStringLiteral("mm");
    in.Caption = QStringLiteral("ZSW");
    return in;
}

std::vector<QString> labelTexts(const AxisContent& a)
{
    std::vector<QString> out;
    for (const AxisLabel& l : a.Labels)
        out.push_back(l.text);
    return out;
}

} // namespace

TEST(ChartAxesTest, ChartPixelsRoundHalfAwayAndStayWithin32000)
{
    GraphicWindowState s;
    chart(s, WindowTypes::SectionChart, 100, 50, 0.0, 10.0, 0.0, 5.0); // 10 px per x, 10 px per y
    // 2.55 gives 25.5 pixels, which rounds to 26, and -0.05 gives -0.5, which rounds away from
    // zero to -1.
    EXPECT_EQ(SectionValueToPixel(s, 2.55), 26);
    EXPECT_EQ(SectionValueToPixel(s, -0.05), -1);
    EXPECT_EQ(SectionValueToPixel(s, 1e9), 32000);
    EXPECT_EQ(SectionValueToPixel(s, -1e9), -32000);
    // Vertical pixels count from the top, so the upper end of the range is pixel 0 and a huge
    // value ends at the negative limit.
    EXPECT_EQ(ChartValueToPixel(s, 5.0), 0);
    EXPECT_EQ(ChartValueToPixel(s, 0.0), 50);
    EXPECT_EQ(ChartValueToPixel(s, 1e9), -32000);

    GraphicWindowState h;
    chart(h, WindowTypes::Histogram, 340, 100, 0.0, 1.0, 0.0, 50.0); // 2 px per percent
    EXPECT_EQ(ChartValueToPixel(h, 25.0), 50);

    GraphicWindowState map;
    map.WindowType = WindowTypes::Passes;
    // A map window has no chart range, so both conversions give 0 for it.
    EXPECT_EQ(SectionValueToPixel(map, 3.0), 0);
    EXPECT_EQ(ChartValueToPixel(map, 3.0), 0);
}

TEST(ChartAxesTest, TickStepIsTheSmallestPowerOfTenNotBelowTheLimit)
{
    EXPECT_DOUBLE_EQ(TickStep(0.84), 1.0);
    EXPECT_DOUBLE_EQ(TickStep(1.0), 1.0);
    // Just above 1 the step jumps to 10. A limit of 0 or NaN has no matching power of ten and
    // yields 1.
    EXPECT_DOUBLE_EQ(TickStep(1.2), 10.0);
    EXPECT_NEAR(TickStep(0.05), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(TickStep(0.0), 1.0);
    EXPECT_DOUBLE_EQ(TickStep(std::nan("")), 1.0);
}

namespace {

// The three label rows of each distance: large, medium and small unit.
struct DistanceRows
{
    double metres;
    QString large, medium, small;
};

void expectDistanceRows(std::initializer_list<DistanceRows> cases, bool us)
{
    for (const DistanceRows& c : cases) {
        SCOPED_TRACE(c.metres);
        const auto rows = DistanceLabelRows(c.metres, us);
        // A row that would be zero is left empty, except that a distance of 0 shows "0" in the
        // smallest unit.
        EXPECT_EQ(rows[0], c.large);
        EXPECT_EQ(rows[1], c.medium);
        EXPECT_EQ(rows[2], c.small);
    }
}

} // namespace

TEST(ChartAxesTest, DistanceLabelsSplitIntoUnitsOfTheChosenSystem)
{
    struct Case
    {
        double metres;
        bool us;
        QString large, medium, small;
    };
    // 1234.5 m splits into 1 km, 234 m and 500 mm. The minus sign appears on the first row that is
    // filled. Inches are cut off, not rounded: 3.2 m are 10 ft 5.98 in and give 5, while 0.5 m
    // beyond a mile is 1 ft 7.7 in and gives 7.
    const Case cases[] = {
        {1234.5, false, "1", "234", "500"},    {10.0, false, "", "10", ""},  {0.0, false, "", "", "0"},
        {0.25, false, "", "", "250"},          {2000.0, false, "2", "", ""}, {-1.5, false, "", "-1", "500"},
        {1609.344 + 0.5, true, "1", "1", "7"}, {0.0889, true, "", "", "3"},  {3.2, true, "", "10", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        const auto rows = DistanceLabelRows(c.metres, c.us);
        EXPECT_EQ(rows[0], c.large);
        EXPECT_EQ(rows[1], c.medium);
        EXPECT_EQ(rows[2], c.small);
    }
}

TEST(ChartAxesTest, DistanceJustBelowAWholeMetreIsLabelledAsThatMetre)
{
    // Tick values are sums of steps: ten steps of 0.1 m give 0.9999999999999999, whose fraction rounds to a
    // whole metre; that metre belongs to the metre row, never "1000" in the millimetre row.
    expectDistanceRows(
        {
            {0.9999999999999999, "", "1", ""},
            {4.999999999999998, "", "5", ""},
            {-0.9999999999999999, "", "-1", ""},
            {999.9999999999999, "1", "", ""},
            {1.9996, "", "2", ""},
            {-2.9999999999999996, "", "-3", ""},
        },
        false);
}

TEST(ChartAxesTest, DistanceOfWholeInchesIsLabelledWithThatInch)
{
    // 127 m are 5000 in exactly (416 ft 8 in); in binary steps the remainder after the feet lands a hair
    // below 8 in, which is still 8 in.
    expectDistanceRows(
        {
            {127.0, "", "416", "8"},
            {254.0, "", "833", "4"},
            {1270.0, "", "4166", "8"},
            {-127.0, "", "-416", "8"},
            {1524.0, "", "5000", ""},
            {1609.344, "1", "", ""},
            {0.0254, "", "", "1"},
            {12.7, "", "41", "8"},
            {0.0253, "", "", "0"},
        },
        true);
}

TEST(ChartAxesTest, SectionAxesOfDecimetreStepsLabelWholeMetres)
{
    GraphicWindowState s;
    chart(s, WindowTypes::SectionChart, 500, 300, 0.0, 10.0, 0.0, 1.0);
    const ChartAxesContent a = ComputeSectionAxes(s, input());
    // 6 character cells are 0.84 m: steps of 0.1 m, every tenth labelled: 1 m, 2 m, ...
    const std::vector<QString> texts = labelTexts(a.Horizontal);
    ASSERT_GE(texts.size(), 9u);
    // Each labelled tick adds three texts, for kilometres, metres and millimetres. The bound k + 3
    // stops the loop before the last three, which name the units.
    for (std::size_t k = 0; k + 3 < texts.size(); k += 3) {
        SCOPED_TRACE(k / 3);
        EXPECT_EQ(texts[k], QString());
        EXPECT_EQ(texts[k + 1], QString::number(k / 3 + 1));
        EXPECT_EQ(texts[k + 2], QString());
    }
}

TEST(ChartAxesTest, SectionAxesLabelEveryTenthPowerOfTenStepWithGridLines)
{
    GraphicWindowState s;
    chart(s, WindowTypes::SectionChart, 500, 300, 0.0, 100.0, 4.95, 6.05);
    const ChartAxesContent a = ComputeSectionAxes(s, input());

    // 6 character cells are 8.4 m: steps of 1 m, every tenth labelled and gridded.
    ASSERT_EQ(a.Horizontal.GridLines.size(), 9u);
    for (std::size_t k = 0; k < a.Horizontal.GridLines.size(); ++k) {
        const AxisLine& g = a.Horizontal.GridLines[k];
        // Grid lines are in chart pixels, without the 70 pixels by which the axis strip is
        // shifted.
        EXPECT_EQ(g.x1, SectionValueToPixel(s, 10.0 * (k + 1)));
        EXPECT_EQ(g.y2, 300);
    }
    const std::vector<QString> texts = labelTexts(a.Horizontal);
    // Three rows per labelled tick that leaves room for its label, then the unit rows.
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[1], QStringLiteral("10"));
    EXPECT_EQ(texts[texts.size() - 3], QStringLiteral("km"));
    EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("m"));
    EXPECT_EQ(texts[texts.size() - 1], QStringLiteral("mm"));

    // Values: 5 cells are 0.24 units, so steps of 0.1, every second one labelled with two decimals.
    const std::vector<QString> values = labelTexts(a.Vertical);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), QStringLiteral("ZSW"));
    // The last text is the caption, so the loop leaves it out. The part after the point must have
    // exactly two digits.
    for (std::size_t k = 0; k + 1 < values.size(); ++k)
        EXPECT_TRUE(values[k].contains(QLatin1Char('.')) &&
                    values[k].section(QLatin1Char('.'), 1).size() == 2)
            << values[k].toStdString();
    EXPECT_FALSE(a.Vertical.GridLines.empty());
    for (const AxisLine& g : a.Vertical.GridLines) {
        EXPECT_EQ(g.x1, 0);
        EXPECT_EQ(g.x2, 500);
    }
}

TEST(ChartAxesTest, SectionAxesInUsUnitsShowFeet)
{
    GraphicWindowState s;
    chart(s, WindowTypes::SectionChart, 500, 300, 0.0, 100.0, 0.0, 1.0);
    // The ticks stay on metric steps and only their labels change units. The first labelled tick
    // at 10 m is 32.81 ft, and 0.81 ft is 9.7 in, cut to 9.
    const ChartAxesContent a = ComputeSectionAxes(s, input(true));
    const std::vector<QString> texts = labelTexts(a.Horizontal);
    // 10 m is 32 ft 9 in.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], QString());
    EXPECT_EQ(texts[1], QStringLiteral("32"));
    EXPECT_EQ(texts[2], QStringLiteral("9"));
    EXPECT_EQ(texts.back(), QStringLiteral("in"));
}

TEST(ChartAxesTest, MapWindowsHaveNoChartAxes)
{
    GraphicWindowState s;
    s.WindowType = WindowTypes::Zsw;
    const ChartAxesContent a = ComputeSectionAxes(s, input());
    EXPECT_TRUE(a.Horizontal.Lines.empty());
    EXPECT_TRUE(a.Vertical.Labels.empty());
}

TEST(ChartAxesTest, HistogramAxesLabelTheSixteenClassesBelowTheirCentres)
{
    GraphicWindowState s;
    chart(s, WindowTypes::Histogram, 500, 300, 0.0, 1.0, 0.0, 50.0);
    LegendPalette legend = maptest::makePalette(10, 0.0f, 16.0f, maptest::kSeriesD);
    ChartAxesInput in = input();
    in.Caption = QStringLiteral("EV1");
    const ChartAxesContent a = ComputeHistogramAxes(s, legend, in);

    // 17 class boundary ticks after the four axis lines.
    ASSERT_EQ(a.Horizontal.Lines.size(), 4u + 17u);
    // The width is divided into 34 half classes: two for each of the 16 classes and one as a
    // margin on either side. q is about 14.7, so the first boundary falls on 84.
    const double q = (570 - 70) / 34.0;
    EXPECT_EQ(a.Horizontal.Lines[4].x1, static_cast<int>(q + 70));
    const std::vector<QString> texts = labelTexts(a.Horizontal);
    ASSERT_EQ(texts.size(), 17u);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(texts[static_cast<std::size_t>(k)], QString::number(k));
    EXPECT_EQ(texts.back(), QStringLiteral("EV1"));
    const AxisLabel& first = a.Horizontal.Labels[0];
    EXPECT_EQ(first.left, static_cast<int>(q + 70));
    // The label spans its class from boundary to boundary, from q to 3q or pixels 84 to 114, so
    // text centred in it sits below the middle of the class.
    EXPECT_EQ(first.right, static_cast<int>(3 * q + 70));

    EXPECT_TRUE(a.Vertical.GridLines.empty()) << "the histogram draws no grid";
    const std::vector<QString> values = labelTexts(a.Vertical);
    EXPECT_EQ(values.back(), QStringLiteral("Häufigkeit[%]"));
    ASSERT_GT(values.size(), 1u);
    EXPECT_EQ(values[0].section(QLatin1Char('.'), 1).size(), 1) << "one decimal";
}
