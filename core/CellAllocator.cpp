#include "core/CellAllocator.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void* AllocateCellMemory(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    // Small arrays stay on ordinary pages; large ones start on a huge-page boundary.
    const std::size_t alignment = bytes >= kHugePage ? kHugePage : alignof(std::max_align_t);
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (alignment == kHugePage)
        madvise(p, rounded, MADV_HUGEPAGE); // advice only; failure leaves small pages
#endif
    return p;
}

void FreeCellMemory(void* p) noexcept
{
    std::free(p);
}
