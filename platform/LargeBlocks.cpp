#include "platform/LargeBlocks.h"

#include <cstdint>
#include <new>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The address sanitizer watches only the heap: with it, every block comes from there.
#if defined(__SANITIZE_ADDRESS__)
#define DORV_LARGE_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORV_LARGE_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace platform {

namespace {

constexpr std::align_val_t CacheLine{64};

bool mapped(std::size_t bytes)
{
#if defined(__linux__) && !defined(DORV_LARGE_BLOCKS_FROM_HEAP)
    return bytes >= LargePageBytes / 2;
#else
    (void)bytes;
    return false;
#endif
}

} // namespace

void* allocateLargeBlock(std::size_t bytes)
{
    if (!mapped(bytes))
        return ::operator new(bytes, CacheLine);
#if defined(__linux__)
    if (bytes > SIZE_MAX - LargePageBytes)
        throw std::bad_alloc(); // the span below would wrap round to a small mapping
    // Map one large page more than asked and trim both ends to the alignment.
    const std::size_t span = bytes + LargePageBytes;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + LargePageBytes - 1) & ~(std::uintptr_t{LargePageBytes} - 1);
    const std::size_t head = aligned - start;
    const std::size_t length = (bytes + 4095) & ~std::size_t{4095};
    if (head > 0)
        ::munmap(raw, head);
    if (span - head > length)
        ::munmap(reinterpret_cast<void*>(aligned + length), span - head - length);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE); // a hint: refused, it stays small
    return reinterpret_cast<void*>(aligned);
#endif
}

void populateLargeBlock(void* block, std::size_t bytes) noexcept
{
#if defined(__linux__) && !defined(DORV_LARGE_BLOCKS_FROM_HEAP)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    if (block == nullptr)
        return;
    // A block from the heap shares its first and last page with other memory: only its whole pages.
    constexpr std::uintptr_t page = 4096;
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    // Refused by kernels before 5.14: the pages are then taken as they are first written.
    if (start < end)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

void releaseLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (!mapped(bytes)) {
        ::operator delete(block, CacheLine);
        return;
    }
#if defined(__linux__)
    ::munmap(block, (bytes + 4095) & ~std::size_t{4095});
#endif
}

LargeBlockPopulator::~LargeBlockPopulator()
{
    finish();
}

void LargeBlockPopulator::add(void* block, std::size_t bytes)
{
#if defined(__linux__) && !defined(DORV_LARGE_BLOCKS_FROM_HEAP)
    if (block == nullptr || bytes == 0)
        return;
    {
        std::lock_guard g(mLock);
        if (mDone)
            return;
        mBlocks.emplace_back(block, bytes);
    }
    if (!mThread.joinable()) {
        try {
            mThread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            std::lock_guard g(mLock);
            mBlocks.clear(); // their first writes take the pages
            return;
        }
    }
    mWake.notify_one();
#else
    (void)block; // nothing to take ahead
    (void)bytes;
#endif
}

void LargeBlockPopulator::finish()
{
    {
        std::lock_guard g(mLock);
        mDone = true;
        mBlocks.clear();
    }
    mWake.notify_one();
    if (mThread.joinable())
        mThread.join();
}

void LargeBlockPopulator::run()
{
    for (;;) {
        std::pair<void*, std::size_t> block;
        {
            std::unique_lock g(mLock);
            mWake.wait(g, [this] { return mDone || !mBlocks.empty(); });
            if (mDone)
                return;
            block = mBlocks.front();
            mBlocks.pop_front();
        }
        populateLargeBlock(block.first, block.second);
    }
}

} // namespace platform
