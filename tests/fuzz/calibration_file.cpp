// Calibration files of the job site (refreshed into a layer) and the calibration defaults file.
#include "FuzzTarget.h"
#include "core/CalibrationRecord.h"

DORV_FUZZ_HARNESS(calibration_file, FuzzCalibrationFiles)
