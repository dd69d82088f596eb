#include "mapview/Footprint.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

FootprintMessageHook& messageHook()
{
    static FootprintMessageHook hook;
    return hook;
}

void reportMessage(const QString& text)
{
    if (const auto& hook = messageHook()) {
        hook(text);
        return;
    }
    WriteExceptLog(text.toLatin1() + "\r\n");
}

// Rows the footprint may write: the raster, held to the row arrays.
int usableRows(const GraphicWindowState& s, std::span<const int32_t> rowLeft,
               std::span<const int32_t> rowRight)
{
    const std::size_t rows = std::min(rowLeft.size(), rowRight.size());
    return static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(s.RasterHeight, 0)), rows));
}

void resetRows(std::span<int32_t> rowLeft, std::span<int32_t> rowRight, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        rowLeft[static_cast<std::size_t>(y)] = INT32_MAX;
        rowRight[static_cast<std::size_t>(y)] = INT32_MIN;
    }
}

int heldHeight(std::span<int32_t> rowLeft, std::span<int32_t> rowRight, int height)
{
    const std::size_t rows = std::min(rowLeft.size(), rowRight.size());
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(height, 0)), rows));
}

} // namespace

void SetFootprintMessageHook(FootprintMessageHook hook)
{
    messageHook() = std::move(hook);
}

namespace {

// The drum line about the record's pixel p: the one sine and cosine a record needs.
DrumLine drumLineAbout(const WindowView& v, QPoint p, const RecordListEntry& r)
{
    double h = r.Record.Bandagenbreite * v.PixelsPerMetre / 2000.0;
    if (h < 5.0)
        h = 5.0;
    const double theta = static_cast<double>(r.Heading) + v.Rotation;
    const auto [ix, iy] = FromPolarToPixels(h, theta);
    return {QPoint(p.x() - ix, p.y() - iy), QPoint(p.x() + ix, p.y() + iy)};
}

} // namespace

DrumLine DrumLineWith(const PixelProjector& projector, const WindowView& view, const RecordListEntry& r)
{
    return drumLineAbout(view, projector.pixel(r.Record.Longitude, r.Record.Latitude), r);
}

DrumLine GetSenkrechte(const GraphicWindowState& s, const RecordListEntry& r)
{
    const double latitude = r.Record.Latitude;
    const double longitude = r.Record.Longitude;
    const QPoint p = LatLonToPixel(s, longitude, latitude);
    double h = r.Record.Bandagenbreite * s.View.PixelsPerMetre / 2000.0;
    if (h < 5.0)
        h = 5.0;
    const double theta = static_cast<double>(r.Heading) + s.View.Rotation;
    const auto [ix, iy] = FromPolarToPixels(h, theta);
    return {QPoint(p.x() - ix, p.y() - iy), QPoint(p.x() + ix, p.y() + iy)};
}

POSITION OwnRecordPosition(const GlobalDataBlock& data, const RecordListEntry& r)
{
    const uint8_t m = r.Record.Maschine;
    if (m >= data.MachineCount.load(std::memory_order_relaxed))
        return 0;
    const auto& list = data.MachineRows[m].PositionList;
    if (!list.isLinked(r.MachinePosition))
        return 0;
    return list.GetAt(r.MachinePosition);
}

namespace {

// `OwnRecordPosition` and `PreviousRecordPosition` from one look at the record's machine node.
POSITION ownAndPrevious(const GlobalDataBlock& data, const RecordListEntry& r, POSITION& prev)
{
    prev = 0;
    const uint8_t m = r.Record.Maschine;
    if (m >= data.MachineCount.load(std::memory_order_relaxed))
        return 0;
    const auto& list = data.MachineRows[m].PositionList;
    POSITION node = r.MachinePosition;
    if (!list.isLinked(node))
        return 0;
    const POSITION own = list.GetPrev(node);
    if (node != 0) {
        const POSITION before = list.GetAt(node);
        prev = data.RecordStore.Records.isLinked(before) ? before : 0;
    }
    return own;
}

} // namespace

