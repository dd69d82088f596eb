// A measuring point pasted from the clipboard.
#include "FuzzTarget.h"
#include "analysis/MeasuringPointClipboard.h"

DORV_FUZZ_HARNESS(clipboard_line, MeasuringPointClipboard::FuzzClipboardLine)
