#include "project/RecordHandOver.h"

#include <utility>

void RecordHandOver::push(std::vector<MeasurementRecord>& batch)
{
    std::unique_lock g(mLock);
    mChanged.wait(g, [this] { return mCancelled || mWaiting.size() < Depth; });
    if (mCancelled)
        throw Cancelled{};
    const std::size_t room = batch.capacity();
    mWaiting.push_back(std::move(batch));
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

void RecordHandOver::cancel()
{
    {
        std::lock_guard g(mLock);
        mCancelled = true;
    }
    mChanged.notify_all();
}
