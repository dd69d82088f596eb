/*
 * Works out which window types can be picked and where a given type stands in a list.
 * OfferedWindowTypes builds its list in ascending type order. OfferedIndex and KeyOfWindowType
 * search from the front, so the first match wins, and both answer 0 when nothing matches.
 */
#include "mapview/WindowTypeChoice.h"

#include "core/AlternativeValue.h"
#include "core/GraphicWindowState.h"

std::vector<int> OfferedWindowTypes(bool asphalt, bool marshall,
                                    const std::array<AlternativeValue, 10>& endValues)
{
    std::vector<int> types;
    for (int t = 0; t < 10; ++t) {
        bool offered = true;
        if (t == WindowTypes::CompactionDegree)
            offered = asphalt && marshall;
        else if (t == WindowTypes::VoidContent || t == WindowTypes::Priority)
            offered = asphalt;
        else if (t == WindowTypes::ZswChange)
            offered = !asphalt;
        if (offered)
            types.push_back(t);
    }
    for (int k = 0; k < 10; ++k)
        if (endValues[static_cast<std::size_t>(k)].offeredIn(asphalt))
            types.push_back(WindowTypes::FirstEndValue + k);
    return types;
}

int OfferedIndex(const std::vector<int>& offered, int type)
{
    for (std::size_t i = 0; i < offered.size(); ++i)
        if (offered[i] == type)
            return static_cast<int>(i);
    // Also the answer for a match at the front, so the result alone does not tell the two apart.
    return 0;
}

int KeyOfWindowType(std::span<const int> keyTypes, int windowType)
{
    for (std::size_t i = 0; i < keyTypes.size(); ++i)
        if (keyTypes[i] == windowType)
            return static_cast<int>(i);
    return 0;
}
