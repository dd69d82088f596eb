/*
 * Checks how simulated measuring records are made from a pair of value ranges, a place, a clock
 * and a random draw, and which status text goes with them. The fixture holds these inputs as
 * members; a test changes them, calls make() and looks at the result or takes the record from the
 * queue. Where an earlier record must count as listed, drainIntoList() moves it on first, because
 * the distance check and the time stamp of a new record depend on it.
 */
#include "acquisition/RecordListInsert.h"
#include "acquisition/TestRecordGenerator.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Both ranges start as the default sets for machine 1, and the clock and the random draw stand
// still until a test moves them, so each expected value can be worked out by hand.
class TestRecordGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mData = std::make_unique<GlobalDataBlock>();
        mData->SettingSlots.applyProjectDefaults();
        // With a minimum distance of 0, records at one spot are not turned away;
        // TheSameSpotFailsTheDistanceCheck raises it to 100.
        mData->SettingSlots.setFloat(ProjectSettings::MinPathDifference, 0.0f);
        mData->SettingSlots.setInt(ProjectSettings::CurrentLayer, 2);
        mData->MachineCount = 3;
        mData->Machines[1].DrumName = QStringLiteral("123F");
        mData->Machines[2].DrumName = QStringLiteral("123R");
        mMin = DefaultTestMinimum();
        mMax = DefaultTestMaximum();
        mMin.Machine = mMax.Machine = 1;
    }

    // The lambda reads mRandom at the time of the draw, so a test sets it before the call; one
    // value serves all draws of a record.
    TestRecordResult make(double latitude, double longitude, int windowType = 0, bool bars = true)
    {
        TestRecordPlace place;
        place.WindowType = windowType;
        place.WindowCaption = QStringLiteral("Überfahrten");
        place.Latitude = latitude;
        place.Longitude = longitude;
        return MakeTestRecord(
            *mData, mQueue, mMin, mMax, place, mNow, [this] { return mRandom; }, bars);
    }

    /** Moves everything queued into the record list, as the render thread does. */
    void drainIntoList()
    {
        MeasurementRecord r{};
        while (mQueue.takeHead(r)) {
            RecordListEntry e{};
            e.Record = r;
            InsertRecordSorted(*mData, mQueue, e);
        }
    }

    std::unique_ptr<GlobalDataBlock> mData;
    RecordQueue mQueue;
    TestValueSet mMin;
    TestValueSet mMax;
    // The 450 ms are there to be dropped: the stamp of a first record ends in 00 centiseconds.
    QDateTime mNow{QDate(2024, 3, 1), QTime(10, 20, 30, 450)};
    // 0 draws the start of a range and 32767 its end.
    int mRandom = 0;
};

} // namespace

TEST_F(TestRecordGeneratorTest, ValuesComeFromTheRangesScaledToTheRecordFields)
{
    // With both ends equal the draw cannot matter, so each field must be the maximum times its own
    // factor, such as 2.7 x 10 = 27 for Geschwindigkeit and 2.2 x 100 = 220 for Amplitude.
    for (std::size_t k = 0; k < 12; ++k)
        mMin.Values[k] = mMax.Values[k];
    const TestRecordResult res = make(50.5, 11.25);
    ASSERT_TRUE(res.Queued);
    MeasurementRecord r{};
    ASSERT_TRUE(mQueue.takeHead(r));
    // Maxima of the defaults: 2.7, 11, 2.2, 45, 2.2, 220, 1800, 4.1, 7, 16, 31, 400.
    EXPECT_EQ(int(r.Geschwindigkeit), 27);
    EXPECT_EQ(int(r.ZSW), 110);
    EXPECT_EQ(int(r.RMV), 22);
    EXPECT_EQ(int(r.Frequenz), 450);
    EXPECT_EQ(int(r.Amplitude), 220);
    EXPECT_EQ(int(r.Temperatur), 2200);
    EXPECT_EQ(int(r.Bandagenbreite), 1800);
    EXPECT_EQ(int(r.Texturtiefe), 409); // 4.1 x 100 truncates to 409 in binary floating point
    EXPECT_EQ(int(r.Texturtaldurchmesser), 700);
    EXPECT_EQ(int(r.AkustischeDaempfung), 1600);
    EXPECT_EQ(int(r.AkustischeFrequenz), 3100);
    EXPECT_EQ(float(r.Altitude), 400.0f);
    EXPECT_EQ(double(r.Latitude), 50.5);
    EXPECT_EQ(double(r.Longitude), 11.25);
    EXPECT_EQ(int(r.Maschine), 1);
    EXPECT_EQ(int(r.Schicht), 2);
    EXPECT_EQ(int(r.DatenStatus), 0);
    EXPECT_EQ(uint32_t(r.QlmStatus), 0u);
    EXPECT_EQ(int64_t(r.Time), 2024030110203000LL); // the second, centiseconds 0
    EXPECT_EQ(
        res.StatusText.value_or(QString()),
        QStringLiteral("TESTVORGANG! Fenster:\"Überfahrten\"; Longitude: 11.250000; Latitude: 50.500000;"));
}

