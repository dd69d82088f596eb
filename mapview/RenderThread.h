#pragma once

#include "core/MyListForData.h"
#include "core/WorkerThread.h"
#include "mapview/CellModel.h"
#include "mapview/PaintCrew.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

struct MeasurementRecord;
class MapRenderer;
class RecordQueue;

/** \brief The record queue's only consumer: has each record processed and paints it into both map windows.
 *
 * Each round of its loop it drains the queue (records are inserted, stored
 * and exported by the processing step, not painted), rebuilds the windows
 * whose redraw was asked for or whose list lost records (axes, background,
 * then a walk from the first record), catches up the windows whose painted
 * count lags behind the record list, and then paints live records one by
 * one as they arrive, copying a window to its memory bitmap and canvas only
 * when the queue is empty; live painting starts only once both windows have
 * walked every record. While `RenderPause` is set it only takes records.
 *
 * The walks remember per window the last record walked; a live record that
 * lands in the middle of the list (it is older than others) is painted at
 * once but does not move that mark back, so no record is painted twice; a
 * record that was taken while paused and landed behind the mark, or a mark
 * whose record was removed, makes the window start again from the first
 * record. Painting holds `DrawingLock` (in batches of the walk) and the
 * record-list lock and re-checks the pause under them, so the GUI thread
 * that pauses and takes the lock knows the thread has stopped painting.
 * A catch-up walks both windows at once: each batch is painted into the two
 * windows together, each window in bands of rows on the thread's helpers
 * (`PaintCrew`), every band the only writer of its rows' cells while this
 * thread holds both locks for them and waits for all; the cells come out
 * as painting the records one by one gives them.
 *
 * Runs while `ThreadsRun` is set; `start` clears the painted counts,
 * `RenderEnded` and `RenderPause` before the thread runs (so a pause asked
 * for once `start` returned is kept), and the thread sets `RenderEnded` as
 * its last act.
 * It never touches a widget; a failing round is logged once and the loop
 * goes on.
 */
class RenderThread
{
public:
    //! Processes one taken record; returns its record-list position or 0.
    using ProcessRecord = std::function<POSITION(const MeasurementRecord&)>;

    RenderThread(RecordQueue& queue, ProcessRecord process, MapRenderer& renderer);
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    /** \brief Starts the thread; false when it was started before. Owner's thread. */
    bool start();
    /** \brief Asks the loop to end; does not wait. */
    void requestStop() { mWorker.requestStop(); }
    /** \brief Asks the loop to end and joins the thread. */
    void stopAndWait() { mWorker.stopAndWait(); }
    bool isRunning() const { return mWorker.isRunning(); }

private:
    void threadMain();
    bool running() const;
    void drain();
    void rebuildRequested();
    bool catchUp();
    bool mayWalk(int window) const;
    //! Up to `limit` records after the window's mark, in list order; none when the walk must start again.
    std::size_t nextRecords(int window, std::size_t limit, std::vector<POSITION>& out);
    //! Walks the marked windows in batches until they have walked every record or must stop; records walked.
    std::array<int, 2> walk(std::array<bool, 2> walking);
    void advance(int window, const std::vector<POSITION>& records);
    //! Paints a batch of records into each marked window: both windows at once, each in bands of rows.
    void paintBatches(std::array<bool, 2> painting, const std::array<std::vector<POSITION>, 2>& records);
    bool livePaint();
    //! Blits a map window and asks for its repaint; false when the drawing lock stayed busy.
    bool show(int window);

    RecordQueue& mQueue;
    ProcessRecord mProcess;
    MapRenderer& mRenderer;
    std::array<POSITION, 2> mLastPainted{};
    std::array<bool, 2> mUnshown{}; //!< painted cells not yet blitted: the lock was busy when they were shown
    std::array<bool, 2> mBackgroundBusy{}; //!< the last rebuild found the lock busy and is to be tried again
    std::array<PaintBatch, 2> mBatches;
    WalkBatchSize mWalkBatch; //!< records of the next walk batch
    PaintCrew mCrew;          //!< the render thread's helpers for rebuilds; started and stopped by the loop
    WorkerThread mWorker;     //!< last: stops and joins before the members the loop uses go
};
