// The settings store's file, read and written again.
#include "FuzzTarget.h"
#include "platform/Registry.h"

DORV_FUZZ_HARNESS(registry_store, platform::FuzzRegistryStore)
