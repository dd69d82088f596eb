// The settings file and the call log against what an outside hand may leave in the program folder.
#include "model/ModelSettings.h"

#include <gtest/gtest.h>

using namespace kvmod;

TEST(ModelFileLimitsTest, IntegerSettingWithASecondSignIsNoInteger)
{
    const char* const values[] = {"--1",  "+-1",   "-+1", "++1",
                                  "0x-1", "-0x-1", "$-1", "--9223372036854775808"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        const std::string ini = std::string("[config]\nlogging=") + value + "\n";
        EXPECT_EQ(ReadProfileInt(ini, "config", "logging", 5), 5);
    }
    // A single sign still reads.
    EXPECT_EQ(ReadProfileInt("[config]\nlogging=-0x10\n", "config", "logging", 5), -16);
}
