/*
 * Works out what the two axis controls beside a chart show, as lists of labels, tick lines and
 * grid lines, without painting. Both compute functions return empty content when the window has no
 * chart range. Otherwise they add the corner strokes, fill the horizontal axis in their own way
 * and hand the vertical one to a shared tick routine. Horizontal positions are chart pixels
 * shifted right by the width of the vertical control, so the corner strokes, ticks and labels of
 * both controls rest on the same left chart edge.
 */
#include "mapview/ChartAxes.h"

#include "core/AxisStep.h"
#include "core/DrawTextFormat.h"
#include "core/GraphicWindowState.h"
#include "core/LegendPalette.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kCentred =
    DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;
constexpr uint32_t kRight =
    DrawFormat::Right | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;
constexpr double kPixelClamp = 32000.0;
constexpr int kTickLimit = 100000; //!< no axis has more ticks; stops a loop over a broken range

// NaN is caught first because a clamp lets it through. The clamp must come before the cast, since
// converting a double beyond the int range is undefined; an infinite product therefore ends at the
// limit. 2.5 gives 3 and -2.5 gives -3.
int chartPixel(double product)
{
    if (product != product)
        return 0;
    double v = product >= 0.0 ? product + 0.5 : product - 0.5;
    v = std::clamp(v, -kPixelClamp, kPixelClamp);
    return static_cast<int>(v);
}

// Null means the window is not a chart. `valueTicks` dereferences the result unchecked, so its
// callers test for null first.
const std::array<double, 6>* chartRange(const GraphicWindowState& s)
{
    if (s.WindowType == WindowTypes::SectionChart)
        return &s.View.SectionRange;
    if (s.WindowType == WindowTypes::Histogram)
        return &s.View.HistogramRange;
    return nullptr;
}

AxisLabel label(int left, int top, int right, int bottom, const QString& text, uint32_t format)
{
    return AxisLabel{left, top, right, bottom, text, format};
}

void addLine(std::vector<AxisLine>& to, int x1, int y1, int x2, int y2)
{
    to.push_back(AxisLine{x1, y1, x2, y2});
}

// The value ticks of the vertical axis, shared by the section chart and the histogram.
void valueTicks(const GraphicWindowState& chart, const ChartAxesInput& in, const char* format, bool grid,
                AxisContent& out)
{
    const std::array<double, 6>& r = *chartRange(chart);
    // Written as a negated comparison so that a NaN in the range also ends here.
    if (!(r[ChartRange::YMax] - r[ChartRange::YMin] > 0.001))
        return;
    const int cw = in.CharCell.width();
    const int ch = in.CharCell.height();
    const int yw = in.VerticalClient.width();
    const int x0 = yw - 2 * cw;
    // Five character heights expressed in chart values: with 20 pixel characters and 50 pixels per
    // unit this is 2.0. A zero scale makes it infinite, which the next test rejects.
    const double span = 5.0 * ch / r[ChartRange::YScale];
    if (!std::isfinite(span) || span <= 0.0)
        return;
    const AxisStep axis = AxisStepFor(span);
    const double step = axis.Minor;
    const int n = axis.LabelEvery;
    // Starts on a multiple of the step, and the loop adds one step before it draws. A minimum of
    // 12.3 with step 0.5 starts at 12.0, so the first tick is 12.5.
    double v = std::trunc(r[ChartRange::YMin] / step) * step;
    int counter = 0;
    for (int guard = 0; guard < kTickLimit; ++guard) {
        v += step;
        const int y = ChartValueToPixel(chart, v);
        // Pixels shrink as values grow, so the ticks climb the control and the loop ends at its
        // top edge.
        if (y < 1)
            break;
        ++counter;
        int start = x0 + 6;
        if (counter == n) {
            start = x0;
            counter = 0;
            if (grid)
                addLine(out.GridLines, 0, y, chart.RasterWidth, y);
            // Repeated adding can leave a tiny remainder where zero is meant, which could print as
            // "-0.00". Setting `v` itself also stops that error from running on into the later
            // ticks.
            if (-step / 2 < v && v < step / 2)
                v = 0.0;
            // The top stays free of numbers because the callers put a caption two characters high
            // there.
            if (y > 5 * ch)
                out.Labels.push_back(
                    label(0, y - ch / 2, x0, y - ch / 2 + ch, QString::asprintf(format, v), kRight));
        } else if (counter == 5) {
            // Ticks have three lengths: labelled ones reach x0, the fifth after a label stops 3
            // pixels short of it and the rest 6 pixels short.
            start = x0 + 3;
        }
        addLine(out.Lines, yw - 1, y, start, y);
    }
}

