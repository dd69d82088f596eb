/*
 * Turns a pixel of a graphic window into one line of text, choosing the wording by window type.
 * PointInfoText hands histograms to HistogramPointText, which needs only the pixel column and the
 * class counts. For other windows it reads the cell's layers, looks up the records they point to,
 * and joins a common start with the value the window shows. Stored values stay metric until they
 * are formatted; the unit flags decide on division by a factor and the matching unit text. The
 * caption, words and design heights come in through the context, so nothing here queries the text
 * table except PointInfoWords::current.
 */
#include "mapview/PointInfo.h"

#include "acquisition/RecordChannels.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/TextHelpers.h"
#include "core/WindowTransform.h"
#include "mapview/MouseTools.h"
#include "texts/TextTable.h"

#include <cmath>

namespace {

constexpr int kLonLatEntry = 591; //!< "Longitude|Latitude|Altitude|keine Angaben"
constexpr int kAmpEntry = 592;    //!< "Amp|RMV|Gsw|TM|nicht |erreicht|Übf"
constexpr int kMeanEntry = 595;   //!< "(Mittelwert)|Stufe|Fläche|von|m²"

//! C-locale formatting of one value.
QString f(const char* format, double v)
{
    return QString::asprintf(format, v);
}

/** The part about the cell's last record: position, altitude, time, amplitude, RMV, speed. */
QString recordPart(const GlobalDataBlock& data, const MeasurementRecord& r, const PointInfoWords& w)
{
    // Length and speed switch units independently, so each value checks its own flag. The altitude
    // below is printed as stored.
    const bool usLength = data.UnitFlags.Length != 0;
    const bool usSpeed = data.UnitFlags.Speed != 0;
    const MouseTools::ProjectXY p = MouseTools::ProjectPosition(r.Longitude, r.Latitude);
    const double amplitude = AmplitudeValue(r) / (usLength ? UnitFactor::MillimetresPerInch : 1.0);
    const double speed = SpeedValue(r) / (usSpeed ? UnitFactor::KmhPerMph : 1.0);
    return u'{' + p.X + u';' + p.Y + u';' + f("%.2f", r.Altitude) + QStringLiteral("};") +
           FormatPackedTime(r.Time, true) + u';' + w.Amplitude + u':' + f("%.3f", amplitude) +
           data.UnitTexts.SmallLength + u';' + w.Rmv + u':' + f("%.1f", RmvValue(r)) + u';' + w.Speed + u':' +
           f("%.1f", speed) + data.UnitTexts.Speed + u';';
}

/** The part about the clicked position when the cell has no record. */
QString positionPart(double longitude, double latitude, const PointInfoWords& w)
{
    const MouseTools::ProjectXY p = MouseTools::ProjectPosition(longitude, latitude);
    return w.Longitude + QStringLiteral(": ") + p.X + QStringLiteral(": ") + w.Latitude +
           QStringLiteral(": ") + p.Y + u';';
}

/** End value e of a record in its display unit, with that unit's text. */
std::pair<double, QString> endValueShown(const GlobalDataBlock& data, const MeasurementRecord& r,
                                         const GraphicWindowState& s)
{
    // The caller must have checked that the window type lies in the end value range, since the
    // difference is used unchecked as an array index.
    const int e = s.WindowType - WindowTypes::FirstEndValue;
    const AlternativeValue& av = data.AlternativeValues[static_cast<std::size_t>(e)];
    double v = WindowKindValue(data, r, s);
    // The source tells which quantity the end value is taken from. Only speed, amplitude and drum
    // width have a second unit; other sources keep their value and bring their own unit text.
    switch (av.Source) {
    case 0: // speed
        return {data.UnitFlags.Speed ? v / UnitFactor::KmhPerMph : v, data.UnitTexts.Speed};
    case 4: // amplitude
        return {data.UnitFlags.Length ? v / UnitFactor::MillimetresPerInch : v, data.UnitTexts.SmallLength};
    case 6: // drum width
        return {data.UnitFlags.Length ? v / UnitFactor::MetresPerFoot : v, data.UnitTexts.MediumLength};
    default:
        return {v, av.Unit};
    }
}

} // namespace

