// Zoom to data in a section chart whose pass values include some that are
// no number (a damaged project file): the value range comes from what is
// known, and the chart never takes a range that is no number.
#include "mapview/MapNavigation.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace maptest;
using namespace MapNavigation;

TEST(ZoomToDamagedSectionTest, ValueLimitsThatAreNoNumberKeepTheChartsValueRange)
{
    using namespace ChartRange;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    GraphicWindowState s;
    s.WindowType = WindowTypes::SectionChart;
    s.RasterWidth = 200;
    s.RasterHeight = 100;
    s.View.SectionRange = {3.0, 4.0, 7.0, 9.0, 0.0, 0.0};
    const DataExtent e{};
    for (const auto& [min, max] : {std::pair{nan, nan}, std::pair{nan, 12.0}, std::pair{1.0, inf}}) {
        SCOPED_TRACE(::testing::Message() << min << " .. " << max);
        const WindowView v =
            ZoomToDataView(s, e, SectionDataRange{0.0, 50.0, min, max}, kDisplayPixelsPerMetre);
        EXPECT_DOUBLE_EQ(v.SectionRange[XMin], -2.0) << "the distances are zoomed to all the same";
        EXPECT_DOUBLE_EQ(v.SectionRange[XMax], 52.0);
        EXPECT_EQ(v.SectionRange[YMin], 7.0);
        EXPECT_EQ(v.SectionRange[YMax], 9.0);
    }
}