POSITION PreviousRecordPosition(const GlobalDataBlock& data, const RecordListEntry& r)
{
    POSITION prev = 0;
    ownAndPrevious(data, r, prev);
    return prev;
}

namespace {

bool sameProjection(const WindowView& a, const WindowView& b)
{
    return a.CentreLatitude == b.CentreLatitude && a.CentreLongitude == b.CentreLongitude &&
           a.MetresPerDegreeLongitude == b.MetresPerDegreeLongitude && a.PixelsPerMetre == b.PixelsPerMetre &&
           a.Rotation == b.Rotation && a.CentrePixelX == b.CentrePixelX && a.CentrePixelY == b.CentrePixelY;
}

bool memoFits(const DrumLineMemo& m, POSITION pos, const RecordListEntry& r)
{
    return m.Position == pos && m.Heading == r.Heading && m.Width == r.Record.Bandagenbreite &&
           m.Latitude == r.Record.Latitude && m.Longitude == r.Record.Longitude;
}

// The drum line of a record, remembered per machine: a joined record needs
// its predecessor's line, which that record computed when it was painted.
[[gnu::always_inline]] inline DrumLine memoDrumLine(const GraphicWindowState& s, DrumLineMemos& memos,
                                                    POSITION pos, const RecordListEntry& r)
{
    DrumLineMemo& m = memos[r.Record.Maschine];
    if (pos != 0 && memoFits(m, pos, r))
        return m.Line;
    const QPoint p = s.MemoProjector.pixel(r.Record.Longitude, r.Record.Latitude);
    double h = r.Record.Bandagenbreite * s.MemoView.PixelsPerMetre / 2000.0;
    if (h < 5.0)
        h = 5.0;
    const double theta = static_cast<double>(r.Heading) + s.MemoView.Rotation;
    // A drum's heading drifts little from record to record: its offsets mostly stay, without a sine.
    if (!(h == m.OffsetRadius && std::fabs(theta - m.OffsetAngle) * h < m.OffsetSlack)) {
        const auto [ix, iy] = FromPolarToPixels(h, theta, m.OffsetSlack);
        m.OffsetRadius = h;
        m.OffsetAngle = theta;
        m.OffsetX = ix;
        m.OffsetY = iy;
    }
    const DrumLine line{QPoint(p.x() - m.OffsetX, p.y() - m.OffsetY),
                        QPoint(p.x() + m.OffsetX, p.y() + m.OffsetY)};
    m.Position = pos;
    m.Heading = r.Heading;
    m.Width = r.Record.Bandagenbreite;
    m.Latitude = r.Record.Latitude;
    m.Longitude = r.Record.Longitude;
    m.Line = line;
    return line;
}

} // namespace

void FitDrumLineMemo(GraphicWindowState& s)
{
    if (!sameProjection(s.View, s.MemoView)) {
        s.DrumLineMemos.fill(DrumLineMemo{});
        s.MemoView = s.View;
        s.MemoProjector = PixelProjector(s.View);
    }
}

FootprintShape FillShape(GraphicWindowState& s, const GlobalDataBlock& data, const RecordListEntry& r)
{
    FitDrumLineMemo(s);
    return FillShapeWith(s, s.DrumLineMemos, data, r);
}

