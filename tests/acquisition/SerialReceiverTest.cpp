/*
 * Feeds framed sentences from memory straight into a SerialReceiver and checks what comes out:
 * records in the queue, display texts in the receiver status, flags in the shared runtime,
 * settings in the project data and the calls made through the acquisition hooks. A MASCH sentence
 * has to come first, because it names the roller and ties its two drums to the machine table, and
 * MDAT measurements are stored only while that identity holds and their chassis number matches it.
 * Most tests run the receiver on the test's own thread; the locking, table-copy and hand-off tests
 * add a second thread, and the last test runs the receiver's own. The shared runtime outlives a
 * test, so its flags have to be set for each one.
 */
#include "AcquisitionTestSupport.h"
#include "acquisition/MeasuringPointCapture.h"
#include "acquisition/SerialReceiver.h"
#include "core/DiagnosticLogs.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <random>
#include <thread>

using acqtest::AcquisitionTest;
using acqtest::framed;
using acqtest::maschBody;
using acqtest::mdatBody;

namespace {

// Fixture with one receiver on a fixed clock and two recording hooks. The hooks may run on a
// feeding thread and the vectors have no lock, so a test that feeds from another thread joins it
// before reading them.
class SerialReceiverTest : public AcquisitionTest
{
protected:
    void SetUp() override
    {
        // The base class provides mData and the queue that the receiver is built on, so it is set
        // up first and torn down last.
        AcquisitionTest::SetUp();
        acquisitionHooks().setPostCommand([this](int id) { mPosted.push_back(id); });
        acquisitionHooks().setAppendMachineEntry([this](const MachineEntry& e) { mAppended.push_back(e); });
        SerialReceiver::Options o;
        o.timing = SerialLink::Timing{5, 1, 1200};
        // The clock reads mNow at each call, so a test can move the PC's time after the receiver
        // exists.
        o.clock = [this] { return mNow; };
        mReceiver = std::make_unique<SerialReceiver>(*mData, queue(), receiverStatus(), o);
    }

    void TearDown() override
    {
        // The receiver works on the base fixture's data and queue, so it has to be gone before the
        // base takes them down.
        mReceiver.reset();
        // Tests that open the receive log leave it open; closing it here keeps one test's log out
        // of the next.
        CloseTraceLog(TraceLog::Empfang);
        AcquisitionTest::TearDown();
    }

    /** Frames the bytes as the link would and hands a good sentence to the receiver; returns the framing
     * result. */
    FrameResult feed(const QByteArray& bytes)
    {
        // Reading starts at the first byte and happens once, so one call handles at most one
        // sentence, even if more bytes follow it.
        int pos = 0;
        SentenceBuffer b;
        const FrameResult r =
            ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<int>(bytes.size()), pos, b);
        if (r == FrameResult::Ok)
            mReceiver->handleSentence(b);
        return r;
    }

    // A failed ASSERT leaves only this helper, not the calling test, which then carries on without
    // the sentence having been handled.
    void feedBody(const QByteArray& body) { ASSERT_EQ(feed(framed(body)), FrameResult::Ok); }

    // Gives an empty array when the log cannot be opened, so a check for expected text fails
    // instead of crashing.
    QByteArray receiveLog()
    {
        QFile f(TraceLogPath(TraceLog::Empfang));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    platform::OleDateTime mNow = platform::OleDateTime(2024, 3, 1, 11, 20, 30);
    std::unique_ptr<SerialReceiver> mReceiver;
    std::vector<int> mPosted;
    std::vector<MachineEntry> mAppended;
};

} // namespace

TEST_F(SerialReceiverTest, TheExampleSentencesGiveTheFrontAndRearRecordsByteForByte)
{
    feedBody(maschBody());
    EXPECT_TRUE(mReceiver->identityValid());
    // The receiver's indices are one above the position in the machine table: 2 means Machines[1],
    // which is also the number stored in a record. That leaves 0 free for "no drum".
    EXPECT_EQ(mReceiver->frontIndex(), 2);
    EXPECT_EQ(mReceiver->rearIndex(), 3);
    EXPECT_TRUE(mAppended.empty()) << "known drums with a vehicle type are not written again";

    feedBody(mdatBody());
    const auto q = drain();
    ASSERT_EQ(q.size(), 2u);
    // Comparing the encoded bytes as hex covers the whole stored layout and makes a mismatch
    // readable in the test output.
    EXPECT_EQ(EncodeMeasurementRecord(q[0]).toHex(),
              EncodeMeasurementRecord(acqtest::exampleRecord(true)).toHex());
    EXPECT_EQ(EncodeMeasurementRecord(q[1]).toHex(),
              EncodeMeasurementRecord(acqtest::exampleRecord(false)).toHex());

    EXPECT_EQ(mData->SettingSlots.intAt(ProjectSettings::CurrentMachine), 1);
    // The time is packed as decimal digits, year first and centiseconds last: 2024 03 01 10 20 30
    // 45.
    EXPECT_EQ(sharedRuntime().LastRecordTime.load(), 2024030110203045LL);
    // PC 11:20:30 against meter 10:20:30: one hour ahead.
    EXPECT_NEAR(mData->SettingSlots.doubleAt(ProjectSettings::MeterClockOffset), 1.0 / 24.0, 1e-9);
    EXPECT_EQ(sharedRuntime().GpsQuality.load(), 4);
    EXPECT_EQ(sharedRuntime().TelegramSeen.load(), 1);
    EXPECT_EQ(sharedRuntime().MachineLatitude.load(), 50.00003);
    EXPECT_EQ(sharedRuntime().MachineLongitude.load(), 11.00001);
    // One sentence gives two records but only one redraw command.
    EXPECT_EQ(mPosted, (std::vector<int>{AcquisitionCommand::DrawKreuz}));

    const ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_EQ(s.MachineText, QStringLiteral("HD+ 90 VV - 123"));
    EXPECT_EQ(s.PositionText, QStringLiteral("Longitude: ***; Latitude: ***;"));
    EXPECT_EQ(s.FrontValueText, QStringLiteral("52 ZSW - 41 RMV"));
    EXPECT_EQ(s.FrontVibrationText, QStringLiteral("30Hz - 0.8mm"));
    EXPECT_EQ(s.RearValueText, QStringLiteral("53 ZSW - 42 RMV"));
    EXPECT_EQ(s.RearVibrationText, QStringLiteral("31Hz - 0.8mm"));
    EXPECT_EQ(s.SpeedText, QStringLiteral("3.6 km/h"));
    EXPECT_TRUE(s.GpsIcons[4]);
    // Together with the line above this shows that icon 4 is the only one lit.
    EXPECT_EQ(std::count(s.GpsIcons.begin(), s.GpsIcons.end(), true), 1);
    EXPECT_EQ(s.Front, (DrumGroupState{{true, false, false, false}, false, true, true}));
    EXPECT_EQ(s.Rear, (DrumGroupState{{false, true, false, false}, false, true, true}));
    EXPECT_TRUE(s.OkIcon);
}

