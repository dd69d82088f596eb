/*
 * Turns the records under one point into a value and a colour per pass and lays them out as a
 * chart with two axes. The vectors of values and colours share one index, the pass counted from 0
 * at the oldest. ScalePointAnalysis derives the ranges and pixel factors once, and both the
 * painting and the axes work from that result, which keeps ticks and squares aligned. A factor of
 * 0 in the scale means that there is nothing to divide the axis by, and its ticks are left out.
 */
#include "mapview/PointAnalysis.h"

#include "core/AxisStep.h"
#include "core/DrawTextFormat.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/TextHelpers.h"
#include "mapview/SectionChart.h"
#include "mapview/WindowTypeNames.h"
#include "platform/NumberConversion.h"
#include "texts/TextTable.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <mutex>

namespace {

constexpr uint32_t kCentred =
    DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;
constexpr uint32_t kRight =
    DrawFormat::Right | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;
constexpr uint32_t kBackground = 0xF0F0F0; // 0x00BBGGRR
constexpr uint32_t kLine = 0xFF0000;       // blue
// Bounds both tick loops when the steps are so small that the edge of the control is not reached.
constexpr int kTickLimit = 100000;

} // namespace

std::vector<PointAnalysisKind> PointAnalysisKinds(const GlobalDataBlock& data, const QStringList& fixedTexts)
{
    std::vector<PointAnalysisKind> kinds;
    const bool asphalt = data.SettingSlots.intAt(ProjectSettings::AsphaltProject) == 1;
    const auto offer = [&](int kind) {
        // Only kinds 0 to 9 have an entry in fixedTexts; the end values go without one.
        const QString fixed = kind <= 9 ? fixedTexts.value(kind) : QString();
        const QString text = WindowTypeName(kind, true, fixed, data.AlternativeValues);
        if (text == QStringLiteral("Reserve") || text == QStringLiteral("Reserve ()"))
            return;
        kinds.push_back(PointAnalysisKind{kind, text});
    };
    if (!asphalt)
        offer(WindowTypes::Zsw);
    if (asphalt) {
        offer(WindowTypes::CompactionDegree);
        offer(WindowTypes::VoidContent);
    }
    offer(WindowTypes::Altitude);
    for (int i = 0; i < 10; ++i) {
        const AlternativeValue& v = data.AlternativeValues[static_cast<std::size_t>(i)];
        if (v.Prognosis == 0 && (asphalt ? v.Asphalt : v.Earthworks) != 0)
            offer(WindowTypes::FirstEndValue + i);
    }
    return kinds;
}

std::vector<PointAnalysisKind> PointAnalysisKinds(const GlobalDataBlock& data)
{
    QStringList fixed;
    // The position in the list must equal the window type, as the other overload looks texts up by
    // kind.
    for (int type = 0; type <= 9; ++type)
        fixed << appTexts().current(TextEntry::FixedWindowTypes + type);
    return PointAnalysisKinds(data, fixed);
}

int PreselectedPointAnalysisKind(const std::vector<PointAnalysisKind>& kinds, int windowType)
{
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Kind == windowType)
            return static_cast<int>(i);
    // Also the answer for an empty list, so 0 is no proof that an entry exists.
    return 0;
}

std::vector<double> PointAnalysisValues(const GlobalDataBlock& data, const std::vector<POSITION>& newestFirst,
                                        int kind, const ModelCallFn& callModel)
{
    const int n = static_cast<int>(newestFirst.size());
    // Slots start at 0 and keep it when the position is no longer linked or the kind has no case
    // below, so later passes keep their numbers.
    std::vector<double> values(static_cast<std::size_t>(n), 0.0);
    // Held for the whole walk, model calls included, so that a position found linked stays so
    // while its record is read.
    std::lock_guard lock(data.RecordStore.Lock);
    const auto& records = data.RecordStore.Records;
    uint16_t degree = 0;
    for (int i = 0; i < n; ++i) {
        // Reverses the order: of 3 positions, i = 0 reads index 2, the oldest.
        const POSITION pos = newestFirst[static_cast<std::size_t>(n - 1 - i)];
        if (!records.isLinked(pos))
            continue;
        const MeasurementRecord& r = records.GetAt(pos).Record;
        double& value = values[static_cast<std::size_t>(i)];
        switch (kind) {
        case WindowTypes::Zsw:
            value = r.ZSW * 0.1;
            break;
        case WindowTypes::CompactionDegree:
            if (i == 0)
                degree = static_cast<uint16_t>(std::clamp<int32_t>(
                    platform::clampToInteger<int32_t>(data.Layers[r.Schicht].DegreeAfterPaver * 10.0), 0,
                    0xFFFF));
            // The degree is chained in tenths of a percent, 82.5 being held as 825. Each result is
            // the input of the next pass, which is why the walk must run from the oldest record;
            // the pass number handed over counts from 1.
            degree = NextSectionDegree(degree, i + 1, data, r, callModel);
            value = degree * 0.1;
            break;
        case WindowTypes::Altitude:
            value = r.Altitude;
            break;
        default:
            // End values are numbered from 0 here: kind 12 asks for number 2.
            if (kind >= WindowTypes::FirstEndValue && kind < WindowTypes::Count)
                value = UncooledEndValue(data, r, kind - WindowTypes::FirstEndValue);
            break;
        }
    }
    return values;
}

