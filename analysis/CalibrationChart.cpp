/*
 * Lays out the two axes of the calibration chart and paints its plot area. The axes come back as
 * plain lines and labels in each strip's own pixels, while the plot is drawn directly with the
 * painter. Both halves take the same scale, so ticks, fitted line and points agree only when the
 * caller passes one scale to both.
 */
#include "analysis/CalibrationChart.h"

#include "core/AxisStep.h"
#include "core/DrawTextFormat.h"
#include "core/TextHelpers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kCentred =
    DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;
constexpr uint32_t kRight =
    DrawFormat::Right | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;
// Red is the lowest byte, so 0x0000FF below is red, not blue.
constexpr uint32_t kBackground = 0xF0F0F0; // 0x00BBGGRR
constexpr uint32_t kLine = 0xE66EE6;
constexpr uint32_t kChecked = 0x00FF00;
constexpr uint32_t kUnchecked = 0x0000FF;
constexpr int kTickLimit = 100000; //!< no axis has more ticks; stops a loop over a broken range

void line(std::vector<AxisLine>& to, int x1, int y1, int x2, int y2)
{
    to.push_back(AxisLine{x1, y1, x2, y2});
}

// A value within half a step of zero counts as zero; repeated adding of the step can leave a tiny
// negative rest that would print as "-0.0".
QString tickLabel(double v, double step)
{
    if (-step / 2 < v && v < step / 2)
        v = 0.0;
    return QString::asprintf("%.1f", v);
}

} // namespace

// The ZSW strip is taken to start at the left edge of the value axis, so its scale begins at x =
// wY. Each axis walks its ticks by adding the minor step until it leaves the strip; a range too
// small to divide gets no ticks but keeps its title.
CalibrationAxes CalibrationChartAxes(const CalibrationChartScale& s, QSize zswAxis, QSize valueAxis,
                                     QSize cell, const QString& valueTitle)
{
    CalibrationAxes out;
    const int wX = zswAxis.width();
    const int hX = zswAxis.height();
    const int wY = valueAxis.width();
    const int hY = valueAxis.height();
    const int cw = cell.width();
    const int ch = cell.height();

    // Neighbouring pairs make strokes two pixels wide; the vertical pair stands at the same x in
    // both strips, so the value axis continues into the ZSW strip.
    line(out.Zsw.Lines, wY - hX, 0, wX, 0);
    line(out.Zsw.Lines, wY - hX, 1, wX, 1);
    line(out.Zsw.Lines, wY - 2, 0, wY - 2, hX);
    line(out.Zsw.Lines, wY - 1, 0, wY - 1, hX);
    line(out.Value.Lines, wY - 2, 0, wY - 2, hY);
    line(out.Value.Lines, wY - 1, 0, wY - 1, hY);

    if (s.XMax - s.XMin > 0.01) {
        // The argument is the value span under six character widths, the width of a label box: 8
        // pixel characters at 4 pixels per unit give 12.
        const AxisStep step = AxisStepFor(std::fabs(6.0 * cw / s.Sx));
        const double k = step.Minor;
        // Starts on a multiple of the step, and the loop adds before it draws: XMin 23 with step 5
        // starts at 20 and draws its first tick at 25.
        double v = std::trunc(s.XMin / k) * k;
        int count = 0;
        for (int guard = 0; guard < kTickLimit; ++guard) {
            v += k;
            const int px = AxisPixel((v - s.XMin) * s.Sx + wY);
            if (px >= wX)
                break;
            ++count;
            // Tested before the fifth tick, so with a label every 5 ticks the long labelled tick
            // wins and no middle one is drawn.
            if (count == step.LabelEvery) {
                line(out.Zsw.Lines, px, 0, px, ch + 2);
                count = 0;
                // Near the right end the tick stays but its label is dropped, because the title
                // stands there.
                if (px < wX - 6 * cw)
                    out.Zsw.Labels.push_back(
                        AxisLabel{px - 3 * cw, 2 * ch, px + 3 * cw, 3 * ch, tickLabel(v, k), kCentred});
            } else if (count == 5) {
                line(out.Zsw.Lines, px, 0, px, ch);
            } else {
                line(out.Zsw.Lines, px, 0, px, ch - 2);
            }
        }
    }
    out.Zsw.Labels.push_back(AxisLabel{wX - 4 * cw, 2 * ch, wX, 3 * ch, QStringLiteral("ZSW"), kCentred});

    if (s.YMax - s.YMin > 0.001) {
        // The absolute value is needed because Sy is negative on a chart whose values grow
        // upwards.
        const AxisStep step = AxisStepFor(std::fabs(5.0 * ch / s.Sy));
        const double k = step.Minor;
        double v = std::trunc(s.YMin / k) * k;
        int count = 0;
        const int x0 = wY - 2 * cw;
        for (int guard = 0; guard < kTickLimit; ++guard) {
            v += k;
            const int py = AxisPixel(v * s.Sy + s.Oy);
            // Pixels count downwards, so rising values end at the top edge.
            if (py < 1)
                break;
            ++count;
            if (count == step.LabelEvery) {
                line(out.Value.Lines, x0, py, wY - 1, py);
                count = 0;
                // Leaves out labels near the top, where the title takes two text rows.
                if (py > 5 * ch)
                    out.Value.Labels.push_back(
                        AxisLabel{0, py - ch / 2, x0, py - ch / 2 + ch, tickLabel(v, k), kRight});
            } else if (count == 5) {
                line(out.Value.Lines, x0 + 3, py, wY - 1, py);
            } else {
                line(out.Value.Lines, x0 + 6, py, wY - 1, py);
            }
        }
    }
    out.Value.Labels.push_back(AxisLabel{0, 0, wY - 2, 2 * ch, valueTitle, kCentred});
    return out;
}

void PaintCalibrationChart(QPainter& painter, QSize size, const CalibrationChartScale& s,
                           const std::vector<CalibrationChartPoint>& points, int selected, double slope,
                           double offset)
{
    const QRect area(QPoint(0, 0), size);
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, ColorFromRef(kBackground));

    // The line stops a twentieth of the range short of either side: for 0 to 100 it runs from 5 to
    // 95.
    const double m = (s.XMax - s.XMin) / 20.0;
    const double x1 = s.XMin + m;
    const double x2 = s.XMax - m;
    QPoint a = CalibrationChartPixel(s, x1, slope * x1 + offset);
    QPoint b = CalibrationChartPixel(s, x2, slope * x2 + offset);
    a.setY(std::max(a.y(), 1));
    b.setY(std::max(b.y(), 1));
    painter.setPen(QPen(ColorFromRef(kLine), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(a, b);

    for (std::size_t i = 0; i < points.size(); ++i) {
        const CalibrationChartPoint& p = points[i];
        // Sorted out before the conversion to whole pixels, which has no meaning for infinite or
        // undefined values.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            continue;
        const QPoint c = CalibrationChartPixel(s, p.X, p.Y);
        if (c.x() < 0 || c.x() > size.width() || c.y() < 0 || c.y() > size.height())
            continue;
        // The selected point is 11 pixels wide, the others 7; a negative `selected` matches none.
        // Later points cover earlier ones.
        const int h = static_cast<int>(i) == selected ? 5 : 3;
        const QRect square = QRect(c.x() - h, c.y() - h, 2 * h + 1, 2 * h + 1) & area;
        painter.fillRect(square, ColorFromRef(p.Checked ? kChecked : kUnchecked));
    }
    painter.restore();
}