TEST_F(SerialReceiverTest, WithoutAnInjectedClockTheOffsetIsMeasuredAgainstThePcsLocalTime)
{
    // A second receiver without options, so it uses the real clock. It shares the data, queue and
    // status with the fixture's receiver, which stays idle here.
    SerialReceiver receiver(*mData, queue(), receiverStatus());
    // Date and time are both taken from this one reading, so they cannot fall on different sides
    // of midnight.
    const QDateTime local = QDateTime::currentDateTime();
    const QByteArray time = local.toString(QStringLiteral("HHmmss")).toLatin1() + ".00";
    const QByteArray date = local.toString(QStringLiteral("ddMMyy")).toLatin1();
    for (const QByteArray& body : {maschBody(), mdatBody({{1, time}, {2, date}})}) {
        int pos = 0;
        SentenceBuffer b;
        const QByteArray bytes = framed(body);
        ASSERT_EQ(ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                         static_cast<int>(bytes.size()), pos, b),
                  FrameResult::Ok);
        receiver.handleSentence(b);
    }
    ASSERT_TRUE(receiver.dateValid());
    // The offset is kept in days; times 86400 it is in seconds. Three seconds of slack cover the
    // fraction cut off by the ".00" and the time the test takes to get here.
    EXPECT_NEAR(mData->SettingSlots.doubleAt(ProjectSettings::MeterClockOffset) * 86400.0, 0.0, 3.0);
}

TEST_F(SerialReceiverTest, UnitsAndCoordinatesComeFromTheProjectAndTheTransformation)
{
    mData->UnitFlags.Length = 1;
    mData->UnitFlags.Speed = 1;
    mData->UnitTexts.SmallLength = QStringLiteral("in");
    mData->UnitTexts.Speed = QStringLiteral("mph");
    mData->SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    // Longitude comes first. The factor 1000 makes the transformed values easy to tell from the
    // raw ones: 11.00001 becomes 11000.01 and 50.00003 becomes 50000.03.
    acquisitionHooks().setTransformToProject([](double lon, double lat, double& x, double& y, QString&) {
        x = lon * 1000.0;
        y = lat * 1000.0;
        return true;
    });
    acquisitionHooks().setFormatCoordinate([](double v, bool ok, const QString&) {
        return ok ? QString::asprintf("%.2f", v) : QStringLiteral("***");
    });
    feedBody(maschBody());
    // Field 25 is the speed in tenths of km/h: 161 is 16.1 km/h, and 16.1 / 1.609 gives 10.0 mph.
    // The amplitude of 0.8 mm becomes 0.8 / 25.4 = 0.031 in.
    feedBody(mdatBody({{25, "161"}}));
    const ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_EQ(s.PositionText, QStringLiteral("Longitude: 11000.01; Latitude: 50000.03;"));
    EXPECT_EQ(s.FrontVibrationText, QStringLiteral("30Hz - 0.031in"));
    EXPECT_EQ(s.SpeedText, QStringLiteral("10.0 mph"));
    EXPECT_TRUE(s.Front.AsphaltIcon);
    EXPECT_FALSE(s.Front.EarthworkIcon);
}

TEST_F(SerialReceiverTest, OnlineWithoutRecordingShowsTheDrumsButStoresNothing)
{
    // Only Recording is off. The texts are still filled while Online is on, so display and storing
    // depend on different flags.
    sharedRuntime().Recording = 0;
    feedBody(maschBody());
    feedBody(mdatBody());
    EXPECT_TRUE(queue().isEmpty());
    const ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_EQ(s.FrontValueText, QStringLiteral("52 ZSW - 41 RMV"));
    EXPECT_EQ(s.RearValueText, QStringLiteral("53 ZSW - 42 RMV"));
}

TEST_F(SerialReceiverTest, OfflineOnlyTheGpsQualityAndTheTelegramMarkChange)
{
    // With Online off the sentence is still read far enough to take the GPS quality from field 7,
    // but no text, record or command follows.
    sharedRuntime().Online = 0;
    sharedRuntime().Recording = 0;
    feedBody(maschBody());
    feedBody(mdatBody({{7, "6"}}));
    EXPECT_EQ(sharedRuntime().GpsQuality.load(), 6);
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_TRUE(mPosted.empty());
    EXPECT_TRUE(receiverStatus().snapshot().FrontValueText.isEmpty());
}

