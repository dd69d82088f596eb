#include "platform/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace platform;

TEST(LargeBlocksTest, BlocksAreAlignedWritableWholeAndGivenBack)
{
    const std::size_t sizes[] = {1,
                                 75,
                                 4096,
                                 LargePageBytes / 2 - 1,
                                 LargePageBytes / 2,
                                 LargePageBytes - 2,
                                 LargePageBytes,
                                 3 * LargePageBytes + 12345};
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
    releaseLargeBlock(nullptr, LargePageBytes);
}
