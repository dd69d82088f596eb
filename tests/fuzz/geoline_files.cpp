// Geoline files: the description and the station columns.
#include "FuzzTarget.h"
#include "planning/Geoline.h"

DORV_FUZZ_HARNESS(geoline_files, FuzzGeolineFiles)
