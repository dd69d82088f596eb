#include "mapview/RecordsAtPoint.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "mapview/Footprint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kZoom = 25;           //!< the scale at which the footprints are tested
constexpr int kFallbackWidth = 640; //!< raster of a window that has none (minimised, not laid out)
constexpr int kFallbackHeight = 480;
constexpr double kCellMetres = 2.0; //!< grid cell of the index
constexpr int kMostCells = 64;      //!< a record reaching more cells is tested for every point

/** Window 0's raster and rotation, the point as the centre, scale 1:25. */
void setUpScratch(GraphicWindowState& s, const PointQueryFrame& frame, double longitude, double latitude)
{
    const int width = frame.RasterWidth > 0 && frame.RasterHeight > 0 ? frame.RasterWidth : kFallbackWidth;
    const int height = frame.RasterWidth > 0 && frame.RasterHeight > 0 ? frame.RasterHeight : kFallbackHeight;
    s.WindowType = WindowTypes::Passes;
    s.RasterWidth = width;
    s.RasterHeight = height;
    if (s.RowLeft.size() < static_cast<std::size_t>(height)) {
        s.RowLeft.resize(static_cast<std::size_t>(height));
        s.RowRight.resize(static_cast<std::size_t>(height));
    }
    WindowView v;
    v.ZoomValue = kZoom;
    v.CentreLongitude = longitude;
    v.CentreLatitude = latitude;
    v.Rotation = frame.Rotation;
    DeriveWindowView(s, v, frame.DisplayPixelsPerMetre);
}

bool usableScale(double displayPixelsPerMetre)
{
    return std::isfinite(displayPixelsPerMetre) && displayPixelsPerMetre > 0.0;
}

bool looksUp(const GlobalDataBlock& data, const MeasurementRecord& r, int layer)
{
    if (layer >= 0 && r.Schicht != layer)
        return false;
    // A position that is no finite number (a damaged file) lies nowhere, as the map windows never paint it;
    // its pixel would round to the test pixel.
    const double latitude = r.Latitude;
    const double longitude = r.Longitude;
    if (!(std::isfinite(latitude) && std::isfinite(longitude)))
        return false;
    return r.Schicht < data.LayerCount && r.Maschine < data.MachineCount.load(std::memory_order_relaxed);
}

/** One pass per run of consecutive records of one machine: the later record of a run stands for it. */
class PassCollector
{
public:
    PassCollector(GraphicWindowState& s, const GlobalDataBlock& data, bool prefilter)
        : mState(s), mData(data), mCentre(s.View.CentrePixelX, s.View.CentrePixelY), mPrefilter(prefilter)
    {
    }

    void step(POSITION pos, const RecordListEntry& e)
    {
        // A record without a previous one of its machine starts a run; it never takes another's entry.
        const POSITION prev = PreviousRecordPosition(mData, e);
        const bool follows = prev != 0 && mLast == prev;
        if (follows && LinkBits(e.Record) == LinkKind::JoinedToIsolated && covers(EraseShape(mState, e)))
            dropNewest();
        if (covers(FillShape(mState, mData, e))) {
            if (prev != 0 && mLast == prev)
                dropNewest();
            mBeforeLast = mLast;
            mLast = pos;
            mNewestLast.push_back(pos);
        }
    }

    std::vector<POSITION> result() &&
    {
        std::reverse(mNewestLast.begin(), mNewestLast.end());
        return std::move(mNewestLast);
    }

private:
    bool covers(const FootprintShape& shape)
    {
        if (mPrefilter && !shape.mayCover(mCentre))
            return false;
        const CellArea a = RasteriseShape(mState, shape);
        if (a.isEmpty() || mCentre.y() < a.Top || mCentre.y() >= a.Bottom)
            return false;
        const auto row = static_cast<std::size_t>(mCentre.y());
        return mState.RowLeft[row] <= mCentre.x() && mCentre.x() < mState.RowRight[row];
    }

    void dropNewest()
    {
        if (!mNewestLast.empty())
            mNewestLast.pop_back();
        mLast = mBeforeLast;
        mBeforeLast = 0;
    }

