#pragma once

#include <cstddef>
#include <new>

/** \brief Allocator of the large cell arrays: 2 MiB aligned and, on Linux, backed by huge pages where
 * offered.
 *
 * A map window's arrays span tens of megabytes and a footprint touches a few
 * cells in each of many rows; with small pages every row is a TLB miss.
 */
void* AllocateCellMemory(std::size_t bytes);
void FreeCellMemory(void* p) noexcept;

template <typename T> struct CellAllocator
{
    using value_type = T;

    CellAllocator() = default;
    template <typename U> CellAllocator(const CellAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateCellMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { FreeCellMemory(p); }

    template <typename U> bool operator==(const CellAllocator<U>&) const noexcept { return true; }
};
