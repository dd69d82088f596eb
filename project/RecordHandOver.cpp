#include "project/RecordHandOver.h"

#include "platform/Watch.h"

#include <thread>
#include <utility>

void RecordHandOver::push(std::vector<MeasurementRecord>& batch)
{
    // The reader is the faster side and waits here for nearly every batch. Watching for the room, instead of
    // sleeping at once, spares the inserting thread, the slower side, waking it after nearly every batch
    // (tens of microseconds on a virtual machine). With two processors or fewer the watch would take the
    // inserter's.
    static const bool watch = std::thread::hardware_concurrency() > 2;
    if (watch)
        platform::watchFor(kWatch, [this] {
            return mCancelled.load(std::memory_order_relaxed) ||
                   mWaitingCount.load(std::memory_order_relaxed) < Depth;
        });
    std::unique_lock g(mLock);
    mChanged.wait(g, [this] { return mCancelled || mWaiting.size() < Depth; });
    if (mCancelled)
        throw Cancelled{};
    const std::size_t room = batch.capacity();
    mWaiting.push_back(std::move(batch));
    mWaitingCount = mWaiting.size();
    batch = {};
    if (!mSpare.empty()) {
        batch = std::move(mSpare.back());
        mSpare.pop_back();
    }
    g.unlock();
    mChanged.notify_all();
    batch.clear();
    batch.reserve(room);
}

void RecordHandOver::waitInserted()
{
    std::unique_lock g(mLock);
    mChanged.wait(g, [this] { return mCancelled || (mWaiting.empty() && !mInserting); });
    if (mCancelled)
        throw Cancelled{};
}

void RecordHandOver::finish()
{
    {
        std::lock_guard g(mLock);
        mFinished = true;
    }
    mChanged.notify_all();
}

bool RecordHandOver::pop(std::vector<MeasurementRecord>& batch)
{
    std::unique_lock g(mLock);
    mChanged.wait(g, [this] { return mCancelled || mFinished || !mWaiting.empty(); });
    if (mCancelled || mWaiting.empty())
        return false;
    batch = std::move(mWaiting.front());
    mWaiting.pop_front();
    mWaitingCount = mWaiting.size();
    mInserting = true;
    g.unlock();
    mChanged.notify_all(); // room for the reader's next batch
    return true;
}

void RecordHandOver::inserted(std::vector<MeasurementRecord>& batch)
{
    {
        std::lock_guard g(mLock);
        batch.clear();
        mSpare.push_back(std::move(batch));
        mInserting = false;
    }
    batch = {};
    mChanged.notify_all();
}

void RecordHandOver::countWaiting(std::span<int64_t, 256> perMachine)
{
    std::lock_guard g(mLock);
    for (const auto& batch : mWaiting)
        for (const MeasurementRecord& r : batch)
            ++perMachine[r.Maschine];
}

void RecordHandOver::cancel()
{
    {
        std::lock_guard g(mLock);
        mCancelled = true;
    }
    mChanged.notify_all();
}
