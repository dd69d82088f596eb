// The job site's settings files, parsed, loaded and saved again.
#include "FuzzTarget.h"
#include "project/SettingsFiles.h"

DORV_FUZZ_HARNESS(settings_files, SettingsFiles::FuzzSettingsFiles)
