#pragma once

#include "core/MeasurementRecord.h"
#include "core/TestValueSet.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

struct GlobalDataBlock;
class RecordQueue;

/** \brief Where a test record is made: the window's type, caption and the position under the mouse. */
struct TestRecordPlace
{
    int WindowType = 0;     //!< section chart (8) and histogram (9) make no record
    QString WindowCaption;  //!< the window's caption without unit, for the status text
    double Latitude = 0.0;  //!< degrees
    double Longitude = 0.0; //!< degrees
};

/** \brief What one call of the test generator did. */
struct TestRecordResult
{
    bool Queued = false;               //!< a record went into the queue
    std::optional<QString> StatusText; //!< the new status-bar text; none while the bars are hidden
    MeasurementRecord Record{};        //!< the record as made (Time 0 when none was made or timed)
};

/** \brief A pseudo-random integer from 0 to 32767. */
using TestRandom = std::function<int()>;

/** \brief A packed time moved by whole centiseconds on the real time line (carries into seconds, days,
 * months and years); 0 when `time` spells no moment. */
PackedTime PackedTimePlusCentiseconds(PackedTime time, int64_t centiseconds);

/** \brief Makes at most one test record at a place and queues it like a record from the meter.
 *
 * Values are drawn from the test ranges (speed, ZSW, RMV, frequency,
 * amplitude, temperature, drum width, X1 to X4 scaled to the record's fixed
 * point; the altitude as a float); a scaled value beyond 16 bits is held at
 * the 16-bit limit, an altitude beyond the float's range at its limit. The machine is `minimum.Machine` (a
 * machine of the table, else no record); the layer the current layer. A place off the globe (latitude beyond
 * +-90, longitude beyond +-180, no number) makes no record. The record must lie at least the
 * minimum path difference from its machine's newest; its time is `now` to the second, moved one centisecond
 * past the machine's newest listed record when it is not later, and it is queued only when it is newer than
 * the machine's newest record. GUI thread.
 */
TestRecordResult MakeTestRecord(GlobalDataBlock& data, RecordQueue& queue, const TestValueSet& minimum,
                                const TestValueSet& maximum, const TestRecordPlace& place,
                                const QDateTime& now, const TestRandom& random, bool barsShown);

/** \brief The program's test generator for pixel (x1, y1) of map window `window` (0 or 1).
 *
 * (x0, y0) are not used. Reads the window's state for its type and the
 * pixel's position, the program's data block and queue, the PC's local time
 * and the C library's generator. GUI thread.
 */
TestRecordResult MakeTestRecord(int window, int x0, int y0, int x1, int y1, const TestValueSet& minimum,
                                const TestValueSet& maximum, const QString& windowCaption);
