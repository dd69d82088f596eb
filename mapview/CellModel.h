#pragma once

#include "core/MeasurementRecord.h"
#include "core/ModelRecord.h"
#include "mapview/PriorityTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct GlobalDataBlock;
struct GraphicWindowState;
struct DrumLineMemo;
class PaintCrew;

/** \brief Calls the compaction model with a record: 0 when it computed field 20, -1 when no library is
 * loaded.
 *
 * Stands for the model binding's call, which holds the model lock.
 */
using ModelCallFn = std::function<int(ModelRecord&)>;

/** \brief The calibrated value of end value j (0 to 9) of a record; false when it has none.
 *
 * By default the record-channel accessor with the cooling prognosis.
 */
using CalibratedValueFn = std::function<bool(const GlobalDataBlock& data, const MeasurementRecord& record,
                                             int endValue, float& value)>;

/** \brief The design height in metres at a record's position (0 without geolines). Stands for the planning
 * code.
 *
 * `window` is the state being painted: each window walks the records on
 * its own, so what the planning code remembers along a track is kept per
 * window.
 */
using DesignHeightFn = std::function<double(const GraphicWindowState& window, const RecordListEntry& entry)>;

/** \brief Fills the model's inputs from a record (fields 2 to 17): its measured values, layer and machine.
 *
 * The degree before the pass (field 0) and the pass number (field 1) are
 * the caller's. The layer and machine indices are not checked: their tables
 * have 256 entries each.
 */
void FillModelRecord(ModelRecord& m, const GlobalDataBlock& data, const MeasurementRecord& r);

/** \brief 18 class counts of a histogram window. */
using HistogramCounts = std::array<int64_t, 18>;

/** \brief Row bounds of an area: row y spans the cells from Left[y - Top] to Right[y - Top] - 1, clipped to
 * the raster by the walk. */
struct CellRows
{
    const int32_t* Left;
    const int32_t* Right;
    int Top;
};

class PaintBatch;

/** \brief The cell model: writes records into the cells of a window, takes them back, and colours the cells.
 *
 * Pass and compaction-degree windows' fills leave their pixels to the blit:
 * they mark the rows they wrote pending (`SettlePendingPixels`).
 *
 * One instance belongs to the main view; it holds the model members that the
 * map windows use (`ModelInput`, `MeanPassesX100`) and the processing
 * priority table. Its functions run on the render thread while painting and
 * on the GUI thread for the histogram; they take no lock: the render pause
 * and `DrawingLock` keep the callers apart, and the record-list holder
 * serialises the list.
 */
class CellModel
{
public:
    CellModel();
    CellModel(const CellModel&) = delete; // the class count pointers may point into this object
    CellModel& operator=(const CellModel&) = delete;

    /** \brief Writes entry r into every cell of rows top to bottom - 1 inside the row bounds, by window type.
     *
     * An entry joined to its machine's previous record replaces that record's
     * pass in cells it painted last instead of adding one.
     */
    void MapBereichAusfuellen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                              const RecordListEntry& r);

    /** \brief Takes the previous record of r's machine back from the cells of the area that it painted last.
     */
    void MapBereichLoeschen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                            const RecordListEntry& r);

    /** \brief Paints the element at `pos` into a window: 1 when it painted an area, else 0.
     *
     * Skips records the filter hides and records outside the window's bounds;
     * an entry joined to an isolated predecessor first takes the predecessor's
     * disc back in front of its drum line.
     */
    int PaintRecord(GraphicWindowState& s, const GlobalDataBlock& data, POSITION pos);

    /** \brief Priority class 1 to 4 by this model's table. */
    int PriorityClass(int temperature, int passes, int compaction) const;

    ModelRecord ModelInput;     //!< the record of the map windows' model calls
    int32_t MeanPassesX100 = 0; //!< mean pass count x 100 of the area of the last model call
    PriorityTable Priority;     //!< processing-priority classification: the profile's, read at construction

    ModelCallFn CallModel;             //!< default: no library (-1)
    CalibratedValueFn CalibratedValue; //!< default: the calibrated value with its prognosis
    //! When not 0, the local time (days) the default prognosis cools to instead of reading the clock each
    //! time
    double FixedNowDays = 0.0;
    DesignHeightFn DesignHeightAt; //!< default: 0 (no geolines)

    /** \brief The class counts of the histogram blocks of window 0 and window 1; point at the view's blocks.
     */
    std::array<HistogramCounts*, 2> ClassCounts{};

