// Background map bitmaps of the job site, loaded and imported.
#include "FuzzTarget.h"
#include "planning/MapBitmap.h"

DORV_FUZZ_HARNESS(map_bitmap, FuzzMapBitmap)
