/*
 * Checks the allocation of large blocks and the taking of their pages ahead of use. Blocks are
 * allocated, written from end to end and released with the size they were asked for. A populator
 * is then given blocks to bring into memory in the background, and the resident pages are counted
 * to see its progress. It has to end before the blocks are released.
 */
#include "platform/LargeBlocks.h"
#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

using namespace platform;

TEST(LargeBlocksTest, BlocksAreAlignedWritableWholeAndGivenBack)
{
    // The sizes lie on and beside half a large page and a whole one, where the way a block is
    // obtained may change.
    const std::size_t sizes[] = {1,
                                 75,
                                 4096,
                                 LargePageBytes / 2 - 1,
                                 LargePageBytes / 2,
                                 LargePageBytes - 2,
                                 LargePageBytes,
                                 3 * LargePageBytes + 12345};
    // Further rounds ask for the same sizes again after their release.
    for (int round = 0; round < 3; ++round) {
        for (const std::size_t bytes : sizes) {
            SCOPED_TRACE(bytes);
            auto* block = static_cast<unsigned char*>(allocateLargeBlock(bytes));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
            std::memset(block, 0xA5, bytes); // every byte is ours (the sanitizers watch the ends)
            EXPECT_EQ(block[0], 0xA5);
            EXPECT_EQ(block[bytes - 1], 0xA5);
            releaseLargeBlock(block, bytes);
        }
    }
    // Releasing null does nothing, whatever size is given.
    releaseLargeBlock(nullptr, LargePageBytes);
}

namespace {

constexpr bool kFromHeap = sanitized::kAddress;

// Pages of a mapped block that are in memory.
std::size_t residentPages(const void* block, std::size_t bytes)
{
#if defined(__linux__)
    // mincore fills one byte for each page, so the count is rounded up: 4097 bytes need two
    // entries.
    std::vector<unsigned char> pages((bytes + 4095) / 4096);
    if (::mincore(const_cast<void*>(block), bytes, pages.data()) != 0)
        return 0;
    std::size_t n = 0;
    // Only the lowest bit says that the page is resident.
    for (const unsigned char p : pages)
        n += p & 1u;
    return n;
#else
    (void)block;
    (void)bytes;
    return 0;
#endif
}

} // namespace

TEST(LargeBlocksTest, TakingTheirPagesAheadKeepsWhatTheBlocksHold)
{
    // A heap block shares its end pages: only its whole ones are taken, and nothing it holds changes.
    for (const std::size_t bytes :
         {std::size_t{100}, std::size_t{3 * 4096 + 17}, 2 * LargePageBytes + 4096}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(allocateLargeBlock(bytes));
        // A mark every 1000 bytes leaves several in each 4096-byte page, so a page that was
        // replaced or zeroed would be noticed.
        for (std::size_t i = 0; i < bytes; i += 1000)
            block[i] = static_cast<unsigned char>(i / 1000 + 1);
        populateLargeBlock(block, bytes);
        for (std::size_t i = 0; i < bytes; i += 1000)
            ASSERT_EQ(block[i], static_cast<unsigned char>(i / 1000 + 1)) << i;
        releaseLargeBlock(block, bytes);
    }
    populateLargeBlock(nullptr, LargePageBytes);
}

TEST(LargeBlocksTest, APopulatorTakesTheBlocksPagesWhileTheCallerGoesOn)
{
    // The counts below hold for mapped blocks; heap memory may be resident already.
    if (kFromHeap)
        GTEST_SKIP() << "blocks come from the heap in this build";
    const std::size_t bytes = 2 * LargePageBytes;
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.push_back(allocateLargeBlock(bytes));
    for (void* b : blocks)
        ASSERT_EQ(residentPages(b, bytes), 0u) << "a fresh block takes its pages as they are written";
    {
        LargeBlockPopulator populator;
        for (void* b : blocks)
            populator.add(b, bytes);
        // Waits for the block added last, with a limit so that a populator that does nothing fails
        // the test instead of hanging it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (residentPages(blocks.back(), bytes) < bytes / 4096 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (void* b : blocks)
            EXPECT_EQ(residentPages(b, bytes), bytes / 4096) << "every page, in the order added";
        populator.finish();
        populator.add(blocks[0], bytes); // after the end: nothing happens
    }
    // Ended with blocks still waiting: the rest are dropped, none is touched after.
    std::vector<void*> more;
    {
        // The populator is destroyed at the end of this scope, probably with blocks still waiting.
        // The blocks are released only after that, since it could otherwise touch memory that has
        // been given back.
        LargeBlockPopulator populator;
        for (int i = 0; i < 8; ++i) {
            more.push_back(allocateLargeBlock(bytes));
            populator.add(more.back(), bytes);
        }
    }
    for (void* b : more)
        releaseLargeBlock(b, bytes);
    for (void* b : blocks)
        releaseLargeBlock(b, bytes);
}