TEST_F(TestRecordGeneratorTest, TheStatusTextShowsTheCaptionAsItIs)
{
    // Captions come from the dictionary; a marker-like "%1" or "%2" in one is text, not a place for a number.
    for (const QString& caption :
         {QStringLiteral("Anteil %2 in %1"), QStringLiteral("%3%"), QStringLiteral("100 %")}) {
        SCOPED_TRACE(caption.toStdString());
        TestRecordPlace place;
        place.WindowCaption = caption;
        place.Latitude = 50.5;
        place.Longitude = -11.25;
        const TestRecordResult res = MakeTestRecord(
            *mData, mQueue, mMin, mMax, place, mNow, [this] { return mRandom; }, true);
        // Joined with + and not with arg(), which would replace the markers in the caption here as
        // well.
        const QString expected = QStringLiteral("TESTVORGANG! Fenster:\"") + caption +
                                 QStringLiteral("\"; Longitude: -11.250000; Latitude: 50.500000;");
        EXPECT_EQ(res.StatusText.value_or(QString()).toStdString(), expected.toStdString());
    }
}

TEST_F(TestRecordGeneratorTest, DrawsSpanTheRangeEvenWhenTheMinimumIsAbove)
{
    mMin.Values[1] = 20.0; // ZSW from 20 down to 10
    mMax.Values[1] = 10.0;
    mMin.Values[6] = 100000.0; // drum width beyond 16 bits
    mMax.Values[6] = 100000.0;
    // The highest draw lands on the maximum even though it is the lower number here: ZSW 10 x 10 =
    // 100. The drum width of 100000 is held at the largest signed 16-bit value.
    mRandom = 32767;
    ASSERT_TRUE(make(50.0, 11.0).Queued);
    MeasurementRecord r{};
    ASSERT_TRUE(mQueue.takeHead(r));
    EXPECT_EQ(int(r.ZSW), 100);
    EXPECT_EQ(int(r.Bandagenbreite), 32767);
}

// 1e308 - (-1e308) is infinite in a double, so plain interpolation would give infinity or no
// number. The middle draw 16384 is just above half of 32767, which leaves about 3e303, still far
// beyond both fields; hence the upper limits in that row.
TEST_F(TestRecordGeneratorTest, RangesAtTheLimitsOfNumbersStillGiveValuesBetweenTheirEnds)
{
    // The test settings take any number: ends this far apart overflow their span, and a height beyond the
    // float's range would be no height at all.
    const struct
    {
        const char* legend;
        double from, to;
        int random;
        int zsw;
        float altitude;
    } cases[] = {
        {"span overflows, lowest draw", -1e308, 1e308, 0, -32768, -std::numeric_limits<float>::max()},
        {"span overflows, highest draw", -1e308, 1e308, 32767, 32767, std::numeric_limits<float>::max()},
        {"span overflows, middle draw", -1e308, 1e308, 16384, 32767, std::numeric_limits<float>::max()},
        {"beyond the float", 1e39, 1e39, 100, 32767, std::numeric_limits<float>::max()},
        {"below the float", -1e39, -1e39, 100, -32768, -std::numeric_limits<float>::max()},
        {"ordinary", 10.0, 20.0, 32767, 200, 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        mMin.Values[1] = mMin.Values[11] = c.from;
        mMax.Values[1] = mMax.Values[11] = c.to;
        mRandom = c.random;
        const TestRecordResult res = make(50.0, 11.0);
        EXPECT_EQ(int(res.Record.ZSW), c.zsw);
        EXPECT_EQ(float(res.Record.Altitude), c.altitude);
    }
}

TEST_F(TestRecordGeneratorTest, ChartWindowsAndUnknownMachinesMakeNoRecord)
{
    for (int type : {8, 9}) {
        SCOPED_TRACE(type);
        const TestRecordResult res = make(50.0, 11.0, type);
        EXPECT_FALSE(res.Queued);
        // The fallback tells an absent text from an empty one: a chart window gives an empty text
        // while the bars are shown and no text at all when they are hidden.
        EXPECT_EQ(res.StatusText.value_or(QStringLiteral("<none>")), QString());
        EXPECT_FALSE(make(50.0, 11.0, type, false).StatusText.has_value());
    }
    for (int machine : {-1, 3, 255}) {
        SCOPED_TRACE(machine);
        mMin.Machine = machine;
        EXPECT_FALSE(make(50.0, 11.0).Queued);
    }
    EXPECT_TRUE(mQueue.isEmpty());
}

TEST_F(TestRecordGeneratorTest, APlaceOffTheGlobeMakesNoRecordButShowsItsPosition)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* legend;
        double latitude, longitude;
        bool queued;
    } cases[] = {
        {"beyond the north pole", 90.5, 11.0, false},
        {"far beyond the south pole", -714.0, 11.0, false},
        {"beyond the date line eastwards", 50.0, 180.25, false},
        {"beyond the date line westwards", 50.0, -400.0, false},
        {"no number", nan, 11.0, false},
        {"on the north pole", 90.0, 11.0, true},
        {"on the date line", -10.0, -180.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // A second later for each case, so that a record is not refused for its time and the place
        // alone decides.
        mNow = mNow.addSecs(1);
        const TestRecordResult res = make(c.latitude, c.longitude);
        EXPECT_EQ(res.Queued, c.queued);
        EXPECT_TRUE(res.StatusText.value_or(QString()).startsWith(QStringLiteral("TESTVORGANG!")));
    }
    MeasurementRecord r{};
    int queued = 0;
    while (mQueue.takeHead(r)) {
        EXPECT_LE(std::abs(r.Latitude), 90.0);
        EXPECT_LE(std::abs(r.Longitude), 180.0);
        ++queued;
    }
    EXPECT_EQ(queued, 2);
}

