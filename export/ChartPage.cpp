/*
 * Draws the axes, captions and legend strip around a histogram or a section chart on a printed
 * page. DrawChartPageAxes cuts two bands out of the page frame, measures a padded character cell
 * from the page font and passes both to the axis helpers. These scale values with the size of the
 * page's content rectangle, so ticks and grid lines fit a chart drawn there with the same ranges.
 */
#include "export/ChartPage.h"

#include "core/AxisStep.h"
#include "core/GraphicWindowState.h"
#include "core/TextHelpers.h"
#include "mapview/ChartAxes.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kMaxTicks = 100000; //!< a guard for ranges that no real chart has

//! A rectangle relative to a band's top-left corner.
QRect at(const PaperRect& band, int left, int top, int right, int bottom)
{
    // QRect takes a width and a height, while the callers give right and bottom edges.
    return QRect(band.Left + left, band.Top + top, right - left, bottom - top);
}

void label(QPainter& p, const QRect& r, int flags, const QString& s)
{
    // On small paper a computed cell can shrink to nothing or turn negative; its text is then
    // dropped.
    if (r.width() > 0 && r.height() > 0)
        p.drawText(r, flags, s);
}

//! The chart's ranges as the window's transformation takes them: spans of at least 0.01, a histogram's
//! y minimum not below 0.
void normalise(double& xmin, double& xmax, double& ymin, double& ymax, bool histogram)
{
    // The minimum is raised first, so the span test below sees the new value: -5 to -2 becomes 0
    // to 0.01. The negated tests also catch NaN in the tested limit, and the positive spans keep
    // the axis scales finite.
    if (histogram && !(ymin > 0.0))
        ymin = 0.0;
    if (!(xmax - xmin > 0.01))
        xmax = xmin + 0.01;
    if (!(ymax - ymin > 0.01))
        ymax = ymin + 0.01;
}

// The X band runs the full frame width, including the corner below the Y band. Positions along it
// therefore start at the width of Y, not at 0.
struct Bands
{
    PaperRect X;
    PaperRect Y;
    // Width and height of one padded character cell in paper units, the measure for tick lengths
    // and label boxes.
    int cw = 0;
    int ch = 0;
};

//! The value axis: the double line, ticks and labels; grid lines through the chart for the section chart.
void drawValueAxis(QPainter& p, const PrintPageEntry& page, const Bands& b, double ymin, double ymax,
                   bool grid, const char* format)
{
    const PaperRect& y = b.Y;
    const PaperRect& c = page.Content;
    const int yw = y.width();
    p.drawLine(y.Left + yw - 2, y.Top, y.Left + yw - 2, y.Bottom);
    p.drawLine(y.Left + yw - 1, y.Top, y.Left + yw - 1, y.Bottom);
    const double sy = c.height() / (ymax - ymin);
    // The step is requested for the value range that five text heights cover: with 200 units per
    // 1.0 and a height of 40 that is 1.0.
    const AxisStep step = AxisStepFor(5.0 * b.ch / sy);
    const double d = step.Minor;
    // Ticks start one minor step after this multiple: a minimum of 0.37 with step 0.1 gives 0.3
    // here and a first tick at 0.4.
    double v = std::trunc(ymin / d) * d;
    const int start = yw - 2 * b.cw;
    for (int k = 1; k <= kMaxTicks; ++k) {
        v += d;
        // Paper coordinates grow downwards, so the maximum lies at 0 and rising values move up
        // until the loop leaves the chart.
        const int py = static_cast<int>(RoundHalfAway((ymax - v) * sy));
        if (py < 1)
            break;
        const bool major = k % step.LabelEvery == 0;
        const bool medium = step.LabelEvery == 10 && k % step.LabelEvery == 5;
        // Major ticks are the longest, at two character widths; the medium one marks the middle of
        // ten minor steps.
        const int from = major ? start : medium ? start + b.cw / 2 : start + 2 * (b.cw / 2);
        p.drawLine(y.Left + from, y.Top + py, y.Left + yw - 1, y.Top + py);
        if (!major)
            continue;
        if (grid)
            p.drawLine(c.Left, c.Top + py, c.Right, c.Top + py);
        // Repeated addition can leave a tiny remainder where zero is meant, which would print as
        // "-0.00".
        const double shown = std::abs(v) < d / 2.0 ? 0.0 : v;
        // Keeps the labels clear of the caption, which takes the top two text heights of the band.
        if (py > 5 * b.ch)
            label(p, at(y, 0, py - b.ch / 2, start, py - b.ch / 2 + b.ch), kRight,
                  QString::asprintf(format, shown));
    }
}

//! The distance axis of a section chart: ticks with km, m and mm rows and grid lines through the chart.
void drawDistanceAxis(QPainter& p, const PrintPageEntry& page, const Bands& b, double xmin, double xmax)
{
    const PaperRect& x = b.X;
    const PaperRect& c = page.Content;
    const int xw = x.width();
    const int yw = b.Y.width();
    const double sx = c.width() / (xmax - xmin);
    const AxisStep step = AxisStepFor(6.0 * b.cw / sx);
    const double d = step.Minor;
    double v = std::trunc(xmin / d) * d;
    for (int k = 1; k <= kMaxTicks; ++k) {
        v += d;
        // Measured from the band's left edge, hence the added yw; the grid line in the chart
        // subtracts it again.
        const int px = static_cast<int>(RoundHalfAway((v - xmin) * sx)) + yw;
        if (px >= xw)
            break;
        const bool major = k % step.LabelEvery == 0;
        const bool medium = step.LabelEvery == 10 && k % step.LabelEvery == 5;
        const int length = major ? 3 * b.ch / 2 : medium ? b.ch : b.ch / 2;
        p.drawLine(x.Left + px, x.Top, x.Left + px, x.Top + length);
        if (!major)
            continue;
        p.drawLine(c.Left + (px - yw), c.Top, c.Left + (px - yw), c.Bottom);
        const double shown = std::abs(v) < d / 2.0 ? 0.0 : v;
        // Labels end six character widths before the right edge, where the unit column stands in
        // the same three rows.
        if (px < xw - 6 * b.cw) {
            const std::array<QString, 3> rows = DistanceLabelRows(shown, false);
            for (int r = 0; r < 3; ++r)
                label(p, at(x, px - 3 * b.cw, (2 + r) * b.ch, px + 3 * b.cw, (3 + r) * b.ch), kCentred,
                      rows[static_cast<std::size_t>(r)]);
        }
    }
    const char* units[3] = {"km", "m", "mm"};
    for (int r = 0; r < 3; ++r)
        label(p, at(x, xw - 4 * b.cw, (2 + r) * b.ch, xw, (3 + r) * b.ch), kCentred,
              QString::fromLatin1(units[r]));
}

