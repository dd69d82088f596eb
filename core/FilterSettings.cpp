/*
 * Builds the start-up filter and answers whether a compaction mode is shown, with modes 1 to 4
 * held in slots 0 to 3.
 */
#include "core/FilterSettings.h"

FilterSettings FilterSettings::defaults(const platform::OleDateTime& start)
{
    FilterSettings f;
    f.TimeFrom = start - 100.0;
    f.TimeTo = start + 10.0;
    return f;
}

bool FilterSettings::modeShown(int mode) const
{
    if (mode == 0)
        return VibrationShownMode0 != 0;
    if (mode >= 1 && mode <= 4)
        return VibrationShown[static_cast<std::size_t>(mode - 1)] != 0;
    return false;
}
