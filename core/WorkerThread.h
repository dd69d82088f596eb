#pragma once

#include <atomic>
#include <functional>
#include <thread>

/** \brief Owns one worker thread with its stop request and running flag; thread owners hold one and forward
 * to it.
 *
 * `start` clears the stop request, sets the running flag and runs the body
 * on a new thread; the running flag falls when the body returns. The body
 * looks at `stopRequested` to end. Destroying it stops and joins, so an
 * owner declares it as its last member: the thread then ends before the
 * members its body uses go. Start, stop and wait from one thread (the
 * owner's); `isRunning` and `stopRequested` from any.
 */
class WorkerThread
{
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /** \brief Starts `body` on a new thread; false when a thread was started before. */
    bool start(std::function<void()> body);
    /** \brief Asks the body to end; does not wait. */
    void requestStop() { mStopRequested.store(true); }
    /** \brief Asks the body to end and joins the thread. */
    void stopAndWait();
    bool isRunning() const { return mRunning.load(); }
    bool stopRequested() const { return mStopRequested.load(); }

private:
    std::thread mThread;
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mRunning{false};
};