PointInfoWords PointInfoWords::current()
{
    // Fields are picked by number, so a translated entry must keep the order and count of its
    // parts. Passes is part 6 because parts 3 to 5 are other words.
    const QString lonLat = appTexts().current(kLonLatEntry);
    const QString amp = appTexts().current(kAmpEntry);
    const QString mean = appTexts().current(kMeanEntry);
    PointInfoWords w;
    w.Longitude = GetPipeField(lonLat, 0);
    w.Latitude = GetPipeField(lonLat, 1);
    w.NoData = GetPipeField(lonLat, 3);
    w.Amplitude = GetPipeField(amp, 0);
    w.Rmv = GetPipeField(amp, 1);
    w.Speed = GetPipeField(amp, 2);
    w.Passes = GetPipeField(amp, 6);
    w.Mean = GetPipeField(mean, 0);
    w.Level = GetPipeField(mean, 1);
    w.Area = GetPipeField(mean, 2);
    w.Of = GetPipeField(mean, 3);
    w.SquareMetres = GetPipeField(mean, 4);
    return w;
}

QString HistogramPointText(const GlobalDataBlock& data, int histogramKind, int width, int x,
                           const HistogramCounts& counts, int64_t totalCount, const PointInfoWords& words)
{
    // A kind outside 0 to 9 falls back to 0, which keeps both array accesses below in range.
    const int kind = histogramKind >= 0 && histogramKind < 10 ? histogramKind : 0;
    // Palettes are indexed by window type, the names further down by the kind alone, hence the
    // offset here only.
    const LegendPalette& legend =
        data.LegendPalettes[static_cast<std::size_t>(WindowTypes::FirstEndValue + kind)];
    const double min = legend.MinValue;
    const double max = legend.MaxValue;
    // The width is split into 34 slots: one at each edge for the values below and above the range,
    // and two for each of the 16 classes between. At 680 pixels a slot is 20, so the classes run
    // from 20 to 660 and take 40 pixels each.
    const int slot = width / 34;
    const int c = ValueToClassIndex(slot, width - slot, 16, x);
    // A count is in cells of 0.01 m², so 2500 cells give 25.0 m².
    double area = static_cast<double>(counts[static_cast<std::size_t>(c)]) / 100.0;
    double total = static_cast<double>(totalCount) / 100.0;
    // With nothing counted the division below would be by zero; the tiny total prints as 0.0 and
    // the share becomes 0.0 %.
    if (total < 0.0001) {
        total = 0.0001;
        area = 0.0;
    }
    const double share = 100.0 * area / total;
    // Classes 0 and 17 are open-ended and show only the limit. The others show their middle: with
    // a range of 0 to 160, class 3 gives 30 - 5 = 25, the centre of 20 to 30.
    QString range;
    if (c == 0)
        range = QStringLiteral("< ") + f("%.1f", min);
    else if (c == 17)
        range = QStringLiteral("> ") + f("%.1f", max);
    else
        range = f("%.1f", min + c * (max - min) / 16.0 - (max - min) / 32.0);
    return data.AlternativeValues[static_cast<std::size_t>(kind)].Name + u' ' + words.Mean +
           QStringLiteral(": ") + range + QStringLiteral("; ") + words.Level + QStringLiteral(": ") +
           QString::number(c) + QStringLiteral("; ") + words.Area + QStringLiteral(": ") + f("%.1f", area) +
           u' ' + words.Of + u' ' + f("%.1f", total) + u' ' + words.SquareMetres + QStringLiteral(" (") +
           f("%.1f", share) + QStringLiteral("%)");
}