FootprintShape FillShapeWith(const GraphicWindowState& s, DrumLineMemos& memos, const GlobalDataBlock& data,
                             const RecordListEntry& r)
{
    FootprintShape shape;
    if (LinkBits(r.Record) != LinkKind::Isolated) {
        POSITION prev = 0;
        const POSITION own = ownAndPrevious(data, r, prev);
        if (prev == 0)
            return shape;
        const DrumLine before = memoDrumLine(s, memos, prev, data.RecordStore.Records.GetAt(prev));
        shape.own = own;
        shape.prev = prev;
        const DrumLine now = memoDrumLine(s, memos, shape.own, r);
        shape.kind = FootprintShape::Kind::Quad;
        shape.corners = {now.A, now.B, before.B, before.A};
        return shape;
    }
    shape.own = OwnRecordPosition(data, r);
    const DrumLine now = memoDrumLine(s, memos, shape.own, r);
    shape.kind = FootprintShape::Kind::Disc;
    shape.corners = {now.A, now.B, now.B, now.A};
    return shape;
}

FootprintShape EraseShape(const GraphicWindowState& s, const RecordListEntry& r)
{
    const DrumLine d = GetSenkrechte(s, r);
    const int hx = (d.B.x() - d.A.x()) / 2;
    const int hy = (d.B.y() - d.A.y()) / 2;
    FootprintShape shape;
    shape.kind = FootprintShape::Kind::Quad;
    shape.corners = {d.A, d.B, QPoint(d.B.x() - hy, d.B.y() + hx), QPoint(d.A.x() - hy, d.A.y() + hx)};
    return shape;
}

namespace {

struct Disc
{
    int cx, cy, radius;
};

Disc discOf(QPoint a, QPoint b)
{
    int radius = RoundToPixel(
        std::hypot(static_cast<double>(b.x()) - a.x(), static_cast<double>(b.y()) - a.y()) / 2.0);
    if (radius <= 0)
        radius = 1;
    return {(a.x() + b.x()) / 2, (a.y() + b.y()) / 2, radius};
}

} // namespace

bool FootprintShape::mayCover(QPoint p) const
{
    switch (kind) {
    case Kind::None:
        return false;
    case Kind::Disc: {
        const Disc d = discOf(corners[0], corners[1]);
        return p.x() >= d.cx - d.radius && p.x() <= d.cx + d.radius && p.y() >= d.cy - d.radius &&
               p.y() <= d.cy + d.radius;
    }
    case Kind::Quad:
        break;
    }
    const auto [minX, maxX] = std::minmax({corners[0].x(), corners[1].x(), corners[2].x(), corners[3].x()});
    const auto [minY, maxY] = std::minmax({corners[0].y(), corners[1].y(), corners[2].y(), corners[3].y()});
    return p.x() >= minX && p.x() <= maxX && p.y() >= minY && p.y() <= maxY;
}

CellArea RasteriseShape(GraphicWindowState& s, const FootprintShape& shape)
{
    return RasteriseShapeInto(s, shape, s.RowLeft, s.RowRight);
}

CellArea RasteriseShapeInto(const GraphicWindowState& s, const FootprintShape& shape,
                            std::span<int32_t> rowLeft, std::span<int32_t> rowRight)
{
    const int h = usableRows(s, rowLeft, rowRight);
    switch (shape.kind) {
    case FootprintShape::Kind::None:
        return {};
    case FootprintShape::Kind::Disc:
        return GetLeftKreisIndex(shape.corners[0], shape.corners[1], rowLeft, rowRight, s.RasterWidth, h);
    case FootprintShape::Kind::Quad:
        break;
    }
    return GetLeftViereckIndex(shape.corners[0], shape.corners[1], shape.corners[2], shape.corners[3],
                               rowLeft, rowRight, s.RasterWidth, h);
}

CellArea GetBereichZumAusfuellen(GraphicWindowState& s, const GlobalDataBlock& data, const RecordListEntry& r)
{
    return RasteriseShape(s, FillShape(s, data, r));
}

CellArea GetBereichZumLoeschen(GraphicWindowState& s, const RecordListEntry& r)
{
    return RasteriseShape(s, EraseShape(s, r));
}

