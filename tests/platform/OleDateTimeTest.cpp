/*
 * Checks a date held as a number of days from 30 December 1899, with the time of day as the
 * fraction. Values are built from fields or from a number, broken down again and compared. The
 * tests cover the limits of the valid range, arithmetic across day zero, rounding to seconds and
 * the exchange with QDateTime. An invalid value reports -1 as its year and stays invalid in
 * arithmetic.
 */
#include "platform/OleDateTime.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <ctime>

using platform::OleDateTime;

TEST(OleDateTimeTest, KnownDaysAndFields)
{
    // Before day zero the whole part counts backward but the fraction still counts forward from
    // midnight: -1.25 is 29 December at 06:00, not 28 December at 18:00. For 14:30 the fraction is
    // 14.5 / 24 = 0.6041666667.
    const struct
    {
        int y, mo, d, h, mi, s;
        double days;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},     {1900, 1, 1, 0, 0, 0, 2.0},
        {1899, 12, 29, 6, 0, 0, -1.25},   {2024, 3, 15, 14, 30, 0, 45366.6041666667},
        {2000, 2, 29, 12, 0, 0, 36585.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        const OleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(t.isValid());
        EXPECT_NEAR(t.days(), c.days, 1e-9);
        const OleDateTime back(c.days);
        EXPECT_EQ(back.year(), c.y);
        EXPECT_EQ(back.month(), c.mo);
        EXPECT_EQ(back.day(), c.d);
        EXPECT_EQ(back.hour(), c.h);
        EXPECT_EQ(back.minute(), c.mi);
        EXPECT_EQ(back.second(), c.s);
    }
}

TEST(OleDateTimeTest, InvalidDatesAndTheirFields)
{
    // One reason for each row: no leap year, no thirteenth month, no 31 April, no hour 24, and the
    // years just outside 100 to 9999.
    for (auto [y, mo, d, h] : {std::tuple{2023, 2, 29, 0},
                               {2024, 13, 1, 0},
                               {2024, 4, 31, 0},
                               {2024, 1, 1, 24},
                               {99, 1, 1, 0},
                               {10000, 1, 1, 0}}) {
        const OleDateTime t(y, mo, d, h, 0, 0);
        EXPECT_FALSE(t.isValid()) << y << "-" << mo << "-" << d << " " << h;
        EXPECT_EQ(t.year(), -1);
    }
    EXPECT_FALSE(OleDateTime(std::nan("")).isValid());
    EXPECT_FALSE((OleDateTime(2024, 2, 30, 0, 0, 0) + 1.0).isValid());
}

TEST(OleDateTimeTest, ArithmeticCrossesTheEpochOnAContinuousLine)
{
    const OleDateTime a(1899, 12, 30, 3, 0, 0);
    // 03:00 on day zero is 0.125, and 0.25 less is -0.125 on the continuous line, which is stored
    // as -1.875: day -1 with the fraction for 21:00. Subtracting the stored numbers directly would
    // give 2.0 instead of 0.25 for the difference below.
    const OleDateTime b = a - 0.25; // 29 December 1899, 21:00
    EXPECT_EQ(b.day(), 29);
    EXPECT_EQ(b.hour(), 21);
    EXPECT_NEAR(a - b, 0.25, 1e-12);
    EXPECT_TRUE(b < a);

    // A span that ends a hair before the epoch's midnight (0.3 - 0.1 - 0.2 is not quite 0) ends there.
    const OleDateTime nearEpoch = OleDateTime(0.3) - 0.1 - 0.2;
    EXPECT_EQ(nearEpoch.day(), 30);
    EXPECT_EQ(nearEpoch.hour(), 0);
    EXPECT_NEAR(nearEpoch - OleDateTime(0.0), 0.0, 1e-12);

    // 1/24 has no exact binary form, so the second comes out as 25 only because breaking down
    // rounds.
    const OleDateTime c = OleDateTime(2024, 3, 15, 14, 30, 25) + 1.0 / 24.0;
    EXPECT_EQ(c.hour(), 15);
    EXPECT_EQ(c.second(), 25);
}

TEST(OleDateTimeTest, BreakingDownRoundsToTheNearestSecond)
{
    // 0.6 seconds after 23:59:59 rounds up to midnight, and the carry has to run through to the
    // year.
    const OleDateTime t(OleDateTime(2024, 12, 31, 23, 59, 59).days() + 0.6 / 86400.0);
    EXPECT_EQ(t.year(), 2025);
    EXPECT_EQ(t.month(), 1);
    EXPECT_EQ(t.hour(), 0);
}

