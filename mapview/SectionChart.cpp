/*
 * Turns the passes recorded at the sample points of a section into chart values and draws them as
 * one curve per rank. ComputeSectionData fills each sample's Values and the chart view's ranges,
 * feeding each pass's degree into the next; DrawSectionChart reads the finished Values, so it has
 * to run second. Values stays parallel to Positions, newest at index 0: rank r is index r - 1,
 * counted from the newest, while pass numbers count from the oldest.
 */
#include "mapview/SectionChart.h"

#include "acquisition/RecordChannels.h"
#include "core/DrawTextFormat.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/LegendPalette.h"
#include "core/TextHelpers.h"
#include "mapview/ChartAxes.h"
#include "platform/NumberConversion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr uint16_t kDegreeLimit = 1030; //!< 103.0 %

struct Range
{
    double Min = 0.0;
    double Max = 0.0;
};

void widen(Range& r)
{
    if (r.Min == r.Max)
        r.Max += 1.0;
    // Beyond 2^53 a double does not gain 1 (a damaged file's value): without a span every point would lie
    // on the top edge. Such a range spans a small part of the value instead.
    if (r.Min == r.Max)
        r.Max = r.Min + std::abs(r.Min) * 1e-9;
    // Taken before either end moves, so both margins are equal: 5 to 5 becomes 5 to 6 above, then
    // 4.95 to 6.05.
    const double span = r.Max - r.Min;
    r.Min -= span / 20.0;
    r.Max += span / 20.0;
}

} // namespace

double UncooledEndValue(const GlobalDataBlock& data, const MeasurementRecord& r, int e)
{
    if (r.Schicht >= data.LayerCount || e < 0 || e > 9)
        return 0.0;
    float channel = 0.0f;
    ChannelValue(r, data.AlternativeValues[static_cast<std::size_t>(e)].Source, channel);
    const LayerEntry& layer = data.Layers[r.Schicht];
    return layer.Slope[static_cast<std::size_t>(e)] * channel + layer.Offset[static_cast<std::size_t>(e)];
}

int SectionChartWindow(int leftType, int rightType)
{
    const bool left = leftType == WindowTypes::SectionChart;
    const bool right = rightType == WindowTypes::SectionChart;
    // Equal means none or both: with two charts, neither has a partner window to take its values
    // from.
    if (left == right)
        return -1;
    return left ? 0 : 1;
}

uint16_t NextSectionDegree(uint16_t degree, int pass, const GlobalDataBlock& data, const MeasurementRecord& r,
                           const ModelCallFn& callModel)
{
    ModelRecord m;
    FillModelRecord(m, data, r);
    // Set after FillModelRecord, so the model works from the chain's own degree and pass number
    // whatever that call put there.
    m[ModelRecord::VerdIn] = degree;
    m[ModelRecord::Ue] = pass;
    const int e = callModel ? callModel(m) : -1;
    // The division is whole-numbered: from 900 a failed call gives 900 + 130 / 10 = 913, and from
    // 1021 to 1030 the step is 0.
    uint16_t next = e == 0 ? static_cast<uint16_t>(m[ModelRecord::VerdOut] & 0xFFFF)
                           : static_cast<uint16_t>(degree + (kDegreeLimit - degree) / 10);
    return std::min(next, kDegreeLimit);
}

