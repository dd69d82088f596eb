#pragma once

// A calibration point as the calibration tests need it: taken under the
// default calibration conditions, with its ZSW and its first reference value.
#include "core/MeasuringPoint.h"
#include "core/ModelRecord.h"

#include <QString>

namespace calibrationtest {

/** A calibration point of `layer` taken at 2.5 km/h, 2.10 mm, 44.0 Hz forward, with ZSW `zsw` (in 0.1) and
 * reference value `ev1` for end value 1. */
inline MeasuringPoint calibrationPoint(const QString& name, int layer, int zsw, double ev1)
{
    MeasuringPoint p;
    p.Name = name;
    p.CalibrationPoint = 1;
    p.Active = 1;
    p.RollerValues[ModelRecord::Geschw] = 25;
    p.RollerValues[ModelRecord::Amplitude] = 210;
    p.RollerValues[ModelRecord::Frequenz] = 440;
    p.RollerValues[ModelRecord::Direction] = 1;
    p.RollerValues[ModelRecord::Zsw] = static_cast<int16_t>(zsw);
    p.RollerValues[MeasuringPoint::RollerLayer] = static_cast<int16_t>(layer);
    p.ReferenceValues[0] = ev1;
    return p;
}

} // namespace calibrationtest
