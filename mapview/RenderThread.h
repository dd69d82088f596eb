#pragma once

#include "core/MyListForData.h"
#include "core/WorkerThread.h"

#include <array>
#include <functional>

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
 *
 * Runs while `ThreadsRun` is set; clears the painted counts, `RenderEnded`
 * and `RenderPause` at its start and sets `RenderEnded` as its last act.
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

    /** \brief Starts the thread; false when it was started before. */
    bool start()
    {
        return mWorker.start([this] { threadMain(); });
    }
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
    int walk(int window);
    bool livePaint();
    void show(int window);

    RecordQueue& mQueue;
    ProcessRecord mProcess;
    MapRenderer& mRenderer;
    std::array<POSITION, 2> mLastPainted{};
    WorkerThread mWorker; //!< last: stops and joins before the members the loop uses go
};