std::vector<uint32_t> PointAnalysisColours(const GlobalDataBlock& data, int kind,
                                           const std::vector<double>& values)
{
    std::vector<uint32_t> colours;
    colours.reserve(values.size());
    const LegendPalette& legend =
        data.LegendPalettes[static_cast<std::size_t>(std::clamp(kind, 0, WindowTypes::Count - 1))];
    for (const double v : values) {
        // Values outside the legend's range take an end class, and the index stays within
        // BackColor.
        const int cls = std::clamp(ValueToClassIndex(legend.MinValue, legend.MaxValue, 16, v), 0,
                                   LegendPalette::ClassCount - 1);
        colours.push_back(legend.BackColor[cls]);
    }
    return colours;
}

PointAnalysisScale ScalePointAnalysis(const std::vector<double>& values, QSize passAxis, QSize valueAxis)
{
    PointAnalysisScale s;
    s.Passes = static_cast<int>(values.size());
    // Half a pass of room on each side: 3 passes span 0.5 to 3.5, with every pass in the middle of
    // its own strip.
    s.PassMax = s.Passes + 0.5;
    // A value that is no finite number (a damaged record) is left out, or the range would hold nothing else.
    std::optional<double> lo;
    std::optional<double> hi;
    for (const double v : values) {
        if (!std::isfinite(v))
            continue;
        lo = lo ? std::min(*lo, v) : v;
        hi = hi ? std::max(*hi, v) : v;
    }
    if (lo) {
        // Values from 10 to 30 get a margin of 2 and the range 8 to 32; a flat course at 20 gets
        // 19.5 to 20.5 instead of an empty range.
        const double margin = std::max((*hi - *lo) / 10.0, 0.5);
        s.ValueMin = *lo - margin;
        s.ValueMax = *hi + margin;
    }
    if (s.Passes > 0)
        s.PixelsPerPass = (passAxis.width() - valueAxis.width()) / static_cast<double>(s.Passes);
    const double range = s.ValueMax - s.ValueMin;
    // The difference of two huge finite values can overflow to infinity; the factor is then 0, as
    // for an empty range.
    s.PixelsPerValue = range > 0.0 && std::isfinite(range) ? valueAxis.height() / range : 0.0;
    return s;
}

QPoint PointAnalysisPixel(const PointAnalysisScale& s, int pass, double value)
{
    // With 3 passes on 300 pixels a pass is 100 wide, so index 0 lies at 50. Pixel rows grow
    // downwards, hence the distance from ValueMax.
    return QPoint(AxisPixel((pass + 1 - 0.5) * s.PixelsPerPass),
                  AxisPixel((s.ValueMax - value) * s.PixelsPerValue));
}

