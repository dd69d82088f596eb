/*
 * Decides whether a received record is worth storing, comparing it with its machine's newest
 * record in the queue. The cheap tests on time, compaction mode and position run first, then
 * distance and speed, and only a record that passes them all reaches the queue. The newest record
 * is fetched anew for each comparison and no state is kept here.
 */
#include "acquisition/StorageConditions.h"

#include "acquisition/AcquisitionHooks.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"

#include <cmath>
#include <exception>

namespace {

// One metre of latitude in degrees, which makes a degree about 111,111 m.
constexpr double kDegreesPerMetre = 9e-6;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kOutlierSpeedKmh = 100.0;

// Flat-earth approximation for short distances: longitude differences shrink with the cosine of
// the latitude, so 9e-6 degrees east is 1000 mm at the equator but about 500 mm at 60 degrees.
float distanceMm(const MeasurementRecord& record, const MeasurementRecord& newest)
{
    const double k = std::cos(record.Latitude * kRadiansPerDegree);
    const double east = (newest.Longitude - record.Longitude) / kDegreesPerMetre * k;
    const double north = (newest.Latitude - record.Latitude) / kDegreesPerMetre;
    return static_cast<float>(std::sqrt(east * east + north * north) * 1000.0);
}

} // namespace

float DistanceToLastRecord(GlobalDataBlock& data, RecordQueue& queue, const MeasurementRecord& record)
{
    const MeasurementRecord newest = queue.newestRecord(data, record.Maschine);
    if (newest.Time == 0)
        return data.SettingSlots.floatAt(ProjectSettings::MinPathDifference) + 1.0f;
    return distanceMm(record, newest);
}

bool InsertWennSpeicherbediengungenErfuellt(GlobalDataBlock& data, RecordQueue& queue,
                                            MeasurementRecord& record)
{
    const ProjectSettings& slots = data.SettingSlots;
    record.Bodenart = 0;
    record.Schicht = static_cast<uint8_t>(slots.intAt(ProjectSettings::CurrentLayer) & 0xFF);

    const MeasurementRecord newest = queue.newestRecord(data, record.Maschine);
    // A machine without a newest record has time 0 here, so its first record passes with any
    // positive time.
    if (!(record.Time > newest.Time))
        return false;

    const int mode = RecordCompactionMode(record);
    if (mode == 0)
        return false;
    if (slots.intAt(ProjectSettings::VibrationOnly) != 0 && mode != 1)
        return false;

    if (record.Latitude == 0.0 && record.Longitude == 0.0)
        return false;

    try {
        const float minDistance = slots.floatAt(ProjectSettings::MinPathDifference);
        const float d = DistanceToLastRecord(data, queue, record);
        // Negated so that a distance that is not a number fails too.
        if (!(d >= minDistance))
            return false;

        const MeasurementRecord previous = queue.newestRecord(data, record.Maschine);
        if (previous.Time != 0) {
            // Millimetres times 1e-6 are kilometres: 300 mm in 0.01 s is about 108 km/h and is
            // rejected, 50 mm is 18 km/h and passes.
            const double hours = HoursBetween(record.Time, previous.Time);
            // A time span of zero or less cannot give a speed: such a jump is an outlier too.
            const double speed = hours > 0.0 ? d * 1e-6 / hours : INFINITY;
            if (speed >= kOutlierSpeedKmh) {
                acquisitionHooks().saveRejectedRecord(record);
                return false;
            }
        }
        return queue.PutRecord(data, record);
    } catch (...) {
        // An exception from the distance test, the hook or the queue ends here as "not stored", so
        // it does not reach the receiver's thread.
        WriteExceptLog("InsertWennSpeicherbediengungenErfuellt-Exception\r\n");
        return false;
    }
}
