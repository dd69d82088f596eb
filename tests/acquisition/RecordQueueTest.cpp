/*
 * Follows a record from the storage conditions through the queue into the list sorted by time. The
 * conditions compare a record with its machine's newest record, which a successful put moves
 * forward, so the order of calls within a test decides the results. The queue tests cover order,
 * bounds, partner records and several threads at once. The list tests skip the queue and insert
 * directly, then compare the common list with each machine's own list of positions. Hooks collect
 * rejected records and stand in for the display filter.
 */
#include "AcquisitionTestSupport.h"
#include "acquisition/RecordListInsert.h"
#include "acquisition/StorageConditions.h"
#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using acqtest::AcquisitionTest;
using acqtest::record;

namespace {

// The sanitizers' allocators reserve vast address space and stop the program when memory runs out.
constexpr bool kPlainAllocator = !sanitized::kAddress && !sanitized::kThread;

// One degree of latitude is about 111 km, so a metre is about 1 / 111000 of a degree. For
// longitude this holds only at the equator.
constexpr double kMetre = 9e-6; // degrees of latitude per metre

class StorageConditionsTest : public AcquisitionTest
{
protected:
    // Takes the record by value, so the caller's record keeps its contents whatever the storage
    // step fills in.
    bool store(MeasurementRecord r) { return InsertWennSpeicherbediengungenErfuellt(*mData, queue(), r); }
    // Records that reached the save hook, in order of rejection.
    std::vector<MeasurementRecord> mRejected;

    void SetUp() override
    {
        AcquisitionTest::SetUp();
        // The hook captures this fixture object, and as each test gets a new one, it has to be set
        // again every time.
        acquisitionHooks().setSaveRejectedRecord(
            [this](const MeasurementRecord& r) { mRejected.push_back(r); });
    }
};

class RecordListInsertTest : public AcquisitionTest
{
protected:
    // Inserts straight into the list, without the storage conditions or a put, and returns the new
    // element's position, or 0 if the record was refused.
    POSITION insert(const MeasurementRecord& r)
    {
        RecordListEntry e{};
        e.Record = r;
        return InsertRecordSorted(*mData, queue(), e);
    }

    // Times in list order. GetNext hands out the element at p and moves p on; position 0 marks the
    // end.
    std::vector<int64_t> listTimes() const
    {
        std::vector<int64_t> out;
        const auto& list = mData->RecordStore.Records;
        for (POSITION p = list.GetHeadPosition(); p != 0;)
            out.push_back(int64_t(list.GetNext(p).Record.Time));
        return out;
    }

    // The machine's list holds positions into the common list, not records, so each one is looked
    // up there. A wrong link between the two lists shows here as a wrong time.
    std::vector<int64_t> machineTimes(int m) const
    {
        std::vector<int64_t> out;
        const auto& positions = mData->MachineRows[static_cast<std::size_t>(m)].PositionList;
        for (POSITION p = positions.GetHeadPosition(); p != 0;)
            out.push_back(int64_t(mData->RecordStore.Records.GetAt(positions.GetNext(p)).Record.Time));
        return out;
    }
};

} // namespace

TEST_F(StorageConditionsTest, TheFirstRecordOfAMachineIsStoredWhateverItsDistance)
{
    MeasurementRecord r = record(1, 0);
    r.Bodenart = 9;
    r.Schicht = 7;
    // 0x102 is 258, whose low byte is 2. That 2 replaces the 7 the record came with, and its
    // Bodenart 9 becomes 0.
    mData->SettingSlots.setInt(ProjectSettings::CurrentLayer, 0x102); // only the low byte is stored
    // Without an earlier record of the machine the distance comes back as 251, just over the 250
    // mm limit, so the first record passes the distance check without a special case.
    EXPECT_EQ(DistanceToLastRecord(*mData, queue(), r), 251.0f);
    EXPECT_TRUE(store(r));
    const auto q = drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(int(q[0].Bodenart), 0);
    EXPECT_EQ(int(q[0].Schicht), 2);
    EXPECT_EQ(int64_t(mData->MachineRows[1].NewestRecord.Time), int64_t(r.Time));
}

