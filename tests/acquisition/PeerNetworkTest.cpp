/*
 * Checks the two sides of the partner exchange: which addresses and records are accepted, and
 * which records CollectAntwort picks for an answer. For a drum it starts at the newest record not
 * newer than the requested stamp, or at the first if there is none, and sends up to 1000
 * acceptable records in time order. The partner then asks again with the newest time it received,
 * so that record is sent twice. AnswerFingers remembers per drum where the last answer ended; it
 * may shorten the search but must not change the result.
 */
#include "acquisition/CommunicationThread.h"
#include "acquisition/PeerNetwork.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// Blanks around an entry are dropped and each number is read as decimal, so 010 is 10 and not
// octal 8. Signs, empty parts, other characters and a wrong number of parts are refused.
TEST(PeerNetworkTest, PartnerAddressesAreFourDottedNumbersUpTo255)
{
    const struct
    {
        const char* entry;
        const char* expected; // nullptr: not an address
    } cases[] = {
        {"10.0.0.5", "10.0.0.5"},
        {"  192.168.1.20\t", "192.168.1.20"},
        {"010.000.000.007", "10.0.0.7"},
        {"255.255.255.255", "255.255.255.255"},
        {"10.0.0.256", nullptr},
        {"10.0.0", nullptr},
        {"10.0.0.5.7", nullptr},
        {"10.0.0.x", nullptr},
        {"10..0.5", nullptr},
        {"-1.0.0.5", nullptr},
        {"+1.0.0.5", nullptr},
        {"99999999999.0.0.5", nullptr},
        {"host.example", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::optional<QString> got = NormalisePartnerAddress(QString::fromLatin1(c.entry));
        // value_or turns a wrongly refused address into a visible mismatch instead of reading an
        // empty optional.
        if (c.expected)
            EXPECT_EQ(got.value_or(QStringLiteral("<none>")), QString::fromLatin1(c.expected));
        else
            EXPECT_FALSE(got.has_value());
    }
    EXPECT_EQ(PartnerAddressesFrom({QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7"),
                                    QStringLiteral("10.0.0.300"), QStringLiteral("10.0.0.05")}),
              (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")}));
    // The all-zero address is well formed but names no partner, so it is left out in any spelling.
    EXPECT_EQ(PartnerAddressesFrom(
                  {QStringLiteral("0.0.0.0"), QStringLiteral("10.0.0.5"), QStringLiteral("000.00.0.0")}),
              QStringList{QStringLiteral("10.0.0.5")});
}

// A long list with every address many times over, in several spellings: each partner once, in the order of
// its first entry.
TEST(PeerNetworkTest, ALongListWithManyRepeatsGivesEachPartnerOnceInFirstOrder)
{
    // With 20000 addresses the first number after the 10 stays 0; the last one, i = 19999, is
    // 10.0.78.31.
    constexpr int kDistinct = 20000;
    const auto address = [](int i) {
        return QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
    };
    QStringList list;
    QStringList expected;
    for (int i = 0; i < kDistinct; ++i) {
        list << address(i) << QStringLiteral("not an address");
        expected << address(i);
    }
    for (int i = kDistinct - 1; i >= 0; --i)
        list << QStringLiteral(" 0") + address(i) + QLatin1Char('\t') << address(i);
    for (int i = 0; i < kDistinct; ++i)
        list << address(i % 7);
    EXPECT_EQ(PartnerAddressesFrom(list), expected);
}

TEST(PeerNetworkTest, PartnerRecordsNeedAValidTimeAndAPositionInRange)
{
    MeasurementRecord good{};
    good.Time = 2024030110203045LL;
    good.Latitude = 50.0;
    good.Longitude = 11.0;
    good.Altitude = 300.0f;
    // The base record must pass first; otherwise the refused rows below would prove nothing about
    // the field they change.
    ASSERT_TRUE(IsAcceptablePartnerRecord(good));

    // An ordered comparison with NaN is false, so a check of the form x < -90 || x > 90 would let
    // it through. The NaN rows catch that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A time is the decimal number YYYYMMDDhhmmsscc, so a value can be in order as a number and
    // still be no real time, like 30 February. Years 2000 to 2099 pass: the first row is the last
    // centisecond of 2099, and 1999 and 2100 are refused.
    const struct
    {
        const char* legend;
        PackedTime time;
        double latitude;
        double longitude;
        float altitude;
        bool accepted;
    } cases[] = {
        {"edges of the ranges", 2099123123595999LL, -90.0, 180.0, -1e6f, true},
        {"no time", 0, 50.0, 11.0, 0.0f, false},
        {"negative time", -2024030110203045LL, 50.0, 11.0, 0.0f, false},
        {"30 February", 2024023010203045LL, 50.0, 11.0, 0.0f, false},
        {"month 13", 2024130110203045LL, 50.0, 11.0, 0.0f, false},
        {"hour 24", 2024030124203045LL, 50.0, 11.0, 0.0f, false},
        {"minute 60", 2024030110603045LL, 50.0, 11.0, 0.0f, false},
        {"second 60", 2024030110206045LL, 50.0, 11.0, 0.0f, false},
        {"year 1999", 1999030110203045LL, 50.0, 11.0, 0.0f, false},
        {"year 2100", 2100030110203045LL, 50.0, 11.0, 0.0f, false},
        {"latitude NaN", good.Time, nan, 11.0, 0.0f, false},
        {"latitude 90.5", good.Time, 90.5, 11.0, 0.0f, false},
        {"longitude infinite", good.Time, 50.0, inf, 0.0f, false},
        {"longitude -181", good.Time, 50.0, -181.0, 0.0f, false},
        {"altitude NaN", good.Time, 50.0, 11.0, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        MeasurementRecord r = good;
        r.Time = c.time;
        r.Latitude = c.latitude;
        r.Longitude = c.longitude;
        r.Altitude = c.altitude;
        EXPECT_EQ(IsAcceptablePartnerRecord(r), c.accepted);
    }
}

namespace {

/** A project block whose drum 123F (machine 1) holds `count` records, one second apart, and 123R none. */
class CollectAntwortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh block means empty lists, so a test may call SetUp again to start over.
        mData = std::make_unique<GlobalDataBlock>();
        mData->MachineCount = 3;
        mData->Machines[0].DrumName = QStringLiteral("unbekannt");
        mData->Machines[1].DrumName = QStringLiteral("123F");
        mData->Machines[2].DrumName = QStringLiteral("123R");
    }

    // The digits are packed, so the values rise with i but not evenly: from second 59 to second 60
    // the number grows by 4100, not by 100. Subtracting 1 from timeOf(0) gives 09:99:99.99, no
    // clock time but still ordered before it. The hour must stay below 24, so i has to be less
    // than 50400.
    static PackedTime timeOf(int i) // i seconds after 1 March 2024 10:00:00
    {
        return EncodeRecordTime(1, 3, 2024, 10 + i / 3600, i / 60 % 60, i % 60, 0);
    }

    void fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            RecordListEntry e{};
            e.Record.Time = timeOf(i);
            e.Record.Latitude = 50.0;
            e.Record.Longitude = 11.0;
            e.Record.Maschine = 1;
            // A failed ASSERT ends only fill, not the test that called it.
            ASSERT_NE(InsertRecordSorted(*mData, mQueue, e), 0u);
        }
    }

    // Asks without fingers, so each answer is found independently of the ones before. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value; at(0) then
    // throws rather than reading past an empty list.
    std::vector<MeasurementRecord> ask(const QString& drum, PackedTime stamp)
    {
        const Antwort a = CollectAntwort(*mData, Abfrage{9, {{drum, stamp}}});
        EXPECT_EQ(a.RequestNumber, 9u);
        EXPECT_EQ(a.Items.size(), 1u);
        EXPECT_EQ(a.Items.at(0).DrumName, drum);
        return a.Items.at(0).Records;
    }

    std::unique_ptr<GlobalDataBlock> mData;
    RecordQueue mQueue;
};

} // namespace

