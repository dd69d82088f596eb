#include "platform/LargeBlocks.h"

#include <cstdint>
#include <new>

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

} // namespace platform