PointAnalysisAxes PointAnalysisAxesFor(const PointAnalysisScale& s, QSize passAxis, QSize valueAxis,
                                       QSize cell, const QString& passCaption)
{
    PointAnalysisAxes out;
    const int wX = passAxis.width();
    const int hX = passAxis.height();
    const int wY = valueAxis.width();
    const int hY = valueAxis.height();
    const int cw = cell.width();
    const int ch = cell.height();
    const auto line = [](std::vector<AxisLine>& to, int x1, int y1, int x2, int y2) {
        to.push_back(AxisLine{x1, y1, x2, y2});
    };
    // Each axis is a pair of adjacent lines, two pixels thick; the upright pair has the same x in
    // both controls, so it runs on from one to the other.
    line(out.PassLines, 0, 0, wX, 0);
    line(out.PassLines, 0, 1, wX, 1);
    line(out.PassLines, wY - 2, 0, wY - 2, hX);
    line(out.PassLines, wY - 1, 0, wY - 1, hX);
    line(out.ValueLines, wY - 2, 0, wY - 2, hY);
    line(out.ValueLines, wY - 1, 0, wY - 1, hY);

    if (s.PassMax - s.PassMin > 0.01 && s.PixelsPerPass > 0.0) {
        for (int pass = 1; pass <= kTickLimit; ++pass) {
            // The formula of PointAnalysisPixel for a pass counted from 1, moved right by the
            // value axis's width.
            const int x = AxisPixel((pass - 0.5) * s.PixelsPerPass + wY);
            if (x >= wX)
                break;
            line(out.PassLines, x, 0, x, ch);
            out.PassLabels.push_back(AxisLabel{x - 3 * cw, ch, x + 3 * cw, 2 * ch,
                                               QString::asprintf("%.0f", double(pass)), kCentred});
        }
    }
    out.PassLabels.push_back(AxisLabel{wX - 40 * cw, 2 * ch, wX, 3 * ch, passCaption, kRight});

    if (s.ValueMax - s.ValueMin > 0.001 && s.PixelsPerValue > 0.0) {
        // The step is chosen from the value span that five cell heights cover: 12 pixels at 6 per
        // unit make 10 units.
        const AxisStep step = AxisStepFor(5.0 * ch / s.PixelsPerValue);
        const double k = step.Minor;
        const int x0 = wY - 2 * cw;
        // trunc rounds towards zero: with k = 1, a minimum of 8.4 starts at 8, just below the
        // range, and -3.7 starts at -3, inside it.
        const double firstStep = std::trunc(s.ValueMin / k);
        // Every L-th tick counted from zero is labelled, so the labels are round numbers; the fifth after a
        // labelled one is of medium length.
        for (int i = 0; i < kTickLimit; ++i) {
            const double v = (firstStep + i) * k;
            const int y = AxisPixel((s.ValueMax - v) * s.PixelsPerValue);
            // Values rise with i and y falls, so the first tick at the top edge ends the axis.
            if (y < 1)
                break;
            const int64_t index = static_cast<int64_t>(firstStep) + i;
            // The remainder of a negative index is negative in C++; adding LabelEvery mends that.
            // With LabelEvery 10, index -3 gives -3, then 7.
            const int64_t phase = ((index % step.LabelEvery) + step.LabelEvery) % step.LabelEvery;
            // Ticks end at the axis line, so a smaller start means a longer tick.
            int start = x0 + 6;
            if (phase == 0) {
                start = x0;
                // The tick at zero is set to exactly 0.0, so rounding cannot leave a minus sign on
                // its label.
                const double shown = -k / 2 < v && v < k / 2 ? 0.0 : v;
                out.ValueLabels.push_back(
                    AxisLabel{0, y - ch / 2, x0, y - ch / 2 + ch, QString::asprintf("%.1f", shown), kRight});
            } else if (phase == 5) {
                start = x0 + 3;
            }
            line(out.ValueLines, start, y, wY - 1, y);
        }
    }
    return out;
}

void PaintPointAnalysisChart(QPainter& painter, QSize size, const PointAnalysisScale& s,
                             const std::vector<double>& values, const std::vector<uint32_t>& colours)
{
    const QRect area(QPoint(0, 0), size);
    // Saved and restored because the clip and the pen set here would otherwise stay on the
    // caller's painter.
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, ColorFromRef(kBackground));
    painter.setPen(QPen(ColorFromRef(kLine), 1));
    // A pass whose value is no finite number has no square and breaks the line.
    std::optional<QPoint> previous;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            previous.reset();
            continue;
        }
        const QPoint p = PointAnalysisPixel(s, static_cast<int>(i), values[i]);
        // A point outside gets no square, yet still serves as an end of the line, which the clip
        // cuts at the border.
        if (area.contains(p)) {
            // Black stands in when there are fewer colours than values.
            const uint32_t colour = i < colours.size() ? colours[i] : 0;
            painter.fillRect(QRect(p.x() - 3, p.y() - 3, 7, 7) & area, ColorFromRef(colour));
        }
        // Drawn after this pass's square, so the line stays visible up to its centre.
        if (previous)
            painter.drawLine(*previous, p);
        previous = p;
    }
    painter.restore();
}
