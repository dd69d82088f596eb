// Plain lists of positions for the pass-history report.
#include "FuzzTarget.h"
#include "analysis/PositionList.h"

DORV_FUZZ_HARNESS(position_list, PositionList::FuzzPositionList)
