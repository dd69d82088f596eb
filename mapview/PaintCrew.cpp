/*
 * Splits the indices of a job between the calling thread and the helpers, and fits the record
 * count of a rebuild's next batch to measured time. run publishes a job under mLock and raises
 * mJob; run and helperMain then both draw indices through doOne. The atomics let a thread watch
 * without the lock, but what it sees there is tested again under mLock before it acts.
 */
#include "mapview/PaintCrew.h"

#include "core/DiagnosticLogs.h"
#include "platform/Watch.h"

#include <algorithm>
#include <exception>

PaintCrew::PaintCrew(int helpers) : mHelpers(std::max(helpers, 0)) {}

PaintCrew::~PaintCrew()
{
    stopAndWait();
}

int PaintCrew::helpersForThisMachine(int limit)
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may report 0, which gives -1 here and so no helpers; 8 cores with a
    // limit of 4 give 4.
    return std::clamp(cores - 1, 0, std::max(limit, 0));
}

bool PaintCrew::start()
{
    std::lock_guard g(mLock);
    if (mRunning)
        return false;
    mStop = false;
    mRunning = true;
    for (int i = 0; i < mHelpers; ++i)
        mThreads.emplace_back([this] { helperMain(); });
    return true;
}

void PaintCrew::requestStop()
{
    {
        // Setting mStop under the lock keeps a helper from testing it just before and then
        // sleeping through the notify.
        std::lock_guard g(mLock);
        mStop = true;
    }
    mWake.notify_all();
}

void PaintCrew::stopAndWait()
{
    requestStop();
    // Joined without mLock, which a helper needs in order to see mStop and leave.
    for (std::thread& t : mThreads)
        if (t.joinable())
            t.join();
    std::lock_guard g(mLock);
    mThreads.clear();
    mRunning = false;
}

bool PaintCrew::isRunning() const
{
    std::lock_guard g(mLock);
    return mRunning;
}

int PaintCrew::threads() const
{
    std::lock_guard g(mLock);
    return 1 + (mRunning && !mStop ? static_cast<int>(mThreads.size()) : 0);
}

bool PaintCrew::doOne()
{
    std::unique_lock g(mLock);
    if (mTask == nullptr || mNext >= mTasks)
        return false;
    const int k = mNext++;
    // The reference stays good after the unlock: run cannot return before this task is counted in
    // mDone.
    const std::function<void(int)>& task = *mTask;
    g.unlock();
    try {
        task(k);
    } catch (const std::exception& e) {
        std::lock_guard again(mLock);
        if (!mLogged)
            WriteExceptLog(QByteArray("PaintCrew-Exception: ") + e.what() + "\r\n");
        mLogged = true;
    } catch (...) {
        std::lock_guard again(mLock);
        if (!mLogged)
            WriteExceptLog("PaintCrew-Exception\r\n");
        mLogged = true;
    }
    g.lock();
    // Reached after an exception too, or run would wait forever.
    if (++mDone == mTasks)
        mFinished.notify_all();
    return true;
}

void PaintCrew::helperMain()
{
    uint64_t seen = 0;
    for (;;) {
        platform::watchFor(kWatch, [&] {
            return mStop.load(std::memory_order_relaxed) || mJob.load(std::memory_order_relaxed) != seen;
        });
        {
            std::unique_lock g(mLock);
            // A helper that comes too late, with all indices claimed, stays asleep.
            mWake.wait(g, [&] { return mStop || (mJob != seen && mTask != nullptr && mNext < mTasks); });
            if (mStop)
                return;
            seen = mJob;
        }
        while (doOne()) {
        }
    }
}

void PaintCrew::run(int tasks, const std::function<void(int)>& task)
{
    if (tasks <= 0)
        return;
    {
        std::lock_guard g(mLock);
        mTask = &task;
        mTasks = tasks;
        mNext = 0;
        mDone = 0;
        ++mJob;
    }
    if (tasks > 1)
        mWake.notify_all();
    while (doOne()) {
    }
    platform::watchFor(kWatch, [&] { return mDone.load(std::memory_order_relaxed) == tasks; });
    // The watch is relaxed; taking mLock is what makes the tasks' writes visible here.
    std::unique_lock g(mLock);
    mFinished.wait(g, [&] { return mDone == mTasks; });
    mTask = nullptr;
    mTasks = 0;
}

void WalkBatchSize::fit(std::size_t records, std::chrono::steady_clock::duration held, int threads)
{
    if (records < mNext || records == 0)
        return;
    const std::size_t most =
        std::clamp(kFirst * static_cast<std::size_t>(std::max(threads, 1)), kFirst, kMost);
    const double perRecord = std::chrono::duration<double>(held).count() / static_cast<double>(records);
    const double fits = perRecord > 0.0 ? std::chrono::duration<double>(kHold).count() / perRecord
                                        : static_cast<double>(most);
    // 8192 records in 4 ms on 4 threads: fits and most are both 32768, but doubling holds the next
    // batch to 16384.
    const double grown = std::min(fits, 2.0 * static_cast<double>(mNext));
    mNext = std::clamp(static_cast<std::size_t>(std::min(grown, static_cast<double>(most))), kFirst, most);
}
