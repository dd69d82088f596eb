#pragma once

#include "app/MyListForData.h"

#include <atomic>
#include <functional>
#include <thread>

struct MeasurementRecord;
class RecordQueue;

/** \brief The record queue's only consumer: takes each record and has the view process it.
 *
 * Runs while `ThreadsRun` is set; clears both painted-record counts,
 * `RenderEnded` and `RenderPause` when it starts and sets `RenderEnded` as
 * its last act. Processing (insert, append, export) happens on this thread;
 * it never touches a widget.
 */
class RenderThread
{
public:
    //! Processes one taken record; returns its record-list position or 0.
    using ProcessRecord = std::function<POSITION(const MeasurementRecord&)>;

    RenderThread(RecordQueue& queue, ProcessRecord process);
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    bool start();
    /** \brief Asks the loop to end; does not wait. */
    void requestStop();
    /** \brief Asks the loop to end and joins the thread. */
    void stopAndWait();
    bool isRunning() const { return mRunning.load(); }

private:
    void threadMain();

    RecordQueue& mQueue;
    ProcessRecord mProcess;
    std::thread mThread;
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mRunning{false};
};