TEST_F(CollectAntwortTest, AnswersWalkBackFromTheNewestToTheStamp)
{
    fill(1500);
    {
        SCOPED_TRACE("stamp 0: the first 1000 records");
        const auto r = ask(QStringLiteral("123F"), 0);
        ASSERT_EQ(r.size(), 1000u);
        EXPECT_EQ(int64_t(r.front().Time), timeOf(0));
        EXPECT_EQ(int64_t(r.back().Time), timeOf(999));
    }
    {
        SCOPED_TRACE("stamp of the newest: nothing");
        EXPECT_TRUE(ask(QStringLiteral("123F"), timeOf(1499)).empty());
    }
    {
        SCOPED_TRACE("stamp of the 10th newest: that one and the 9 newer ones");
        const auto r = ask(QStringLiteral("123F"), timeOf(1490));
        ASSERT_EQ(r.size(), 10u);
        EXPECT_EQ(int64_t(r.front().Time), timeOf(1490));
        EXPECT_EQ(int64_t(r.back().Time), timeOf(1499));
    }
    {
        SCOPED_TRACE("stamp between two records: from the older one on");
        // Adding 50 means half a second: 10:24:50.50 lies between records 1490 and 1491.
        const auto r = ask(QStringLiteral("123F"), timeOf(1490) + 50);
        ASSERT_EQ(r.size(), 10u);
        EXPECT_EQ(int64_t(r.front().Time), timeOf(1490));
    }
    {
        SCOPED_TRACE("stamp newer than everything: nothing");
        EXPECT_TRUE(ask(QStringLiteral("123F"), timeOf(1499) + 1).empty());
    }
    // A known drum without records, an unknown drum and an empty name all give no records, but ask
    // has checked that the item is still in the answer under its name.
    EXPECT_TRUE(ask(QStringLiteral("123R"), 0).empty());
    EXPECT_TRUE(ask(QStringLiteral("999F"), 0).empty());
    EXPECT_TRUE(ask(QString(), 0).empty());
}

