#include "mapview/Histogram.h"

#include "core/DiagnosticLogs.h"
#include "core/DrawTextFormat.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/LegendPalette.h"
#include "core/TextHelpers.h"
#include "core/WindowTransform.h"
#include "mapview/ChartAxes.h"
#include "mapview/Footprint.h"
#include "platform/OleDateTime.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace {

constexpr double kTileMetresPerPixel = 0.1;
constexpr double kTilePixelsPerMetre = 10.0;
constexpr double kMaxTiles = 1e8; //!< per direction; beyond this an area is not a site

/** Holds the cell model's prognosis at one moment while a histogram is counted: one clock reading. */
class FixedNow
{
public:
    explicit FixedNow(CellModel& model) : mModel(model), mSaved(model.FixedNowDays)
    {
        mModel.FixedNowDays = platform::OleDateTime::currentLocal().days();
    }
    ~FixedNow() { mModel.FixedNowDays = mSaved; }
    FixedNow(const FixedNow&) = delete;
    FixedNow& operator=(const FixedNow&) = delete;

private:
    CellModel& mModel;
    double mSaved;
};

/** Points the cell model's class counts of both windows at one block while a histogram is counted. */
class CountsRedirect
{
public:
    CountsRedirect(CellModel& model, HistogramCounts& counts) : mModel(model), mSaved(model.ClassCounts)
    {
        mModel.ClassCounts = {&counts, &counts};
    }
    ~CountsRedirect() { mModel.ClassCounts = mSaved; }
    CountsRedirect(const CountsRedirect&) = delete;
    CountsRedirect& operator=(const CountsRedirect&) = delete;

private:
    CellModel& mModel;
    std::array<HistogramCounts*, 2> mSaved;
};

/** Keeps a window's raster size and view and gives them back at the end. */
class RasterRestore
{
public:
    explicit RasterRestore(GraphicWindowState& s)
        : mState(s), mWidth(s.RasterWidth), mHeight(s.RasterHeight), mView(s.View)
    {
    }
    ~RasterRestore()
    {
        mState.RasterWidth = mWidth;
        mState.RasterHeight = mHeight;
        mState.View = mView;
    }
    RasterRestore(const RasterRestore&) = delete;
    RasterRestore& operator=(const RasterRestore&) = delete;

private:
    GraphicWindowState& mState;
    int32_t mWidth;
    int32_t mHeight;
    WindowView mView;
};

/** The tile grid over an area: tiles of the window's raster at 10 pixels per metre. */
struct TileGrid
{
    int w = 0;
    int h = 0;
    double tw = 0.0; //!< metres across one tile
    double th = 0.0;
    int64_t nx = 0; //!< full tiles across; column nx is the partial one
    int64_t ny = 0;
    double W = 0.0;
    double H = 0.0;
    double rotation = 0.0;
    double M = 0.0; //!< metres per degree of longitude at the area's centre

    bool valid() const { return w > 0 && h > 0 && nx >= 0 && ny >= 0; }
    int tileWidth(int64_t i) const
    {
        return i < nx ? w : static_cast<int>(RoundHalfAway((W - static_cast<double>(nx) * tw) * 10.0));
    }
    int tileHeight(int64_t j) const
    {
        return j < ny ? h : static_cast<int>(RoundHalfAway((H - static_cast<double>(ny) * th) * 10.0));
    }
};

TileGrid makeGrid(const GraphicWindowState& s, const HistogramArea& a)
{
    TileGrid g;
    g.w = s.RasterWidth;
    g.h = s.RasterHeight;
    if (g.w <= 0 || g.h <= 0)
        return g;
    g.tw = g.w / 10.0;
    g.th = g.h / 10.0;
    g.W = a.Width;
    g.H = a.Height;
    g.rotation = s.View.Rotation;
    g.M = std::cos(a.CentreLatitude * RadiansPerDegree) * MetresPerDegreeLatitude;
    const double fx = g.W / g.tw;
    const double fy = g.H / g.th;
    if (!(std::isfinite(fx) && std::isfinite(fy) && fx >= 0.0 && fy >= 0.0 && fx < kMaxTiles &&
          fy < kMaxTiles && std::isfinite(g.rotation) && std::isfinite(g.M))) {
        g.w = g.h = 0; // nothing to count
        return g;
    }
    g.nx = static_cast<int64_t>(std::trunc(fx));
    g.ny = static_cast<int64_t>(std::trunc(fy));
    return g;
}

