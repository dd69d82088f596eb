/*
 * Finds the records whose footprint covers one point by rasterising candidates into a scratch
 * window centred on that point and testing a single pixel. SectionRecordsAtPoint walks the record
 * list from its head, drops distant records with metresToSegment, and has covers check the areas
 * of the rest. The row limits that covers reads belong to the scratch window and not to an area,
 * so each area is tested before the next one is computed.
 */
#include "mapview/SectionRecords.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "mapview/Footprint.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Rows and columns are half-open: RowLeft 10 and RowRight 12 cover columns 10 and 11. An area
// without rows covers nothing.
bool covers(const CellArea& a, const GraphicWindowState& s, int cx, int cy)
{
    if (!(a.Bottom > a.Top) || cy < a.Top || cy >= a.Bottom || cy < 0 ||
        cy >= static_cast<int>(s.RowLeft.size()))
        return false;
    return s.RowLeft[static_cast<std::size_t>(cy)] <= cx && cx < s.RowRight[static_cast<std::size_t>(cy)];
}

// Metres from the point to the segment between two positions (a point when both are equal).
double metresToSegment(double n0, double e0, double n1, double e1)
{
    const double dn = n1 - n0;
    const double de = e1 - e0;
    const double len2 = dn * dn + de * de;
    // The point looked at is the origin, as both ends are offsets from it; t is where the
    // perpendicular meets the line. From (-1, 3) to (3, 3) t is 4 / 16 = 0.25, the foot is (0, 3)
    // and the distance 3.
    double t = len2 > 0.0 ? -(n0 * dn + e0 * de) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(n0 + t * dn, e0 + t * de);
}

} // namespace

std::vector<uint32_t> SectionRecordsAtPoint(const GlobalDataBlock& data, const GraphicWindowState& window,
                                            double displayPixelsPerMetre, double longitude, double latitude,
                                            int layer)
{
    std::vector<uint32_t> out;
    GraphicWindowState s;
    s.WindowType = window.WindowType;
    s.RasterWidth = std::max(window.RasterWidth, 1);
    s.RasterHeight = std::max(window.RasterHeight, 1);
    s.RowLeft.assign(static_cast<std::size_t>(s.RasterHeight), 0);
    s.RowRight.assign(static_cast<std::size_t>(s.RasterHeight), 0);
    WindowView& v = s.View;
    v.CentreLongitude = longitude;
    v.CentreLatitude = latitude;
    v.CentrePixelX = window.View.CentrePixelX;
    v.CentrePixelY = window.View.CentrePixelY;
    v.Rotation = window.View.Rotation;
    v.ZoomValue = 25;
    v.PixelsPerMetre = displayPixelsPerMetre / 25.0;
    v.MetresPerPixel = 1.0 / v.PixelsPerMetre;
    v.CosCentreLatitude = std::cos(latitude * RadiansPerDegree);
    v.MetresPerDegreeLongitude = v.CosCentreLatitude * MetresPerDegreeLatitude;
    v.DegreesLongitudePerMetre = 1.0 / v.MetresPerDegreeLongitude;
    const int cx = v.CentrePixelX;
    const int cy = v.CentrePixelY;
    // Written as a negation so that NaN fails too; an unusable scale gives an empty list.
    if (!(v.PixelsPerMetre > 0.0) || !std::isfinite(v.PixelsPerMetre))
        return out;

    auto offset = [&](const MeasurementRecord& r) {
        return std::pair<double, double>{(r.Latitude - latitude) * MetresPerDegreeLatitude,
                                         (r.Longitude - longitude) * v.MetresPerDegreeLongitude};
    };
    std::lock_guard lock(data.RecordStore.Lock);
    const auto& records = data.RecordStore.Records;
    uint32_t last = 0;
    uint32_t beforeLast = 0;
    // Takes back the front entry and moves last back with it. Only one step is remembered, so
    // beforeLast stays 0 until the next insertion.
    auto dropNewest = [&] {
        if (!out.empty())
            out.erase(out.begin());
        last = beforeLast;
        beforeLast = 0;
    };
    for (POSITION pos = records.GetHeadPosition(); pos != 0;) {
        const POSITION here = pos;
        const RecordListEntry& r = records.GetNext(pos);
        if (layer >= 0 && r.Record.Schicht != layer)
            continue;
        const POSITION prev = PreviousRecordPosition(data, r);
        // A footprint reaches at most 1.5 half drum lines (at least 5 pixels) beyond its track: the rest
        // cannot cover the point and would change nothing.
        const double half = std::max(r.Record.Bandagenbreite / 2000.0, 5.0 * v.MetresPerPixel);
        const auto [n0, e0] = offset(r.Record);
        double n1 = n0;
        double e1 = e0;
        double reach = half;
        if (LinkBits(r.Record) != LinkKind::Isolated && prev != 0) {
            const MeasurementRecord& p = records.GetAt(prev).Record;
            std::tie(n1, e1) = offset(p);
            reach = std::max(reach, std::max(p.Bandagenbreite / 2000.0, 5.0 * v.MetresPerPixel));
        }
        if (metresToSegment(n0, e0, n1, e1) > 1.5 * reach + 4.0 * v.MetresPerPixel)
            continue;
        // Done before the fill: the predecessor can lose the point even when the new footprint
        // misses it.
        if (LinkBits(r.Record) == LinkKind::JoinedToIsolated) {
            const CellArea erase = GetBereichZumLoeschen(s, r);
            if (covers(erase, s, cx, cy) && prev != 0 && last == prev)
                dropNewest();
        }
        const CellArea fill = GetBereichZumAusfuellen(s, data, r);
        if (covers(fill, s, cx, cy)) {
            // The newest entry is this record's own predecessor, so both are one pass. With X
            // listed, A and then its follower B give [A, X], then [B, X]; had another record
            // covered the point in between, A and B would both stay.
            if (prev != 0 && last == prev)
                dropNewest();
            beforeLast = last;
            last = here;
            out.insert(out.begin(), here);
        }
    }
    return out;
}