    GraphicWindowState& mState;
    const GlobalDataBlock& mData;
    const QPoint mCentre;
    const bool mPrefilter;
    POSITION mLast = 0;
    POSITION mBeforeLast = 0;
    std::vector<POSITION> mNewestLast; //!< the answer with the newest entry at the back
};

} // namespace

std::vector<POSITION> RecordsAtPointScan(const GlobalDataBlock& data, const PointQueryFrame& frame,
                                         double longitude, double latitude, int layer)
{
    if (!usableScale(frame.DisplayPixelsPerMetre))
        return {};
    auto s = std::make_unique<GraphicWindowState>();
    setUpScratch(*s, frame, longitude, latitude);
    PassCollector passes(*s, data, false);
    const auto& records = data.RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0;) {
        const POSITION here = p;
        const RecordListEntry& e = records.GetNext(p);
        if (looksUp(data, e.Record, layer))
            passes.step(here, e);
    }
    return std::move(passes).result();
}

// --- the index ------------------------------------------------------------------------------------

struct PointRecordIndex::Scratch
{
    GraphicWindowState State;
};

PointRecordIndex::PointRecordIndex() : mScratch(std::make_unique<Scratch>()) {}

PointRecordIndex::~PointRecordIndex() = default;

void PointRecordIndex::clear()
{
    mPositions.clear();
    mCells.clear();
    mWide.clear();
    mLast = 0;
    mCellLatitude = 0.0;
    mCellLongitude = 0.0;
}

namespace {

/** Metres a record's drum line reaches from its position at 1:25 (at least five pixels), with the
 * rounding of the rasteriser. */
double drumReach(const MeasurementRecord& r, double metresPerPixel)
{
    return std::max(std::abs(static_cast<double>(r.Bandagenbreite)) / 2000.0, 5.0 * metresPerPixel);
}

//! A grid row or column number that converts to a 64-bit integer without loss of meaning.
bool inGrid(double v)
{
    return std::isfinite(v) && std::abs(v) < 1e12;
}

uint64_t cellKey(int64_t row, int64_t column)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(column);
}

} // namespace

void PointRecordIndex::add(const GlobalDataBlock& data, POSITION pos)
{
    const auto& records = data.RecordStore.Records;
    const RecordListEntry& e = records.GetAt(pos);
    const auto k = static_cast<uint32_t>(mPositions.size());
    mPositions.push_back(pos);

    // Everything the record can paint or erase lies within its reach of its own position, or of its
    // machine's previous position for a joined area. The erase rectangle reaches a diagonal further.
    const double metresPerPixel = kZoom / mPixelsPerMetre;
    const double margin = 3.0 * metresPerPixel;
    // Fields are copied out: the packed record's doubles are not aligned.
    const double reach = 1.5 * drumReach(e.Record, metresPerPixel) + margin;
    const double latitude = e.Record.Latitude;
    const double longitude = e.Record.Longitude;
    double latMin = latitude - reach * DegreesLatitudePerMetre;
    double latMax = latitude + reach * DegreesLatitudePerMetre;
    double lonMin = longitude;
    double lonMax = longitude;
    double reachPrev = 0.0;
    if (const POSITION p = PreviousRecordPosition(data, e); p != 0) {
        const MeasurementRecord& prev = records.GetAt(p).Record;
        const double prevLatitude = prev.Latitude;
        const double prevLongitude = prev.Longitude;
        reachPrev = drumReach(prev, metresPerPixel) + margin;
        latMin = std::min(latMin, prevLatitude - reachPrev * DegreesLatitudePerMetre);
        latMax = std::max(latMax, prevLatitude + reachPrev * DegreesLatitudePerMetre);
        lonMin = std::min(lonMin, prevLongitude);
        lonMax = std::max(lonMax, prevLongitude);
    }
    // A point inside the box has a latitude in [latMin, latMax]: the smallest cosine there bounds the
    // degrees of longitude that a metre of the scratch view's east axis can span.
    const double polar = std::max(std::abs(latMin), std::abs(latMax));
    const double cosMin = polar < 90.0 ? std::cos(polar * RadiansPerDegree) : 0.0;
    const double east = std::max(reach, reachPrev) * DegreesLatitudePerMetre / cosMin;
    lonMin -= east;
    lonMax += east;

    if (mCellLatitude == 0.0) {
        const double cosRef = std::max(std::cos(latitude * RadiansPerDegree), 0.01);
        mCellLatitude = kCellMetres * DegreesLatitudePerMetre;
        mCellLongitude = std::isfinite(cosRef) ? mCellLatitude / cosRef : mCellLatitude;
    }
    const double rows0 = std::floor(latMin / mCellLatitude);
    const double rows1 = std::floor(latMax / mCellLatitude);
    const double cols0 = std::floor(lonMin / mCellLongitude);
    const double cols1 = std::floor(lonMax / mCellLongitude);
    const bool finite = inGrid(rows0) && inGrid(rows1) && inGrid(cols0) && inGrid(cols1);
    if (!finite || (rows1 - rows0 + 1.0) * (cols1 - cols0 + 1.0) > kMostCells) {
        mWide.push_back(k);
        return;
    }
    for (auto row = static_cast<int64_t>(rows0); row <= static_cast<int64_t>(rows1); ++row)
        for (auto col = static_cast<int64_t>(cols0); col <= static_cast<int64_t>(cols1); ++col)
            mCells[cellKey(row, col)].push_back(k);
}

