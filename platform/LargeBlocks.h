#pragma once

#include <cstddef>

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

} // namespace platform