namespace {

// The walk of `GetLinienIndex`: hands the pixels of each row of the segment p-q to plot(from, to, row) as
// one run [from, to), in walk order. Inlined: a quadrilateral walks its edges per record.
template <typename Plot> [[gnu::always_inline]] inline void walkEdge(QPoint p, QPoint q, Plot&& plotRun)
{
    if (q.x() < p.x())
        std::swap(p, q);
    const int dx = q.x() - p.x();
    const int dy = q.y() - p.y();
    const int a = dy < 0 ? -dy : dy;
    const int step = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    int e1 = a / 2;
    const int e2 = dx / 2;
    int x = p.x();
    int y = p.y();
    if (dx < a) {
        plotRun(x, x + 1, y);
        for (int i = 0; i < a; ++i) {
            e1 += dx;
            if (e1 >= a) {
                e1 -= a;
                ++x;
            }
            y += step;
            plotRun(x, x + 1, y);
        }
    } else {
        // Flat: the pixels of one row form a run; only its ends can move the row's bounds, so the walk
        // jumps from the end of one run to the next. A run is k = ceil(r / a) pixels, r = dx - e2 the error
        // term's distance to dx. After the first run r lies in (dx - a, dx], so every later run is c or
        // c - 1 pixels (c = ceil(dx / a)): one comparison instead of a division per row.
        int runStart = x;
        int left = dx;
        if (a > 0) {
            const int c = (dx + a - 1) / a;
            const int longRun = (c - 1) * a; // r above this: a run of c
            int r = dx - e2;
            int k = (r + a - 1) / a;
            while (k <= left) {
                x += k;
                left -= k;
                r += dx - k * a;
                plotRun(runStart, x, y);
                y += step;
                runStart = x;
                k = r > longRun ? c : c - 1;
            }
        }
        x += left;
        plotRun(runStart, x + 1, y);
    }
}

// Widens row py's bounds by [from, to); rows outside 0 to h - 1 are skipped unless the caller knows there
// are none.
template <bool Clip>
[[gnu::always_inline]] inline void widenRow(int32_t* rowLeft, int32_t* rowRight, int h, int from, int to,
                                            int py)
{
    if (Clip && (py < 0 || py >= h))
        return;
    rowLeft[py] = std::min(rowLeft[py], from);
    rowRight[py] = std::max(rowRight[py], to);
}

template <bool Clip>
[[gnu::always_inline]] inline void widenByEdge(QPoint p, QPoint q, int32_t* rowLeft, int32_t* rowRight, int h)
{
    walkEdge(p, q, [=](int from, int to, int py) { widenRow<Clip>(rowLeft, rowRight, h, from, to, py); });
}

// Widens by the segment p-q and by the same segment moved by t: one walk for both.
template <bool Clip>
[[gnu::always_inline]] inline void widenByEdgeTwice(QPoint p, QPoint q, QPoint t, int32_t* rowLeft,
                                                    int32_t* rowRight, int h)
{
    const int tx = t.x();
    const int ty = t.y();
    walkEdge(p, q, [=](int from, int to, int py) {
        widenRow<Clip>(rowLeft, rowRight, h, from, to, py);
        widenRow<Clip>(rowLeft, rowRight, h, from + tx, to + tx, py + ty);
    });
}

template <bool Clip>
void widenByQuad(QPoint p1, QPoint p2, QPoint p3, QPoint p4, int32_t* rowLeft, int32_t* rowRight, int h)
{
    // A walk depends only on the segment's extent, not on where it starts: when the drum lines at both ends
    // are alike (mostly so: a drum's heading changes slowly), the quadrilateral is a parallelogram whose
    // opposite edges are the same walk moved.
    if (p2 - p1 == p3 - p4) {
        widenByEdgeTwice<Clip>(p1, p2, p4 - p1, rowLeft, rowRight, h);
        widenByEdgeTwice<Clip>(p2, p3, p1 - p2, rowLeft, rowRight, h);
        return;
    }
    widenByEdge<Clip>(p1, p2, rowLeft, rowRight, h);
    widenByEdge<Clip>(p2, p3, rowLeft, rowRight, h);
    widenByEdge<Clip>(p3, p4, rowLeft, rowRight, h);
    widenByEdge<Clip>(p4, p1, rowLeft, rowRight, h);
}

} // namespace

