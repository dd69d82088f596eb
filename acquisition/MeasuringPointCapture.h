#pragma once

#include "core/MeasuringPoint.h"

#include <mutex>
#include <optional>

/** \brief The program-wide captured measuring point, handed from the serial receiver to the capture command.
 *
 * The receiver fills it and then sets `CaptureRequest` to 0; the capture
 * command reads it after seeing 0. The lock keeps a late fill and a read
 * after the command gave up from overlapping.
 */
class CapturePointStore
{
public:
    void set(const MeasuringPoint& point);
    MeasuringPoint get() const;

private:
    mutable std::mutex mLock;
    MeasuringPoint mPoint;
};

/** \brief The program's one captured point. */
CapturePointStore& CapturePoint();

/** \brief The hand-off half of the capture command: requests a capture and waits for the receiver.
 *
 * Does nothing unless Online is on. Sets `CaptureRequest` to 1 and waits in
 * steps of `stepMs` (at most `steps` of them) until the receiver has set it
 * to 0; then returns the captured point. Sets 0 itself in any case at the
 * end. nullopt when Online is off or the receiver did not finish in time.
 * GUI thread (the dialog that shows and stores the point comes with the
 * measuring points).
 */
std::optional<MeasuringPoint> RequestCapture(int steps = 250, int stepMs = 10);