bool PointRecordIndex::needsRebuild(const GlobalDataBlock& data, const PointQueryFrame& frame) const
{
    std::lock_guard guard(mLock);
    return mData != &data || data.RecordStore.Records.editCount() != mEdits ||
           static_cast<int>(data.MachineCount.load()) != mMachines ||
           frame.DisplayPixelsPerMetre != mPixelsPerMetre;
}

void PointRecordIndex::refresh(const GlobalDataBlock& data, double displayPixelsPerMetre)
{
    const auto& records = data.RecordStore.Records;
    const int machines = data.MachineCount.load();
    if (mData != &data || records.editCount() != mEdits || machines != mMachines ||
        displayPixelsPerMetre != mPixelsPerMetre) {
        clear();
        mData = &data;
        mEdits = records.editCount();
        mMachines = machines;
        mPixelsPerMetre = displayPixelsPerMetre;
        mAppends = records.appendCount();
        ++mBuilds;
        for (POSITION p = records.GetHeadPosition(); p != 0; records.GetNext(p))
            add(data, p);
        mLast = records.GetTailPosition();
        return;
    }
    if (records.appendCount() == mAppends)
        return;
    // Only appends since the last look: the new records follow the one taken in last.
    POSITION p = mLast;
    if (p == 0)
        p = records.GetHeadPosition();
    else
        records.GetNext(p);
    for (; p != 0; records.GetNext(p))
        add(data, p);
    mAppends = records.appendCount();
    mLast = records.GetTailPosition();
}

std::vector<POSITION> PointRecordIndex::recordsAtPoint(const GlobalDataBlock& data,
                                                       const PointQueryFrame& frame, double longitude,
                                                       double latitude, int layer)
{
    if (!usableScale(frame.DisplayPixelsPerMetre) || !std::isfinite(longitude) || !std::isfinite(latitude))
        return {};
    std::lock_guard guard(mLock);
    refresh(data, frame.DisplayPixelsPerMetre);
    if (mPositions.empty())
        return {};

    const std::vector<uint32_t>* cell = nullptr;
    const double row = std::floor(latitude / mCellLatitude);
    const double col = std::floor(longitude / mCellLongitude);
    if (inGrid(row) && inGrid(col)) {
        const auto it = mCells.find(cellKey(static_cast<int64_t>(row), static_cast<int64_t>(col)));
        if (it != mCells.end())
            cell = &it->second;
    }
    std::vector<uint32_t> candidates;
    candidates.reserve((cell ? cell->size() : 0) + mWide.size());
    if (cell)
        std::merge(cell->begin(), cell->end(), mWide.begin(), mWide.end(), std::back_inserter(candidates));
    else
        candidates = mWide;

    GraphicWindowState& s = mScratch->State;
    setUpScratch(s, frame, longitude, latitude);
    PassCollector passes(s, data, true);
    const auto& records = data.RecordStore.Records;
    for (const uint32_t k : candidates) {
        const POSITION pos = mPositions[k];
        const RecordListEntry& e = records.GetAt(pos);
        if (looksUp(data, e.Record, layer))
            passes.step(pos, e);
    }
    return std::move(passes).result();
}