CellArea GetLeftViereckIndex(QPoint p1, QPoint p2, QPoint p3, QPoint p4, std::span<int32_t> rowLeft,
                             std::span<int32_t> rowRight, int width, int height)
{
    const int h = heldHeight(rowLeft, rowRight, height);
    // Pairwise: the initializer-list forms walk their list with a branch per element.
    const int minY = std::min(std::min(p1.y(), p2.y()), std::min(p3.y(), p4.y()));
    const int maxY = std::max(std::max(p1.y(), p2.y()), std::max(p3.y(), p4.y()));
    const int minX = std::min(std::min(p1.x(), p2.x()), std::min(p3.x(), p4.x()));
    const int maxX = std::max(std::max(p1.x(), p2.x()), std::max(p3.x(), p4.x()));
    const int top = std::max(minY, 0);
    const int bottom = std::min(maxY + 1, h);
    const int left = std::max(minX, 0);
    const int right = std::min(maxX + 1, width);
    if (!(top < bottom && left < right))
        return {};
    int32_t* l = rowLeft.data();
    int32_t* r = rowRight.data();
    // Every edge stays within the corners' rows: inside the window, no row needs a check.
    if (top == minY && bottom == maxY + 1 && p2 - p1 == p3 - p4) {
        // The common parallelogram: the first edge's rows take its runs as they are (one run a row) instead
        // of being emptied and widened; the opposite edge is those rows again, moved.
        const int lo = std::min(p1.y(), p2.y());
        const int hi = std::max(p1.y(), p2.y());
        resetRows(rowLeft, rowRight, top, lo);
        resetRows(rowLeft, rowRight, hi + 1, bottom);
        walkEdge(p1, p2, [=](int from, int to, int py) {
            l[py] = from;
            r[py] = to;
        });
        const int tx = p4.x() - p1.x();
        const int ty = p4.y() - p1.y();
        // Row y moves to row y + ty: rows are read before anything moves onto them.
        if (ty >= 0) {
            for (int y = hi; y >= lo; --y)
                widenRow<false>(l, r, h, l[y] + tx, r[y] + tx, y + ty);
        } else {
            for (int y = lo; y <= hi; ++y)
                widenRow<false>(l, r, h, l[y] + tx, r[y] + tx, y + ty);
        }
        widenByEdgeTwice<false>(p2, p3, p1 - p2, l, r, h);
        return {left, top, right, bottom};
    }
    resetRows(rowLeft, rowRight, top, bottom);
    if (top == minY && bottom == maxY + 1)
        widenByQuad<false>(p1, p2, p3, p4, l, r, h);
    else
        widenByQuad<true>(p1, p2, p3, p4, l, r, h);
    return {left, top, right, bottom};
}

void GetLinienIndex(QPoint p, QPoint q, std::span<int32_t> rowLeft, std::span<int32_t> rowRight, int height)
{
    widenByEdge<true>(p, q, rowLeft.data(), rowRight.data(), heldHeight(rowLeft, rowRight, height));
}

