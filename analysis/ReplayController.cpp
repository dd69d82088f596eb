/*
 * Steps the shared replay cursor through the record list, pausing at records that pass the display
 * filter. `open` fixes the record count, `play` finds the starting step and the list position
 * after it, and repeated `advance` calls move both on. While playing, the cursor stays one record
 * behind `mNext`, and a waiting record is counted only when the next call resumes.
 */
#include "analysis/ReplayController.h"

#include "core/GlobalDataBlock.h"

#include <algorithm>
#include <climits>
#include <mutex>

ReplayController::ReplayController(GlobalDataBlock& data, Hooks hooks) : mData(data), mHooks(std::move(hooks))
{
}

void ReplayController::open(uint8_t machineFilter)
{
    mMachineFilter = machineFilter;
    mPlaying = false;
    mDelay = MinDelay;
    mPosition = 0;
    std::lock_guard lock(mData.RecordStore.Lock);
    const auto& list = mData.RecordStore.Records;
    mRecordCount = list.GetCount();
    int steps = 0;
    for (POSITION p = list.GetHeadPosition(); p != 0;)
        if (isStep(list.GetNext(p)))
            ++steps;
    mSteps = std::max(steps, 1);
}

void ReplayController::setDelay(int ms)
{
    // Lowering the delay from 1 by a step of 10 gives -9 and is held at 1, so a wait stays
    // distinct from the 0 that `advance` returns for an exhausted budget.
    mDelay = std::clamp(ms, MinDelay, MaxDelay);
}

void ReplayController::play()
{
    mPlaying = true;
    // Drops an increment left over from a paused wait; otherwise the next `advance` would push the
    // new cursor one record too far.
    mAfterWait = false;
    RecordStore& store = mData.RecordStore;
    const int target = std::max(mPosition, 1);
    int index = 0;
    int counted = 0;
    {
        std::lock_guard lock(store.Lock);
        const auto& list = store.Records;
        POSITION p = list.GetHeadPosition();
        bool found = false;
        for (; p != 0 && index < mRecordCount; ++index) {
            // GetNext moves `p` past the record it returns, while the break skips ++index, so
            // `index` names the found step and `p` its successor.
            if (isStep(list.GetNext(p)) && ++counted >= target) {
                found = true;
                break;
            }
        }
        mNext = p; // the record after the one found
        // With fewer steps than the target the cursor goes to the end, and the next `advance`
        // stops and resets the slider to 0.
        if (!found)
            index = mRecordCount;
    }
    mStepsPassed = counted;
    store.ReplayCursor = index;
    if (mHooks.ReapplyViews)
        mHooks.ReapplyViews();
}

int ReplayController::advance(int budget)
{
    if (!mPlaying)
        return -1;
    RecordStore& store = mData.RecordStore;
    if (mAfterWait) {
        mAfterWait = false;
        store.ReplayCursor.fetch_add(1);
    }
    for (int n = 0; n < budget; ++n) {
        if (store.ReplayCursor.load() >= mRecordCount) {
            mPosition = 0;
            mPlaying = false;
            return -1;
        }
        RecordListEntry entry{};
        bool have = false;
        {
            std::lock_guard lock(store.Lock);
            const auto& list = store.Records;
            // The lock is released between records, so the stored position is checked before use.
            // Once it is gone, the remaining rounds only move the cursor to the end, without
            // pauses.
            if (mNext != 0 && list.isLinked(mNext)) {
                entry = list.GetNext(mNext);
                have = true;
            } else {
                mNext = 0;
            }
        }
        if (have && isStep(entry)) {
            // Steps of other machines also move the slider, though only those matching the filter
            // wait.
            mPosition = mStepsPassed++;
            const uint8_t m = entry.Record.Maschine;
            if (mMachineFilter == 0 || mMachineFilter == m) {
                if (mMachineFilter != 0) {
                    for (int w = 0; w < 2; ++w)
                        if (mHooks.IsOutsideWindow && mHooks.IsOutsideWindow(w, entry) && mHooks.CentreWindow)
                            mHooks.CentreWindow(w, entry.Record.Latitude, entry.Record.Longitude);
                }
                mAfterWait = true;
                return mDelay;
            }
        }
        store.ReplayCursor.fetch_add(1);
    }
    return 0;
}

void ReplayController::finish()
{
    mPlaying = false;
    mData.RecordStore.ReplayCursor = mRecordCount;
}
