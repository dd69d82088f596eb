// Coordinate-system list files of the dictionary folder, walked as the coordinate-system dialog walks them.
#include "FuzzTarget.h"
#include "planning/CoordSystemSelection.h"

DORV_FUZZ_HARNESS(coordinate_list, FuzzCoordSystemList)