CellArea GetLeftKreisIndex(QPoint a, QPoint b, std::span<int32_t> rowLeft, std::span<int32_t> rowRight,
                           int width, int height)
{
    const int h = heldHeight(rowLeft, rowRight, height);
    const auto [cx, cy, radius] = discOf(a, b);
    const int top = std::max(cy - radius, 0);
    const int bottom = std::min(cy + radius + 1, h);
    const int left = std::max(cx - radius, 0);
    const int right = std::min(cx + radius + 1, width);
    if (!(top < bottom && left < right))
        return {};
    resetRows(rowLeft, rowRight, top, bottom);
    auto assign = [&](int row, int from, int to) {
        if (row < 0 || row >= h)
            return;
        rowLeft[static_cast<std::size_t>(row)] = from;
        rowRight[static_cast<std::size_t>(row)] = to;
    };
    int i = 0;
    int j = radius - 1;
    double f = 0.0;
    while (i <= j) {
        assign(cy + j, cx - i, cx + i + 1);
        assign(cy - j, cx - i, cx + i + 1);
        assign(cy + i, cx - j, cx + j + 1);
        assign(cy - i, cx - j, cx + j + 1);
        ++i;
        f += 1.0 / radius;
        // The running sum can pass 1 by a rounding step; arccos is not defined there.
        j = f >= 1.0 ? 0 : static_cast<int>(radius * std::sin(std::acos(f)));
    }
    return {left, top, right, bottom};
}

double HeadingSteps::cosine(uint8_t m, double latitude)
{
    Last& last = mLast[m];
    last.trig = last.known ? last.trig.near(last.latitude, latitude) : LatitudeTrig::exact(latitude);
    last.known = true;
    last.latitude = latitude;
    return last.trig.cos;
}

void SetHeadingAndLinkBits(GlobalDataBlock& data, POSITION pos, HeadingSteps& steps)
{
    auto& records = data.RecordStore.Records;
    if (!records.isLinked(pos))
        return;
    RecordListEntry& r = records.GetAt(pos);
    r.Record.DatenStatus = static_cast<uint16_t>(r.Record.DatenStatus & ~RecordStatus::JoinMask);
    r.Heading = IsolatedHeading;

    const uint8_t m = r.Record.Maschine;
    if (m >= data.MachineCount.load(std::memory_order_relaxed))
        return; // never looked up: stays isolated
    auto& list = data.MachineRows[m].PositionList;
    POSITION node = r.MachinePosition;
    if (!list.isLinked(node)) {
        reportMessage(QStringLiteral("EndWerteUmrechnen: Fehler Nr.1"));
        return;
    }
    if (list.GetAt(node) != pos)
        reportMessage(QStringLiteral("EndWerteUmrechnen: Fehler Nr.1"));

    list.GetPrev(node);
    if (node == 0)
        return;
    const POSITION prevPos = list.GetAt(node);
    if (!records.isLinked(prevPos))
        return;
    RecordListEntry& p = records.GetAt(prevPos);

    const double cosPhi = steps.cosine(m, r.Record.Latitude);
    const double dN = (r.Record.Latitude - p.Record.Latitude) * MetresPerDegreeLatitude;
    const double dE = (r.Record.Longitude - p.Record.Longitude) * cosPhi * MetresPerDegreeLatitude;
    const Polar step = ToPolar(dN, dE);
    if (!(step.Radius <= 5.0))
        return;

    auto setLink = [&r](int bits) {
        r.Record.DatenStatus = static_cast<uint16_t>((r.Record.DatenStatus & ~RecordStatus::JoinMask) |
                                                     (bits << RecordStatus::JoinShift));
    };
    setLink(LinkKind::JoinedToIsolated);
    r.Heading = static_cast<float>(step.Angle - std::numbers::pi / 2);

    if (LinkBits(p.Record) == LinkKind::Isolated) {
        p.Heading = r.Heading;
        return;
    }
    list.GetPrev(node);
    if (node == 0)
        return;
    const POSITION beforePos = list.GetAt(node);
    if (!records.isLinked(beforePos))
        return;
    const RecordListEntry& q = records.GetAt(beforePos);
    const double gN = (p.Record.Latitude - q.Record.Latitude) * MetresPerDegreeLatitude;
    const double gE = (p.Record.Longitude - q.Record.Longitude) * cosPhi * MetresPerDegreeLatitude;
    const double c = (gN * dN + gE * dE) / (std::hypot(gN, gE) * step.Radius);
    setLink(c > 0.5 ? LinkKind::Joined : LinkKind::Isolated);
}
