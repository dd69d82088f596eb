/*
 * Writes counts through an Archive, compares the exact bytes and reads them back through a second
 * Archive over the same bytes. Cutting the bytes at each length must make reading fail.
 */
#include "platform/Archive.h"

#include <gtest/gtest.h>

using platform::Archive;

TEST(ArchiveTest, CountsUseTheShortAndLongForms)
{
    // Bytes run from low to high. 0xFFFE still fits the two-byte form; from 0xFFFF on, FF FF
    // announces four bytes, and four more FF announce eight, so 0x100000000 takes 2 + 4 + 8 = 14.
    // The lengths are given because the literals contain zero bytes.
    const struct
    {
        uint64_t count;
        QByteArray bytes;
    } cases[] = {
        {0, QByteArray("\0\0", 2)},
        {0xFFFE, QByteArray("\xFE\xFF", 2)},
        {0xFFFF, QByteArray("\xFF\xFF\xFF\xFF\0\0", 6)},
        {0x12345678, QByteArray("\xFF\xFF\x78\x56\x34\x12", 6)},
        {0x100000000ull, QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0\x01\0\0\0", 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray out;
        Archive store(out);
        store.writeCount(c.count);
        EXPECT_EQ(out, c.bytes);
        Archive load{QByteArrayView(out)};
        uint64_t back = 0;
        ASSERT_TRUE(load.readCount(back));
        EXPECT_EQ(back, c.count);
        // Every truncation fails cleanly.
        for (qsizetype n = 0; n < out.size(); ++n) {
            Archive shortLoad{QByteArrayView(out).first(n)};
            EXPECT_FALSE(shortLoad.readCount(back));
            EXPECT_TRUE(shortLoad.failed());
        }
    }
}