private:
    friend class PaintBatch;
    struct FillStep;
    struct EraseStep;
    struct PassDelta;

    // What a record writes, found before its cells are walked; reads hooks (design height, end values).
    // `own` and `prev`: the entry's position and that of the record it joins (0: none), as its fill shape
    // found them.
    FillStep fillStep(const GraphicWindowState& s, const GlobalDataBlock& data, const RecordListEntry& entry,
                      POSITION own, POSITION prev) const;
    // `MapBereichAusfuellen` with the positions already looked up.
    void fillArea(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                  const RecordListEntry& entry, POSITION own, POSITION prev);
    EraseStep eraseStep(const GraphicWindowState& s, const GlobalDataBlock& data,
                        const RecordListEntry& entry) const;
    // The cell walks of rows from to to - 1 (inside the raster) of one area. Write only those rows' cells and
    // read the record list, so walks of disjoint rows may run on different threads at once.
    void applyFill(GraphicWindowState& s, const FillStep& f, const CellRows& rows, int from, int to,
                   PassDelta& delta) const;
    void applyErase(GraphicWindowState& s, const GlobalDataBlock& data, const EraseStep& e,
                    const CellRows& rows, int from, int to, PassDelta& delta) const;
    // The degree and priority walks: two passes over the whole area around one model call.
    // `ahead`: the next area (rows inside the raster), asked for while the model computes; `asked`: the last
    // call asked for this one.
    struct RowsAhead
    {
        CellRows Rows{};
        int Top = 0;
        int Bottom = 0;
    };
    void fillChain(GraphicWindowState& s, const GlobalDataBlock& data, const FillStep& f,
                   const MeasurementRecord& r, const CellRows& rows, int top, int bottom,
                   const RowsAhead* ahead = nullptr, bool asked = false);
    // The histogram's counts over the window's row bounds: a fill (with r) or the take-back of `prev`.
    void countHistogram(GraphicWindowState& s, const GlobalDataBlock& data, uint32_t own, uint32_t prev,
                        bool fill, const MeasurementRecord* r, int top, int bottom);
    static void addPasses(GraphicWindowState& s, const PassDelta& delta);
    // Marks rows from to to - 1 of a fill that left its pixels to the blit (pass and degree windows), with
    // what their colours then depend on; other fills mark nothing.
    static void markPending(GraphicWindowState& s, const FillStep& f, int from, int to);

    HistogramCounts mOwnCounts[2]{};
};

/** \brief One window's records prepared for painting, then painted in bands of rows.
 *
 * What `CellModel::PaintRecord` does for each record in turn, split in two:
 * `prepare` finds every record's erase and fill area and what they write
 * (the areas come from the record list and the view alone, never from the
 * cells), then `paintBand` walks the cells record by record in list order,
 * each band only its own rows and only the records reaching them (`setBands`
 * lists them per band). Bands own disjoint rows, so they may run on
 * different threads at once and give the cells, pixels and pass counts of
 * painting one record after the other; while a band walks one record it
 * asks for the cells of the records a few ahead. Windows whose value chains
 * through a model call over the whole area (compaction degree, priority)
 * and the histogram paint in one band, in order; there each model call is
 * the time the next record's cells are asked for.
 *
 * Use: `prepare` on one thread, `setBands`, then each band once (any
 * threads), then `finish` after every band has returned. The caller holds
 * the record-list lock and the drawing lock throughout, and nothing else
 * writes the window's cells meanwhile. `prepare` uses the window's row
 * bounds and drum-line memo as scratch and calls the model's hooks; given a
 * crew, it finds the areas of window types that call no hook in parts of
 * the batch on the crew's threads (each with scratch of its own), which
 * gives the same items in the same order.
 */
class PaintBatch
{
public:
    PaintBatch();
    ~PaintBatch();
    PaintBatch(const PaintBatch&) = delete;
    PaintBatch& operator=(const PaintBatch&) = delete;

