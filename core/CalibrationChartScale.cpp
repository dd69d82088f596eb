/*
 * Fits a calibration's points and its line into a pixel area. The ZSW range is settled first,
 * because the line's ends, which help to set the value range, are computed from it; scales and
 * origins follow from both.
 */
#include "core/CalibrationChartScale.h"

#include "core/AxisStep.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Empty until the first finite value arrives, so a range of 5 to 9 is not stretched to 0.
struct Range
{
    std::optional<double> Min;
    std::optional<double> Max;
    void take(double v)
    {
        if (!std::isfinite(v))
            return;
        Min = Min ? std::min(*Min, v) : v;
        Max = Max ? std::max(*Max, v) : v;
    }
};

} // namespace

QPoint CalibrationChartPixel(const CalibrationChartScale& s, double x, double y)
{
    return QPoint(AxisPixel(x * s.Sx + s.Ox), AxisPixel(y * s.Sy + s.Oy));
}

CalibrationChartScale ScaleCalibrationChart(const std::vector<CalibrationChartPoint>& points, double slope,
                                            double offset, int width, int height)
{
    CalibrationChartScale s;
    Range x;
    Range y;
    for (const CalibrationChartPoint& p : points) {
        x.take(p.X);
        y.take(p.Y);
    }
    s.XMin = points.empty() ? 0.0 : x.Min.value_or(0.0);
    s.XMax = points.empty() ? 100.0 : x.Max.value_or(0.0);
    if (s.XMax - s.XMin < 1.0)
        s.XMax = s.XMin + 1.0;
    const double margin = (s.XMax - s.XMin) / 20.0;
    s.XMin -= margin;
    s.XMax += margin;
    if (s.XMin < 0.0)
        s.XMin = 0.0;

    if (points.empty()) {
        y.take(0.0);
        y.take(100.0);
    }
    // Has to follow the margin and the clamp at 0, or the line could leave the chart at its sides.
    y.take(slope * s.XMin + offset);
    y.take(slope * s.XMax + offset);
    s.YMin = y.Min.value_or(0.0);
    s.YMax = y.Max.value_or(1.0);
    if (!(s.YMax - s.YMin > 0.0)) {
        s.YMin -= 0.5;
        s.YMax += 0.5;
    }
    s.Sx = width / (s.XMax - s.XMin);
    // With height 200 and values 0 to 100, Sy is -2 and Oy 200: value 100 lies at pixel 0, value 0
    // at 200.
    s.Sy = height / (s.YMin - s.YMax);
    s.Ox = -s.Sx * s.XMin;
    s.Oy = -s.Sy * s.YMax;
    return s;
}
