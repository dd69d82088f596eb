#include "acquisition/TestRecordGenerator.h"

#include "acquisition/StorageConditions.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::array<double, 11> kFactors = {10, 10, 10, 10, 100, 10, 1, 100, 100, 100, 100};

int16_t toChannel(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    return static_cast<int16_t>(std::clamp(t, static_cast<double>(std::numeric_limits<int16_t>::min()),
                                           static_cast<double>(std::numeric_limits<int16_t>::max())));
}

/** A value drawn from the range [lo, hi] for the random number r (0 to 32767). */
double drawIn(int r, double lo, double hi)
{
    const double v = r * (hi - lo) / 32767.0 + lo;
    if (std::isfinite(v))
        return v;
    // Ends far apart overflow the span (no number at r = 0): a blend of the ends stays between them.
    const double t = r / 32767.0;
    return t * hi + (1.0 - t) * lo;
}

void setChannel(MeasurementRecord& r, int k, int16_t v)
{
    // Through bytes: the fields of the packed record are not aligned.
    static_assert(offsetof(MeasurementRecord, Geschwindigkeit) == 33);
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + offsetof(MeasurementRecord, Geschwindigkeit) + 2 * k,
                &v, sizeof v);
}

/** The time of the machine's newest record in the record list; 0 when it has none. */
PackedTime newestListed(GlobalDataBlock& data, int machine)
{
    std::lock_guard lock(data.RecordStore.Lock);
    const MyListForData<POSITION>& positions =
        data.MachineRows[static_cast<std::size_t>(machine)].PositionList;
    if (positions.IsEmpty())
        return 0;
    const POSITION element = positions.GetTail();
    if (!data.RecordStore.Records.isLinked(element))
        return 0;
    return data.RecordStore.Records.GetAt(element).Record.Time;
}

} // namespace

PackedTime PackedTimePlusCentiseconds(PackedTime time, int64_t centiseconds)
{
    if (time <= 0)
        return 0;
    const auto part = [time](int64_t divisor) { return static_cast<int>((time / divisor) % 100); };
    const QDate date(static_cast<int>(time / 1000000000000LL), part(10000000000LL), part(100000000LL));
    const QTime clock(part(1000000LL), part(10000LL), part(100LL), part(1) * 10);
    if (!date.isValid() || !clock.isValid())
        return 0;
    const QDateTime moved = QDateTime(date, clock, Qt::UTC).addMSecs(centiseconds * 10);
    const QDate d = moved.date();
    const QTime t = moved.time();
    if (d.year() < 1 || d.year() > 9999)
        return 0;
    return EncodeRecordTime(d.day(), d.month(), d.year(), t.hour(), t.minute(), t.second(), t.msec() / 10);
}

TestRecordResult MakeTestRecord(GlobalDataBlock& data, RecordQueue& queue, const TestValueSet& minimum,
                                const TestValueSet& maximum, const TestRecordPlace& place,
                                const QDateTime& now, const TestRandom& random, bool barsShown)
{
    TestRecordResult result;
    if (place.WindowType == 8 || place.WindowType == 9) {
        if (barsShown)
            result.StatusText = QString();
        return result;
    }

    MeasurementRecord& r = result.Record;
    r = MeasurementRecord{};
    r.Latitude = place.Latitude;
    r.Longitude = place.Longitude;
    r.Maschine = static_cast<uint8_t>(minimum.Machine);
    r.Bodenart = 0;
    r.Schicht = static_cast<uint8_t>(data.SettingSlots.intAt(ProjectSettings::CurrentLayer));
    for (int k = 0; k < 11; ++k) {
        const auto i = static_cast<std::size_t>(k);
        setChannel(r, k, toChannel(drawIn(random(), minimum.Values[i], maximum.Values[i]) * kFactors[i]));
    }
    // Held at the float's limits like the channels at 16 bits: beyond them the record would carry no height.
    constexpr double kHighest = std::numeric_limits<float>::max();
    r.Altitude = static_cast<float>(
        std::clamp(drawIn(random(), minimum.Values[11], maximum.Values[11]), -kHighest, kHighest));

    // One pass: a "%1" inside the caption (a dictionary text) stays as it is.
    if (barsShown)
        result.StatusText = QStringLiteral("TESTVORGANG! Fenster:\"%1\"; Longitude: %2; Latitude: %3;")
                                .arg(place.WindowCaption, QString::number(place.Longitude, 'f', 6),
                                     QString::number(place.Latitude, 'f', 6));

    // A machine the table does not hold would leave a record that belongs to nothing.
    if (minimum.Machine < 0 || minimum.Machine >= data.MachineCount.load())
        return result;
    // A window zoomed far out reaches past the poles and the date line; the meter never sends such a
    // position, and a record there would be a damaged one in the project file.
    if (!(std::abs(place.Latitude) <= 90.0 && std::abs(place.Longitude) <= 180.0))
        return result;
    const int machine = minimum.Machine;

    if (!(DistanceToLastRecord(data, queue, r) >=
          data.SettingSlots.floatAt(ProjectSettings::MinPathDifference)))
        return result;

    const QDate day = now.date();
    const QTime clock = now.time();
    PackedTime t =
        EncodeRecordTime(day.day(), day.month(), day.year(), clock.hour(), clock.minute(), clock.second(), 0);
    if (t == 0 || !now.isValid())
        return result;
    if (const PackedTime listed = newestListed(data, machine); listed != 0 && t <= listed)
        t = PackedTimePlusCentiseconds(listed, 1);
    if (t == 0)
        return result;
    r.Time = t;

    if (t > queue.newestRecord(data, machine).Time)
        result.Queued = queue.PutRecord(data, r);
    return result;
}

TestRecordResult MakeTestRecord(int window, int /*x0*/, int /*y0*/, int x1, int y1,
                                const TestValueSet& minimum, const TestValueSet& maximum,
                                const QString& windowCaption)
{
    if (window != 0 && window != 1)
        return {};
    const GraphicWindowState& state = windowState(window);
    TestRecordPlace place;
    place.WindowType = state.WindowType;
    place.WindowCaption = windowCaption;
    const auto [latitude, longitude] = PixelToWorld(state, x1, y1);
    place.Latitude = latitude;
    place.Longitude = longitude;
    return MakeTestRecord(
        globalData(), InsertListe(), minimum, maximum, place, QDateTime::currentDateTime(),
        [] { return std::rand() & 0x7FFF; }, sharedRuntime().BarsShown.load() != 0);
}
