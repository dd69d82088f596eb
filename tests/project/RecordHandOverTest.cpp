/*
 * Checks the hand-over of record batches from a reader thread to an inserter. A batch goes in with
 * push, comes out with pop and is reported stored with inserted; finish ends the stream and cancel
 * breaks it off. In the first two tests a second thread plays the reader while the test's own
 * thread inserts or cancels. The third runs on one thread and looks at the counts of waiting
 * records.
 */
#include "project/RecordHandOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Gives count records with the times first, first + 1 and so on; the other fields stay zero, so
// the drum index is 0 unless a test sets it.
std::vector<MeasurementRecord> batchOf(int first, int count)
{
    std::vector<MeasurementRecord> batch;
    batch.reserve(64);
    for (int i = 0; i < count; ++i) {
        MeasurementRecord r{};
        r.Time = first + i;
        batch.push_back(r);
    }
    return batch;
}

} // namespace

TEST(RecordHandOverTest, BatchesArriveWholeInOrderAndTheReaderWaitsForTheInserter)
{
    RecordHandOver handOver;
    std::atomic<int> inserted{0};
    std::atomic<bool> allInBeforeWait{false};
    std::thread reader([&] {
        std::vector<MeasurementRecord> batch;
        for (int b = 0; b < 50; ++b) {
            // Batch 9 holds 1 + 9 % 7 = 3 records with the times 90, 91 and 92. With at most seven
            // records and a step of ten, no two batches share a time.
            batch = batchOf(b * 10, 1 + b % 7);
            handOver.push(batch);
            // The batch comes back empty with room for as many records.
            EXPECT_TRUE(batch.empty());
            EXPECT_GE(batch.capacity(), 1u + b % 7);
        }
        handOver.waitInserted();
        allInBeforeWait = inserted.load() == 50;
        handOver.finish();
    });

    std::vector<MeasurementRecord> batch;
    int expected = 0;
    while (handOver.pop(batch)) {
        ASSERT_EQ(batch.size(), 1u + expected % 7);
        for (std::size_t i = 0; i < batch.size(); ++i)
            EXPECT_EQ(int64_t(batch[i].Time), expected * 10 + static_cast<int>(i)); // a packed field: copied
        std::this_thread::sleep_for(std::chrono::microseconds(200));                // a slow inserter
        // Counted before inserted() is called: once waitInserted lets the reader go on, the count
        // must already be 50.
        ++inserted;
        handOver.inserted(batch);
        ++expected;
    }
    reader.join();
    EXPECT_EQ(expected, 50);
    EXPECT_TRUE(allInBeforeWait) << "waitInserted returned before the last batch was in";
}

TEST(RecordHandOverTest, ACancelStopsAReaderThatWaitsAndEveryLaterCall)
{
    RecordHandOver handOver;
    std::atomic<int> pushed{0};
    std::atomic<bool> stopped{false};
    std::thread reader([&] {
        try {
            for (;;) {
                std::vector<MeasurementRecord> batch = batchOf(0, 3);
                handOver.push(batch); // blocks once the queue is full: nobody pops
                ++pushed;
            }
        } catch (const RecordHandOver::Cancelled&) {
            stopped = true;
        }
    });
    while (pushed.load() < static_cast<int>(RecordHandOver::Depth))
        std::this_thread::yield();
    handOver.cancel();
    reader.join();
    EXPECT_TRUE(stopped);
    // The push that blocks throws before it is counted, so exactly Depth pushes went through.
    EXPECT_EQ(pushed.load(), static_cast<int>(RecordHandOver::Depth));

    std::vector<MeasurementRecord> batch = batchOf(0, 1);
    EXPECT_THROW(handOver.push(batch), RecordHandOver::Cancelled);
    EXPECT_THROW(handOver.waitInserted(), RecordHandOver::Cancelled);
    EXPECT_FALSE(handOver.pop(batch));
}

TEST(RecordHandOverTest, TheInserterCountsTheWaitingRecordsByDrum)
{
    RecordHandOver handOver;
    std::vector<MeasurementRecord> batch = batchOf(0, 5);
    batch[1].Maschine = 7;
    batch[3].Maschine = 7;
    batch[4].Maschine = 255;
    handOver.push(batch); // room for one: does not block
    std::array<int64_t, 256> counts{};
    counts[7] = 10; // added to what is there
    handOver.countWaiting(counts);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[7], 12);
    EXPECT_EQ(counts[255], 1);
    ASSERT_TRUE(handOver.pop(batch));
    // The popped batch is not yet reported as inserted, but it must no longer count as waiting.
    std::array<int64_t, 256> none{};
    handOver.countWaiting(none);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), 256) << "the batch taken waits no longer";
    handOver.inserted(batch);
    handOver.finish();
    EXPECT_FALSE(handOver.pop(batch));
}
