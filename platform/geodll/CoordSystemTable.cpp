#include "platform/geodll/CoordSystemTable.h"

#include <algorithm>
#include <iterator>

namespace geodll {

namespace {

// How a row's area follows from the system number.
enum class AreaRule
{
    Fixed,        // the row's own area
    UtmNorth,     // zone = system - first + first zone; twice the zone width, equator to 84 N
    UtmSouth,     // as above, 80 S to the equator
    GaussKrueger, // 3-degree zone: central meridian 3 x zone, twice the zone width
};

// Our numbering, one row per system range on one datum:
//   6            geographic (on every datum)
//   1001..1060   UTM zone 1..60 north
//   1101..1160   UTM zone 1..60 south
//   2002..2005   Gauss-Krueger 3-degree zone 2..5
//   3001..3012   national grids
// Datums: 10 WGS84, 11 ETRS89, 12 DHDN, 13 NAD83, 14 MGI, 15 CH1903+,
// 16 CH1903, 17 OSGB36, 18 RGF93, 19 Amersfoort, 20 SWEREF99, 21 S-JTSK.
// The EPSG code of a system in a range is FirstEpsg + (system - FirstSystem).
// The coordinate-system list files name the same numbers and areas.
struct TableRow
{
    uint16_t FirstSystem;
    uint16_t LastSystem;
    uint16_t Datum;
    int FirstEpsg;
    int FirstZone;
    AreaRule Rule;
    GeoArea Area;
};

constexpr GeoArea World{-180, 180, -90, 90};

constexpr TableRow Table[] = {
    {6, 6, 10, 4326, 0, AreaRule::Fixed, World},
    {6, 6, 11, 4258, 0, AreaRule::Fixed, World},
    {6, 6, 12, 4314, 0, AreaRule::Fixed, World},
    {6, 6, 13, 4269, 0, AreaRule::Fixed, World},
    {6, 6, 14, 4312, 0, AreaRule::Fixed, World},
    {6, 6, 15, 4150, 0, AreaRule::Fixed, World},
    {6, 6, 16, 4149, 0, AreaRule::Fixed, World},
    {6, 6, 17, 4277, 0, AreaRule::Fixed, World},
    {6, 6, 18, 4171, 0, AreaRule::Fixed, World},
    {6, 6, 19, 4289, 0, AreaRule::Fixed, World},
    {6, 6, 20, 4619, 0, AreaRule::Fixed, World},
    {6, 6, 21, 4156, 0, AreaRule::Fixed, World},
    {1001, 1060, 10, 32601, 1, AreaRule::UtmNorth, {}},
    {1028, 1038, 11, 25828, 28, AreaRule::UtmNorth, {}},
    {1001, 1023, 13, 26901, 1, AreaRule::UtmNorth, {}},
    {1101, 1160, 10, 32701, 1, AreaRule::UtmSouth, {}},
    {2002, 2005, 12, 31466, 2, AreaRule::GaussKrueger, {}},
    {3001, 3001, 17, 27700, 0, AreaRule::Fixed, {-9, 3, 49, 62}},  // British National Grid
    {3002, 3002, 18, 2154, 0, AreaRule::Fixed, {-10, 11, 41, 52}}, // Lambert-93
    {3003, 3003, 19, 28992, 0, AreaRule::Fixed, {3, 8, 50, 54}},   // RD New
    {3004, 3004, 15, 2056, 0, AreaRule::Fixed, {5, 11, 45, 48}},   // LV95
    {3005, 3005, 16, 21781, 0, AreaRule::Fixed, {5, 11, 45, 48}},  // LV03
    {3006, 3006, 14, 31257, 0, AreaRule::Fixed, {9, 12, 46, 50}},  // Austria GK M28
    {3007, 3007, 14, 31258, 0, AreaRule::Fixed, {11, 15, 46, 50}}, // Austria GK M31
    {3008, 3008, 14, 31259, 0, AreaRule::Fixed, {14, 18, 46, 50}}, // Austria GK M34
    {3009, 3009, 11, 3812, 0, AreaRule::Fixed, {2, 7, 49, 52}},    // Belgian Lambert 2008
    {3010, 3010, 11, 2180, 0, AreaRule::Fixed, {14, 25, 49, 56}},  // Poland CS92
    {3011, 3011, 20, 3006, 0, AreaRule::Fixed, {10, 25, 54, 70}},  // SWEREF99 TM
    {3012, 3012, 21, 5514, 0, AreaRule::Fixed, {12, 23, 47, 52}},  // S-JTSK Krovak East North
};

GeoArea areaOf(const TableRow& row, uint16_t system)
{
    const int zone = row.FirstZone + (system - row.FirstSystem);
    switch (row.Rule) {
    case AreaRule::Fixed:
        return row.Area;
    case AreaRule::UtmNorth:
    case AreaRule::UtmSouth: {
        const int centralMeridian = 6 * zone - 183;
        GeoArea area;
        area.West = std::max(-180, centralMeridian - 6);
        area.East = std::min(180, centralMeridian + 6);
        area.South = row.Rule == AreaRule::UtmNorth ? 0 : -80;
        area.North = row.Rule == AreaRule::UtmNorth ? 84 : 0;
        return area;
    }
    case AreaRule::GaussKrueger:
        return {3 * zone - 3, 3 * zone + 3, 47, 56};
    }
    return row.Area;
}

const TableRow* findRow(uint16_t system, uint16_t datum)
{
    for (const TableRow& row : Table) {
        if (system >= row.FirstSystem && system <= row.LastSystem && (datum == row.Datum))
            return &row;
    }
    return nullptr;
}

} // namespace

std::optional<CrsDefinition> FindCrs(uint16_t system, uint16_t datum)
{
    const TableRow* row = findRow(system, datum);
    if (!row)
        return std::nullopt;
    CrsDefinition crs;
    crs.Epsg = row->FirstEpsg + (system - row->FirstSystem);
    crs.Area = areaOf(*row, system);
    crs.Geographic = system == GeographicSystem;
    return crs;
}

std::optional<GeoArea> SystemArea(uint16_t system)
{
    for (const TableRow& row : Table) {
        if (system >= row.FirstSystem && system <= row.LastSystem)
            return areaOf(row, system);
    }
    return std::nullopt;
}

std::vector<uint16_t> KnownSystems()
{
    std::vector<uint16_t> systems;
    for (const TableRow& row : Table) {
        for (int s = row.FirstSystem; s <= row.LastSystem; ++s)
            systems.push_back(static_cast<uint16_t>(s));
    }
    std::sort(systems.begin(), systems.end());
    systems.erase(std::unique(systems.begin(), systems.end()), systems.end());
    return systems;
}

std::vector<uint16_t> KnownDatums()
{
    std::vector<uint16_t> datums;
    for (const TableRow& row : Table)
        datums.push_back(row.Datum);
    std::sort(datums.begin(), datums.end());
    datums.erase(std::unique(datums.begin(), datums.end()), datums.end());
    return datums;
}

} // namespace geodll
