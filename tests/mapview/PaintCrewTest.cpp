#include "mapview/PaintCrew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(PaintCrewTest, EveryTaskRunsExactlyOnceAndItsWritesAreSeenAfterTheRun)
{
    for (int helpers : {0, 1, 5}) {
        SCOPED_TRACE(helpers);
        PaintCrew crew(helpers);
        ASSERT_TRUE(crew.start());
        EXPECT_FALSE(crew.start());
        EXPECT_EQ(crew.threads(), 1 + helpers);
        for (int tasks : {1, 2, 7, 64, 1000}) {
            // Plain ints, no atomics: each slot has one writer, and the run's end publishes them.
            std::vector<int> runs(static_cast<std::size_t>(tasks), 0);
            std::vector<std::thread::id> by(static_cast<std::size_t>(tasks));
            crew.run(tasks, [&](int k) {
                ++runs[static_cast<std::size_t>(k)];
                by[static_cast<std::size_t>(k)] = std::this_thread::get_id();
            });
            for (int k = 0; k < tasks; ++k)
                ASSERT_EQ(runs[static_cast<std::size_t>(k)], 1) << "task " << k << " of " << tasks;
            if (helpers == 0) {
                EXPECT_EQ(std::set<std::thread::id>(by.begin(), by.end()),
                          std::set<std::thread::id>{std::this_thread::get_id()});
            }
        }
        crew.stopAndWait();
        EXPECT_FALSE(crew.isRunning());
        EXPECT_EQ(crew.threads(), 1);
    }
}

TEST(PaintCrewTest, AThrowingTaskCountsAsDoneAndTheOthersStillRun)
{
    PaintCrew crew(3);
    crew.start();
    std::atomic<int> ran{0};
    crew.run(40, [&](int k) {
        if (k % 7 == 3)
            throw std::runtime_error("band failed");
        if (k == 5)
            throw 5;
        ran.fetch_add(1);
    });
    EXPECT_EQ(ran.load(), 40 - 6 - 1);
    // The crew keeps working after it.
    ran = 0;
    crew.run(10, [&](int) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 10);
}

// Each of two tasks waits for the other to start, so a job finishes in time only when a helper takes one.
bool helperJoins(PaintCrew& crew)
{
    std::atomic<int> started{0};
    std::atomic<int> met{0};
    crew.run(2, [&](int) {
        started.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (started.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (started.load() == 2)
            met.fetch_add(1);
    });
    return met.load() == 2;
}

TEST(PaintCrewTest, HelpersTakeJobsBackToBackAndAfterTheyFellAsleep)
{
    PaintCrew crew(1);
    crew.start();
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(helperJoins(crew)) << "back to back, round " << round;
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // longer than a helper watches
        ASSERT_TRUE(helperJoins(crew)) << "after a pause, round " << round;
    }
    crew.stopAndWait();
}

TEST(PaintCrewTest, AStoppedCrewRunsOnTheCallerAndStartsAgain)
{
    PaintCrew crew(2);
    std::atomic<int> ran{0};
    crew.run(5, [&](int) { ran.fetch_add(1); }); // not started: the caller does all
    EXPECT_EQ(ran.load(), 5);
    crew.start();
    crew.stopAndWait();
    crew.run(5, [&](int) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 10);
    EXPECT_TRUE(crew.start());
    crew.run(0, [&](int) { ran.fetch_add(1); });
    crew.run(100, [&](int) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 110);
    EXPECT_GE(PaintCrew::helpersForThisMachine(7), 0);
    EXPECT_LE(PaintCrew::helpersForThisMachine(7), 7);
    EXPECT_EQ(PaintCrew::helpersForThisMachine(-3), 0);
}

} // namespace

TEST(WalkBatchSizeTest, FollowsTheLastHoldWithinItsLimits)
{
    using namespace std::chrono;
    constexpr std::size_t first = WalkBatchSize::kFirst;
    constexpr std::size_t most = WalkBatchSize::kMost;
    WalkBatchSize size;
    EXPECT_EQ(size.next(), first);

    // One thread keeps its batch, however fast it walks.
    size.fit(first, microseconds(100), 1);
    EXPECT_EQ(size.next(), first);

    // A fast crew of 8: the batch at most doubles per hold, up to 8 x the first (and the most there is).
    size.fit(first, microseconds(100), 8);
    EXPECT_EQ(size.next(), 2 * first);
    size.fit(2 * first, nanoseconds(0), 8);
    EXPECT_EQ(size.next(), 4 * first);
    size.fit(4 * first, microseconds(100), 8);
    EXPECT_EQ(size.next(), most);
    size.fit(most, microseconds(100), 16);
    EXPECT_EQ(size.next(), most);

    // The end of the records (a short batch) tells nothing.
    size.fit(100, seconds(1), 8);
    EXPECT_EQ(size.next(), most);

    // A slow hold: as many records as fit the hold, never below the first batch.
    size.fit(most, milliseconds(64), 8); // 64 ms for 65536: about 1 us a record
    EXPECT_EQ(size.next(), static_cast<std::size_t>(duration<double>(WalkBatchSize::kHold).count() /
                                                    (0.064 / double(most))));
    size.fit(size.next(), seconds(1), 8);
    EXPECT_EQ(size.next(), first);
}
