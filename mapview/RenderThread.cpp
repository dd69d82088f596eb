#include "mapview/RenderThread.h"

#include "acquisition/RecordQueue.h"
#include "app/DiagnosticLogs.h"
#include "app/ViewRuntime.h"

#include <chrono>
#include <exception>

RenderThread::RenderThread(RecordQueue& queue, ProcessRecord process)
    : mQueue(queue), mProcess(std::move(process))
{
}

RenderThread::~RenderThread()
{
    stopAndWait();
}

bool RenderThread::start()
{
    if (mThread.joinable())
        return false;
    mStopRequested.store(false);
    mRunning.store(true);
    mThread = std::thread([this] { threadMain(); });
    return true;
}

void RenderThread::requestStop()
{
    mStopRequested.store(true);
}

void RenderThread::stopAndWait()
{
    requestStop();
    if (mThread.joinable())
        mThread.join();
}

void RenderThread::threadMain()
{
    ViewRuntime& rt = viewRuntime();
    rt.PaintedCount[0].store(0);
    rt.PaintedCount[1].store(0);
    rt.RenderEnded.store(0);
    rt.RenderPause.store(0);
    bool logged = false;
    while (rt.ThreadsRun.load() != 0 && !mStopRequested.load()) {
        try {
            if (mQueue.count() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            mQueue.TakeRecord(mProcess);
        } catch (...) {
            // A failing step must not end the thread; say so once.
            if (!logged)
                WriteExceptLog("RenderThread-Exception\r\n");
            logged = true;
        }
    }
    rt.RenderEnded.store(1);
    mRunning.store(false);
}
