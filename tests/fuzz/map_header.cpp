// Descriptions (".hdr") that place the background maps of the job site.
#include "FuzzTarget.h"
#include "planning/MapGeoreference.h"

DORV_FUZZ_HARNESS(map_header, FuzzMapHeader)