QString PointInfoText(const GlobalDataBlock& data, const GraphicWindowState& s, int x, int y,
                      const PointInfoContext& context)
{
    const int type = s.WindowType;
    const PointInfoWords& w = context.Words;
    if (type == WindowTypes::SectionChart || type == WindowTypes::VoidContent ||
        type == WindowTypes::Priority)
        return {};
    if (type == WindowTypes::Histogram) {
        // Stands in for missing counts, so that the text still appears with zero area. It is
        // static because the function takes the counts by reference and they never change.
        static const HistogramCounts none{};
        return HistogramPointText(data, s.HistogramKind, s.RasterWidth, x,
                                  context.Counts ? *context.Counts : none,
                                  context.Counts ? context.TotalCount : 0, w);
    }

    // A pixel outside the raster, or a window whose cells cannot be used, leaves all three layers
    // at 0.
    uint32_t l0 = 0, l1 = 0, l2 = 0;
    if (CellsUsable(s) && x >= 0 && y >= 0 && x < s.RasterWidth && y < s.RasterHeight) {
        l0 = CellLayer(s, 0, x, y);
        l1 = CellLayer(s, 1, x, y);
        l2 = CellLayer(s, 2, x, y);
    }
    const auto& records = data.RecordStore.Records;
    // Layers 0 and 1 hold the positions of the cell's last record and the one before. Each is
    // checked for being linked before it is followed, as GetAt is only called for entries still in
    // the list.
    const RecordListEntry* last = records.isLinked(l0) ? &records.GetAt(l0) : nullptr;
    const RecordListEntry* before = records.isLinked(l1) ? &records.GetAt(l1) : nullptr;
    const bool usLength = data.UnitFlags.Length != 0;
    const double footFactor = usLength ? UnitFactor::MetresPerFoot : 1.0;
    // Latitude comes first here, while positionPart takes longitude first.
    const auto [latitude, longitude] = PixelToWorld(s, x, y);

    if (!last) {
        const QString p = positionPart(longitude, latitude, w);
        switch (type) {
        case WindowTypes::Passes: {
            // A float keeps the half when the count is halved: 3 prints as 1.5 and 4 as 2, since
            // %g drops trailing zeros.
            float passes = static_cast<float>(l2);
            if (data.SettingSlots.intAt(ProjectSettings::HalvePassCount) != 0)
                passes /= 2.0f;
            return p + u'{' + w.NoData + QStringLiteral("};") + w.Passes + u':' + f("%g", passes);
        }
        case WindowTypes::AltitudeRelative: {
            // There is no record to ask about, so a zeroed entry carries just the clicked position
            // to the design height function.
            RecordListEntry here{};
            here.Record.Latitude = latitude;
            here.Record.Longitude = longitude;
            const double design = context.DesignHeightAt ? context.DesignHeightAt(here) : 0.0;
            return p + QStringLiteral("{Sollhöhe=") + f("%.3f", design) + u'}';
        }
        default:
            return p + u'{' + w.NoData + u'}';
        }
    }

    const MeasurementRecord& r = last->Record;
    // The start ends with a semicolon, so each branch appends its value directly.
    const QString head = recordPart(data, r, w);
    switch (type) {
    case WindowTypes::Passes: {
        float passes = static_cast<float>(l2);
        if (data.SettingSlots.intAt(ProjectSettings::HalvePassCount) != 0)
            passes /= 2.0f;
        return head + w.Passes + u':' + f("%g", passes);
    }
    case WindowTypes::Zsw:
        return head + context.Caption + u':' + f("%.1f", ZswValue(r));
    case WindowTypes::CompactionDegree:
        // In this window layer 2 packs two numbers: passes in the upper 16 bits, degree of
        // compaction times 10 in the lower. 0x000403DE reads as 4 passes and 990, shown as 99.00
        // %.
        return head + w.Passes + u':' + QString::number(l2 >> 16) + u';' + context.Caption + u':' +
               f("%.2f", (l2 & 0xFFFFu) * 0.1) + u'%';
    case WindowTypes::ZswChange: {
        // Change in percent of the earlier value: from 40 to 50 gives 25.0. Without an earlier
        // record, or with 0 there, it stays 0.0 instead of dividing by zero.
        double change = 0.0;
        if (before && before->Record.ZSW != 0)
            change = 100.0 / before->Record.ZSW * (r.ZSW - before->Record.ZSW);
        return head + context.Caption + u':' + f("%.1f", change);
    }
    case WindowTypes::Altitude:
        return head + context.Caption + u':' + f("%.1f", r.Altitude / footFactor) +
               data.UnitTexts.MediumLength;
    case WindowTypes::AltitudeRelative: {
        // Both heights are in metres, so the difference is taken first and converted to feet
        // afterwards.
        const double design = context.DesignHeightAt ? context.DesignHeightAt(*last) : 0.0;
        return head + context.Caption + u':' + f("%.1f", (r.Altitude - design) / footFactor) +
               data.UnitTexts.MediumLength;
    }
    default:
        break;
    }
    // This range check is what makes the index in endValueShown valid.
    if (type >= WindowTypes::FirstEndValue && type < WindowTypes::Count) {
        const auto [value, unit] = endValueShown(data, r, s);
        return head + context.Caption + u':' + f("%.1f", value) + unit;
    }
    return {};
}
