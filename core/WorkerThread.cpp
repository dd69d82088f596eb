/*
 * Starts the body on a thread and ends it cooperatively: stopping raises a flag, then waits until
 * the body returns.
 */
#include "core/WorkerThread.h"

WorkerThread::~WorkerThread()
{
    stopAndWait();
}

bool WorkerThread::start(std::function<void()> body)
{
    if (mThread.joinable())
        return false;
    // Both flags are set before the thread exists; set later, they could overwrite what a quick
    // body left.
    mStopRequested.store(false);
    mRunning.store(true);
    mThread = std::thread([this, body = std::move(body)] {
        body();
        mRunning.store(false);
    });
    return true;
}

void WorkerThread::stopAndWait()
{
    requestStop();
    if (mThread.joinable())
        mThread.join();
}
