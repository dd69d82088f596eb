#include "mapview/PaintCrew.h"

#include <gtest/gtest.h>

#include <atomic>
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