TEST_F(CollectAntwortTest, ASingleRecordNewerThanTheStampIsSent)
{
    fill(1);
    // No record is as old as the stamp, so the walk stops at the first one and sends it although
    // it is also the newest.
    const auto r = ask(QStringLiteral("123F"), timeOf(0) - 1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(int64_t(r[0].Time), timeOf(0));
    EXPECT_TRUE(ask(QStringLiteral("123F"), timeOf(0)).empty());
}

TEST_F(CollectAntwortTest, ACatchUpIsAnsweredFromWhereTheLastAnswerEnded)
{
    fill(30000);
    AnswerFingers fingers;
    PackedTime stamp = 0;
    int requests = 0;
    for (;;) {
        // The same request is answered twice, without and with fingers; the plain answer is the
        // yardstick for the quick one.
        const Antwort plain = CollectAntwort(*mData, Abfrage{1, {{QStringLiteral("123F"), stamp}}});
        const Antwort quick = CollectAntwort(*mData, Abfrage{1, {{QStringLiteral("123F"), stamp}}}, &fingers);
        ASSERT_EQ(quick.Items.at(0).Records.size(), plain.Items.at(0).Records.size());
        for (std::size_t i = 0; i < plain.Items[0].Records.size(); ++i)
            ASSERT_EQ(int64_t(quick.Items[0].Records[i].Time), int64_t(plain.Items[0].Records[i].Time));
        // The stamp has reached the newest record. This last request is not counted.
        if (quick.Items[0].Records.empty())
            break;
        stamp = quick.Items[0].Records.back().Time; // the partner asks with the newest it got
        ++requests;
    }
    // Each answer after the first brings 999 new records, so answer n ends at record n * 999. The
    // 30th ends at 29970, and the 31st holds 29970 to 29999.
    EXPECT_EQ(requests, 31); // 30 answers of 1000 records (each repeating the last one sent), one of 30
    EXPECT_LE(fingers.Steps, 2 * requests) << "each answer starts where the last one ended";
}

TEST_F(CollectAntwortTest, AnAnswerIsRightWhereverTheLastOneEndedAndAfterItsRecordIsGone)
{
    fill(3000);
    AnswerFingers fingers;
    const auto askWith = [&](PackedTime stamp) {
        return CollectAntwort(*mData, Abfrage{1, {{QStringLiteral("123F"), stamp}}}, &fingers)
            .Items.at(0)
            .Records;
    };
    // Sends records 2000 to 2999.
    ASSERT_EQ(askWith(timeOf(2000)).size(), 1000u); // the finger now stands at the newest
    {
        SCOPED_TRACE("an older stamp than the last answer's: walked back");
        // Sends 100 to 1099, which moves the finger back to record 1099, the one removed next.
        const auto r = askWith(timeOf(100));
        ASSERT_EQ(r.size(), 1000u);
        EXPECT_EQ(int64_t(r.front().Time), timeOf(100));
    }
    {
        SCOPED_TRACE("the last record sent is removed from the lists");
        GlobalDataBlock& d = *mData;
        // The guard ends with this block, so the lock is free again before the next request.
        std::lock_guard g(d.RecordStore.Lock);
        const POSITION node = fingers.LastSent.value(QStringLiteral("123F"));
        // The drum's list holds positions of records in the shared list, so the record's position
        // must be read before its node goes. Both entries are removed; otherwise the drum's list
        // would point to a record that no longer exists.
        const POSITION element = d.MachineRows[1].PositionList.GetAt(node);
        d.MachineRows[1].PositionList.RemoveAt(node);
        d.RecordStore.Records.RemoveAt(element);
    }
    // The remembered position is now gone, so the start has to be found without it. The answer is
    // 1098 and then 1100 to 2098.
    const auto r = askWith(timeOf(1098));
    ASSERT_EQ(r.size(), 1000u);
    EXPECT_EQ(int64_t(r.front().Time), timeOf(1098));
    EXPECT_EQ(int64_t(r[1].Time), timeOf(1100)) << "record 1099 was the one removed";
    {
        SCOPED_TRACE("a stamp before the first record: from the first");
        const auto first = askWith(timeOf(0) - 1);
        ASSERT_EQ(first.size(), 1000u);
        EXPECT_EQ(int64_t(first.front().Time), timeOf(0));
    }
    // Asked twice because the second request follows an empty answer, which must not disturb the
    // remembered place.
    EXPECT_TRUE(askWith(timeOf(2999)).empty());
    EXPECT_TRUE(askWith(timeOf(2999)).empty());
}

namespace {

/** A time of 1 March 2024 10:60 (no minute of the clock), `k` centiseconds on. */
PackedTime minute60(int k)
{
    // k below 1500 stays within 10:60:14.99, which sorts after 10:59 and before 11:00, so these
    // records fall between the two good groups.
    return EncodeRecordTime(1, 3, 2024, 10, 60, k / 100, k % 100);
}

} // namespace

TEST_F(CollectAntwortTest, RecordsNoPartnerTakesAreLeftOutAndTheRecordsAfterThemAreSent)
{
    // Records of the list that a partner refuses (IsAcceptablePartnerRecord) lie between good ones; a run
    // of them longer than one answer must not keep the good ones after it from being sent.
    const struct
    {
        const char* legend;
        void (*spoil)(MeasurementRecord&, int k);
    } kinds[] = {
        {"altitude infinite", [](MeasurementRecord& r, int) { r.Altitude = HUGE_VALF; }},
        {"altitude NaN", [](MeasurementRecord& r, int) { r.Altitude = std::nanf(""); }},
        {"minute 60", [](MeasurementRecord& r, int k) { r.Time = minute60(k); }},
    };
    // More than the 1000 records of one answer, so a limit that counted refused records too would
    // be used up inside this run.
    constexpr int kBad = 1500;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.legend);
        // Starts each kind with empty lists; without it the records of the previous kind would
        // still be there.
        SetUp();
        const auto insert = [&](MeasurementRecord r) {
            RecordListEntry e{};
            e.Record = r;
            ASSERT_NE(InsertRecordSorted(*mData, mQueue, e), 0u);
        };
        MeasurementRecord r{};
        r.Latitude = 50.0;
        r.Longitude = 11.0;
        r.Maschine = 1;
        for (int i = 0; i < 10; ++i) {
            r.Time = timeOf(i);
            insert(r);
        }
        for (int k = 0; k < kBad; ++k) {
            MeasurementRecord bad = r;
            // The bad records take seconds 10 to 1509, directly behind the good ones. The minute
            // 60 kind then replaces the time, the other two only the altitude.
            bad.Time = timeOf(10 + k);
            kind.spoil(bad, k);
            ASSERT_FALSE(IsAcceptablePartnerRecord(bad));
            insert(bad);
        }
        for (int i = 0; i < 1200; ++i) {
            r.Time = timeOf(3600 + i);
            insert(r);
        }

        AnswerFingers fingers;
        // Runs the same requests first without fingers and then with them; both must give the same
        // answers.
        for (AnswerFingers* f : {static_cast<AnswerFingers*>(nullptr), &fingers}) {
            const auto askFrom = [&](PackedTime stamp) {
                return CollectAntwort(*mData, Abfrage{1, {{QStringLiteral("123F"), stamp}}}, f)
                    .Items.at(0)
                    .Records;
            };
            // Record 9 itself, then the 1500 refused ones skipped, then 999 good ones from
            // 11:00:00 on, which ends at 3600 + 998.
            const auto got = askFrom(timeOf(9));
            ASSERT_EQ(got.size(), 1000u);
            EXPECT_EQ(int64_t(got.front().Time), timeOf(9));
            EXPECT_EQ(int64_t(got[1].Time), timeOf(3600));
            EXPECT_EQ(int64_t(got.back().Time), timeOf(3600 + 998));
            for (const MeasurementRecord& g : got)
                ASSERT_TRUE(IsAcceptablePartnerRecord(g));
            const auto first = askFrom(0);
            ASSERT_EQ(first.size(), 1000u);
            EXPECT_EQ(int64_t(first[9].Time), timeOf(9));
            EXPECT_EQ(int64_t(first[10].Time), timeOf(3600));
            // From 998 to 1199 inclusive there are 202 records, the first of them a repeat of the
            // last one sent.
            const auto rest = askFrom(timeOf(3600 + 998));
            ASSERT_EQ(rest.size(), 202u);
            EXPECT_EQ(int64_t(rest.back().Time), timeOf(3600 + 1199));
            EXPECT_TRUE(askFrom(timeOf(3600 + 1199)).empty());
        }
    }
}