TEST_F(SerialReceiverTest, ANewChassisNumberAddsTwoDrumsOnceWhileRecording)
{
    // The table starts with a count of 3, the known drums being at 1 and 2. The new pair therefore
    // goes to 3 and 4, named after the chassis number with F for front and R for rear.
    feedBody(maschBody("777"));
    ASSERT_EQ(int(mData->MachineCount.load()), 5);
    EXPECT_EQ(mData->Machines[3].DrumName, QStringLiteral("777F"));
    EXPECT_EQ(mData->Machines[4].DrumName, QStringLiteral("777R"));
    EXPECT_EQ(mData->Machines[3].AxleLoad, 5200);
    EXPECT_EQ(mData->Machines[3].DrumDiameter, 1210);
    EXPECT_EQ(mData->Machines[4].AxleLoad, 4800);
    EXPECT_EQ(mData->Machines[4].DrumDiameter, 1190);
    EXPECT_EQ(mData->Machines[4].VehicleType, QStringLiteral("HD+ 90 VV"));
    ASSERT_EQ(mAppended.size(), 2u);
    EXPECT_EQ(mAppended[0], mData->Machines[3]);
    EXPECT_EQ(mAppended[1], mData->Machines[4]);

    // The same machine sentence again must find the drums just added; otherwise each repetition
    // would add another pair.
    feedBody(maschBody("777"));
    EXPECT_EQ(int(mData->MachineCount.load()), 5);
    EXPECT_EQ(mAppended.size(), 2u);

    // Field 27 carries the chassis number and has to match the machine sentence, or the
    // measurement is skipped.
    feedBody(mdatBody({{27, "777"}}));
    const auto q = drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(int(q[0].Maschine), 3);
    EXPECT_EQ(int(q[1].Maschine), 4);
}

TEST_F(SerialReceiverTest, WhileTheQueueLockIsHeldElsewhereTheDrumsAreNeitherLookedUpNorAdded)
{
    // The site list's sync and the client threads use the machine table under the queue's lock. A receiver
    // that cannot get it in time leaves the table alone and sets the drums up at a later sentence.
    struct Case
    {
        const char* legend;
        QByteArray chassis;
        // With Recording off a lookup may fail without adding anything, which leaves the receiver
        // knowing the roller but not its drums.
        bool heardBeforeRecording; // the drums were already looked up (and not found) before
        std::vector<QByteArray> after;
        int countAfter;
        std::size_t appendedAfter;
        std::vector<int> machines;
    };
    // The known roller needs no further machine sentence: its drums are looked up when the
    // measurement arrives. The new roller gets a second machine sentence, which adds its drums at
    // 3 and 4.
    const std::vector<Case> cases = {
        {"a known roller", "123", false, {mdatBody()}, 3, 0, {1, 2}},
        {"a new roller", "777", true, {maschBody("777"), mdatBody({{27, "777"}})}, 5, 2, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Rebuilding the fixture by hand gives each case a fresh table, queue and receiver. The
        // framework's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        if (c.heardBeforeRecording) {
            sharedRuntime().Recording = 0;
            feedBody(maschBody(c.chassis));
            sharedRuntime().Recording = 1;
        }
        {
            std::unique_lock held(queue().semaphore());
            // The sentence is fed from a second thread so that the lock really belongs to someone
            // else, as it does when another user of the queue holds it.
            std::thread receiver([&] { feedBody(maschBody(c.chassis)); });
            // What the lock's other users do with the table meanwhile.
            mData->Machines[1].DrumName = QStringLiteral("123F");
            // This thread may touch the table because it holds the lock. A receiver that used the
            // table regardless would race with these two accesses.
            const QString seen = mData->Machines[3].DrumName;
            // Joining with the lock still held shows that the receiver gives up after a limited
            // wait. If it waited without limit, the join would never return.
            receiver.join();
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_EQ(int(mData->MachineCount.load()), 3);
            EXPECT_EQ(mReceiver->frontIndex(), 0);
            EXPECT_EQ(mReceiver->rearIndex(), 0);
            EXPECT_TRUE(mAppended.empty());
        }
        for (const QByteArray& body : c.after)
            feedBody(body);
        EXPECT_EQ(int(mData->MachineCount.load()), c.countAfter);
        EXPECT_EQ(mAppended.size(), c.appendedAfter);
        std::vector<int> machines;
        for (const MeasurementRecord& r : drain())
            machines.push_back(r.Maschine);
        EXPECT_EQ(machines, c.machines);
    }
}

TEST_F(SerialReceiverTest, AKnownDrumWithoutVehicleTypeGetsItAndIsWrittenAgain)
{
    // The drums are found by name, but their type is empty. The receiver fills it in and hands
    // both entries to the append hook, which it does not do for complete entries.
    mData->Machines[1].VehicleType.clear();
    mData->Machines[2].VehicleType.clear();
    feedBody(maschBody());
    ASSERT_EQ(mData->Machines[1].VehicleType, QStringLiteral("HD+ 90 VV"));
    ASSERT_EQ(mAppended.size(), 2u);
    EXPECT_EQ(mAppended[0].DrumName, QStringLiteral("123F"));
}

