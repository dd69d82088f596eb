/*
 * Computes pixel positions and texts for a map's scale axis and formats the caption of a passes
 * window. MapScaleSegment picks the unit and the segment size from the zoom; ComputeMapAxes takes
 * its whole layout from that segment width, placing the bar, the labels below it, the scale text
 * and then the caption from left to right. Nothing is drawn or stored here.
 */
#include "mapview/MapAxes.h"

#include "core/DrawTextFormat.h"
#include "core/TextHelpers.h"

namespace {

constexpr uint32_t kGrey = 0x00DCDCDC; // RGB(220, 220, 220)
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kCentred =
    DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;
constexpr uint32_t kLeft =
    DrawFormat::Left | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;

int32_t roundPixels(double v)
{
    return static_cast<int32_t>(RoundHalfAway(v));
}

} // namespace

ScaleSegment MapScaleSegment(double displayPixelsPerMetre, int32_t zoom, bool usUnits)
{
    ScaleSegment s;
    const double n = zoom;
    if (!usUnits) {
        s.Width = roundPixels(displayPixelsPerMetre / 100.0);
        s.Length = n * 0.01;
        // Exactly 1000 m stays in metres. A zoom of 250 gives 2.5 m, 200000 gives 2 km and 50
        // gives 500 mm.
        if (s.Length > 1000.0) {
            s.Unit = ScaleSegment::UnitKind::Large;
            s.Length /= 1000.0;
        } else if (s.Length < 1.0) {
            s.Unit = ScaleSegment::UnitKind::Small;
            s.Length *= 1000.0;
        }
        return s;
    }
    s.Width = roundPixels(0.01524 * displayPixelsPerMetre);
    const double ground = n * 0.01524; // metres of one 0.05 ft segment
    if (ground > 1000.0) {
        // Width and length change together, because a mile segment stands for 2 cm of screen: at
        // 3779 pixels per metre it is 76 pixels wide instead of 58, and a zoom of 100000 labels it
        // about 1.24 miles.
        s.Width = roundPixels(0.02 * displayPixelsPerMetre);
        s.Unit = ScaleSegment::UnitKind::Large;
        s.Length = n * 0.02 / 1609.344;
    } else if (ground < 1.0) {
        s.Unit = ScaleSegment::UnitKind::Small;
        s.Length = n * 0.6;
    } else {
        s.Length = n * 0.05;
    }
    return s;
}

MapAxesContent ComputeMapAxes(const MapAxesInput& in)
{
    MapAxesContent out;
    const ScaleSegment seg = MapScaleSegment(in.DisplayPixelsPerMetre, in.ZoomValue, in.UsUnits);
    const int32_t sw = seg.Width;
    const int32_t hs = sw / 2;
    const int32_t ch = in.CharCell.height();
    const int32_t xw = in.Client.width();
    const int32_t xh = in.Client.height();
    for (int k = 0; k < 4; ++k)
        out.Boxes.push_back({hs + k * sw, 1, hs + (k + 1) * sw, ch - 1, k % 2 == 0 ? kGrey : kWhite});

    const QString unit = seg.Unit == ScaleSegment::UnitKind::Small   ? in.SmallUnit
                         : seg.Unit == ScaleSegment::UnitKind::Large ? in.LargeUnit
                                                                     : in.MediumUnit;
    // Centred on the bar's left end at hs; 2 * hs keeps that exact when sw is odd. The next two
    // labels are centred on the ends of the second and fourth segments.
    out.Texts.push_back({0, ch - 1, 2 * hs, xh, unit, kCentred});
    out.Texts.push_back({hs + sw, ch - 1, hs + 3 * sw, xh, FormatDouble(2.0 * seg.Length), kCentred});
    out.Texts.push_back({hs + 3 * sw, ch - 1, hs + 5 * sw, xh, FormatDouble(4.0 * seg.Length), kCentred});

    const QString scale =
        in.ScaleWord + QStringLiteral(" 1:") + QString::number(static_cast<uint32_t>(in.ZoomValue));
    const int32_t xs = hs + 4 * sw + sw / 2;
    // Calling an empty std::function would throw, so a missing measure counts as width 0.
    const int32_t width = in.TextWidth ? in.TextWidth(scale) : 0;
    const int32_t xe = xs + width + sw / 5;
    out.Texts.push_back({xs, 0, xe, xh, scale, kLeft});

    // Taken before the push, so the size is the index the caption is about to get.
    out.CaptionIndex = static_cast<int32_t>(out.Texts.size());
    out.Texts.push_back({xe, 0, xw, xh, in.Caption, kLeft});
    return out;
}

QString MeanPassCaption(const QString& typeNameWithUnit, int64_t coveredCells, int64_t passSum,
                        double minPathDifferenceMm, double pixelsPerMetre)
{
    const double minimumPixels = minPathDifferenceMm * pixelsPerMetre * 0.001;
    // The negated test also sends a NaN to the unknown text. 100 mm at 10 pixels per metre is 1
    // pixel and shows a mean; at 5 it is 0.5 and does not.
    if (!(minimumPixels >= 0.8))
        return typeNameWithUnit + QStringLiteral(" \u00D8= --- ");
    const double mean =
        coveredCells > 0 ? static_cast<double>(passSum) / static_cast<double>(coveredCells) : 0.0;
    return typeNameWithUnit + QStringLiteral(" \u00D8=") + QString::number(mean, 'f', 1);
}