// Each stroke is two lines side by side, hence two pixels thick. The vertical pair sits at yw - 2
// and yw - 1 in both controls, directly left of chart pixel 0.
void cornerLines(const ChartAxesInput& in, AxisContent& horizontal, AxisContent& vertical)
{
    const int xw = in.HorizontalClient.width();
    const int xh = in.HorizontalClient.height();
    const int yw = in.VerticalClient.width();
    const int yh = in.VerticalClient.height();
    addLine(horizontal.Lines, yw - xh, 0, xw, 0);
    addLine(horizontal.Lines, yw - xh, 1, xw, 1);
    addLine(horizontal.Lines, yw - 2, 0, yw - 2, xh);
    addLine(horizontal.Lines, yw - 1, 0, yw - 1, xh);
    addLine(vertical.Lines, yw - 2, 0, yw - 2, yh);
    addLine(vertical.Lines, yw - 1, 0, yw - 1, yh);
}

} // namespace

int SectionValueToPixel(const GraphicWindowState& s, double value)
{
    const std::array<double, 6>* r = chartRange(s);
    return r ? chartPixel((value - (*r)[ChartRange::XMin]) * (*r)[ChartRange::XScale]) : 0;
}

int ChartValueToPixel(const GraphicWindowState& s, double value)
{
    // Window y grows downwards, so the value is subtracted from the maximum: the maximum lands on
    // pixel 0.
    const std::array<double, 6>* r = chartRange(s);
    return r ? chartPixel(((*r)[ChartRange::YMax] - value) * (*r)[ChartRange::YScale]) : 0;
}

double TickStep(double limit)
{
    return PowerOfTenNotBelow(limit);
}

std::array<QString, 3> DistanceLabelRows(double v, bool usUnits)
{
    int64_t parts[3] = {};
    // The limit keeps the conversions to int64_t below in range, even after scaling to inches;
    // infinities and NaN count as 0.
    v = std::isfinite(v) ? std::clamp(v, -1e15, 1e15) : 0.0;
    if (!usUnits) {
        int64_t m = static_cast<int64_t>(std::trunc(v));
        int64_t mm = RoundHalfAway((v - std::trunc(v)) * 1000.0);
        // Ticks are sums of steps and land just below a whole metre (0.9999999999999999): its fraction
        // rounds to 1000 mm, which is that metre.
        if (mm == 1000 || mm == -1000) {
            m += mm / 1000;
            mm = 0;
        }
        // Integer division and remainder truncate towards zero, so all parts carry the sign of the
        // distance: -1234.5 m gives -1, -234 and -500.
        parts[0] = m / 1000;
        parts[1] = m % 1000;
        parts[2] = mm;
    } else {
        // Whole inches, split into miles, feet and inches: a distance of whole inches (127 m are 5000 in)
        // that binary arithmetic puts a hair below its last inch is still that inch.
        const double inches = v * 1000.0 / 25.4;
        const double nearest = std::round(inches);
        const int64_t total =
            static_cast<int64_t>(std::fabs(inches - nearest) <= 1e-6 ? nearest : std::trunc(inches));
        // 63360 inches are a mile. The 5000 inches of 127 m become 0 miles, 416 feet and 8 inches.
        parts[0] = total / 63360;
        parts[1] = total % 63360 / 12;
        parts[2] = total % 12;
    }
    // Only the first non-zero part keeps the minus sign, so -1234.5 m reads "-1", "234", "500".
    if (parts[0] != 0) {
        parts[1] = std::llabs(parts[1]);
        parts[2] = std::llabs(parts[2]);
    } else if (parts[1] != 0) {
        parts[2] = std::llabs(parts[2]);
    }
    auto text = [](int64_t n) { return QString::number(n); };
    std::array<QString, 3> rows;
    if (parts[0] != 0)
        rows[0] = text(parts[0]);
    if (parts[1] != 0)
        rows[1] = text(parts[1]);
    // A zero part leaves its row empty, but a distance of zero still shows one "0" here.
    if (parts[2] != 0 || (parts[0] == 0 && parts[1] == 0))
        rows[2] = text(parts[2]);
    return rows;
}

