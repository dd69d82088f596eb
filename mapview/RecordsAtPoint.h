#pragma once

#include "core/MyListForData.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct GlobalDataBlock;

/** \brief The scratch window in which a point is tested: window 0's raster and rotation, and the display
 * scale.
 *
 * The point becomes the centre of a scratch view at scale 1:25; each
 * record's fill and erase areas are rasterised there as the map windows do,
 * and the centre pixel is looked up in their row bounds.
 */
struct PointQueryFrame
{
    int RasterWidth = 0; //!< a raster without cells is replaced by 640 x 480
    int RasterHeight = 0;
    double Rotation = 0.0;
    double DisplayPixelsPerMetre = 0.0; //!< screen pixels per metre at 1:1
};

/** \brief The records whose swept area covers a point, one per pass, newest first: the plain walk.
 *
 * Walks every record of the list (whether or not the filter shows it),
 * skips records of another layer when `layer` >= 0 and records whose
 * machine or layer lies outside the tables, and keeps one entry per run of
 * consecutive records of one machine: a covering record that follows its
 * machine's previous record straight after that record's own entry replaces
 * it. The caller holds the record-list lock. This is the definition; the
 * index below answers the same question faster.
 */
std::vector<POSITION> RecordsAtPointScan(const GlobalDataBlock& data, const PointQueryFrame& frame,
                                         double longitude, double latitude, int layer);

/** \brief A spatial index over the record list that answers `RecordsAtPointScan` without walking every
 * record.
 *
 * Keeps, for a grid of cells about 2 m wide, the records whose areas can
 * reach each cell, in list order, and tests only those. Built on the first
 * query; later queries take in the records appended at the list's tail
 * since, and rebuild it after any other change of the list (an insert
 * before the tail, a removal), when the machine table grew, or when the
 * display scale changed. The answers are exactly those of the plain walk.
 *
 * Any thread; the caller holds the record-list lock for the whole call, and
 * calls are serialised by the index's own lock (taken after the record
 * lock).
 */
class PointRecordIndex
{
public:
    PointRecordIndex();
    ~PointRecordIndex();
    PointRecordIndex(const PointRecordIndex&) = delete;
    PointRecordIndex& operator=(const PointRecordIndex&) = delete;

    /** \brief The records at the point, newest first, as `RecordsAtPointScan` gives them. */
    std::vector<POSITION> recordsAtPoint(const GlobalDataBlock& data, const PointQueryFrame& frame,
                                         double longitude, double latitude, int layer);

    /** \brief True when the next query must build the index from the first record (slow for big lists). */
    bool needsRebuild(const GlobalDataBlock& data, const PointQueryFrame& frame) const;

    /** \brief How many records the index holds and how many full builds it made; for tests and benchmarks.
     */
    std::size_t indexedRecords() const { return mPositions.size(); }
    int builds() const { return mBuilds; }

private:
    struct Scratch;

    void refresh(const GlobalDataBlock& data, double displayPixelsPerMetre);
    void clear();
    void add(const GlobalDataBlock& data, POSITION pos);

    mutable std::mutex mLock;
    const GlobalDataBlock* mData = nullptr;
    uint64_t mEdits = 0;
    uint64_t mAppends = 0;
    int mMachines = -1;
    double mPixelsPerMetre = 0.0;
    POSITION mLast = 0;                                         //!< the last record taken in
    double mCellLatitude = 0.0;                                 //!< cell height in degrees of latitude
    double mCellLongitude = 0.0;                                //!< cell width in degrees of longitude
    std::vector<POSITION> mPositions;                           //!< by list order
    std::unordered_map<uint64_t, std::vector<uint32_t>> mCells; //!< list-order numbers, ascending
    std::vector<uint32_t> mWide; //!< records whose areas span too many cells: tested for every point
    std::unique_ptr<Scratch> mScratch;
    int mBuilds = 0;
};