TEST_F(StorageConditionsTest, OnlyANewerRecordFarEnoughAwayIsStored)
{
    // Becomes the reference for machine 1. The next two records are 10 m away, far enough, so
    // their time alone refuses them.
    ASSERT_TRUE(store(record(1, 0, 50.0, 11.0)));
    EXPECT_FALSE(store(record(1, 0, 50.0 + 10 * kMetre, 11.0))) << "equal time";
    EXPECT_FALSE(store(record(1, -5, 50.0 + 10 * kMetre, 11.0))) << "older";
    EXPECT_FALSE(store(record(1, 100, 50.0 + 0.2 * kMetre, 11.0))) << "20 cm is below 250 mm";
    EXPECT_TRUE(store(record(1, 100, 50.0 + 0.3 * kMetre, 11.0))) << "30 cm";
    EXPECT_TRUE(store(record(2, 0, 50.0, 11.0))) << "another machine has its own newest record";
    EXPECT_EQ(queue().count(), 3);
}

TEST_F(StorageConditionsTest, ACentisecondNewerRecordIsStored)
{
    ASSERT_TRUE(store(record(1, 0, 50.0, 11.0)));
    // 26 cm lies just above the distance limit, and in 0.01 s it means 26 m/s or 93.6 km/h, just
    // below the speed limit.
    EXPECT_TRUE(store(record(1, 1, 50.0 + 0.26 * kMetre, 11.0)));
}

TEST_F(StorageConditionsTest, CompactionModeDecidesWithVibrationOnly)
{
    // The refused record must not become the newest one, or the next record with the same time
    // would be refused as not newer.
    EXPECT_FALSE(store(record(1, 0, 50.0, 11.0, 0))) << "mode 0 never";
    EXPECT_TRUE(store(record(1, 0, 50.0, 11.0, 2)));
    mData->SettingSlots.setInt(ProjectSettings::VibrationOnly, 1);
    EXPECT_FALSE(store(record(1, 100, 50.1, 11.0, 2)));
    // One metre in one second is 3.6 km/h, so neither distance nor speed stands in the way and
    // mode 1 passes with the setting on.
    EXPECT_TRUE(store(record(1, 100, 50.0 + kMetre, 11.0, 1)));
}

TEST_F(StorageConditionsTest, APositionOfZeroZeroIsNeverStored)
{
    // As the machine's first record it would pass the distance check, so the position is what
    // refuses it. Only both coordinates at exactly zero count as missing.
    EXPECT_FALSE(store(record(1, 0, 0.0, 0.0)));
    EXPECT_TRUE(store(record(1, 0, 0.0, 1e-9)));
}

TEST_F(StorageConditionsTest, AHundredKilometresPerHourMakesAnOutlier)
{
    const MeasurementRecord first = record(1, 0, 50.0, 11.0);
    ASSERT_TRUE(store(first));
    // 10 m in 0.2 s is 180 km/h.
    const MeasurementRecord jump = record(1, 20, 50.0 + 10 * kMetre, 11.0);
    EXPECT_FALSE(store(jump));
    ASSERT_EQ(mRejected.size(), 1u);
    EXPECT_EQ(int64_t(mRejected[0].Time), int64_t(jump.Time));
    // The outlier goes to the hook but does not become the newest record. Otherwise the next
    // record, at the same place, would be 0 mm away from it and be refused.
    EXPECT_EQ(int64_t(mData->MachineRows[1].NewestRecord.Time), int64_t(first.Time));
    EXPECT_EQ(queue().count(), 1);

    // 10 m in 0.37 s is 97 km/h: stored.
    EXPECT_TRUE(store(record(1, 37, 50.0 + 10 * kMetre, 11.0)));
    EXPECT_EQ(mRejected.size(), 1u);
}