ChartAxesContent ComputeSectionAxes(const GraphicWindowState& chart, const ChartAxesInput& in)
{
    ChartAxesContent out;
    if (!chartRange(chart))
        return out;
    const std::array<double, 6>& r = *chartRange(chart);
    const int cw = in.CharCell.width();
    const int ch = in.CharCell.height();
    const int xw = in.HorizontalClient.width();
    const int yw = in.VerticalClient.width();
    cornerLines(in, out.Horizontal, out.Vertical);

    // Six character widths expressed as a distance; the label boxes below are just as wide.
    const double span = 6.0 * cw / r[ChartRange::XScale];
    // An unusable range or scale drops only the distance ticks; unit names, value axis and caption
    // are still added.
    if (r[ChartRange::XMax] - r[ChartRange::XMin] > 0.001 && std::isfinite(span) && span > 0.0) {
        const AxisStep axis = AxisStepFor(span);
        const double step = axis.Minor;
        const int n = axis.LabelEvery;
        double v = std::trunc(r[ChartRange::XMin] / step) * step;
        int counter = 0;
        for (int guard = 0; guard < kTickLimit; ++guard) {
            v += step;
            const int x = SectionValueToPixel(chart, v) + yw;
            if (x >= xw)
                break;
            ++counter;
            int length = ch - 2;
            if (counter == n) {
                length = ch + 2;
                counter = 0;
                // Grid lines are in chart pixels, so the shift by yw is taken off again.
                addLine(out.Horizontal.GridLines, x - yw, 0, x - yw, chart.RasterHeight);
                if (-step / 2 < v && v < step / 2)
                    v = 0.0;
                // A label reaches three characters past its tick and the unit names fill the last
                // four, so ticks near the right end stay without numbers.
                if (x < xw - 6 * cw) {
                    const std::array<QString, 3> rows = DistanceLabelRows(v, in.UsUnits);
                    const int left = x - (6 * cw) / 2;
                    // All three boxes are added even for empty rows, which keeps each part level
                    // with its unit name at the right.
                    for (int k = 0; k < 3; ++k)
                        out.Horizontal.Labels.push_back(
                            label(left, ch * (2 + k), left + 6 * cw, ch * (3 + k), rows[k], kCentred));
                }
            } else if (counter == 5) {
                length = ch;
            }
            addLine(out.Horizontal.Lines, x, 0, x, length);
        }
    }
    const std::array<QString, 3> units = {in.LargeUnit, in.MediumUnit, in.SmallUnit};
    for (int k = 0; k < 3; ++k)
        out.Horizontal.Labels.push_back(
            label(xw - 4 * cw, ch * (2 + k), xw, ch * (3 + k), units[k], kCentred));

    valueTicks(chart, in, "%.2f", true, out.Vertical);
    out.Vertical.Labels.push_back(label(0, 0, yw - 2, 2 * ch, in.Caption, kCentred));
    return out;
}

ChartAxesContent ComputeHistogramAxes(const GraphicWindowState& chart, const LegendPalette& legend,
                                      const ChartAxesInput& in)
{
    ChartAxesContent out;
    if (!chartRange(chart))
        return out;
    const int ch = in.CharCell.height();
    const int xw = in.HorizontalClient.width();
    const int xh = in.HorizontalClient.height();
    const int yw = in.VerticalClient.width();
    cornerLines(in, out.Horizontal, out.Vertical);

    const double min = legend.MinValue;
    const double d = (static_cast<double>(legend.MaxValue) - min) / 32.0;
    // The width is cut into 34 slots: 32 for the legend range and one spare at each end. With 340
    // pixels q is 10, and the ticks stand 10, 30 and so on up to 330 pixels from the chart's left
    // edge.
    const double q = static_cast<double>(xw - yw) / 34.0;
    // Each position is computed afresh from j, so truncation errors do not add up across the axis.
    auto slotX = [&](int j) { return static_cast<int>(std::trunc(j * q + yw)); };
    for (int j = 1; j <= 33; j += 2) {
        const int x = slotX(j);
        addLine(out.Horizontal.Lines, x, 0, x, ch);
        // A label is centred between its tick and the next but names the value at its own tick:
        // for a legend from 0 to 320, j = 3 prints "20". The tick at j = 33 marks the maximum and
        // has no next one, so it gets no label.
        if (j < 33)
            out.Horizontal.Labels.push_back(
                label(x, ch, slotX(j + 2), 2 * ch, QString::asprintf("%.0f", (j - 1) * d + min), kCentred));
    }
    out.Horizontal.Labels.push_back(label(yw, xh - ch - 2, xw, xh - 2, in.Caption, kCentred));

    valueTicks(chart, in, "%.1f", false, out.Vertical);
    out.Vertical.Labels.push_back(label(0, 0, yw - 2, 2 * ch, QStringLiteral("Häufigkeit[%]"), kCentred));
    return out;
}
