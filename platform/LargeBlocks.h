#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

//! Size of the system's large pages: an allocation of whole ones may be backed by them.
constexpr std::size_t LargePageBytes = std::size_t{2} << 20;

/** Memory for a large array of plain elements, aligned to a cache line, its contents undefined.
 *
 * From half of `LargePageBytes` on, the memory is aligned to a large page and
 * the system is asked to back it with large pages where it offers them, so
 * filling it takes one page fault per large page instead of one per 4 KB
 * (an array a few bytes short of a large page still fills one).
 * Pages are taken as they are first written. Throws std::bad_alloc.
 */
void* allocateLargeBlock(std::size_t bytes);

/** Gives back a block from `allocateLargeBlock` of `bytes` bytes. */
void releaseLargeBlock(void* block, std::size_t bytes) noexcept;

/** Takes the pages of a block from `allocateLargeBlock` now, as writing them would, leaving its contents as
 * they are: another thread may use the block meanwhile, and later writes cost no page fault. A block from
 * the heap gets the pages it does not share. Does nothing where the system offers no such request.
 */
void populateLargeBlock(void* block, std::size_t bytes) noexcept;

/** A thread of its own that takes the pages of blocks (`populateLargeBlock`), in the order they are added,
 * while the adding thread goes on filling others.
 *
 * The thread starts with the first block. Every block added must stay allocated until `finish` or the
 * destructor has returned; both let the block in hand end and drop the rest.
 */
class LargeBlockPopulator
{
public:
    LargeBlockPopulator() = default;
    ~LargeBlockPopulator();
    LargeBlockPopulator(const LargeBlockPopulator&) = delete;
    LargeBlockPopulator& operator=(const LargeBlockPopulator&) = delete;

    /** Queues a block; without a thread to be had, it is left to its first writes. */
    void add(void* block, std::size_t bytes);
    /** Ends the thread, dropping the blocks not yet begun. */
    void finish();

private:
    void run();

    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::pair<void*, std::size_t>> mBlocks;
    bool mDone = false;
    std::thread mThread;
};

} // namespace platform
