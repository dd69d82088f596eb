#pragma once

#include "core/MeasurementRecord.h"
#include "core/MyListForData.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

struct GlobalDataBlock;

/** \brief A semaphore of count 1 with a bounded wait, usable as a lock (`std::unique_lock`,
 * `std::lock_guard`).
 *
 * Built on a mutex and a condition variable so that thread checkers see
 * every hand-over. Any thread may release what another acquired, as with a
 * semaphore; the queue's users release on the acquiring thread.
 */
class QueueSemaphore
{
public:
    void lock()
    {
        std::unique_lock g(mMutex);
        mFree.wait(g, [this] { return !mHeld; });
        mHeld = true;
    }
    bool try_lock()
    {
        std::lock_guard g(mMutex);
        if (mHeld)
            return false;
        mHeld = true;
        return true;
    }
    template <typename Rep, typename Period> bool try_lock_for(const std::chrono::duration<Rep, Period>& wait)
    {
        std::unique_lock g(mMutex);
        // Free most of the time: take it without reading the clock.
        if (!mHeld) {
            mHeld = true;
            return true;
        }
        if (!mFree.wait_for(g, wait, [this] { return !mHeld; }))
            return false;
        mHeld = true;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard g(mMutex);
            mHeld = false;
        }
        mFree.notify_one();
    }

private:
    std::mutex mMutex;
    std::condition_variable mFree;
    bool mHeld = false;
};

/** \brief The queue of incoming records between the producers and the render thread, with its lock.
 *
 * The lock (the queue's "semaphore", named for logs) guards the list and the
 * `NewestRecord` of every machine row: every read and write of a newest
 * record holds it. It is never held while the record list's own lock is
 * taken, so the two locks cannot deadlock. Producers: the serial receiver,
 * the client threads, test mode; the only consumer: the render thread.
 */
class RecordQueue
{
public:
    static constexpr const char* SemaphoreName = "Semaphore fuer die Routinen, die InsertListe zugreifen.";
    //! How long a producer or consumer waits for the lock before it gives up and logs.
    static constexpr std::chrono::milliseconds LockWait{2000};
    //! Records the queue may hold before it refuses partners' records: room for two answers of 1000 records
    //! for each of 256 drums. The rest are asked for again once the render thread has taken some; a render
    //! thread held up would otherwise let a partner's backlog (or flood) grow the queue without end. The
    //! machine's own records are never refused for room.
    static constexpr int MaxPartnerBacklog = 2 * 256 * 1000;

    RecordQueue();
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    /** \brief Appends a copy and makes it the newest record of its machine's row, under the lock.
     *
     * False (record dropped, logged) when the lock was not obtained in time,
     * and (record dropped, nothing changed) when the queue already holds
     * `maxQueued` records.
     */
    bool PutRecord(GlobalDataBlock& data, const MeasurementRecord& record,
                   int maxQueued = std::numeric_limits<int>::max());

    /** \brief What `PutPartnerRecord` did with a record. */
    enum class PartnerPut
    {
        Queued,
        NotNewer, //!< not newer than its drum's newest record: nothing changed
        Refused   //!< the lock timed out, the queue is full or the table changed: nothing changed
    };

    /** \brief Queues a partner's record as `PutRecord` does when it is newer than its drum's newest record,
     * in one hold of the lock.
     *
     * The client found `record.Maschine` from a copy of the drum names taken
     * earlier; when that entry no longer carries `drumName` (the table was
     * renumbered since), the record is refused: queued with that index it
     * would be stored under another drum.
     */
    PartnerPut PutPartnerRecord(GlobalDataBlock& data, const MeasurementRecord& record,
                                const QString& drumName, int maxQueued = MaxPartnerBacklog);

    /** \brief Takes the head record and hands one with a time to `process` after the lock is released.
     *
     * An empty queue returns 0 at once without taking the lock. Returns what
     * `process` returns (the new record-list position) or 0. Until `process`
     * returns, the record counts as in hand (see `settled`). Render thread.
     */
    POSITION TakeRecord(const std::function<POSITION(const MeasurementRecord&)>& process);

    /** \brief Removes the head record under the lock; false when the queue was empty or the lock timed out.
     */
    bool takeHead(MeasurementRecord& out);

    //! Records queued now (readable without the lock).
    int count() const { return mCount.load(std::memory_order_acquire); }
    bool isEmpty() const { return count() == 0; }
    //! Records queued, and taken by `TakeRecord` but not yet processed (readable without the lock).
    int pending() const { return count() + mInHand.load(std::memory_order_acquire); }
    /** \brief True when no record is queued and none taken by `TakeRecord` is still being stored.
     *
     * Such a record keeps the machine index it was queued with until it is in
     * the record list. Exact while the caller holds the lock.
     */
    bool settled() const { return isEmpty() && mInHand.load(std::memory_order_acquire) == 0; }
    /** \brief Drops every queued record (tests, shutdown). */
    void clear();

    /** \brief Copy of a machine's newest record, read under the lock; Time 0 when none or when the lock timed
     * out. */
    MeasurementRecord newestRecord(const GlobalDataBlock& data, int machine);
    /** \brief Replaces a machine's newest record under the lock; false when the lock timed out. */
    bool setNewestRecord(GlobalDataBlock& data, const MeasurementRecord& record);

    /** \brief The lock itself, for callers that read or write several newest records at once. */
    QueueSemaphore& semaphore() { return mSemaphore; }

private:
    bool lock(const char* caller);
    bool takeHead(MeasurementRecord& out, bool inHand);

    QueueSemaphore mSemaphore;
    MyListForData<MeasurementRecord> mList;
    std::atomic<int> mCount{0};
    std::atomic<int> mInHand{0}; //!< records taken by TakeRecord and not yet processed
};

/** \brief The program's one record queue. */
RecordQueue& InsertListe();
