#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** \brief Threads that help one thread do a list of tasks at once: a fork-join crew.
 *
 * `run` hands out tasks 0 to n - 1 to the crew's threads and to the calling
 * thread, each task to exactly one of them, and returns when every task has
 * returned; what the tasks write is then visible to the caller. The render
 * thread paints a large rebuild with it: first parts of a batch whose areas
 * are found (each part writing only its own items and scratch), then bands
 * of rows of the two windows, each band the only writer of its rows' cells,
 * while the render thread holds the drawing lock and the record-list lock.
 * The crew's threads touch nothing but what the tasks give them.
 *
 * `start` makes the threads (none when `helpers` is 0: `run` then does every
 * task on the caller); `stopAndWait` ends and joins them, and so does the
 * destructor. Start, run and stop from one thread, the owner's. A task that
 * throws is logged once and counts as done.
 *
 * A rebuild runs jobs back to back, a fraction of a millisecond each, and
 * waking a sleeping thread costs tens of microseconds on a virtual machine.
 * So a helper that ran out of tasks, and the caller waiting for the last
 * one, watch for a while (`kWatch`) before they sleep.
 */
class PaintCrew
{
public:
    /** \brief A crew of `helpers` threads besides the caller's (none below 0). */
    explicit PaintCrew(int helpers);
    ~PaintCrew();
    PaintCrew(const PaintCrew&) = delete;
    PaintCrew& operator=(const PaintCrew&) = delete;

    /** \brief Makes the helper threads; false when they run already. */
    bool start();
    /** \brief Asks the helpers to end once they are idle; does not wait. */
    void requestStop();
    /** \brief Ends and joins the helpers. */
    void stopAndWait();
    bool isRunning() const;

    /** \brief Threads that work on a `run`: the helpers (while running) and the caller. */
    int threads() const;

    /** \brief Runs task(0) to task(tasks - 1), on the helpers and the calling thread, and waits for all. */
    void run(int tasks, const std::function<void(int)>& task);

    /** \brief The helpers a crew of this machine gets: one less than the cores, at most `limit`. */
    static int helpersForThisMachine(int limit);

private:
    void helperMain();
    bool doOne(); //!< claims and runs one task of the current job; false when none is left
    static constexpr std::chrono::microseconds kWatch{400};

    const int mHelpers;
    std::vector<std::thread> mThreads;
    mutable std::mutex mLock;
    std::condition_variable mWake;     //!< a new job, or the stop request
    std::condition_variable mFinished; //!< the last task of a job returned
    const std::function<void(int)>* mTask = nullptr;
    int mTasks = 0;
    int mNext = 0;                   //!< next task to hand out
    std::atomic<int> mDone = 0;      //!< tasks that returned; written under the lock, watched without
    std::atomic<uint64_t> mJob = 0;  //!< written under the lock, watched without
    std::atomic<bool> mStop = false; //!< written under the lock, watched without
    bool mRunning = false;
    bool mLogged = false;
};

/** \brief The records a rebuild walks under one hold of the drawing lock and the record-list lock.
 *
 * The first batch is `kFirst` records, about 5 ms on one core. After each
 * full batch the next one is fitted to its time: as many records as take
 * `kHold` (a display frame), at most twice the last batch and at most
 * `kFirst` per thread of the crew, never fewer than `kFirst`. One thread so
 * keeps batches whose items stay in cache, while a crew walks more records
 * per hold: fewer of its barriers per record, and more cells met again while
 * they are still in cache.
 */
class WalkBatchSize
{
public:
    static constexpr std::size_t kFirst = 8192;
    static constexpr std::size_t kMost = 65536;
    static constexpr std::chrono::milliseconds kHold{16};

    /** \brief Records of the next batch. */
    std::size_t next() const { return mNext; }
    /** \brief A batch of `records` (the larger window's) took `held` on a crew of `threads` (with the
     * caller); a batch shorter than `next()` (the end of the records) tells nothing and is ignored. */
    void fit(std::size_t records, std::chrono::steady_clock::duration held, int threads);

private:
    std::size_t mNext = kFirst;
};