TEST_F(TestRecordGeneratorTest, HiddenBarsMakeRecordsWithoutStatusText)
{
    const TestRecordResult res = make(50.0, 11.0, 0, false);
    EXPECT_TRUE(res.Queued);
    EXPECT_FALSE(res.StatusText.has_value());
}

TEST_F(TestRecordGeneratorTest, TheSameSpotFailsTheDistanceCheck)
{
    mData->SettingSlots.setFloat(ProjectSettings::MinPathDifference, 100.0f);
    EXPECT_TRUE(make(50.0, 11.0).Queued);
    drainIntoList();
    // Five seconds later the time is no obstacle, so the unchanged position is what refuses the
    // record.
    mNow = mNow.addSecs(5);
    const TestRecordResult again = make(50.0, 11.0);
    EXPECT_FALSE(again.Queued);
    EXPECT_TRUE(again.StatusText.has_value()); // the position is still shown
    EXPECT_TRUE(make(50.01, 11.0).Queued);
}

TEST_F(TestRecordGeneratorTest, ARecordInTheSameSecondIsOneCentisecondLater)
{
    ASSERT_TRUE(make(50.0, 11.0).Queued);
    drainIntoList();
    ASSERT_TRUE(make(50.001, 11.0).Queued);
    MeasurementRecord r{};
    ASSERT_TRUE(mQueue.takeHead(r));
    EXPECT_EQ(int64_t(r.Time), 2024030110203001LL);
    RecordListEntry e{};
    e.Record = r;
    ASSERT_NE(InsertRecordSorted(*mData, mQueue, e), 0u);

    // Queued but not yet listed: a further record of the same second is not newer, so it is dropped.
    ASSERT_TRUE(make(50.002, 11.0).Queued);
    // The listed record ends in 01, so both calls arrive at 02, and the second 02 is not later
    // than the one in the queue.
    EXPECT_FALSE(make(50.003, 11.0).Queued);
}

// Adding 1 to the packed number itself would turn 10:20:59.99 into a second 60, so the step has to
// go through the calendar: 23:59:59.99 on 29 February 2024 becomes 1 March. A stamp on 30 February
// gives 0.
TEST_F(TestRecordGeneratorTest, TheCentisecondStepCarriesOnTheRealTimeLine)
{
    const struct
    {
        // The digits read yyyyMMddhhmmsscc, with centiseconds at the end.
        PackedTime from;
        PackedTime expected;
    } cases[] = {
        {2024030110203045LL, 2024030110203046LL}, {2024030110205999LL, 2024030110210000LL},
        {2024030110595999LL, 2024030111000000LL}, {2024022923595999LL, 2024030100000000LL},
        {2024123123595999LL, 2025010100000000LL}, {2024023010000000LL, 0}, // no such day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(PackedTimePlusCentiseconds(c.from, 1), c.expected);
    }

    // A listed record at 10:20:59.99 and a clock that stands at 10:20:59: the new record is 10:21:00.00.
    RecordListEntry e{};
    e.Record.Time = 2024030110205999LL;
    e.Record.Latitude = 49.0;
    e.Record.Longitude = 11.0;
    e.Record.Maschine = 1;
    ASSERT_NE(InsertRecordSorted(*mData, mQueue, e), 0u);
    // The clock alone would give 5900, which is earlier than the listed 5999, so the stamp is one
    // centisecond after the listed record and not the clock's second.
    mNow = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 59));
    ASSERT_TRUE(make(50.0, 11.0).Queued);
    MeasurementRecord r{};
    ASSERT_TRUE(mQueue.takeHead(r));
    EXPECT_EQ(int64_t(r.Time), 2024030110210000LL);
}