TEST_F(SerialReceiverTest, ReadersOnAnotherThreadCopyTheTableWholeWhileTheReceiverFillsIt)
{
    mData->Machines[1].VehicleType.clear();
    mData->Machines[2].VehicleType.clear();
    const QString type = QStringLiteral("HD+ 90 VV");
    // Filled on the receiver thread and checked only after the join, so it needs no lock.
    std::vector<FrameResult> fed;
    // The receiver thread completes both known drums and then adds two new ones.
    std::thread receiver([&] {
        fed.push_back(feed(framed(maschBody())));
        fed.push_back(feed(framed(maschBody("777"))));
    });
    // Meanwhile a dialog's thread lists the table, as the filter and player dialogs do.
    std::vector<MachineEntry> table;
    // The number of rounds is bounded so that the loop ends even if the table never fills up. It
    // stops early once both steps of the other thread have been seen.
    for (int i = 0; i < 200000; ++i) {
        const MachineEntry front = MachineEntryAt(*mData, 1);
        // The type goes from empty to complete, so any other text would be a copy taken in the
        // middle of a write. EXPECT is used because leaving the test here with the thread unjoined
        // would terminate the program.
        EXPECT_TRUE(front.VehicleType.isEmpty() || front.VehicleType == type);
        table = MachineTableCopy(*mData);
        if (table.size() == 5 && front.VehicleType == type)
            break;
    }
    receiver.join();
    EXPECT_EQ(fed, std::vector<FrameResult>(2, FrameResult::Ok));
    table = MachineTableCopy(*mData);
    ASSERT_EQ(table.size(), 5u);
    for (std::size_t k = 1; k < table.size(); ++k)
        EXPECT_EQ(table[k].VehicleType, type) << k;
    EXPECT_EQ(table[4].DrumName, QStringLiteral("777R"));
    // The table has positions 0 to 4, so 5 is the first one outside it. Both out-of-range
    // positions give a default entry.
    EXPECT_EQ(MachineEntryAt(*mData, 5), MachineEntry{}) << "past the table";
    EXPECT_EQ(MachineEntryAt(*mData, -1), MachineEntry{});
}

TEST_F(SerialReceiverTest, TheMachineTableNeverGetsATwoHundredFiftySixthEntry)
{
    // With 254 entries the front drum takes position 254 and the count becomes 255. A rear drum
    // would need position 255 and a count of 256, which no longer fits in eight bits.
    mData->MachineCount = 254;
    feedBody(maschBody("900"));
    EXPECT_EQ(int(mData->MachineCount.load()), 255);
    EXPECT_EQ(mReceiver->frontIndex(), 255);
    EXPECT_EQ(mReceiver->rearIndex(), 0) << "no room for the rear drum";
    EXPECT_EQ(mAppended.size(), 1u);

    // The front drum is stored although its partner has no place in the table, so each drum is
    // decided on its own.
    feedBody(mdatBody({{27, "900"}}));
    const auto q = drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(int(q[0].Maschine), 254);
}

TEST_F(SerialReceiverTest, AChassisNumberThatMakesADrumNameOver255CharactersAddsNoDrum)
{
    // Builds a machine sentence by hand with a chassis number of any length. The limit applies to
    // the drum name including its suffix: 254 characters plus F make 255 and are accepted.
    const auto body = [](int chassisChars) {
        return "MASCH,X," + QByteArray(chassisChars, 'C') + ",0,0,0,0,0,0,0,0,V,0,0,T,0";
    };
    const int before = mData->MachineCount.load();
    feedBody(body(255)); // "C...CF" would be 256 characters
    EXPECT_EQ(int(mData->MachineCount.load()), before);
    EXPECT_TRUE(mAppended.empty());

    feedBody(body(254));
    ASSERT_EQ(int(mData->MachineCount.load()), before + 2);
    EXPECT_EQ(mData->Machines[static_cast<std::size_t>(before)].DrumName.size(), 255);
}

