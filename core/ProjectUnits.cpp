#include "core/ProjectUnits.h"

// The unit state lives in the program's data block; this is the one place
// that writes it.
#include "core/GlobalDataBlock.h"

#include <mutex>

UnitChoice UnitChoiceOf(const GlobalDataBlock& data)
{
    UnitChoice choice{};
    for (int i = 0; i < 4; ++i)
        choice[static_cast<std::size_t>(i)] = data.SettingSlots.intAt(ProjectSettings::UnitChoice + i);
    return choice;
}

void SetEinheitenTexte(GlobalDataBlock& data)
{
    SetEinheitenTexte(UnitChoiceOf(data), data.UnitFlags, data.UnitTexts);
}

UnitState ReadUnitState(const GlobalDataBlock& data)
{
    std::lock_guard g(appTexts().lock);
    return UnitState{data.UnitFlags, data.UnitTexts};
}
