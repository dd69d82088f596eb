// Calibration files of the job site, refreshed into a layer.
#include "FuzzTarget.h"
#include "core/CalibrationRecord.h"

DORV_FUZZ_HARNESS(calibration_file, FuzzCalibrationFile)
