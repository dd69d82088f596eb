// Project files (from a USB stick or another PC), decoded record by record.
#include "FuzzTarget.h"
#include "project/ProjectFileCodec.h"

DORV_FUZZ_HARNESS(project_file, ProjectFileCodec::FuzzProjectFile)
