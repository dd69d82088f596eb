/*
 * Turns a snapshot of drum positions into the cell points that the IC and KML writers read.
 * EvaluationInputFrom gathers extent, cell size and raster size, and EvaluateCells lays a grid of
 * blocks over that area. It first sorts (block, record) pairs, then paints the drum footprints of
 * one block at a time into a single reused BlockRaster. Two layers carry the state of a block: the
 * record that last covered a cell and the number of passes over it. Both depend on the order of
 * painting, so records must be walked in rising snapshot index.
 */
#include "export/CellEvaluation.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "export/ExportProgress.h"
#include "mapview/Footprint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

// Storage left from an earlier run is kept and overwritten from entry 0, so only an empty list
// allocates here.
void CellPointList::startRun()
{
    mCount = 0;
    if (mBlocks.empty())
        mBlocks.push_back(std::make_unique<CellPoint[]>(Growth));
}

// Ends the life of every entry, so references obtained from at() must not be used afterwards.
void CellPointList::release()
{
    mCount = 0;
    mBlocks.clear();
}

int32_t IcTileSizeMm(const GlobalDataBlock& data)
{
    const int32_t v = data.SettingSlots.intAt(ProjectSettings::IcTileSize);
    // Only 0 means "not set"; a negative value falls through to the lower limit of 1, which keeps
    // the division by the tile size in EvaluateCells finite.
    if (v == 0)
        return ProjectSettings::DefaultIcTileSize;
    return std::max<int32_t>(v, 1);
}

CellEvaluationInput EvaluationInputFrom(const GlobalDataBlock& data, const RecordSnapshot& records)
{
    CellEvaluationInput in;
    // Only the address is kept, so the snapshot must outlive the returned input.
    in.Records = &records;
    const RecordStore& store = data.RecordStore;
    in.MinLatitude = store.MinLatitude;
    in.MaxLatitude = store.MaxLatitude;
    in.MinLongitude = store.MinLongitude;
    in.MaxLongitude = store.MaxLongitude;
    if (!store.ExtentValid && !records.isEmpty()) {
        // No extent was kept (a project still loading, every record hidden by the display filter): the
        // copied records give it, leaving out positions off the globe as the filter does.
        bool first = true;
        for (const RecordSnapshot::Item& item : records.items()) {
            const double latitude = item.Entry.Record.Latitude;
            const double longitude = item.Entry.Record.Longitude;
            if (!RecordStore::onGlobe(latitude, longitude))
                continue;
            // The first position on the globe replaces the store's values instead of being merged
            // with them, since those values are not valid here. If no record lies on the globe,
            // they stay as they were.
            if (first) {
                in.MinLatitude = in.MaxLatitude = latitude;
                in.MinLongitude = in.MaxLongitude = longitude;
                first = false;
            }
            in.MinLatitude = std::min(in.MinLatitude, latitude);
            in.MaxLatitude = std::max(in.MaxLatitude, latitude);
            in.MinLongitude = std::min(in.MinLongitude, longitude);
            in.MaxLongitude = std::max(in.MaxLongitude, longitude);
        }
    }
    in.TileSizeMm = IcTileSizeMm(data);
    in.VibrationOnly = data.SettingSlots.intAt(ProjectSettings::IcExportVibrationOnly) != 0;
    // Relaxed order is enough for reading the bare count; it gives no guarantee about other data
    // written by another thread.
    in.MachineCount = data.MachineCount.load(std::memory_order_relaxed);
    in.LayerCount = data.LayerCount;
    const GraphicWindowState& left = windowState(0);
    // Both sizes must be positive before either is taken over. Otherwise the defaults of the input
    // stay, because EvaluateCells makes no entries for an empty raster.
    if (left.RasterWidth > 0 && left.RasterHeight > 0) {
        in.RasterWidth = left.RasterWidth;
        in.RasterHeight = left.RasterHeight;
    }
    return in;
}