// The view of tile (i, j): its centre, 10 pixels per metre, the window's rotation.
WindowView tileView(const TileGrid& g, const HistogramArea& a, int64_t i, int64_t j, double displayPpm,
                    double rotation)
{
    const double t = -g.W / 2 + static_cast<double>(i) * g.tw + g.tw / 2;
    const double u = -g.H / 2 + static_cast<double>(j) * g.th + g.th / 2;
    const double n = t * std::cos(rotation) + u * std::sin(rotation);
    const double e = -t * std::sin(rotation) + u * std::cos(rotation);
    WindowView v;
    v.CentreLatitude = a.CentreLatitude + n * DegreesLatitudePerMetre;
    v.CentreLongitude = a.CentreLongitude + e / g.M;
    v.CentrePixelX = g.w / 2;
    v.CentrePixelY = g.h / 2;
    v.CosCentreLatitude = std::cos(a.CentreLatitude * RadiansPerDegree);
    v.MetresPerDegreeLongitude = g.M;
    v.DegreesLongitudePerMetre = 1.0 / g.M;
    v.PixelsPerMetre = kTilePixelsPerMetre;
    v.MetresPerPixel = kTileMetresPerPixel;
    v.ZoomValue = static_cast<int32_t>(RoundHalfAway(displayPpm / 10.0));
    v.Rotation = rotation;
    return v;
}

// Where a position lies in the area, in metres along the window's pixel directions from the area's corner.
std::pair<double, double> areaOffset(const TileGrid& g, const HistogramArea& a, double latitude,
                                     double longitude)
{
    const double n = (latitude - a.CentreLatitude) * MetresPerDegreeLatitude;
    const double e = (longitude - a.CentreLongitude) * g.M;
    const double c = std::cos(g.rotation);
    const double sn = std::sin(g.rotation);
    return {n * c - e * sn + g.W / 2, n * sn + e * c + g.H / 2};
}

using TileKey = std::pair<int64_t, int64_t>; // row j, column i: the order the tiles are counted in

// The records each tile can reach: a record reaches the tiles its footprint (from its machine's previous
// record, with its drum line and the erase area in front of it) may overlap; every other tile it leaves as
// it is. Records keep their list order within a tile.
std::map<TileKey, std::vector<uint32_t>> recordsByTile(const GlobalDataBlock& data, const TileGrid& g,
                                                       const HistogramArea& a)
{
    std::map<TileKey, std::vector<uint32_t>> tiles;
    const auto& records = data.RecordStore.Records;
    for (POSITION pos = records.GetHeadPosition(); pos != 0;) {
        const POSITION here = pos;
        const RecordListEntry& r = records.GetNext(pos);
        if (!(r.Record.DatenStatus & RecordStatus::Shown))
            continue;
        double reach = std::max(r.Record.Bandagenbreite / 2000.0, 0.5);
        auto [t0, u0] = areaOffset(g, a, r.Record.Latitude, r.Record.Longitude);
        double t1 = t0;
        double u1 = u0;
        if (LinkBits(r.Record) != LinkKind::Isolated) {
            if (const POSITION prev = PreviousRecordPosition(data, r)) {
                const MeasurementRecord& p = records.GetAt(prev).Record;
                std::tie(t1, u1) = areaOffset(g, a, p.Latitude, p.Longitude);
                reach = std::max(reach, p.Bandagenbreite / 2000.0);
            }
        }
        // The erase area reaches 1.5 half drum lines from the position; a pixel of rounding on top.
        const double margin = 1.5 * reach + 0.5;
        const double lo[2] = {std::min(t0, t1) - margin, std::min(u0, u1) - margin};
        const double hi[2] = {std::max(t0, t1) + margin, std::max(u0, u1) + margin};
        if (!(std::isfinite(lo[0]) && std::isfinite(lo[1]) && std::isfinite(hi[0]) && std::isfinite(hi[1])))
            continue;
        // Tiles first to last that [from, to] metres reach; first > last when none.
        auto tileRange = [](double from, double to, double size, int64_t last) {
            const double a0 = std::max(std::floor(from / size), 0.0);
            const double a1 = std::min(std::floor(to / size), static_cast<double>(last));
            if (a0 > a1)
                return std::pair<int64_t, int64_t>{1, 0};
            return std::pair<int64_t, int64_t>{static_cast<int64_t>(a0), static_cast<int64_t>(a1)};
        };
        const auto [i0, i1] = tileRange(lo[0], hi[0], g.tw, g.nx);
        const auto [j0, j1] = tileRange(lo[1], hi[1], g.th, g.ny);
        for (int64_t j = j0; j <= j1; ++j)
            for (int64_t i = i0; i <= i1; ++i)
                tiles[{j, i}].push_back(here);
    }
    return tiles;
}

