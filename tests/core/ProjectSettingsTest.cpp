#include "core/ProjectSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Two values whose halves both differ, so a mix of their words is neither.
constexpr double kEarly = 1.0 / 24.0;
constexpr double kLate = -12345.678;

} // namespace

// The serial receiver writes the meter's clock offset while the render and recolouring threads read it: a
// reader sees one written value or the other, never the low word of one with the high word of the other.
TEST(ProjectSettingsTest, ADoubleReadWhileAnotherThreadWritesItIsNeverTorn)
{
    ProjectSettings slots;
    slots.setDouble(ProjectSettings::MeterClockOffset, kEarly);
    constexpr int kWrites = 2'000'000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i)
            slots.setDouble(ProjectSettings::MeterClockOffset, (i & 1) != 0 ? kLate : kEarly);
        done.store(true);
    });
    long long torn = 0;
    long long reads = 0;
    while (!done.load() || reads == 0) {
        const double v = slots.doubleAt(ProjectSettings::MeterClockOffset);
        if (v != kEarly && v != kLate)
            ++torn;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST(ProjectSettingsTest, TheWordsOfADoubleSlotStillReadAndWriteSingly)
{
    ProjectSettings slots;
    slots.setDouble(ProjectSettings::LocalTimeHours, -3.5);
    const uint64_t bits = std::bit_cast<uint64_t>(-3.5);
    EXPECT_EQ(slots.raw(ProjectSettings::LocalTimeHours), static_cast<uint32_t>(bits));
    EXPECT_EQ(slots.raw(ProjectSettings::LocalTimeHours + 1), static_cast<uint32_t>(bits >> 32));

    slots.setRaw(ProjectSettings::LocalTimeOffset, static_cast<uint32_t>(std::bit_cast<uint64_t>(0.0625)));
    slots.setRaw(ProjectSettings::LocalTimeOffset + 1,
                 static_cast<uint32_t>(std::bit_cast<uint64_t>(0.0625) >> 32));
    EXPECT_EQ(slots.doubleAt(ProjectSettings::LocalTimeOffset), 0.0625);

    ProjectSettings copy(slots);
    EXPECT_EQ(copy.doubleAt(ProjectSettings::LocalTimeHours), -3.5);
    EXPECT_EQ(copy.doubleAt(ProjectSettings::LocalTimeOffset), 0.0625);
    EXPECT_EQ(copy.doubleAt(ProjectSettings::MeterClockOffset), 0.0);
}
