// Palette files of the legend dialogs.
#include "FuzzTarget.h"
#include "core/LegendPalette.h"

DORV_FUZZ_HARNESS(palette_file, FuzzPaletteFile)
