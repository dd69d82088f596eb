#include "platform/OleDateTime.h"

#include <cmath>
#include <cstdint>

namespace platform {

namespace {

// The range in whole seconds from the epoch, as values break down: 1 January 100, 00:00:00 to 31 December
// 9999, 23:59:59. A value that rounds past either end would break down into a year no date can hold.
constexpr double kFirstSecond = -657434.0 * 86400.0;
constexpr double kLastSecond = 2958466.0 * 86400.0 - 1.0;

//! The nearest whole second of a continuous day count.
double roundedSeconds(double linear)
{
    return std::floor(linear * 86400.0 + 0.5);
}

// Days from 1 January 1970 for a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kEpochOffset = 25569; // days from 30 Dec 1899 to 1 Jan 1970

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

} // namespace

double OleDateTime::toLinear(double days)
{
    if (days >= 0.0)
        return days;
    const double whole = std::ceil(days); // towards zero
    return whole - (days - whole);        // -1.25 -> -0.75
}

double OleDateTime::fromLinear(double linear)
{
    if (linear >= 0.0)
        return linear;
    const double whole = std::floor(linear);
    const double frac = linear - whole; // 0 <= frac <= 1
    if (frac == 1.0)
        return whole + 1.0; // a hair below a midnight rounds to it, not to the day before that
    return whole - frac;    // -0.75 -> -1.25: day -1, six hours
}

OleDateTime::OleDateTime(double days) : mDays(days)
{
    const double seconds = std::isfinite(days) ? roundedSeconds(toLinear(days)) : kFirstSecond - 1.0;
    mStatus = seconds >= kFirstSecond && seconds <= kLastSecond ? Valid : Invalid;
}

OleDateTime::OleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    setDateTime(year, month, day, hour, minute, second);
}

bool OleDateTime::setDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        mDays = 0.0;
        mStatus = Invalid;
        return false;
    }
    const int64_t dayNumber =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch the fraction is added to the magnitude.
    mDays = dayNumber >= 0 ? static_cast<double>(dayNumber) + fraction
                           : static_cast<double>(dayNumber) - fraction;
    mStatus = Valid;
    return true;
}

OleDateTime OleDateTime::currentLocal()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

OleDateTime OleDateTime::fromQDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    OleDateTime r(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    if (r.isValid() && t.msec() != 0)
        r = OleDateTime(fromLinear(toLinear(r.mDays) + t.msec() / 86400000.0));
    return r;
}

bool OleDateTime::breakDown(Parts& p) const
{
    if (mStatus != Valid)
        return false;
    // Round to the nearest second on the continuous time line.
    const int64_t totalSeconds = static_cast<int64_t>(roundedSeconds(toLinear(mDays)));
    int64_t dayNumber = totalSeconds / 86400;
    int64_t secOfDay = totalSeconds % 86400;
    if (secOfDay < 0) {
        secOfDay += 86400;
        dayNumber -= 1;
    }
    civilFromDays(dayNumber - kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(secOfDay / 3600);
    p.minute = static_cast<int>(secOfDay / 60 % 60);
    p.second = static_cast<int>(secOfDay % 60);
    // 1 January 1970 was a Thursday (5 in 1..7 counting from Sunday).
    int64_t w = (dayNumber - kEpochOffset + 4) % 7;
    if (w < 0)
        w += 7;
    p.dayOfWeek = static_cast<int>(w) + 1;
    return true;
}

int OleDateTime::year() const
{
    Parts p{};
    return breakDown(p) ? p.year : -1;
}
int OleDateTime::month() const
{
    Parts p{};
    return breakDown(p) ? p.month : -1;
}
int OleDateTime::day() const
{
    Parts p{};
    return breakDown(p) ? p.day : -1;
}
int OleDateTime::hour() const
{
    Parts p{};
    return breakDown(p) ? p.hour : -1;
}
int OleDateTime::minute() const
{
    Parts p{};
    return breakDown(p) ? p.minute : -1;
}
int OleDateTime::second() const
{
    Parts p{};
    return breakDown(p) ? p.second : -1;
}
int OleDateTime::dayOfWeek() const
{
    Parts p{};
    return breakDown(p) ? p.dayOfWeek : -1;
}

QDateTime OleDateTime::toQDateTime() const
{
    Parts p{};
    if (!breakDown(p))
        return {};
    // The value is a wall-clock time without a zone: as local time, one in the hour the clocks skip in
    // spring would be no valid date-time at all.
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::UTC);
}

OleDateTime OleDateTime::operator+(double spanDays) const
{
    if (mStatus != Valid)
        return *this;
    return OleDateTime(fromLinear(toLinear(mDays) + spanDays));
}

double OleDateTime::operator-(const OleDateTime& other) const
{
    return toLinear(mDays) - toLinear(other.mDays);
}

} // namespace platform
