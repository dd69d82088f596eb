// Tables of measuring points to import.
#include "FuzzTarget.h"
#include "analysis/MeasuringPointTable.h"

DORV_FUZZ_HARNESS(import_table, MeasuringPointTable::FuzzImportTable)