namespace {

// KML cells store the bare snapshot index, where 0 is a valid record, so "none" needs a value that
// no index reaches.
constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

/** The block raster: the view of one block and its two cell layers. L0 holds snapshot index + 1 (0 none)
 * for the IC kinds and the snapshot index (all bits set: none) for KML, as each clears it. */
class BlockRaster
{
public:
    BlockRaster(int width, int height)
        : mWidth(width), mHeight(height),
          mCells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)), mL0(mCells),
          mL2(mCells), mLeft(static_cast<std::size_t>(height)), mRight(static_cast<std::size_t>(height))
    {
        mState = std::make_unique<GraphicWindowState>();
    }

    // pixel() reads the same state, so scale, rotation and centre must be set through this
    // reference before a position is converted.
    WindowView& view() { return mState->View; }
    QPoint pixel(double longitude, double latitude) const
    {
        return LatLonToPixel(*mState, longitude, latitude);
    }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    uint32_t* l0() { return mL0.data(); }
    uint32_t* l2() { return mL2.data(); }
    std::span<int32_t> left() { return mLeft; }
    std::span<int32_t> right() { return mRight; }
    // The row limits in mLeft and mRight are not reset here; the walk resets just the rows a
    // footprint uses.
    void clear(uint32_t noRecord)
    {
        std::fill(mL0.begin(), mL0.end(), noRecord);
        std::fill(mL2.begin(), mL2.end(), 0u);
    }

private:
    int mWidth;
    int mHeight;
    // Must stay declared before mL0 and mL2: members are initialised in declaration order, and
    // both layers take their size from it.
    std::size_t mCells;
    std::vector<uint32_t> mL0;
    std::vector<uint32_t> mL2;
    std::vector<int32_t> mLeft;
    std::vector<int32_t> mRight;
    std::unique_ptr<GraphicWindowState> mState;
};

/** The drum line of a record on the block's north-up grid. */
struct Ends
{
    QPoint A;
    QPoint B;
};

Ends drumEnds(const BlockRaster& raster, const RecordListEntry& e, double pixelsPerMetre)
{
    const QPoint p = raster.pixel(e.Record.Longitude, e.Record.Latitude);
    const auto [dx, dy] = FromPolarToPixels(e.Record.Bandagenbreite * pixelsPerMetre / 2000.0,
                                            static_cast<double>(e.Heading) + NorthUpRotation);
    return {QPoint(p.x() - dx, p.y() - dy), QPoint(p.x() + dx, p.y() + dy)};
}

} // namespace

