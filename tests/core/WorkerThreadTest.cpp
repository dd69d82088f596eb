/*
 * Checks the life of a WorkerThread: start runs a body on another thread, stopAndWait joins it,
 * and only then may the worker start again. Atomics shared with the body hold it in a loop, so the
 * checks made while it runs do not depend on timing.
 */
#include "core/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(WorkerThreadTest, StopAndWaitWithoutStartDoNothing)
{
    WorkerThread worker;
    worker.requestStop();
    worker.stopAndWait();
    EXPECT_FALSE(worker.isRunning());
}

TEST(WorkerThreadTest, RunsTheBodyOnceIsRunningUntilItReturnsAndStartsAgainAfterTheJoin)
{
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    // Not atomic, so it may be read only after stopAndWait has joined the thread that writes it.
    std::thread::id bodyThread;
    WorkerThread worker;
    ASSERT_TRUE(worker.start([&] {
        bodyThread = std::this_thread::get_id();
        runs.fetch_add(1);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    EXPECT_TRUE(worker.isRunning());
    EXPECT_FALSE(worker.start([&] { runs.fetch_add(1); })) << "a second start is refused";
    release = true;
    worker.stopAndWait();
    EXPECT_FALSE(worker.isRunning());
    // Still 1, so the refused body was dropped and not queued for later.
    EXPECT_EQ(runs.load(), 1);
    EXPECT_NE(bodyThread, std::this_thread::get_id());

    ASSERT_TRUE(worker.start([&] { runs.fetch_add(1); }));
    worker.stopAndWait();
    EXPECT_EQ(runs.load(), 2);
}

TEST(WorkerThreadTest, TheBodySeesTheStopRequestAndDestructionJoins)
{
    std::atomic<bool> ended{false};
    {
        // Declared after the flag its body writes, and destroyed at the end of this block; the
        // destructor has to request the stop itself, or the body would loop forever.
        WorkerThread worker;
        ASSERT_TRUE(worker.start([&] {
            while (!worker.stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
        }));
        EXPECT_FALSE(worker.stopRequested());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(worker.isRunning());
    } // destroyed while running
    EXPECT_TRUE(ended.load());
}