// Runs in a child process, because the limit on the address space applies to the whole process.
// The limit is set 64 KB above the memory in use, the first store has to fail, and after the limit
// is restored the second has to succeed.
TEST_F(StorageConditionsTest, ARecordThatFindsNoMemoryLeavesTheQueueToTheNextRecord)
{
    if (!kPlainAllocator)
        GTEST_SKIP() << "the sanitizer's allocator does not report a failed allocation";
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process whose address space can be limited
    // Only exit code 0 passes. Codes 10 and 11 mean that the limit could not be set up, 12 that
    // the first record was stored after all, 13 that the second was refused, and 14 that the queue
    // did not hold exactly one record.
    EXPECT_EXIT(
        {
            // The empty queue takes a new block of nodes for its next record; with the address space used up
            // to its limit that allocation fails.
            QFile statm(QStringLiteral("/proc/self/statm"));
            if (!statm.open(QIODevice::ReadOnly))
                std::_Exit(10);
            const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() *
                                static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
            rlimit old{};
            ::getrlimit(RLIMIT_AS, &old);
            rlimit tight = old;
            tight.rlim_cur = used + 64 * 1024;
            if (used == 0 || ::setrlimit(RLIMIT_AS, &tight) != 0)
                std::_Exit(11);
            const bool stored = store(record(1, 0, 50.0, 11.0));
            ::setrlimit(RLIMIT_AS, &old);
            if (stored)
                std::_Exit(12); // memory was not short: nothing shown
            // With memory back, the next record is queued as the machine's first.
            if (!store(record(1, 100, 50.0 + kMetre, 11.0)))
                std::_Exit(13);
            std::_Exit(drain().size() == 1 ? 0 : 14);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StorageConditionsTest, DistanceScalesLongitudeByTheCosineOfTheLatitude)
{
    ASSERT_TRUE(store(record(1, 0, 60.0, 11.0)));
    // The longitude differs by what would be 10 m along a meridian. At 60 degrees this halves to 5
    // m, given in millimetres as 5000.
    const float d = DistanceToLastRecord(*mData, queue(), record(1, 100, 60.0, 11.0 + 10 * kMetre));
    EXPECT_NEAR(d, 5000.0f, 1.0f); // cos 60 degrees = 0.5
}

TEST_F(AcquisitionTest, TakeRecordOnAnEmptyQueueReturnsAtOnceWithoutTheLock)
{
    // Held during the call, so the result 0 without a callback shows that the empty queue was
    // noticed without taking the lock.
    std::unique_lock held(queue().semaphore());
    bool called = false;
    EXPECT_EQ(queue().TakeRecord([&](const MeasurementRecord&) {
        called = true;
        return POSITION(1);
    }),
              0u);
    EXPECT_FALSE(called);
}

TEST_F(AcquisitionTest, TakeRecordHandsOutRecordsInQueueOrderAfterReleasingTheLock)
{
    ASSERT_TRUE(queue().PutRecord(*mData, record(1, 0)));
    ASSERT_TRUE(queue().PutRecord(*mData, record(2, 5)));
    MeasurementRecord none{};
    // The put itself accepts the record; it is the third take that removes it, returns 0 and does
    // not call the callback.
    ASSERT_TRUE(queue().PutRecord(*mData, none)); // a record without time is dropped by the taker
    std::vector<int> machines;
    const auto process = [&](const MeasurementRecord& r) {
        // A successful try_lock takes the lock, so it must be given back before the callback
        // returns.
        EXPECT_TRUE(queue().semaphore().try_lock()) << "the lock is free while a record is processed";
        queue().semaphore().unlock();
        machines.push_back(r.Maschine);
        return POSITION(42);
    };
    // The callback's own return value comes back from TakeRecord, here 42.
    EXPECT_EQ(queue().TakeRecord(process), 42u);
    EXPECT_EQ(queue().TakeRecord(process), 42u);
    EXPECT_EQ(queue().TakeRecord(process), 0u);
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(machines, (std::vector<int>{1, 2}));
}

TEST_F(AcquisitionTest, ARecordBeyondItsBoundIsRefusedWithoutTouchingTheQueueOrTheNewestRecord)
{
    ASSERT_TRUE(queue().PutRecord(*mData, record(1, 0), 2));
    ASSERT_TRUE(queue().PutRecord(*mData, record(1, 1), 2));
    // The last argument is the highest count the queue may reach: with two queued and a bound of
    // 2, a third record is refused.
    EXPECT_FALSE(queue().PutRecord(*mData, record(1, 2), 2));
    EXPECT_FALSE(queue().PutRecord(*mData, record(2, 2), 2));
    EXPECT_EQ(queue().count(), 2);
    // A refused record must not count as the newest, or the same record offered again later would
    // look outdated.
    EXPECT_EQ(int64_t(mData->MachineRows[1].NewestRecord.Time), int64_t(record(1, 1).Time));
    EXPECT_EQ(int64_t(mData->MachineRows[2].NewestRecord.Time), 0);
    // Without a bound (the machine's own records) the queue always takes it.
    EXPECT_TRUE(queue().PutRecord(*mData, record(2, 3)));
    EXPECT_EQ(queue().count(), 3);
    MeasurementRecord r{};
    ASSERT_TRUE(queue().takeHead(r));
    // Three were queued and one was taken, so the count still equals the bound. The next take
    // brings it down to one.
    EXPECT_FALSE(queue().PutRecord(*mData, record(1, 4), 2)) << "still two queued";
    ASSERT_TRUE(queue().takeHead(r));
    EXPECT_TRUE(queue().PutRecord(*mData, record(1, 5), 2)) << "room again";
    const std::vector<MeasurementRecord> left = drain();
    ASSERT_EQ(left.size(), 2u);
    // The two takes removed the oldest records, so what remains is the unbounded put followed by
    // the one accepted last.
    EXPECT_EQ(int64_t(left[0].Time), int64_t(record(2, 3).Time));
    EXPECT_EQ(int64_t(left[1].Time), int64_t(record(1, 5).Time));
}

TEST_F(AcquisitionTest, APartnersRecordIsQueuedOnlyUnderTheDrumItWasFoundFor)
{
    using Put = RecordQueue::PartnerPut;
    // Three machines make entries 0 to 2 valid, so entry 2 is the last one in the table.
    mData->MachineCount = 3;
    mData->Machines[1].DrumName = QStringLiteral("4711F");
    mData->Machines[2].DrumName = QStringLiteral("4712R");
    EXPECT_EQ(queue().PutPartnerRecord(*mData, record(2, 10), QStringLiteral("4712R")), Put::Queued);
    // Equal and older times are reported as NotNewer, apart from Refused, so a caller can tell an
    // outdated record from one that could not be queued.
    EXPECT_EQ(queue().PutPartnerRecord(*mData, record(2, 10), QStringLiteral("4712R")), Put::NotNewer);
    EXPECT_EQ(queue().PutPartnerRecord(*mData, record(2, 5), QStringLiteral("4712R")), Put::NotNewer);

    // The table renumbered since the client looked the drum up: entry 2 now names another drum, or none.
    mData->Machines[2].DrumName = QStringLiteral("4713F");
    EXPECT_EQ(queue().PutPartnerRecord(*mData, record(2, 20), QStringLiteral("4712R")), Put::Refused);
    // The drum name matches again, but entry 2 now lies outside the table. Both the count and the
    // name have to fit.
    mData->MachineCount = 2;
    EXPECT_EQ(queue().PutPartnerRecord(*mData, record(2, 30), QStringLiteral("4713F")), Put::Refused);
    EXPECT_EQ(int64_t(mData->MachineRows[2].NewestRecord.Time), int64_t(record(2, 10).Time));

    // A full queue refuses a newer record only.
    EXPECT_EQ(queue().PutPartnerRecord(*mData, record(1, 40), QStringLiteral("4711F"), 1), Put::Refused);
    // The drum 4711F belongs to entry 1 while the record names machine 2.
    EXPECT_EQ(queue().PutPartnerRecord(*mData, record(2, 40), QStringLiteral("4711F")), Put::Refused);
    EXPECT_EQ(int64_t(mData->MachineRows[1].NewestRecord.Time), 0);
    const std::vector<MeasurementRecord> left = drain();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(int64_t(left[0].Time), int64_t(record(2, 10).Time));
}

TEST_F(AcquisitionTest, ProducersAndTheConsumerShareTheQueueSafely)
{
    constexpr int perProducer = 5000;
    std::atomic<int> taken{0};
    std::atomic<bool> producing{true};
    std::thread consumer([&] {
        // Goes on after the producers have finished until the queue is empty, so records still
        // waiting at that moment are counted too.
        while (producing.load() || !queue().isEmpty())
            queue().TakeRecord([&](const MeasurementRecord&) {
                // Counted in the callback, because the 0 returned here looks the same as the
                // result for an empty queue.
                ++taken;
                return POSITION(0);
            });
    });
    std::vector<std::thread> producers;
    for (int m = 1; m <= 3; ++m)
        producers.emplace_back([&, m] {
            // Each thread writes for its own machine with rising times. A failed ASSERT ends only
            // this thread's lambda, and the total at the end then falls short.
            for (int i = 0; i < perProducer; ++i)
                ASSERT_TRUE(queue().PutRecord(*mData, record(static_cast<uint8_t>(m), i)));
        });
    for (auto& t : producers)
        t.join();
    // Cleared only after all producers are joined. Earlier, the consumer could find the queue
    // empty for a moment and stop while records were still to come.
    producing = false;
    consumer.join();
    // Three producers with 5000 records each make 15000; a lost record or one taken twice changes
    // the sum.
    EXPECT_EQ(taken.load(), 3 * perProducer);
}

TEST_F(RecordListInsertTest, RecordsOfTwoMachinesInterleaveByTime)
{
    insert(record(1, 100));
    insert(record(1, 200));
    insert(record(1, 300));
    const POSITION b = insert(record(2, 250));
    ASSERT_NE(b, 0u);
    // Only the time is used, so the machine number 0 has no meaning here.
    const auto t = [](int cs) { return int64_t(record(0, cs).Time); };
    EXPECT_EQ(listTimes(), (std::vector<int64_t>{t(100), t(200), t(250), t(300)}));
    EXPECT_EQ(machineTimes(1), (std::vector<int64_t>{t(100), t(200), t(300)}));
    EXPECT_EQ(machineTimes(2), (std::vector<int64_t>{t(250)}));

    const RecordListEntry e = mData->RecordStore.Records.GetAt(b);
    // The links run both ways: the element knows its place in the machine's list, and that place
    // holds the element's position in the common list.
    EXPECT_EQ(mData->MachineRows[2].PositionList.GetAt(e.MachinePosition), b);
    EXPECT_EQ(mData->MachineRows[2].LastInsertedNode, b);
    // The default display filter step marks the element shown with heading 0.
    EXPECT_TRUE(e.Record.DatenStatus & RecordStatus::Shown);
    EXPECT_EQ(float(e.Heading), 0.0f);
}

TEST_F(RecordListInsertTest, AnOlderRecordBecomesTheHeadAndLeavesTheNewestRecordAlone)
{
    insert(record(1, 100));
    insert(record(1, 200));
    const POSITION p = insert(record(1, 50));
    EXPECT_EQ(mData->RecordStore.Records.GetHeadPosition(), p);
    EXPECT_EQ(mData->MachineRows[1].PositionList.GetHead(), p);
    // The insertion moves the newest record forward by itself, without a put, but a late record
    // must not set it back from 200 to 50.
    EXPECT_EQ(int64_t(mData->MachineRows[1].NewestRecord.Time), int64_t(record(1, 200).Time));
}

TEST_F(RecordListInsertTest, EqualTimesKeepTheirInsertionOrder)
{
    MeasurementRecord a = record(1, 100);
    MeasurementRecord b = record(2, 100);
    MeasurementRecord c = record(3, 100);
    // The records at 50 and 300 enclose the equal ones, so these are placed in the middle of the
    // list and not simply at its end.
    insert(record(1, 50));
    insert(record(1, 300));
    insert(a);
    insert(b);
    insert(c);
    std::vector<int> machines;
    const auto& list = mData->RecordStore.Records;
    for (POSITION p = list.GetHeadPosition(); p != 0;)
        machines.push_back(list.GetNext(p).Record.Maschine);
    // A new record goes behind those of the same time already present, which gives 1, 2, 3 between
    // the two outer records of machine 1.
    EXPECT_EQ(machines, (std::vector<int>{1, 1, 2, 3, 1}));
}

TEST_F(RecordListInsertTest, OutOfOrderRecordsOfOneMachineStillLandInOrder)
{
    // The order covers the cases of the search: 400 and 500 go to the end, 200 and 300 between
    // neighbours, and 150 and 120 right behind the head.
    for (int cs : {100, 400, 200, 300, 150, 500, 120})
        insert(record(1, cs));
    insert(record(2, 250));
    const auto t = [](int cs) { return int64_t(record(0, cs).Time); };
    EXPECT_EQ(listTimes(),
              (std::vector<int64_t>{t(100), t(120), t(150), t(200), t(250), t(300), t(400), t(500)}));
    EXPECT_EQ(machineTimes(1),
              (std::vector<int64_t>{t(100), t(120), t(150), t(200), t(300), t(400), t(500)}));
}

TEST_F(RecordListInsertTest, RecordsWithoutTimeOrOutsideTheGlobeAreRejected)
{
    const std::pair<const char*, MeasurementRecord> bad[] = {
        {"no time", record(1, 0)},
        {"latitude 90.5", record(1, 0, 90.5, 0.0)},
        {"longitude -181", record(1, 0, 0.0, -181.0)},
        {"NaN latitude", record(1, 0, NAN, 0.0)},
    };
    // The binding copies each pair, so clearing the time below leaves the constant table as it is.
    // NaN has a row of its own because a comparison such as latitude > 90 is false for it.
    for (auto [legend, r] : bad) {
        SCOPED_TRACE(legend);
        if (std::string(legend) == "no time")
            r.Time = 0;
        EXPECT_EQ(insert(r), 0u);
    }
    EXPECT_TRUE(mData->RecordStore.Records.IsEmpty());
}

TEST_F(RecordListInsertTest, TheDisplayFilterHookSeesTheNewElementUnderTheListLock)
{
    int calls = 0;
    // Setting this hook replaces the default display filter step. The span holds the positions of
    // the new elements, here exactly one.
    acquisitionHooks().setEndWerteUmrechnen([&](GlobalDataBlock& data, std::span<const POSITION> added) {
        ++calls;
        EXPECT_TRUE(data.RecordStore.Lock.try_lock()); // recursive: held by this thread
        data.RecordStore.Lock.unlock();
        ASSERT_EQ(added.size(), 1u);
        data.RecordStore.Records.GetAt(added[0]).Heading = 1.25f;
    });
    const POSITION p = insert(record(1, 0));
    EXPECT_EQ(calls, 1);
    // The hook wrote through the list element itself, so the heading is there after the insertion
    // returns. The Shown flag stays off, because the default step that sets it did not run.
    EXPECT_EQ(float(mData->RecordStore.Records.GetAt(p).Heading), 1.25f);
    EXPECT_FALSE(mData->RecordStore.Records.GetAt(p).Record.DatenStatus & RecordStatus::Shown);
}
