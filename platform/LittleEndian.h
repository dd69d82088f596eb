/*
 * Copies numbers to and from byte buffers with memcpy rather than through a cast pointer, so
 * alignment does not matter; the host's byte order is settled at compile time.
 */
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

/** \brief Little-endian stores and loads of plain numbers at unaligned addresses. */
namespace le {

template <typename V> inline void store(unsigned char* p, V v)
{
    static_assert(std::is_trivially_copyable_v<V>);
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char raw[sizeof(V)];
        std::memcpy(raw, &v, sizeof(V));
        // A 32-bit 0x01020304 lies as 01 02 03 04 on a big-endian host and leaves as 04 03 02 01.
        std::reverse(raw, raw + sizeof(V));
        std::memcpy(p, raw, sizeof(V));
    } else {
        std::memcpy(p, &v, sizeof(V));
    }
}

template <typename V> inline V load(const unsigned char* p)
{
    static_assert(std::is_trivially_copyable_v<V>);
    V v;
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char raw[sizeof(V)];
        std::memcpy(raw, p, sizeof(V));
        std::reverse(raw, raw + sizeof(V));
        std::memcpy(&v, raw, sizeof(V));
    } else {
        std::memcpy(&v, p, sizeof(V));
    }
    return v;
}

} // namespace le