TEST_F(SerialReceiverTest, MeasurementsOfAnotherMachineOrBeforeAMachineSentenceAreSkipped)
{
    // No machine sentence has come yet, so the measurement belongs to no known roller.
    feedBody(mdatBody());
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(sharedRuntime().GpsQuality.load(), 4) << "the GPS quality is still taken";
    feedBody(maschBody());
    // The roller known from the machine sentence is 123, so a measurement of 124 must not be
    // booked on its drums.
    feedBody(mdatBody({{27, "124"}}));
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(SerialReceiverTest, BrokenMachineSentencesInvalidateTheIdentity)
{
    feedBody(maschBody());
    // A broken machine sentence also drops the identity learned before. The measurement that
    // follows carries the old, matching number and is still not stored.
    feedBody("MASCH,HD,123,1"); // wrong field count
    EXPECT_FALSE(mReceiver->identityValid());
    feedBody(mdatBody());
    EXPECT_TRUE(queue().isEmpty());

    // An empty chassis number counts as no identity; the next complete sentence restores it.
    feedBody(maschBody(""));
    EXPECT_FALSE(mReceiver->identityValid());
    feedBody(maschBody());
    EXPECT_TRUE(mReceiver->identityValid());
}

TEST_F(SerialReceiverTest, ShortOrCorruptSentencesBuildNothingAndLogWhy)
{
    ASSERT_TRUE(OpenTraceLog(TraceLog::Empfang, mHome.file(QStringLiteral("empfang.log"))));
    feedBody(maschBody());
    QByteArray fields = mdatBody();
    // Removes the last field with its comma. The shortened body is framed anew, so its checksum is
    // right and only the field count can reject it.
    fields.chop(2); // 31 commas
    feedBody(fields);
    QByteArray bad = framed(mdatBody());
    // Changes the last checksum character, which stands before the two closing bytes. A '0'
    // becomes '1' and everything else becomes '0', so the result is sure to differ.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    EXPECT_EQ(feed(bad), FrameResult::ChecksumError);
    EXPECT_TRUE(queue().isEmpty());
    const QByteArray log = receiveLog();
    EXPECT_TRUE(log.contains(" NO TELEGRAM\r\n"));
    EXPECT_TRUE(log.contains(" ERROR\r\n"));
    EXPECT_TRUE(log.contains(" MASCH\r\n"));
}

TEST_F(SerialReceiverTest, TheReceiveLogMarksEachStepOfAStoredSentence)
{
    ASSERT_TRUE(OpenTraceLog(TraceLog::Empfang, mHome.file(QStringLiteral("empfang.log"))));
    feedBody(maschBody());
    feedBody(mdatBody());
    const QByteArray log = receiveLog();
    // Only the end of the log is compared, so the machine sentence's line before it does not
    // matter. The marks form one run of text, and a mark left out or moved breaks the match.
    EXPECT_TRUE(log.endsWith(" OK MDAT 01ABCDeFGHJKLMNOPQRST"
                             "U234567E\r\n"))
        << log.constData();
}

TEST_F(SerialReceiverTest, ImplausibleSentencesAreDroppedBeforeAnyStatusChange)
{
    feedBody(maschBody());
    // Each case replaces one field of an otherwise good sentence. "10:0:0.45" and "-12030.45" are
    // as long as a valid time, so a length check alone would let them through; 1e999 is too large
    // for a double.
    const std::pair<const char*, std::map<int, QByteArray>> cases[] = {
        {"hour 24", {{1, "242030.45"}}},
        {"minute 60", {{1, "106030.45"}}},
        {"letters in the time", {{1, "10:0:0.45"}}},
        {"sign in the time", {{1, "-12030.45"}}},
        {"letters in the centiseconds", {{1, "102030.4x"}}},
        {"time too short", {{1, "102030.4"}}},
        {"month 13", {{2, "011324"}}},
        {"day 0", {{2, "000324"}}},
        {"hex digits in the date", {{2, "0A0324"}}},
        {"latitude 90.1", {{5, "90.1"}}},
        {"rear longitude -180.5", {{4, "-180.5"}}},
        {"altitude 1e7", {{10, "1e7"}}},
        {"infinite latitude", {{6, "1e999"}}},
    };
    for (const auto& [legend, change] : cases) {
        SCOPED_TRACE(legend);
        // The unchanged sentence would set the quality to 4, so a value that stays 0 shows the
        // sentence was dropped before it had any effect.
        sharedRuntime().GpsQuality = 0;
        feedBody(mdatBody(change));
        EXPECT_EQ(sharedRuntime().GpsQuality.load(), 0);
        EXPECT_TRUE(queue().isEmpty());
    }
}

TEST_F(SerialReceiverTest, ADateThatDoesNotExistUpdatesTheStatusButStoresNothing)
{
    feedBody(maschBody());
    // A good sentence of 1 February sets the last record time and the clock offset that the bad
    // dates below must leave alone.
    feedBody(mdatBody({{2, "010224"}}));
    ASSERT_EQ(drain().size(), 2u);
    const double offset = mData->SettingSlots.doubleAt(ProjectSettings::MeterClockOffset);
    // The first three days are not in the calendar: 31 April, 30 February and 29 February 2023.
    // The day in 010399 does exist, so the year is checked as well.
    for (const char* date : {"310424", "300224", "290223", "010399"}) {
        SCOPED_TRACE(date);
        // Emptied so that text found afterwards must come from this sentence.
        receiverStatus().update([](ReceiverStatus& s) { s.FrontValueText.clear(); });
        // Time and latitude differ from the stored sentence, so the lack of records cannot be put
        // down to a repetition.
        feedBody(mdatBody({{1, "112030.45"}, {2, date}, {5, "50.1"}}));
        EXPECT_FALSE(mReceiver->dateValid());
        EXPECT_TRUE(queue().isEmpty());
        EXPECT_EQ(sharedRuntime().LastRecordTime.load(), 2024020110203045LL) << "the last good time stays";
        EXPECT_EQ(mData->SettingSlots.doubleAt(ProjectSettings::MeterClockOffset), offset);
        EXPECT_FALSE(receiverStatus().snapshot().FrontValueText.isEmpty());
    }
    feedBody(mdatBody({{1, "112030.45"}, {2, "290224"}, {5, "50.1"}, {6, "50.1"}})); // a leap day exists
    EXPECT_EQ(drain().size(), 2u);
}

TEST_F(SerialReceiverTest, BitFieldsAreMaskedToTheirWidth)
{
    feedBody(maschBody());
    feedBody(mdatBody({{7, "44"}, {8, "12"}, {19, "9"}, {20, "-7"}, {26, "3"}}));
    // Quality 44 shows as 9; the record keeps 44 & 31 = 12. Mode 9 & 7 = 1, -7 & 7 = 1, direction 3 & 1 = 1.
    EXPECT_EQ(sharedRuntime().GpsQuality.load(), 9);
    const auto q = drain();
    ASSERT_EQ(q.size(), 2u);
    // The quality takes bits 0 to 4, the mode bits 5 to 7 and the direction bit 8. With the upper
    // bits set the sum is 0xFF2C. Without masking, 44 would spill into the mode and -7 would set
    // every higher bit.
    EXPECT_EQ(int(q[0].DatenStatus), 0xFE00 | 12 | (1 << 5) | 0x100);
    EXPECT_EQ(int(q[1].DatenStatus), 0xFE00 | 12 | (1 << 5) | 0x100);
}

TEST_F(SerialReceiverTest, GpsQualityTwelveShowsNineAndKeepsTwelve)
{
    feedBody(maschBody());
    feedBody(mdatBody({{7, "12"}}));
    // The limit of 9 applies to the displayed quality, which also selects the icon. The record
    // keeps the value as received.
    EXPECT_EQ(sharedRuntime().GpsQuality.load(), 9);
    EXPECT_TRUE(receiverStatus().snapshot().GpsIcons[9]);
    const auto q = drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(RecordGpsQuality(q[0]), 12);
}

TEST_F(SerialReceiverTest, ModeZeroHidesTheFrontGroupAndTheStorageConditionsRejectIt)
{
    feedBody(maschBody());
    // Field 19 is the front drum's mode. The rear drum keeps its own mode, so one record of
    // machine 2 remains.
    feedBody(mdatBody({{19, "0"}}));
    const ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_EQ(s.Front, DrumGroupState{});
    const auto q = drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(int(q[0].Maschine), 2);
}

TEST_F(SerialReceiverTest, ModesFiveToSevenLeaveTheGroupAsItWas)
{
    feedBody(maschBody());
    feedBody(mdatBody({{19, "3"}}));
    const DrumGroupState before = receiverStatus().snapshot().Front;
    // The time moves on by one second so that this is a new sentence and not a repetition of the
    // first.
    feedBody(mdatBody({{1, "102031.45"}, {19, "6"}}));
    EXPECT_EQ(receiverStatus().snapshot().Front, before);
}

TEST_F(SerialReceiverTest, TheMeterCanRefuseStoringAndRaiseItsErrorDialog)
{
    feedBody(maschBody());
    feedBody(mdatBody({{32, "501"}}));
    EXPECT_TRUE(queue().isEmpty());
    // The order counts: the error command is posted before the redraw.
    EXPECT_EQ(mPosted, (std::vector<int>{AcquisitionCommand::ErrorIcon, AcquisitionCommand::DrawKreuz}));
    EXPECT_TRUE(receiverStatus().snapshot().ErrorIcon);
    // Field 32 is read as hexadecimal, so "50002" is 0x50002. New time and positions keep this
    // sentence apart from the refused one.
    feedBody(mdatBody({{1, "102031.45"}, {5, "50.1"}, {6, "50.1"}, {32, "50002"}}));
    const auto q = drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(uint32_t(q[0].QlmStatus), 0x50002u);
}

TEST_F(SerialReceiverTest, OnlyOnePositionRedrawIsPendingAtATime)
{
    feedBody(maschBody());
    feedBody(mdatBody());
    // The first redraw has not been handled yet, so this sentence posts nothing. That keeps
    // commands from piling up when the view is slower than the meter.
    feedBody(mdatBody({{1, "102031.45"}}));
    EXPECT_EQ(mPosted.size(), 1u);
    sharedRuntime().PositionRedrawPending = 0; // the view handled it
    feedBody(mdatBody({{1, "102032.45"}}));
    EXPECT_EQ(mPosted.size(), 2u);
}

TEST_F(SerialReceiverTest, ACaptureTakesTwoSentencesAndAveragesThePositions)
{
    mData->AlternativeValues[0].Source = 1;  // ZSW
    mData->AlternativeValues[1].Source = 6;  // drum width
    mData->AlternativeValues[2].Source = 11; // no channel
    mData->MeasuringPoints.append(MeasuringPoint{});
    feedBody(maschBody());
    // The request counts through the capture: 1 asks for a point, 2 means the first position is
    // noted, and 0 means the point is ready.
    sharedRuntime().CaptureRequest = 1;
    feedBody(mdatBody());
    EXPECT_EQ(sharedRuntime().CaptureRequest.load(), 2);
    feedBody(mdatBody({{1, "102031.45"}, {5, "50.0000500"}, {9, "302.50"}}));
    EXPECT_EQ(sharedRuntime().CaptureRequest.load(), 0);

    const MeasuringPoint p = CapturePoint().get();
    EXPECT_EQ(p.Name, QStringLiteral("MP2"));
    EXPECT_EQ(p.Active, 1);
    // The mean of both sentences: (50.00003 + 50.00005) / 2 = 50.00004. The altitude is averaged
    // likewise, from 300.5 and 302.5 to 301.5.
    EXPECT_NEAR(p.Latitude, 50.00004, 1e-12);
    EXPECT_NEAR(p.Altitude, 301.5, 1e-9);
    EXPECT_EQ(p.BackColour, 0x00FFFFFFu);
    // Speed 3.6 km/h and 2000 mm: 2 s to travel plus 2 s.
    EXPECT_NEAR(p.Time, platform::OleDateTime(2024, 3, 1, 10, 20, 35).days(), 1e-9);
    EXPECT_NEAR(p.ReferenceValues[0], 52.3, 1e-4);
    EXPECT_NEAR(p.ReferenceValues[1], 2.13, 1e-4);
    EXPECT_EQ(p.ReferenceValues[2], 0.0);
    EXPECT_EQ(p.Machine, 1);
    // These are whole numbers in finer units than the reference values: the ZSW of 52.3 is 523,
    // the drum width of 2.13 is 2130 and the speed of 3.6 is 36.
    const std::array<int16_t, 21> roller = {0,  0, 1450, 36,   300,  1,   80, 2, 523, 410, 0,
                                            80, 1, 2130, 1210, 5200, 865, 0,  0, 0,   0};
    EXPECT_EQ(p.RollerValues, roller);
}

TEST_F(SerialReceiverTest, ACaptureWhileStandingStillIsDelayedThirtySeconds)
{
    feedBody(maschBody());
    sharedRuntime().CaptureRequest = 1;
    feedBody(mdatBody({{25, "0"}}));
    feedBody(mdatBody({{1, "102031.45"}, {25, "0"}}));
    // At speed 0 no travel time can be worked out, so a fixed 30 s is added: 10:20:31 becomes
    // 10:21:01.
    EXPECT_NEAR(CapturePoint().get().Time, platform::OleDateTime(2024, 3, 1, 10, 21, 1).days(), 1e-9);
}

TEST_F(SerialReceiverTest, ACaptureSkipsASentenceOfADateThatDoesNotExist)
{
    feedBody(maschBody());
    sharedRuntime().CaptureRequest = 1;
    feedBody(mdatBody());
    feedBody(mdatBody({{1, "102031.45"}, {2, "310424"}, {25, "0"}})); // 31 April
    EXPECT_EQ(sharedRuntime().CaptureRequest.load(), 2) << "the point waits for a sentence of a real date";
    // The time comes from the sentence that completes the point: 10:20:32 plus 30 s is 10:21:02.
    feedBody(mdatBody({{1, "102032.45"}, {25, "0"}}));
    EXPECT_EQ(sharedRuntime().CaptureRequest.load(), 0);
    EXPECT_NEAR(CapturePoint().get().Time, platform::OleDateTime(2024, 3, 1, 10, 21, 2).days(), 1e-9);
}

// Plays the receiver's part with small threads to test the hand-off alone. It has no fixture, so
// it sets the shared flags itself at the start and switches Online off again at the end.
TEST(MeasuringPointCaptureHandOffTest, TheCommandWaitsForTheReceiverGivesUpAndNeverLeavesARequest)
{
    SharedRuntimeState& rt = sharedRuntime();
    rt.CaptureRequest = 0;
    rt.Online = 0;
    EXPECT_FALSE(RequestCapture(3, 1)) << "nothing while Online is off";
    EXPECT_EQ(rt.CaptureRequest.load(), 0) << "and no request is made";

    rt.Online = 1;
    // No receiver answers: the command gives up and takes its request back.
    EXPECT_FALSE(RequestCapture(3, 1));
    EXPECT_EQ(rt.CaptureRequest.load(), 0);
    // A receiver that gets stuck half-way (first position noted) is given up on as well.
    const auto awaitRequest = [&rt] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (rt.CaptureRequest.load() != 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
    std::thread stuck([&] {
        awaitRequest();
        int expected = 1;
        // Moves on only from 1. If the command has already given up, the value is 0, and a plain
        // store of 2 would leave a request behind that nobody is waiting for.
        rt.CaptureRequest.compare_exchange_strong(expected, 2);
    });
    EXPECT_FALSE(RequestCapture(50, 1));
    stuck.join();
    EXPECT_EQ(rt.CaptureRequest.load(), 0);

    // A receiver that fills the point and sets 0 hands that point over.
    MeasuringPoint filled;
    filled.Name = QStringLiteral("MP7");
    filled.Latitude = 50.5;
    std::thread receiver([&] {
        awaitRequest();
        // The point has to be in place before the request goes to 0, because 0 tells the waiting
        // command that it may take the point.
        CapturePoint().set(filled);
        rt.CaptureRequest = 0;
    });
    const std::optional<MeasuringPoint> got = RequestCapture(250, 10);
    // Joined before the ASSERT, since leaving the test with a running thread would terminate the
    // program.
    receiver.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Name, QStringLiteral("MP7"));
    EXPECT_EQ(got->Latitude, 50.5);
    rt.Online = 0;
}

TEST_F(SerialReceiverTest, TheFirstPassWithoutASentenceResetsTheMachine)
{
    EXPECT_EQ(mReceiver->meterVersion(), QString()) << "no meter has reported";
    feedBody(maschBody());
    feedBody(mdatBody());
    ASSERT_TRUE(mReceiver->identityValid());
    EXPECT_EQ(mReceiver->meterVersion(), QStringLiteral("V1.07")) << "field 11, readable from any thread";
    // The missed-sentence count starts at 3, and no port is listed.
    mReceiver->runPass();
    EXPECT_EQ(mReceiver->missedSentences(), 0);
    EXPECT_FALSE(mReceiver->identityValid());
    EXPECT_EQ(mReceiver->frontIndex(), 0);
    EXPECT_EQ(mReceiver->meterVersion(), QString());
    EXPECT_EQ(sharedRuntime().GpsQuality.load(), 0);
    const ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_EQ(s.MachineText, QStringLiteral("FZ: Nr. ???;Typ ???"));
    EXPECT_TRUE(s.GpsIcons[0]);
    EXPECT_TRUE(mData->ReceiverMachine.isEmpty());
}

TEST_F(SerialReceiverTest, TheResetMachineLineSplitsTheVehicleTextAtItsFirstBarOnly)
{
    const struct
    {
        const char* legend;
        QString vehicleText;
        QString expected;
    } cases[] = {
        {"German", QStringLiteral("FZ: Nr. |;Typ"), QStringLiteral("FZ: Nr. ???;Typ ???")},
        {"no bar", QStringLiteral("Machine"), QStringLiteral("Machine??? ???")},
        {"further bars stay in the second part", QStringLiteral("M: |;T|yp"),
         QStringLiteral("M: ???;T|yp ???")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        {
            // The texts are shared and have their own lock; the inner block releases it before the
            // receiver runs.
            std::lock_guard g(appTexts().lock);
            appTexts().CurrentTexts[555] = c.vehicleText;
        }
        feedBody(maschBody());
        feedBody(mdatBody());
        ASSERT_TRUE(mReceiver->identityValid());
        // Four passes without a sentence forget the machine (the first pass of a receiver already does).
        for (int pass = 0; pass < 4 && mReceiver->identityValid(); ++pass)
            mReceiver->runPass();
        ASSERT_FALSE(mReceiver->identityValid());
        EXPECT_EQ(receiverStatus().snapshot().MachineText, c.expected);
    }
}

TEST_F(SerialReceiverTest, ForgettingTheMachineMakesTheNextMachineSentenceLookTheDrumsUpAgain)
{
    feedBody(maschBody());
    mData->Machines[1].DrumName = QStringLiteral("555F"); // another project was loaded
    mData->Machines[2].DrumName = QStringLiteral("123F");
    // Without this the receiver would take the repeated chassis number for the roller it already
    // knows and keep index 2, which is now another roller's drum.
    ForgetReceiverMachine(*mData);
    feedBody(maschBody());
    // 123F is now at position 2, so its index is 3.
    EXPECT_EQ(mReceiver->frontIndex(), 3);
}

TEST_F(SerialReceiverTest, AfterTheTableIsRenumberedMeasurementsGoToTheirOwnDrumsAtOnce)
{
    // The settings reader renumbers the table and forgets the receiver's machine; the meter need not send
    // another machine sentence before its next measurements.
    struct Case
    {
        const char* legend;
        std::vector<QString> names; // entries 1 onwards
        std::vector<int> machines;  // of the stored records
    };
    const std::vector<Case> cases = {
        {"another roller's drums first", {"555F", "555R", "123F", "123R"}, {3, 4}},
        {"the drums gone from the table", {"555F", "555R"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        TearDown();
        SetUp();
        feedBody(maschBody());
        ASSERT_EQ(mReceiver->frontIndex(), 2);
        for (std::size_t i = 0; i < c.names.size(); ++i)
            mData->Machines[i + 1].DrumName = c.names[i];
        // Position 0 comes before the listed names, so the count is one more than their number.
        mData->MachineCount = static_cast<uint8_t>(c.names.size() + 1);
        ForgetReceiverMachine(*mData);

        // No machine sentence comes in between: the receiver has to look the drums up from what it
        // knows of the roller. An old index would book the values on 555F; with the drums gone,
        // nothing is stored.
        feedBody(mdatBody());
        std::vector<int> machines;
        for (const MeasurementRecord& r : drain())
            machines.push_back(r.Maschine);
        EXPECT_EQ(machines, c.machines);
    }
}

TEST_F(SerialReceiverTest, GarbageNeverCrashesAndNeverYieldsARecord)
{
    feedBody(maschBody());
    // The fixed seed gives the same input on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    const QByteArray good = framed(mdatBody());
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        switch (round % 4) {
        case 0: // random bytes
            bytes.resize(static_cast<qsizetype>(rng() % 400));
            for (char& c : bytes)
                c = static_cast<char>(rng());
            // The leading '$' makes the random bytes look like the start of a sentence, so they
            // get past the search for one.
            bytes.prepend('$');
            break;
        case 1: // a good sentence with one byte changed, checksum fixed up
        {
            QByteArray body = mdatBody();
            // Puts in a character from 32 to 127. Framing afterwards gives a valid checksum, so
            // the change reaches the field checks instead of failing at the frame.
            body[static_cast<qsizetype>(rng() % body.size())] = static_cast<char>(32 + rng() % 96);
            bytes = framed(body);
            break;
        }
        case 2: // commas in odd places
        {
            QByteArray body = mdatBody();
            // Up to 49 extra commas shift the later fields or spoil the field count.
            body.insert(static_cast<qsizetype>(rng() % body.size()),
                        QByteArray(static_cast<qsizetype>(rng() % 50), ','));
            bytes = framed(body);
            break;
        }
        default: // truncated anywhere
            bytes = good.left(static_cast<qsizetype>(rng() % good.size()));
            break;
        }
        feed(bytes);
        MeasurementRecord r{};
        // Emptied every round, so a bad record is noticed in the round that made it and the queue
        // cannot fill up.
        while (queue().takeHead(r)) {
            // A changed byte may still spell a plausible sentence; such records must be plausible too.
            ASSERT_TRUE(r.Latitude >= -90 && r.Latitude <= 90 && r.Longitude >= -180 && r.Longitude <= 180);
            ASSERT_GT(int64_t(r.Time), 0);
        }
    }
    // Purely random and truncated input alone never makes a record.
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes(static_cast<qsizetype>(rng() % 400), '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        feed('$' + bytes);
        // Cuts off at least four bytes and so reaches into the checksum. The truncation above may
        // drop just the last byte, which is why only this loop can demand an empty queue.
        feed(good.left(static_cast<qsizetype>(rng() % (good.size() - 3))));
    }
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(SerialReceiverTest, LifecycleStartStopAndDestroyAreSafe)
{
    SerialReceiver idle(*mData, queue(), receiverStatus());
    // Stopping a receiver that was never started must return at once and do no harm.
    idle.requestStop();
    idle.stopAndWait(); // never started
    EXPECT_FALSE(idle.isRunning());

    // Cleared so that the 1 found after the stop can only come from this run.
    sharedRuntime().SerialEnded = 0;
    EXPECT_TRUE(mReceiver->start());
    EXPECT_FALSE(mReceiver->start()) << "already running";
    EXPECT_TRUE(mReceiver->isRunning());
    mReceiver->stopAndWait();
    EXPECT_FALSE(mReceiver->isRunning());
    EXPECT_EQ(sharedRuntime().SerialEnded.load(), 1);
    mReceiver->stopAndWait(); // again
    EXPECT_TRUE(mReceiver->start()) << "restartable";
    // Clearing the shared run flag ends it as well.
    sharedRuntime().ThreadsRun = 0;
    EXPECT_TRUE(acqtest::waitFor([&] { return !mReceiver->isRunning(); }, 3000));
    // Set again before the next start, or the new run would end at once.
    sharedRuntime().ThreadsRun = 1;
    EXPECT_TRUE(mReceiver->start());
    // No stop comes first, so the destructor has to end the running thread. TearDown then resets
    // an empty pointer, which does nothing.
    mReceiver.reset(); // destroyed while running
}