void countTile(CellModel& model, const GlobalDataBlock& data, GraphicWindowState& s, const TileGrid& g,
               const HistogramArea& a, int64_t i, int64_t j, double displayPpm,
               const std::vector<uint32_t>* positions)
{
    const int tw = g.tileWidth(i);
    const int th = g.tileHeight(j);
    if (tw <= 0 || th <= 0)
        return;
    s.View = tileView(g, a, i, j, displayPpm, g.rotation);
    s.RasterWidth = tw;
    s.RasterHeight = th;
    const std::size_t cells = static_cast<std::size_t>(tw) * static_cast<std::size_t>(th);
    // The histogram's cell model reads and writes the record layers only.
    for (std::size_t k = 0; k < cells; ++k) {
        s.Cells[k].Layers[0] = 0;
        s.Cells[k].Layers[1] = 0;
    }
    const auto& records = data.RecordStore.Records;
    auto paint = [&](POSITION pos) {
        const RecordListEntry& r = records.GetAt(pos);
        if (!(r.Record.DatenStatus & RecordStatus::Shown))
            return;
        if (LinkBits(r.Record) == LinkKind::JoinedToIsolated) {
            const CellArea erase = GetBereichZumLoeschen(s, r);
            if (erase.Bottom > erase.Top)
                model.MapBereichLoeschen(s, data, erase.Top, erase.Bottom, r);
        }
        const CellArea fill = GetBereichZumAusfuellen(s, data, r);
        if (fill.Bottom > fill.Top)
            model.MapBereichAusfuellen(s, data, fill.Top, fill.Bottom, r);
    };
    if (positions) {
        for (uint32_t pos : *positions)
            paint(pos);
    } else {
        for (POSITION pos = records.GetHeadPosition(); pos != 0; records.GetNext(pos))
            paint(pos);
    }
}

} // namespace

HistogramArea HistogramAreaOf(const GlobalDataBlock& data, const GraphicWindowState& partner, bool wholeData)
{
    HistogramArea a;
    if (wholeData) {
        const RecordStore& r = data.RecordStore;
        if (!r.ExtentValid)
            return a;
        a.CentreLatitude = (r.MinLatitude + r.MaxLatitude) / 2;
        a.CentreLongitude = (r.MinLongitude + r.MaxLongitude) / 2;
        const double m = std::cos(a.CentreLatitude * RadiansPerDegree) * MetresPerDegreeLatitude;
        a.Width = (r.MaxLongitude - r.MinLongitude) * m;
        a.Height = (r.MaxLatitude - r.MinLatitude) * MetresPerDegreeLatitude;
        return a;
    }
    a.CentreLatitude = partner.View.CentreLatitude;
    a.CentreLongitude = partner.View.CentreLongitude;
    a.Width = partner.RasterWidth * partner.View.MetresPerPixel;
    a.Height = partner.RasterHeight * partner.View.MetresPerPixel;
    return a;
}

void ComputeHistogram(CellModel& model, const GlobalDataBlock& data, GraphicWindowState& s,
                      const HistogramArea& area, double displayPixelsPerMetre, HistogramBlock& block,
                      HistogramTiling tiling)
{
    block.ClassCounts.fill(0);
    block.TotalCount = 0;
    if (!CellsUsable(s))
        return;
    const TileGrid g = makeGrid(s, area);
    if (!g.valid())
        return;
    RasterRestore restore(s);
    try {
        // The render thread paints with this model under the record-list lock: it must not see the counts
        // redirected or the clock held.
        std::lock_guard lock(data.RecordStore.Lock);
        CountsRedirect counts(model, block.ClassCounts);
        FixedNow now(model);
        if (tiling == HistogramTiling::Indexed) {
            for (const auto& [key, positions] : recordsByTile(data, g, area))
                countTile(model, data, s, g, area, key.second, key.first, displayPixelsPerMetre, &positions);
        } else {
            for (int64_t j = 0; j <= g.ny; ++j)
                for (int64_t i = 0; i <= g.nx; ++i)
                    countTile(model, data, s, g, area, i, j, displayPixelsPerMetre, nullptr);
        }
    } catch (const std::exception&) {
        WriteExceptLog("ComputeHistogram-Exception\r\n");
        block.ClassCounts.fill(0);
    }
    for (int64_t c : block.ClassCounts)
        block.TotalCount += c;
}