// Works in three steps: count the blocks, note which records touch which block, then paint block
// by block. AllPasses appends while painting, because it wants each pass; Proof and KML append
// after a block is painted, because only then is the last record of a cell known. Missing records
// or an empty raster count as success with an empty list. Progress and cancelling apply to the IC
// kinds only.
bool EvaluateCells(const CellEvaluationInput& in, CellListKind kind, int machine, int layer,
                   CellPointList& list, ExportProgress& progress)
{
    list.clear();
    if (!in.Records || in.RasterWidth <= 0 || in.RasterHeight <= 0)
        return true;
    const RecordSnapshot& records = *in.Records;
    const int W = in.RasterWidth;
    const int H = in.RasterHeight;
    const bool kml = kind == CellListKind::Kml;
    const uint32_t noRecord = kml ? kNoRecord : 0u;
    // IC kinds shift the index by one so that 0 can mean "none": record 0 is stored as 1, and
    // indexOf undoes this.
    auto cellValue = [kml](int index) {
        return kml ? static_cast<uint32_t>(index) : static_cast<uint32_t>(index + 1);
    };
    auto indexOf = [kml](uint32_t cell) {
        return kml ? static_cast<int32_t>(cell) : static_cast<int32_t>(cell) - 1;
    };

    BlockRaster raster(W, H);
    WindowView& view = raster.view();
    // One cosine, taken at the middle latitude, serves the whole area, so all blocks share the
    // same cell width in degrees and their grids join without gaps.
    const double cosLat = std::cos((in.MinLatitude + in.MaxLatitude) / 2.0 * RadiansPerDegree);
    view.CosCentreLatitude = cosLat;
    view.MetresPerDegreeLongitude = cosLat * MetresPerDegreeLatitude;
    view.DegreesLongitudePerMetre = 1.0 / view.MetresPerDegreeLongitude;
    // One raster pixel is one cell: 300 mm gives 3.33 pixels per metre and 0.3 m per pixel.
    view.PixelsPerMetre = 1000.0 / in.TileSizeMm;
    view.MetresPerPixel = 1.0 / view.PixelsPerMetre;
    view.CentrePixelX = W / 2;
    view.CentrePixelY = H / 2;
    view.Rotation = NorthUpRotation;

    // 0.000045 degrees of latitude is about 5 m, matching the 5 m added to the west and east.
    const double south = in.MinLatitude - 0.000045;
    const double north = in.MaxLatitude + 0.000045;
    const double west = in.MinLongitude - 5.0 * view.DegreesLongitudePerMetre;
    const double east = in.MaxLongitude + 5.0 * view.DegreesLongitudePerMetre;

    // The KML cells use the same edge in degrees, written the way the KML writer computes it.
    const double metres = view.MetresPerPixel;
    const double dLat = metres * DegreesLatitudePerMetre;
    const double dLon =
        kml ? metres / (MetresPerDegreeLatitude * cosLat) : metres * view.DegreesLongitudePerMetre;
    const double blockLon = W * dLon;
    const double blockLat = H * dLat;
    // The comparisons are negated so that NaN also ends here; a plain "<= 0" would let it through.
    if (!(blockLon > 0.0) || !(blockLat > 0.0) || !std::isfinite(west + east + south + north))
        return true;
    // At a pole a degree of longitude has next to no length: a cell would span the world many times over,
    // so its corners would be no positions at all.
    if (!(dLon < 360.0))
        return false;

    // Which records a block walks: those whose footprint (its own drum line and, joined, its predecessor's)
    // can reach the block, found once from the record's cell position with a margin. A record that cannot
    // reach a block changes nothing there, so empty blocks are skipped and each record is walked only in the
    // blocks it touches; the entries come out as a walk of every record per block would make them.
    auto wanted = [&](const MeasurementRecord& r) {
        if (kml) // the display filter's mark also rules out stray indexes
            return (r.DatenStatus & RecordStatus::Shown) != 0;
        // KML skips this test and the layer test below, since it covers every machine and layer.
        if (r.Maschine >= in.MachineCount || r.Schicht >= in.LayerCount)
            return false;
        return r.Schicht == layer && (!in.VibrationOnly || RecordCompactionMode(r) == 1);
    };
    // A record far outside the world makes an area of more blocks than a count holds, or blocks too small
    // to move a position that large: the walk would not end, so the area is refused.
    const double across = std::max((east - west) / blockLon, 1.0);
    // A started block counts as a whole one. Without the lower limit of 1, a strip 0.2 blocks wide
    // and 4e9 blocks high would pass the next test as 8e8 blocks.
    const double down = std::max((north - south) / blockLat, 1.0);
    if (!(across * down < static_cast<double>(INT32_MAX)))
        return false;
    // The blocks are counted with the same repeated additions as the main walk below. A count from
    // a division could differ by one through rounding, and the block numbers would then no longer
    // match.
    int64_t columns = 0;
    int64_t rows = 0;
    for (double u = west; u < east; u += blockLon, ++columns)
        if (u + blockLon == u)
            return false;
    for (double v = south; v < north; v += blockLat, ++rows)
        if (v + blockLat == v)
            return false;
    const int64_t blocks = columns * rows;
    if (!kml)
        progress.setRange(ExportProgress::Area, static_cast<int>(std::min<int64_t>(blocks, INT32_MAX)));

    const int n = records.count();
    // Blocks are numbered column by column from the south-west: number = column * rows + row.
    std::vector<std::pair<int64_t, int32_t>> touches; // (block number, record index)
    touches.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const RecordSnapshot::Item& item = records.at(i);
        const MeasurementRecord& r = item.Entry.Record;
        if (!wanted(r))
            continue;
        if (!in.SkipEmptyBlocks) {
            for (int64_t b = 0; b < blocks; ++b)
                touches.emplace_back(b, i);
            continue;
        }
        // The same condition decides in the painting loop whether the predecessor's drum line is
        // drawn. Both must stay alike, or a footprint could reach a block that is not listed for
        // it.
        const bool joined = LinkBits(r) != LinkKind::Isolated && item.Previous >= 0;
        const MeasurementRecord& p = joined ? records.record(item.Previous) : r;
        const double x0 = (std::min(r.Longitude, p.Longitude) - west) / dLon;
        const double x1 = (std::max(r.Longitude, p.Longitude) - west) / dLon;
        const double y0 = (std::min(r.Latitude, p.Latitude) - south) / dLat;
        const double y1 = (std::max(r.Latitude, p.Latitude) - south) / dLat;
        // A position that is not finite cannot be turned into a block number, so the record is
        // left out.
        if (!std::isfinite(x0 + x1 + y0 + y1))
            continue;
        // Half of the wider drum in whole cells, plus 2 cells for rounding: 2100 mm at 300 mm
        // cells gives 4 + 2 = 6.
        const double reach = std::ceil(std::max(std::abs(r.Bandagenbreite), std::abs(p.Bandagenbreite)) *
                                       view.PixelsPerMetre / 2000.0) +
                             2.0;
        // Clamping comes before the cast because converting a double outside the integer's range
        // is undefined. The results -1 and count stand for "outside": a record wholly west of the
        // area gets c0 = 0 and c1 = -1, so its loop does not run.
        auto blockOf = [](double cell, int size, int64_t count) {
            return static_cast<int64_t>(
                std::clamp(std::floor(cell / size), -1.0, static_cast<double>(count)));
        };
        const int64_t c0 = std::max<int64_t>(blockOf(x0 - reach, W, columns), 0);
        const int64_t c1 = std::min<int64_t>(blockOf(x1 + reach, W, columns), columns - 1);
        const int64_t r0 = std::max<int64_t>(blockOf(y0 - reach, H, rows), 0);
        const int64_t r1 = std::min<int64_t>(blockOf(y1 + reach, H, rows), rows - 1);
        for (int64_t c = c0; c <= c1; ++c)
            for (int64_t b = r0; b <= r1; ++b)
                touches.emplace_back(c * rows + b, i);
    }
    // Sorting by block and then by record index gives each block one contiguous run, with its
    // records in snapshot order.
    std::sort(touches.begin(), touches.end());

    std::size_t next = 0;
    int64_t blockNo = 0;
    // Must step exactly like the counting loops above, longitude outside and latitude inside, so
    // that blockNo meets the numbers in touches.
    for (double u = west; u < east; u += blockLon) {
        for (double v = south; v < north; v += blockLat, ++blockNo) {
            std::size_t end = next;
            while (end < touches.size() && touches[end].first == blockNo)
                ++end;
            const std::size_t first = next;
            next = end;
            // Empty blocks report only at every 256th number, which keeps long empty stretches
            // quick yet still lets the user cancel.
            if (!kml && (first != end || blockNo % 256 == 0)) {
                progress.setText(ExportProgress::Area, progress.areaText(u, v, u + blockLon, v + blockLat));
                progress.setValue(ExportProgress::Area,
                                  static_cast<int>(std::min<int64_t>(blockNo + 1, INT32_MAX)));
                progress.pump();
                if (progress.cancelled())
                    return false;
            }
            if (first == end)
                continue; // no record reaches this block
            // Moves the view to this block; drumEnds converts positions relative to this centre,
            // so it has to be set before the records are walked.
            view.CentreLongitude = u + blockLon / 2.0;
            view.CentreLatitude = v + blockLat / 2.0;
            raster.clear(noRecord);
            const int walk = static_cast<int>(end - first);
            if (!kml)
                progress.setRange(ExportProgress::Evaluation, walk);

            uint32_t* const l0 = raster.l0();
            uint32_t* const l2 = raster.l2();
            for (int w = 0; w < walk; ++w) {
                if (!kml && (w & 0xFF) == 0) {
                    progress.setValue(ExportProgress::Evaluation, w + 1);
                    progress.pump();
                    if (progress.cancelled())
                        return false;
                }
                const int i = touches[first + static_cast<std::size_t>(w)].second;
                const RecordSnapshot::Item& item = records.at(i);
                const MeasurementRecord& r = item.Entry.Record;

                const Ends now = drumEnds(raster, item.Entry, view.PixelsPerMetre);
                const bool joined = LinkBits(r) != LinkKind::Isolated && item.Previous >= 0;
                int top = std::min(now.A.y(), now.B.y());
                int bottom = std::max(now.A.y(), now.B.y());
                Ends before{};
                if (joined) {
                    before = drumEnds(raster, records.at(item.Previous).Entry, view.PixelsPerMetre);
                    top = std::min({top, before.A.y(), before.B.y()});
                    bottom = std::max({bottom, before.A.y(), before.B.y()});
                }
                // The row limits hold H entries, so rows outside the block are cut off before they
                // are used as an index.
                top = std::max(top, 0);
                bottom = std::min(bottom, H - 1);
                if (top > bottom)
                    continue;
                auto left = raster.left();
                auto right = raster.right();
                // Starting values for a search of the outermost columns. A row that no edge
                // touches keeps left above right and therefore paints nothing.
                for (int y = top; y <= bottom; ++y) {
                    left[static_cast<std::size_t>(y)] = INT32_MAX;
                    right[static_cast<std::size_t>(y)] = INT32_MIN;
                }
                GetLinienIndex(now.A, now.B, left, right, H);
                if (joined) {
                    // With the drum line already traced, these three edges close the ring now.A,
                    // now.B, before.B, before.A, so the ground between both positions is covered
                    // too.
                    GetLinienIndex(now.B, before.B, left, right, H);
                    GetLinienIndex(before.B, before.A, left, right, H);
                    GetLinienIndex(before.A, now.A, left, right, H);
                }
                const uint32_t self = cellValue(i);
                const uint32_t prev = joined ? cellValue(item.Previous) : noRecord;
                // Other machines on the layer still mark cells and raise the pass count; they just
                // make no entries of their own.
                const bool appendPasses = kind == CellListKind::AllPasses && r.Maschine == machine;
                for (int y = top; y <= bottom; ++y) {
                    const int c0 = std::max(left[static_cast<std::size_t>(y)], 0);
                    // The right limit is exclusive, so W is allowed here while the last column
                    // painted is W - 1.
                    const int c1 = std::min(right[static_cast<std::size_t>(y)], W);
                    for (int c = c0; c < c1; ++c) {
                        const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) +
                                              static_cast<std::size_t>(c);
                        // Example: record 7 follows record 6. A cell still marked with 6 is
                        // skipped and keeps its mark and count, while a cell marked by any other
                        // record in between counts as a new pass.
                        if (joined && l0[k] == prev)
                            continue; // the predecessor already counted this pass
                        l0[k] = self;
                        ++l2[k];
                        // The count already includes this pass. Rows run from north to south, so
                        // the bottom row H - 1 gets the latitude v + dLat / 2.
                        if (appendPasses)
                            list.append({u + c * dLon - dLon / 2.0, v + (H - 1 - y) * dLat + dLat / 2.0,
                                         static_cast<int32_t>(l2[k]), i});
                    }
                }
            }
            if (!kml)
                progress.setValue(ExportProgress::Evaluation, walk); // the bar shows the walk ended

            if (kind == CellListKind::Proof || kml) {
                for (int y = 0; y < H; ++y) {
                    for (int c = 0; c < W; ++c) {
                        const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) +
                                              static_cast<std::size_t>(c);
                        if (l2[k] == 0 || l0[k] == noRecord)
                            continue;
                        const int32_t last = indexOf(l0[k]);
                        // KML rows refer to their north edge: row 0 gives v + H * dLat, the top of
                        // the block.
                        if (kml) {
                            list.append(
                                {u + c * dLon, v + (H - y) * dLat, static_cast<int32_t>(l2[k]), last});
                        } else if (records.record(last).Maschine == machine) {
                            // The last pass alone decides. A cell this machine covered earlier but
                            // another machine covered last is left out, though its count includes
                            // the passes of both.
                            list.append({u + c * dLon - dLon / 2.0, v + (H - 1 - y) * dLat + dLat / 2.0,
                                         static_cast<int32_t>(l2[k]), last});
                        }
                    }
                }
            }
        }
    }
    // Blocks without records only move the bar now and then: at the end it shows every block done.
    if (!kml)
        progress.setValue(ExportProgress::Area, static_cast<int>(std::min<int64_t>(blocks, INT32_MAX)));
    return true;
}
