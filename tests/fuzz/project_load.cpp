// Project files opened as a section of a job site: tables, palettes, records and their checks.
#include "FuzzTarget.h"
#include "project/ProjectLoader.h"

DORV_FUZZ_HARNESS(project_load, FuzzProjectLoad)
