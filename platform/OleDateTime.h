#pragma once

#include <QDateTime>

namespace platform {

/** \brief A date and time as a count of days since 30 December 1899, midnight.
 *
 * The fraction is the time of day. Before the epoch the integer part counts
 * days backwards while the fraction still runs forwards (-1.25 is 29 December
 * 1899, 06:00), as the classic desktop date type does. Breaking a value
 * down rounds to the nearest second; valid values are those that round to a
 * second from 1 January 100, 00:00:00 to 31 December 9999, 23:59:59, and
 * anything else makes the value invalid.
 */
class OleDateTime
{
public:
    enum Status
    {
        Valid = 0,
        Invalid = 1
    };

    OleDateTime() = default;
    explicit OleDateTime(double days);
    OleDateTime(int year, int month, int day, int hour, int minute, int second);

    /** \brief Sets the value; returns false (and becomes invalid) when a field is out of range. */
    bool setDateTime(int year, int month, int day, int hour, int minute, int second);

    static OleDateTime currentLocal();
    static OleDateTime fromQDateTime(const QDateTime& dt);

    Status status() const { return mStatus; }
    bool isValid() const { return mStatus == Valid; }
    double days() const { return mDays; }

    //! Fields of a valid value; -1 when invalid.
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    //! 1 Sunday to 7 Saturday; -1 when invalid.
    int dayOfWeek() const;

    /** \brief The same date and clock time, in UTC so that every valid value has one; invalid when invalid.
     */
    QDateTime toQDateTime() const;

    /** \brief Adds a span in days; an invalid value stays invalid. */
    OleDateTime operator+(double spanDays) const;
    OleDateTime operator-(double spanDays) const { return *this + (-spanDays); }
    /** \brief Span between two values in days, on a continuous time line. */
    double operator-(const OleDateTime& other) const;

    bool operator==(const OleDateTime& o) const { return mStatus == o.mStatus && mDays == o.mDays; }
    bool operator<(const OleDateTime& o) const { return toLinear(mDays) < toLinear(o.mDays); }

    /** \brief Converts stored days to a continuous count (the negative range reversed fraction undone). */
    static double toLinear(double days);
    static double fromLinear(double linear);

private:
    struct Parts
    {
        int year, month, day, hour, minute, second, dayOfWeek;
    };
    bool breakDown(Parts& p) const;

    double mDays = 0.0;
    Status mStatus = Valid;
};

} // namespace platform
