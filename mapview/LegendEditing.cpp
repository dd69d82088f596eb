/*
 * Turns a legend's two end values into row texts, and finds such end values from the stored
 * records. ValueLegendRows derives the class width, lets LegendDecimals choose one precision for
 * the whole table and formats the limits with it. ScaleLegendToData walks the record list under
 * its lock, passes each record through scaleValue, keeps the extremes and rounds them outwards.
 */
#include "mapview/LegendEditing.h"

#include "acquisition/RecordChannels.h"
#include "core/GlobalDataBlock.h"

#include <cmath>
#include <mutex>

namespace {

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

/** The value a record gives on the legend of a window type, as the scaling reads it. */
double scaleValue(const GlobalDataBlock& data, const MeasurementRecord& record, int windowType)
{
    if (windowType == 1)
        return record.ZSW * 0.1;
    if (windowType == 5)
        return record.Altitude;
    const int endValue = windowType - 10;
    if (endValue < 0 || endValue >= static_cast<int>(data.AlternativeValues.size()))
        return 0.0;
    const int source = data.AlternativeValues[static_cast<std::size_t>(endValue)].Source;
    float raw = 0.0f;
    ChannelValue(record, source, raw); // 0 for a source that is no channel
    double v = raw;
    // Tested before Layers is indexed. The 0 returned here is finite, so such a record still
    // counts and can pull a limit to 0.
    if (record.Schicht >= data.LayerCount)
        return 0.0;
    const LayerEntry& layer = data.Layers[record.Schicht];
    v = v * layer.Slope[static_cast<std::size_t>(endValue)] +
        layer.Offset[static_cast<std::size_t>(endValue)];
    return v;
}

} // namespace

int LegendDecimals(double width)
{
    // The width of a falling range is negative; without its sign it gets the same decimals as the
    // rising one.
    const double w = std::fabs(width);
    if (w < 0.01)
        return 3;
    if (w < 0.1)
        return 2;
    if (w < 1.0)
        return 1;
    return 0;
}

std::array<LegendRowTexts, 18> ValueLegendRows(double min, double max)
{
    const double w = (max - min) / 16.0;
    const int d = LegendDecimals(w);
    const bool rising = max > min;
    std::array<LegendRowTexts, 18> rows;
    rows[0] = {rising ? QStringLiteral("<") : QStringLiteral(">"), QStringLiteral("... .. ") + fixed(min, d)};
    for (int k = 1; k <= 16; ++k) {
        // Limits are worked out from min, not summed up, so rounding errors do not build up. 0 to
        // 1 gives w = 0.0625 and two decimals; row 1 reads 0.00 .. 0.06.
        const double lower = min + (k - 1) * w;
        const double upper = min + k * w;
        rows[static_cast<std::size_t>(k)] = {fixed(lower, d),
                                             fixed(lower, d) + QStringLiteral(" .. ") + fixed(upper, d)};
    }
    rows[17] = {rising ? QStringLiteral(">") : QStringLiteral("<"),
                fixed(max, d) + QStringLiteral(" .. ...")};
    return rows;
}

bool LegendScalable(int windowType)
{
    return windowType == 5 || windowType < 2 || windowType > 7;
}

LegendRange ScaleLegendToData(const GlobalDataBlock& data, int windowType)
{
    LegendRange range;
    bool first = true;
    {
        std::lock_guard lock(data.RecordStore.Lock);
        const auto& records = data.RecordStore.Records;
        for (POSITION pos = records.GetHeadPosition(); pos != 0;) {
            const RecordListEntry& entry = records.GetNext(pos);
            const double v = scaleValue(data, entry.Record, windowType);
            if (!std::isfinite(v))
                continue; // an altitude that is no number says nothing about the range
            if (first) {
                // Later values can only widen this one-unit start: 3.2 followed by 3.4 leaves 3.2
                // to 4.2, rounded to 3 to 5.
                range = {v, v + 1.0};
                first = false;
            } else {
                range.Min = std::min(range.Min, v);
                range.Max = std::max(range.Max, v);
            }
        }
    }
    range.Min = std::floor(range.Min);
    range.Max = std::ceil(range.Max);
    return range;
}
