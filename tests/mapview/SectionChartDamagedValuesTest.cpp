// A section over records whose values are no numbers (a damaged project
// file can hold an altitude or a calibration line that is NaN or infinite):
// the chart's value range and its curves come from the values that are
// numbers.
#include "mapview/SectionChart.h"

#include "MapTestSupport.h"

#include "mapview/ChartAxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace maptest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(SectionChartDamagedValuesTest, TheValueRangeComesFromTheValuesThatAreNumbers)
{
    struct Case
    {
        const char* name;
        float oldest; // altitude of the oldest pass, the first value the computation meets
        float newest;
    };
    const Case cases[] = {{"NaN first", kNaN, 12.0f},
                          {"NaN last", 10.0f, kNaN},
                          {"infinite first", kInf, 12.0f},
                          {"minus infinite last", 10.0f, -kInf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GlobalDataBlock> data = makeProject();
        FilterSettings filter;
        std::vector<POSITION> positions;
        for (float altitude : {c.oldest, 11.0f, c.newest}) {
            MeasurementRecord r = recordAt(0.0, 0.0);
            r.Altitude = altitude;
            positions.push_back(append(*data, filter, r));
        }
        SectionData section;
        section.SectionSamples = {SectionSample{2.0, {positions[2], positions[1], positions[0]}, {}}};
        section.SectionSampleCount = 1;
        section.SectionFirstDistance = 2.0;
        section.SectionLastDistance = 2.0;
        section.SectionMaxPasses = 3;
        WindowView view;
        ComputeSectionData(
            section, *data, WindowTypes::Altitude, [](ModelRecord&) { return -1; }, view);

        // The numbers: 11 and 10 or 12, a span of 1 widened by a twentieth on each side.
        const double low = std::isfinite(c.oldest) ? 10.0 : 11.0;
        const double high = std::isfinite(c.newest) ? 12.0 : 11.0;
        const double span = high - low;
        EXPECT_NEAR(view.SectionRange[ChartRange::YMin], low - span / 20.0, 1e-9);
        EXPECT_NEAR(view.SectionRange[ChartRange::YMax], high + span / 20.0, 1e-9);
    }
}

TEST(SectionChartDamagedValuesTest, AValueThatIsNoNumberBreaksTheCurveInsteadOfDrawingAtTheTop)
{
    ChartWindow w;
    GraphicWindowState& s = w.s;
    QImage& image = w.image;
    LegendPalette legend = makePalette(8, -1.0f, -17.0f, kSeriesA);
    SectionData section;
    section.SectionSamples = {SectionSample{2.0, {1}, {10.0}},
                              SectionSample{10.0, {1}, {std::numeric_limits<double>::quiet_NaN()}},
                              SectionSample{18.0, {1}, {10.0}}};
    section.SectionSampleCount = 3;
    section.SectionMaxPasses = 1;
    SectionChartStyle style;
    style.Legend = &legend;
    DrawSectionChart(image, s, section, style);

    const int x = SectionValueToPixel(s, 10.0);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(image.pixel(x, y) & 0xFFFFFFu, 0xFFFFFFu) << "nothing drawn for the damaged value, y " << y;
    const int y = ChartValueToPixel(s, 10.0);
    EXPECT_EQ(image.pixel(SectionValueToPixel(s, 2.0), y) & 0xFFFFFFu, SwapRedBlue(kSeriesA[1]))
        << "the values that are numbers are drawn";
}
