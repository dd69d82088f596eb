// The measuring-point import's column assignment file.
#include "FuzzTarget.h"
#include "analysis/MeasuringPointTable.h"

DORV_FUZZ_HARNESS(import_mapping, MeasuringPointTable::FuzzImportMapping)