void ComputeSectionData(SectionData& section, const GlobalDataBlock& data, int partnerType,
                        const ModelCallFn& callModel, WindowView& view)
{
    std::array<double, 6>& out = view.SectionRange;
    const int count =
        std::min<int>(section.SectionSampleCount, static_cast<int>(section.SectionSamples.size()));
    if (count <= 0) {
        out[ChartRange::XMin] = 0.0;
        out[ChartRange::XMax] = 1.0;
        out[ChartRange::YMin] = 0.0;
        out[ChartRange::YMax] = 1.0;
        return;
    }
    Range x{section.SectionFirstDistance, section.SectionLastDistance};
    std::optional<Range> y;
    // Read before the range is overwritten: the y range falls back to it when no pass yields a
    // finite value.
    Range kept{out[ChartRange::YMin], out[ChartRange::YMax]};

    std::lock_guard lock(data.RecordStore.Lock);
    const auto& records = data.RecordStore.Records;
    for (int s = 0; s < count; ++s) {
        SectionSample& sample = section.SectionSamples[static_cast<std::size_t>(s)];
        const int n = static_cast<int>(sample.Positions.size());
        sample.Values.assign(static_cast<std::size_t>(n), 0.0);
        uint16_t degree = 0;
        // Oldest to newest, because each degree is computed from the one before. With three
        // positions idx runs 2, 1, 0 and k runs 1, 2, 3; an unlinked position still uses up its
        // number.
        for (int idx = n - 1; idx >= 0; --idx) {
            const uint32_t pos = sample.Positions[static_cast<std::size_t>(idx)];
            if (!records.isLinked(pos))
                continue;
            const MeasurementRecord& r = records.GetAt(pos).Record;
            const int k = n - idx; // pass number from the oldest, from 1
            double value = 0.0;
            switch (partnerType) {
            case WindowTypes::Passes:
                value = k;
                break;
            case WindowTypes::Zsw:
                value = ZswValue(r);
                break;
            case WindowTypes::CompactionDegree:
                // Only the oldest pass starts from the paver's degree, 85.0 becoming 850. The
                // model step below follows at once, so the first value is already the degree after
                // pass 1.
                if (k == 1)
                    degree = static_cast<uint16_t>(
                        platform::clampToInteger<int32_t>(data.Layers[r.Schicht].DegreeAfterPaver * 10.0));
                degree = NextSectionDegree(degree, k, data, r, callModel);
                value = degree * 0.1;
                break;
            case WindowTypes::ZswChange:
                // The next higher index is the pass before this one. ZSW is kept in tenths: 520
                // after 475 gives 4.5. The oldest pass has no predecessor and stays 0, which still
                // counts for the range.
                if (k > 1) {
                    const uint32_t before = sample.Positions[static_cast<std::size_t>(idx + 1)];
                    const double previous =
                        records.isLinked(before) ? records.GetAt(before).Record.ZSW * 0.1 : 0.0;
                    value = r.ZSW * 0.1 - previous;
                }
                break;
            case WindowTypes::Altitude:
                value = r.Altitude;
                break;
            default:
                if (partnerType >= WindowTypes::FirstEndValue && partnerType < WindowTypes::Count)
                    value = UncooledEndValue(data, r, partnerType - WindowTypes::FirstEndValue);
                break;
            }
            sample.Values[static_cast<std::size_t>(idx)] = value;
            if (!std::isfinite(value))
                continue; // a damaged record's value says nothing about the range
            // Started from the first finite value and not from 0, so that values of 95 to 98 do
            // not get a range reaching down to 0.
            if (!y)
                y = Range{value, value};
            y->Min = std::min(y->Min, value);
            y->Max = std::max(y->Max, value);
        }
    }
    Range yr = y.value_or(kept);
    widen(x);
    widen(yr);
    out[ChartRange::XMin] = x.Min;
    out[ChartRange::XMax] = x.Max;
    out[ChartRange::YMin] = yr.Min;
    out[ChartRange::YMax] = yr.Max;
}

void DrawSectionChart(QImage& image, const GraphicWindowState& chart, const SectionData& section,
                      const SectionChartStyle& style)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!style.Printing) {
        p.setPen(QPen(QColor(210, 210, 210), 1, Qt::DotLine));
        for (const auto* grid : {&style.HorizontalGrid, &style.VerticalGrid})
            for (const AxisLine& l : *grid)
                p.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
    const int count =
        std::min<int>(section.SectionSampleCount, static_cast<int>(section.SectionSamples.size()));
    // Rank 1, the newest pass, comes last and so lies on top where curves cross.
    for (int rank = section.SectionMaxPasses; rank >= 1; --rank) {
        const uint32_t ref =
            style.Legend ? style.Legend->BackColor[static_cast<std::size_t>(std::min(rank, 17))] : 0u;
        const QColor colour = ColorFromRef(ref);
        const bool thick = style.ThickRank && style.ThickRank(rank);
        const int h = thick ? 3 : 1;
        p.setPen(QPen(colour, thick ? 5 : 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        std::optional<QPoint> previous;
        for (int s = 0; s < count; ++s) {
            const SectionSample& sample = section.SectionSamples[static_cast<std::size_t>(s)];
            // A sample without this rank, or whose value is no number, breaks the curve.
            if (static_cast<int>(sample.Values.size()) <= rank - 1 ||
                !std::isfinite(sample.Values[static_cast<std::size_t>(rank - 1)])) {
                previous.reset();
                continue;
            }
            const int x = SectionValueToPixel(chart, sample.Distance);
            const int y = ChartValueToPixel(chart, sample.Values[static_cast<std::size_t>(rank - 1)]);
            p.fillRect(QRect(x - h, y - h, 2 * h + 1, 2 * h + 1), colour);
            // The first point after a break has nothing to join to and gets a short level dash.
            if (previous)
                p.drawLine(*previous, QPoint(x, y));
            else
                p.drawLine(x - 1, y, x + 1, y);
            previous = QPoint(x, y);
        }
    }
}
