#pragma once

#include "export/RecordSnapshot.h"

#include <cstdint>
#include <memory>
#include <vector>

class ExportProgress;
struct GlobalDataBlock;

/** \brief One cell (or one pass over a cell) handed to the IC and KML writers. */
struct CellPoint
{
    double Longitude = 0.0; //!< degrees; the cell reference the builder defines
    double Latitude = 0.0;
    int32_t PassCount = 0;  //!< passes counted on the cell when the entry was made
    int32_t LastRecord = 0; //!< index into the run's `RecordSnapshot` of the record that last covered it
};

/** \brief The cell points of one export run: a count and storage grown 200000 entries at a time.
 *
 * The storage is a list of blocks of 200000 entries, so growing never
 * copies the entries made so far and the list holds at most one block more
 * than it needs.
 */
class CellPointList
{
public:
    static constexpr int Growth = 200000;

    int32_t count() const { return mCount; }
    std::size_t capacity() const { return mBlocks.size() * static_cast<std::size_t>(Growth); }
    const CellPoint& at(int i) const
    {
        return mBlocks[static_cast<std::size_t>(i / Growth)][static_cast<std::size_t>(i % Growth)];
    }

    /** \brief Gives the list room for 200000 entries and count 0 (the start of a run). */
    void startRun();
    void clear() { mCount = 0; }
    /** \brief Frees the storage and sets the count to 0 (the end of a run). */
    void release();
    void append(const CellPoint& p)
    {
        if (static_cast<std::size_t>(mCount) + 1 >= capacity())
            mBlocks.push_back(std::make_unique<CellPoint[]>(Growth));
        mBlocks[static_cast<std::size_t>(mCount / Growth)][static_cast<std::size_t>(mCount % Growth)] = p;
        ++mCount;
    }

private:
    int32_t mCount = 0;
    std::vector<std::unique_ptr<CellPoint[]>> mBlocks;
};

/** \brief The edge of a reporting cell in millimetres: the project's IC tile size, 300 when it holds 0
 * (files of older programs), at least 1. */
int32_t IcTileSizeMm(const GlobalDataBlock& data);

/** \brief What one cell evaluation reads: the records, the data extent and the settings it needs. */
struct CellEvaluationInput
{
    const RecordSnapshot* Records = nullptr;
    double MinLatitude = 0.0;
    double MaxLatitude = 0.0;
    double MinLongitude = 0.0;
    double MaxLongitude = 0.0;
    int32_t TileSizeMm = 300;   //!< cell edge
    bool VibrationOnly = false; //!< only passes with vibration state 1 count (IC exports)
    int32_t RasterWidth = 1000; //!< block width in cells (the left map window's raster)
    int32_t RasterHeight = 800; //!< block height in cells
    //! IC kinds: records whose machine or layer index lies outside these tables count nowhere, as the map
    //! windows never paint them (KML goes by the display filter's mark, which rules them out).
    int32_t MachineCount = 256;
    int32_t LayerCount = 256;
    //! Walk each record only in the blocks it can reach (the result is the same as walking every record in
    //! every block; off only to compare the two).
    bool SkipEmptyBlocks = true;
};

/** \brief The input of an evaluation from the project: extent, tile size, vibration setting; the raster size
 * is the left map window's (1000 x 800 when it has none). */
CellEvaluationInput EvaluationInputFrom(const GlobalDataBlock& data, const RecordSnapshot& records);

/** \brief What an evaluation fills its list with. */
enum class CellListKind
{
    AllPasses, //!< IC all data: one entry per pass of the machine over a cell
    Proof,     //!< IC proof data: one entry per cell whose last pass was made by the machine
    Kml        //!< KML: one entry per covered cell (north-west corner), every machine and layer
};

/** \brief Rasterises the drum footprints into blocks of cells and fills `list`.
 *
 * The data area (the extent widened by about 5 m) is cut into blocks of
 * raster width x height cells of `TileSizeMm`; every block walks every
 * record once. IC kinds take the records of `layer` (and with
 * `VibrationOnly` those of vibration state 1), KML takes every record that
 * passes the display filter. A joined record does not count again the cells
 * its machine's previous record covered last. Reports progress every block
 * and every 256 records and stops when `progress` says cancelled; returns
 * false then (the list keeps what was made), and also without any entry
 * for an area too large to cut into blocks (a record far outside the
 * world) or centred on a pole, where a cell is wider than the world's
 * 360 degrees of longitude. GUI thread; reads only the snapshot.
 */
bool EvaluateCells(const CellEvaluationInput& in, CellListKind kind, int machine, int layer,
                   CellPointList& list, ExportProgress& progress);