    /** \brief Finds the areas of the records at `positions` (in list order) in window `s`. */
    void prepare(CellModel& model, GraphicWindowState& s, const GlobalDataBlock& data,
                 std::span<const POSITION> positions, PaintCrew* crew = nullptr);
    /** \brief True when windows `a` and `b` find the same areas for every record: the same raster and view.
     */
    static bool sameAreas(const GraphicWindowState& a, const GraphicWindowState& b);
    /** \brief As `prepare` with the positions `source` was prepared with, for window `s`, whose areas are
     * `source`'s (`sameAreas`): takes `source`'s areas and finds only what this window's records write.
     *
     * False when `source` cannot lend its areas (its window's type calls a hook, or its cells are not
     * usable): then `prepare` this window as usual. `source` stays as it is; both may then be painted at
     * once. With a crew and a type that calls no hook, this window's items are found in parts.
     */
    bool prepareLike(const PaintBatch& source, CellModel& model, GraphicWindowState& s,
                     const GlobalDataBlock& data, PaintCrew* crew = nullptr);
    /** \brief The most bands the window type allows: 1 for the degree, priority and histogram. */
    int bands() const;
    /** \brief Fixes the band count (at least 1, at most `bands()`) for the coming `paintBand` calls; given a
     * crew, lists the bands' records in parts of the batch on its threads. */
    int setBands(int wanted, PaintCrew* crew = nullptr);
    /** \brief Paints rows of band `band` (0 to `bandCount` - 1, the count `setBands` returned); any thread.
     */
    void paintBand(int band, int bandCount);
    /** \brief Adds the bands' pass counts to the window; returns the records that painted an area. */
    int finish();
    /** \brief True when no record of the batch writes a cell. */
    bool empty() const;
    /** \brief True when painting calls the model (its input record is the cell model's own). */
    bool callsModel() const;
    /** \brief True when `prepare` finds the areas of this window type in parts on a crew. */
    static bool preparesInParts(int windowType);
    /** \brief Prepares and paints two windows of one raster and view in one job of `crew`: what `prepare`
     * for `lender`, `prepareLike` for `borrower`, `setBands(wanted)` and every band do, but the window
     * painted in one band (compaction degree or priority) starts on the batch's first part while the crew
     * finds the other parts, lists the other window's bands and paints them. Then `finish` both.
     *
     * False, with nothing painted, unless exactly one of the two is painted in one band, neither type calls
     * a hook, the windows find the same areas (`sameAreas`), both have usable cells and the crew has more
     * than one thread: then take the steps one by one.
     */
    static bool paintBeside(PaintBatch& lender, GraphicWindowState& lenderState, PaintBatch& borrower,
                            GraphicWindowState& borrowerState, CellModel& model, const GlobalDataBlock& data,
                            std::span<const POSITION> positions, int wanted, PaintCrew& crew);
    /** \brief As `prepare` with `crew` and painting the one band, in one job: the chain (compaction degree or
     * priority) starts on the batch's first part while the crew finds the others. Then `finish`.
     *
     * False, with nothing painted, unless the window is painted in one band, its type calls no hook, its
     * cells are usable and the crew has more than one thread.
     */
    bool paintChain(CellModel& model, GraphicWindowState& s, const GlobalDataBlock& data,
                    std::span<const POSITION> positions, PaintCrew& crew);

private:
    struct Item;
    struct Part;
    struct BandDelta;
    struct BandEntry
    {
        uint32_t Part;
        uint32_t Index;
    };
    struct PartGate;
    //! The job of `paintBeside` (this batch the lender) and of `paintChain` (no borrower); both batches
    //! begun.
    void paintInOneJob(PaintBatch* borrower, std::span<const POSITION> positions, int wanted,
                       PaintCrew& crew);
    void preparePart(Part& part, std::span<const POSITION> positions, std::array<DrumLineMemo, 256>& memos,
                     std::span<int32_t> rowLeft, std::span<int32_t> rowRight);
    //! Uses `parts` parts (and their scratch) for the batch.
    void useParts(std::size_t parts);
    //! Part k of `parts` of a batch found in parts, from the window's memo as it was before (`before`).
    void prepareNthPart(std::size_t k, std::span<const POSITION> positions,
                        const std::array<DrumLineMemo, 256>& before);
    //! The drum lines the parts' last records of each machine left, for the next batch.
    void keepPartsMemos(const std::array<DrumLineMemo, 256>& before);
    //! Takes the window for a new batch (dropping one not finished); false when its cells are not usable.
    bool begin(CellModel& model, GraphicWindowState& s, const GlobalDataBlock& data);
    //! What record `r` writes into this window; nothing when a hook throws (logged).
    CellModel::FillStep fillStepOf(const RecordListEntry& r, POSITION own, POSITION prev) const;
    //! Paints the parts in list order; with a gate, each part once the gate has it made.
    void paintInOrder(const PartGate* gate = nullptr);
    void takeStepsOf(Part& part, const Part& source) const; // part: source's areas, this window's steps
    void indexBands(int bandCount, PaintCrew* crew);
    // The steps of `indexBands`: start (which gives the rows per band), count every part, place the bands,
    // then list every part.
    std::size_t startIndex(int bandCount);
    void countBandsOf(Part& part, int rowsPerBand) const;
    void placeBands();
    void listBandsOf(Part& part, int rowsPerBand);
    void notePending(Part& part, const Item& item, int index) const; //!< item `index` of part fills
    int takePainted(); //!< empties the parts; returns the records that painted an area

    CellModel* mModel = nullptr;
    GraphicWindowState* mState = nullptr;
    const GlobalDataBlock* mData = nullptr;
    bool mUsable = false;
    int mType = 0;
    std::vector<Part> mParts; //!< the first `mPartCount` hold the batch's items in list order
    std::size_t mPartCount = 0;
    std::vector<BandDelta> mDeltas;
    int mIndexedBands = 0;               //!< the band count `mBandEntries` was made for; 0: none
    std::vector<std::size_t> mBandStart; //!< band b's entries: mBandStart[b] to mBandStart[b + 1] - 1
    std::vector<BandEntry> mBandEntries;
};
