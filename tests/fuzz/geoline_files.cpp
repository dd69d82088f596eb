// Geoline column texts and description files.
#include "FuzzTarget.h"
#include "planning/Geoline.h"

DORV_FUZZ_HARNESS(geoline_files, FuzzGeolineFiles)