TEST(OleDateTimeTest, ValidValuesBreakDownIntoTheYearsOneHundredToNineThousandNineHundredNinetyNine)
{
    // The limits are tested through rounding: 0.4 seconds after the last second still falls back
    // to 23:59:59, while 0.6 seconds would reach the year 10000 and makes the value invalid.
    const double lastSecond = OleDateTime(9999, 12, 31, 23, 59, 59).days();
    // The first day's noon is -657434.5, a smaller number than its midnight -657434.0. A plain
    // lower bound at the midnight would therefore refuse the rest of that day.
    const double firstDayNoon = OleDateTime(100, 1, 1, 12, 0, 0).days();
    const struct
    {
        const char* legend;
        double days;
        int y, mo, d, h, mi, s; // y 0: invalid
    } cases[] = {
        {"the last second", lastSecond, 9999, 12, 31, 23, 59, 59},
        {"under half a second after it", lastSecond + 0.4 / 86400.0, 9999, 12, 31, 23, 59, 59},
        {"rounding into the year 10000", lastSecond + 0.6 / 86400.0, 0, 0, 0, 0, 0, 0},
        {"the end of the last day", 2958465.9999999, 0, 0, 0, 0, 0, 0},
        {"the first day's midnight", -657434.0, 100, 1, 1, 0, 0, 0},
        {"the first day's noon", firstDayNoon, 100, 1, 1, 12, 0, 0},
        {"the first day's last second", OleDateTime(100, 1, 1, 23, 59, 59).days(), 100, 1, 1, 23, 59, 59},
        {"the day before", -657435.0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const OleDateTime t(c.days);
        ASSERT_EQ(t.isValid(), c.y != 0);
        if (c.y == 0) {
            EXPECT_EQ(t.year(), -1);
            continue;
        }
        EXPECT_EQ(t.year(), c.y);
        EXPECT_EQ(t.month(), c.mo);
        EXPECT_EQ(t.day(), c.d);
        EXPECT_EQ(t.hour(), c.h);
        EXPECT_EQ(t.minute(), c.mi);
        EXPECT_EQ(t.second(), c.s);
        // What breaks down builds the same value again.
        EXPECT_TRUE(OleDateTime(t.year(), t.month(), t.day(), t.hour(), t.minute(), t.second()).isValid());
    }
    EXPECT_FALSE((OleDateTime(lastSecond) + 1.0 / 86400.0).isValid());
    // A quarter of a day before noon is 06:00 of the same first day, so it is still in range.
    EXPECT_TRUE((OleDateTime(firstDayNoon) - 0.25).isValid());
    // 999 milliseconds round up into the year 10000, 400 round down to second 59.
    EXPECT_FALSE(
        OleDateTime::fromQDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))).isValid());
    EXPECT_EQ(OleDateTime::fromQDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 400))).second(),
              59);
}

namespace {

/** Runs the test in a zone with summer time, the zone it found coming back afterwards. */
class LocalZone
{
public:
    // Both members read the old state before the body overwrites it.
    explicit LocalZone(const char* zone) : mHad(qEnvironmentVariableIsSet("TZ")), mOld(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so it must be told to read TZ again.
        tzset();
    }
    ~LocalZone()
    {
        // A variable that was not set is removed again, because an empty TZ is not the same as
        // none.
        if (mHad)
            qputenv("TZ", mOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool mHad;
    QByteArray mOld;
};

} // namespace

// On 31 March 2024 the clocks in Berlin go from 02:00 to 03:00, so 02:30 does not exist as a local
// time. The conversion must carry date and clock time over without passing through the local zone.
TEST(OleDateTimeTest, EveryValidValueGivesItsDateAndClockTimeWhateverTheLocalZone)
{
    const LocalZone berlin("Europe/Berlin");
    const struct
    {
        const char* legend;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {"the hour skipped in spring", 2024, 3, 31, 2, 30, 0},
        {"the hour run twice in autumn", 2024, 10, 27, 2, 30, 0},
        {"an ordinary winter time", 2024, 1, 15, 8, 5, 9},
        {"the last second", 9999, 12, 31, 23, 59, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const QDateTime q = OleDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s).toQDateTime();
        ASSERT_TRUE(q.isValid());
        EXPECT_EQ(q.date(), QDate(c.y, c.mo, c.d));
        EXPECT_EQ(q.time(), QTime(c.h, c.mi, c.s));
        const OleDateTime back = OleDateTime::fromQDateTime(q);
        EXPECT_EQ(back.hour(), c.h);
        EXPECT_EQ(back.minute(), c.mi);
    }
    EXPECT_FALSE(OleDateTime(std::nan("")).toQDateTime().isValid());
}
