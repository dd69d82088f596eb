#pragma once

#include "core/MeasurementRecord.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

/** \brief Hands batches of records, in order, from the thread that reads and checks them to the thread that
 * inserts them.
 *
 * The reading thread calls `push`, `waitInserted` and at its end `finish`;
 * the inserting thread calls `pop` and `inserted` until `pop` says the reader
 * has finished, or `cancel` when it gives up. At most `Depth` batches wait,
 * so the memory held stays bounded whichever side is faster; the batches'
 * storage goes round and is not allocated again.
 *
 * After `cancel`, the reader's next `push` or `waitInserted` throws
 * `Cancelled`, so a reader that is not needed any more stops at once.
 */
class RecordHandOver
{
public:
    //! Thrown to the reading thread once the inserting thread has given up.
    struct Cancelled
    {
    };
    static constexpr std::size_t Depth = 1;

    /** Reader: hands `batch` over. It comes back empty, with room for as many records. Blocks while
     * `Depth` batches wait. */
    void push(std::vector<MeasurementRecord>& batch);
    /** Reader: returns once every batch handed over is inserted, so the reader may change what the inserter
     * reads. */
    void waitInserted();
    /** Reader: no more batches come. */
    void finish();

    /** Inserter: the next batch, into `batch` (whose storage goes round); false once the reader has finished
     * and every batch is taken. */
    bool pop(std::vector<MeasurementRecord>& batch);
    /** Inserter: `batch`, from the last `pop`, is in; its storage goes round. */
    void inserted(std::vector<MeasurementRecord>& batch);
    /** Inserter: adds the records of the batches waiting behind the one taken last to their drums' counts.
     */
    void countWaiting(std::span<int64_t, 256> perMachine);
    /** Inserter: gives up; the reader is stopped at its next call. */
    void cancel();

private:
    static constexpr std::chrono::microseconds kWatch{2000};

    std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<std::vector<MeasurementRecord>> mWaiting;
    std::vector<std::vector<MeasurementRecord>> mSpare;
    bool mInserting = false; //!< the inserter holds a batch from `pop`
    bool mFinished = false;
    std::atomic<bool> mCancelled = false;       //!< written under the lock, watched without
    std::atomic<std::size_t> mWaitingCount = 0; //!< mWaiting's size, watched without the lock
};