TEST_F(CollectAntwortTest, AnAnswerIsCutToItsByteBoundWithEveryItemInIt)
{
    QStringList drums;
    // Index 0 counts too, so five drums need 6. Their names replace those given in SetUp.
    mData->MachineCount = 6;
    for (int d = 1; d <= 5; ++d) {
        drums << QStringLiteral("%1F").arg(d);
        mData->Machines[static_cast<std::size_t>(d)].DrumName = drums.back();
        for (int i = 0; i < 1500; ++i) {
            RecordListEntry e{};
            e.Record.Time = timeOf(i);
            e.Record.Latitude = 50.0;
            e.Record.Longitude = 11.0;
            e.Record.Maschine = static_cast<uint8_t>(d);
            ASSERT_NE(InsertRecordSorted(*mData, mQueue, e), 0u);
        }
    }
    Abfrage request{7, {}};
    Antwort empty{7, {}};
    for (const QString& d : drums) {
        request.Items.push_back({d, 0});
        empty.Items.push_back({d, {}});
    }
    QByteArray emptyBytes;
    ASSERT_TRUE(EncodeAntwort(empty, emptyBytes));
    // The size of an answer with all items and no records: 8 bytes, plus 12 for each of the five
    // drums (4 string header, 4 for a name like 1F, 4 for the count), gives 68.
    const qint64 header = emptyBytes.size();

    // Space is given out in request order, in whole records of 59 bytes. With room for 2500
    // records and 58 bytes over, the first two drums get 1000, the third 500 and the others none,
    // as 58 bytes do not hold another record.
    const struct
    {
        qint64 bound;
        std::vector<std::size_t> counts;
    } cases[] = {
        {std::numeric_limits<qint64>::max(), {1000, 1000, 1000, 1000, 1000}},
        {header + 59 * 5000, {1000, 1000, 1000, 1000, 1000}},
        {header + 59 * 5000 - 1, {1000, 1000, 1000, 1000, 999}},
        {header + 59 * 2500 + 58, {1000, 1000, 500, 0, 0}},
        {header + 59, {1, 0, 0, 0, 0}},
        {header, {0, 0, 0, 0, 0}},
        {header - 1, {0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        AnswerFingers fingers;
        const Antwort a = CollectAntwort(*mData, request, &fingers, c.bound);
        ASSERT_EQ(a.Items.size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(a.Items[k].DrumName, drums[static_cast<qsizetype>(k)]);
            ASSERT_EQ(a.Items[k].Records.size(), c.counts[k]) << k;
            if (!a.Items[k].Records.empty()) {
                EXPECT_EQ(int64_t(a.Items[k].Records.back().Time), timeOf(int(c.counts[k]) - 1));
            }
        }
        QByteArray bytes;
        ASSERT_TRUE(EncodeAntwort(a, bytes));
        // The items are kept even if the bound is smaller than they are, so the size may exceed
        // the bound, but then only up to the bare header.
        EXPECT_LE(bytes.size(), std::max(c.bound, header));

        // The next answer on the connection goes on from where this one ended.
        Abfrage next = request;
        for (std::size_t k = 0; k < 5; ++k) {
            // A drum that got no records keeps stamp 0 and is answered from its first record next
            // time.
            if (!a.Items[k].Records.empty())
                next.Items[k].Time = a.Items[k].Records.back().Time;
        }
        const Antwort b = CollectAntwort(*mData, next, &fingers);
        for (std::size_t k = 0; k < 5; ++k) {
            const std::size_t got = c.counts[k];
            // The last record sent is repeated, so 1500 - (got - 1) remain, at most 1000 of them:
            // after 1000 sent there are 501, after 999 there are 502, and after 500 the limit
            // applies.
            ASSERT_EQ(b.Items[k].Records.size(), got == 0 ? 1000u : std::min<std::size_t>(1000, 1501 - got));
            EXPECT_EQ(int64_t(b.Items[k].Records.front().Time), timeOf(got == 0 ? 0 : int(got) - 1));
        }
    }
}