void DrawHistogramBackdrop(GraphicWindowState& s, const LegendPalette& legend, double reference)
{
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    if (w <= 0 || h <= 0 || s.MemoryBitmap.width() < w || s.MemoryBitmap.height() < h)
        return;
    s.MemoryBitmap.fill(Qt::white);
    if (CellsUsable(s)) {
        const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        ClearCells(s, cells);
    }
    if (s.WindowType == WindowTypes::Histogram) {
        const double min = legend.MinValue;
        const double max = legend.MaxValue;
        const double d = (max - min) / 32.0;
        const double lo = min - d;
        const double hi = max + d;
        const double scale = hi != lo ? w / (hi - lo) : 0.0;
        const double mu = reference;
        const double sigma = mu / 3.0 > 0.1 ? mu / 3.0 : 0.1;
        const double height = 100.0 * mu / (2.0 * std::numbers::pi * sigma * 7.9509);
        const int y0 = ChartValueToPixel(s, 0.0);
        QPolygon curve;
        curve << QPoint(-1, y0);
        for (int px = -1; px <= w; ++px) {
            const double x = scale != 0.0 ? px / scale + lo : lo;
            double f = height * std::exp(-(x - mu) * (x - mu) / (2.0 * sigma * sigma));
            // A reference or legend end that is no number (a damaged file) gives no curve: its pixel
            // would be the top edge, and the whole window would turn grey.
            if (!std::isfinite(f))
                f = 0.0;
            curve << QPoint(px, ChartValueToPixel(s, f));
        }
        curve << QPoint(w + 1, y0);
        QPainter p(&s.MemoryBitmap);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(160, 160, 160), 1)); // the bitmap's pen: the button-shadow grey
        p.setBrush(QColor(235, 235, 235));
        p.drawPolygon(curve);
    }
    // The background the bars start from.
    if (s.DibPixels.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(s.MemoryBitmap.constScanLine(y));
            std::size_t di = DibIndex(s, 0, y);
            for (int x = 0; x < w; ++x, ++di)
                s.DibPixels[di] = row[x] & 0x00FFFFFFu;
        }
    }
}

void DrawHistogram(GraphicWindowState& s, const LegendPalette& legend, const HistogramBlock& block)
{
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    if (w <= 0 || h <= 0 || s.MemoryBitmap.width() < w || s.MemoryBitmap.height() < h)
        return;
    if (s.DibPixels.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        CopyDibToBitmap(s, QRect(0, 0, w, h));
    const double total = static_cast<double>(std::max<int64_t>(block.TotalCount, 1));
    const double slot = w / 34.0;
    const int b = std::max<int>(static_cast<int>(RoundHalfAway(slot / 2)), 1);
    QPainter p(&s.MemoryBitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(210, 210, 210), 1, Qt::DotLine));
    for (int c = 17; c >= 0; --c) {
        const double percent =
            static_cast<double>(block.ClassCounts[static_cast<std::size_t>(c)]) * 100.0 / total;
        const int centre = static_cast<int>(RoundHalfAway(2.0 * c * slot));
        const int left = c == 0 ? 0 : centre - b;
        const int right = c == 17 ? w : centre + b;
        const int top = ChartValueToPixel(s, percent);
        const QColor colour = ColorFromRef(legend.BackColor[static_cast<std::size_t>(c)]);
        if (right > left && h > top)
            p.fillRect(QRect(left, top, right - left, h - top), colour);
        p.drawLine(left, top, 0, top);
    }
}

double StepHistogramReference(double mu, int code, double min, double max)
{
    const double c = (max - min) / 16.0;
    const bool classes = c != 0.0 && std::isfinite(c);
    // The class number stays a double: classes far narrower than the distance to the minimum number more
    // than an integer holds.
    auto classOf = [&] {
        const double g = (mu - min) / c;
        return std::isnan(g) ? 0.0 : std::round(g);
    };
    auto centreOf = [&](double g) {
        const double centre = min + (g - 0.5) * c;
        return std::isfinite(centre) ? centre : mu; // a step too small to show in mu
    };
    switch (code) {
    case HistogramScroll::LineLeft:
        mu -= 0.5;
        break;
    case HistogramScroll::LineRight:
        mu += 0.5;
        break;
    case HistogramScroll::PageLeft:
        if (classes) {
            double g = classOf() - 1.0;
            if (g > 16.0)
                g = 17.0;
            mu = centreOf(g);
        }
        break;
    case HistogramScroll::PageRight:
        if (classes) {
            double g = classOf() + 1.0;
            if (g <= 0.0)
                g = 1.0;
            mu = centreOf(g);
        }
        break;
    default:
        return mu;
    }
    return mu > 0.0 ? mu : 0.0;
}