//! The class divisions of a histogram: a tick at every odd division, labelled with its class value.
void drawClassAxis(QPainter& p, const Bands& b, const ChartPageInput& in)
{
    const PaperRect& x = b.X;
    const int xw = x.width();
    const int yw = b.Y.width();
    const double w = (in.LegendMaximum - in.LegendMinimum) / 32.0;
    // 32 classes share 34 divisions, which leaves one free at either end.
    const double pitch = (xw - yw) / 34.0;
    for (int j = 1; j <= 33; j += 2) {
        const int xj = static_cast<int>(j * pitch + yw);
        p.drawLine(x.Left + xj, x.Top, x.Left + xj, x.Top + b.ch);
        // The text is centred between this tick and the next. With a range of 0 to 160 a class is
        // 5 wide, so j = 3 shows 10. The last tick only closes the axis.
        if (j < 33)
            label(p, at(x, xj, b.ch, static_cast<int>((j + 2) * pitch + yw), 2 * b.ch), kCentred,
                  QString::asprintf("%.0f", in.LegendMinimum + (j - 1) * w));
    }
    const int top = b.ch + 3 * b.ch / 2;
    label(p, at(x, yw, top, xw, top + b.ch), kCentred, in.Caption);
}

} // namespace

void DrawChartPageAxes(QPainter& painter, const PrintPageEntry& page, const ChartPageInput& in)
{
    const double u = page.UnitsPerMetre;
    const auto cm = [u](double v) { return PaperLength(u, v); };
    const bool histogram = page.Kind == WindowTypes::Histogram;
    const PaperRect f = PageFrameRect(in.Printable, u);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Must be set before the metrics below are taken from the painter, as the whole layout follows
    // from them.
    painter.setFont(PrintPageFont(u));
    painter.setPen(QPen(Qt::black, 1));

    Bands b;
    // Both bands are 1.5 cm high; the section chart's lies 0.8 cm higher to leave room for the
    // legend strip at the bottom.
    b.X = histogram ? PaperRect{f.Left, f.Bottom - cm(4.9), f.Right, f.Bottom - cm(3.4)}
                    : PaperRect{f.Left, f.Bottom - cm(5.7), f.Right, f.Bottom - cm(4.2)};
    b.Y = {f.Left, f.Top, f.Left + cm(3.0), b.X.Top};
    const QFontMetrics metrics(painter.font());
    const int pad = std::max(metrics.height() / 2, 2);
    b.cw = metrics.horizontalAdvance(QStringLiteral("0")) + pad;
    b.ch = metrics.height() + pad;

    if (!histogram) {
        const int y = f.Bottom - cm(0.8);
        painter.drawLine(f.Left - 1, y, f.Right + 1, y);
        // Changed on a copy, so the caller's legend keeps its pass setting.
        PrintLegend legend = in.Legend;
        legend.Passes = false;
        DrawLegendStrip(painter, {f.Left, y + 1, f.Right, f.Bottom - 1}, u, legend);
        // Set again so that the axis lines do not depend on the pen the legend strip leaves
        // behind.
        painter.setPen(QPen(Qt::black, 1));
    }

    // The axis line runs from 1.5 cm left of the chart; the bar closes the value axis.
    const int xw = b.X.width();
    const int xh = b.X.height();
    const int yw = b.Y.width();
    painter.drawLine(b.X.Left + (yw - xh), b.X.Top, b.X.Left + xw, b.X.Top);
    painter.drawLine(b.X.Left + (yw - xh), b.X.Top + 1, b.X.Left + xw, b.X.Top + 1);
    painter.drawLine(b.X.Left + yw - 2, b.X.Top, b.X.Left + yw - 2, b.X.Top + xh);
    painter.drawLine(b.X.Left + yw - 1, b.X.Top, b.X.Left + yw - 1, b.X.Top + xh);

    double xmin = page.WestBound;
    double xmax = page.EastBound;
    double ymin = page.SouthBound;
    double ymax = page.NorthBound;
    // Has to come before the axes are drawn, since they divide by these spans; the page entry
    // itself stays unchanged.
    normalise(xmin, xmax, ymin, ymax, histogram);
    if (histogram) {
        drawClassAxis(painter, b, in);
        drawValueAxis(painter, page, b, ymin, ymax, false, "%.1f");
        label(painter, at(b.Y, 0, 0, yw - 2, 2 * b.ch), kCentred, in.FrequencyCaption);
    } else {
        drawDistanceAxis(painter, page, b, xmin, xmax);
        drawValueAxis(painter, page, b, ymin, ymax, true, "%.2f");
        label(painter, at(b.Y, 0, 0, yw - 2, 2 * b.ch), kCentred, in.Caption);
    }
    painter.restore();
}
