// Zooming a section chart or a histogram out for a long time (a held key)
// and back in again: the ranges stay numbers all the way, so the way back
// leads to a readable chart again.
#include "mapview/MapNavigation.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace maptest;
using namespace MapNavigation;

namespace {

// Checks the scales as well as the limits. If a range's width overflowed to infinity, its scale
// could drop to 0 while both limits were still finite, and from there no zoom step could rebuild a
// chart.
bool finiteLimits(const std::array<double, 6>& r)
{
    using namespace ChartRange;
    return std::isfinite(r[XMin]) && std::isfinite(r[XMax]) && std::isfinite(r[YMin]) &&
           std::isfinite(r[YMax]) && std::isfinite(r[XScale]) && std::isfinite(r[YScale]) &&
           r[XScale] > 0.0 && r[YScale] > 0.0;
}

} // namespace

TEST(ChartZoomLimitsTest, ChartsZoomedFarOutComeBackWhenZoomedIn)
{
    using namespace ChartRange;
    struct Case
    {
        const char* name;
        int type;
        std::array<double, 6> range;
    };
    // The last two numbers are the scales, left at 0 for DeriveWindowView to fill in. The second
    // case lies wholly below zero on both axes, so zooming is also tried on ranges that do not
    // start at or cross the origin.
    const Case cases[] = {
        {"section chart", WindowTypes::SectionChart, {0.0, 15.0, 10.0, 25.0, 0.0, 0.0}},
        {"section chart left of zero", WindowTypes::SectionChart, {-40.0, -2.0, -9.0, -1.0, 0.0, 0.0}},
        {"histogram", WindowTypes::Histogram, {0.0, 1.0, 0.0, 50.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicWindowState s;
        s.WindowType = c.type;
        s.RasterWidth = 400;
        s.RasterHeight = 300;
        WindowView v;
        (c.type == WindowTypes::SectionChart ? v.SectionRange : v.HistogramRange) = c.range;
        // Type and raster size must be set before this first derivation. From then on each zoom
        // step reads the view stored in s and DeriveWindowView writes the next one back, so an
        // error in one step would carry on through the rest of the 5000.
        DeriveWindowView(s, v, kDisplayPixelsPerMetre);
        // Reads the range from s.View on each call, so the checks see the state after the latest
        // step and not the starting range.
        auto range = [&] {
            return c.type == WindowTypes::SectionChart ? s.View.SectionRange : s.View.HistogramRange;
        };

        // Each step is applied as the window-view setter applies it.
        for (int i = 0; i < 5000; ++i)
            DeriveWindowView(s, ZoomStepView(s, false), kDisplayPixelsPerMetre);
        EXPECT_TRUE(finiteLimits(range())) << "far out: " << range()[XMin] << " " << range()[XMax] << " "
                                           << range()[YMin] << " " << range()[YMax];
        // Doubles end near 1.8e308. A height above 1e300 proves that the loop got close to that
        // end, and that the finite limits were not simply the result of a zoom that stopped early.
        EXPECT_GT(range()[YMax] - range()[YMin], 1e300) << "it did zoom out";

        for (int i = 0; i < 5000; ++i)
            DeriveWindowView(s, ZoomStepView(s, true), kDisplayPixelsPerMetre);
        EXPECT_TRUE(finiteLimits(range())) << "back in: " << range()[XMin] << " " << range()[XMax] << " "
                                           << range()[YMin] << " " << range()[YMax];
        // Finite numbers alone would not show that the chart is readable again, so the height must
        // also have shrunk to a small range.
        EXPECT_LE(range()[YMax] - range()[YMin], 0.02) << "and in again";
    }
}

// Dragging shifts the limits by the width of the window. When the range is already close to the
// largest double, that shift could push a limit over the edge, which zooming alone would not show.
TEST(ChartZoomLimitsTest, ASectionChartZoomedFarOutAndDraggedComesBackWhenZoomedIn)
{
    using namespace ChartRange;
    GraphicWindowState s;
    s.WindowType = WindowTypes::SectionChart;
    s.RasterWidth = 400;
    s.RasterHeight = 300;
    WindowView v;
    v.SectionRange = {0.0, 15.0, 10.0, 25.0, 0.0, 0.0};
    DeriveWindowView(s, v, kDisplayPixelsPerMetre);
    for (int i = 0; i < 5000; ++i)
        DeriveWindowView(s, ZoomStepView(s, false), kDisplayPixelsPerMetre);
    // The hand across the whole window, both ways, a few times.
    for (int i = 0; i < 3; ++i) {
        DeriveWindowView(s, ChartDragView(s, QPoint(399, 299), QPoint(0, 0), false), kDisplayPixelsPerMetre);
        DeriveWindowView(s, ChartDragView(s, QPoint(0, 0), QPoint(399, 299), false), kDisplayPixelsPerMetre);
        // Repeats the drag before it on purpose. The first two run in opposite directions, so
        // without a third the moves would largely cancel out and the range would hardly drift.
        DeriveWindowView(s, ChartDragView(s, QPoint(0, 0), QPoint(399, 299), false), kDisplayPixelsPerMetre);
    }
    EXPECT_TRUE(finiteLimits(s.View.SectionRange))
        << "dragged: " << s.View.SectionRange[XMin] << " " << s.View.SectionRange[XMax];
    for (int i = 0; i < 5000; ++i)
        DeriveWindowView(s, ZoomStepView(s, true), kDisplayPixelsPerMetre);
    EXPECT_TRUE(finiteLimits(s.View.SectionRange))
        << "back in: " << s.View.SectionRange[XMin] << " " << s.View.SectionRange[XMax];
}
