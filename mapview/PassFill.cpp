#include "mapview/PassFill.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DORV_PASS_FILL_AVX2 1
#endif

// A rebuild of a pass window spends most of its time here. The vector walk does the cell-by-cell
// arithmetic lane by lane, two cells (one 256-bit register) at a time; which one runs is chosen once.

void AddPassToRowsCellByCell(Cell* cells, int width, const CellRows& rows, int from, int to, uint32_t own,
                             uint32_t prev, PassFillCounts& counts)
{
    int64_t covered = 0;
    int64_t passSum = 0;
    for (int y = from; y < to; ++y) {
        const int x0 = std::max(rows.Left[y - rows.Top], 0);
        const int x1 = std::min(rows.Right[y - rows.Top], width);
        Cell* c = cells + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = x0; x < x1; ++x) {
            auto& [l0, l1, l2, l3] = c[x].Layers;
            const bool back = prev != 0 && l0 == prev;
            const uint32_t removed = back && l2 > 0 ? 1u : 0u;
            covered += l2 == 0 ? 1 : 0;
            passSum += 1 - static_cast<int64_t>(removed);
            l1 = back ? l1 : l0;
            l0 = own;
            l2 = l2 - removed + 1;
        }
    }
    counts.Covered += covered;
    counts.PassSum += passSum;
}

namespace {

#ifdef DORV_PASS_FILL_AVX2

// Two cells per register, each in its own 128-bit half as L0 L1 L2 L3.
struct PassLanes
{
    __m256i Prev;    //!< prev in every lane
    __m256i Allowed; //!< all ones when prev is not 0
    __m256i Own;     //!< own in L0 of both cells
    __m256i Keep;    //!< all ones but in L0
    __m256i OneL2;   //!< 1 in L2
    __m256i MaskL2;  //!< all ones in L2
};

// One step over two cells. `empties` and `removals` count down by one per cell (in every lane of its half)
// that had no pass or had prev's pass replaced.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i passStep(__m256i v, const PassLanes& k,
                                                                    __m256i& empties, __m256i& removals)
{
    const __m256i l0 = _mm256_shuffle_epi32(v, 0x00);
    const __m256i l2 = _mm256_shuffle_epi32(v, 0xAA);
    const __m256i empty = _mm256_cmpeq_epi32(l2, _mm256_setzero_si256());
    const __m256i back = _mm256_and_si256(_mm256_cmpeq_epi32(l0, k.Prev), k.Allowed);
    const __m256i removed = _mm256_andnot_si256(empty, back);
    // L1 keeps its value on a take-back, else takes L0 (the cell as L0 L0 L2 L3).
    __m256i r = _mm256_blendv_epi8(_mm256_shuffle_epi32(v, 0xE0), v, back);
    r = _mm256_add_epi32(_mm256_add_epi32(r, k.OneL2), _mm256_and_si256(removed, k.MaskL2));
    empties = _mm256_add_epi32(empties, empty);
    removals = _mm256_add_epi32(removals, removed);
    return _mm256_or_si256(_mm256_and_si256(r, k.Keep), k.Own);
}

[[gnu::target("avx2")]] void addPassAvx2(Cell* cells, int width, const CellRows& rows, int from, int to,
                                         uint32_t own, uint32_t prev, PassFillCounts& counts)
{
    const auto o = static_cast<int>(own);
    const PassLanes k{
        _mm256_set1_epi32(static_cast<int>(prev)), _mm256_set1_epi32(prev != 0 ? -1 : 0),
        _mm256_setr_epi32(o, 0, 0, 0, o, 0, 0, 0), _mm256_setr_epi32(0, -1, -1, -1, 0, -1, -1, -1),
        _mm256_setr_epi32(0, 0, 1, 0, 0, 0, 1, 0), _mm256_setr_epi32(0, 0, -1, 0, 0, 0, -1, 0)};
    // The lane counters are 32 bits: an area has far fewer cells than 2^31 (a raster row is an int).
    __m256i empties = _mm256_setzero_si256();
    __m256i removals = _mm256_setzero_si256();
    int64_t walked = 0;
    int64_t odd = 0;
    for (int y = from; y < to; ++y) {
        const int x0 = std::max(rows.Left[y - rows.Top], 0);
        const int x1 = std::min(rows.Right[y - rows.Top], width);
        if (x0 >= x1)
            continue;
        walked += x1 - x0;
        Cell* c = cells + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x0;
        Cell* const end = c + (x1 - x0);
        for (; end - c >= 2; c += 2) {
            auto* p = reinterpret_cast<__m256i*>(c);
            _mm256_storeu_si256(p, passStep(_mm256_loadu_si256(p), k, empties, removals));
        }
        if (c != end) {
            // The last cell of an odd row, with an empty cell in the upper half: it counts as empty
            // (taken off below) and is never taken back (prev is no empty cell's owner).
            auto* p = reinterpret_cast<__m128i*>(c);
            const __m256i v = _mm256_zextsi128_si256(_mm_loadu_si128(p));
            _mm_storeu_si128(p, _mm256_castsi256_si128(passStep(v, k, empties, removals)));
            ++odd;
        }
    }
    alignas(32) int32_t e[8];
    alignas(32) int32_t r[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(e), empties);
    _mm256_store_si256(reinterpret_cast<__m256i*>(r), removals);
    const int64_t removed = -(int64_t{r[0]} + r[4]);
    counts.Covered += -(int64_t{e[0]} + e[4]) - odd;
    counts.PassSum += walked - removed;
}

#endif

using PassFillFn = void (*)(Cell*, int, const CellRows&, int, int, uint32_t, uint32_t, PassFillCounts&);

PassFillFn choosePassFill()
{
#ifdef DORV_PASS_FILL_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return addPassAvx2;
#endif
    return AddPassToRowsCellByCell;
}

PassFillFn passFill()
{
    static const PassFillFn chosen = choosePassFill();
    return chosen;
}

} // namespace

void AddPassToRows(Cell* cells, int width, const CellRows& rows, int from, int to, uint32_t own,
                   uint32_t prev, PassFillCounts& counts)
{
    passFill()(cells, width, rows, from, to, own, prev, counts);
}

bool PassFillIsVectorised()
{
    return passFill() != AddPassToRowsCellByCell;
}
