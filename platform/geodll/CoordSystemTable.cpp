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

// Our numbering. A system is a projection (or the geographic system 6)
// and a datum is a geodetic reference system; every system is offered on
// every datum: the system's projection on the datum's ellipsoid, reached
// from WGS84 through PROJ's datum shift of that datum.
//   6            geographic (longitude, latitude)
//   1001..1060   UTM zone 1..60 north
//   1101..1160   UTM zone 1..60 south
//   2002..2005   Gauss-Krueger 3-degree zone 2..5
//   3001..3013   national grids
// Datums: 10 WGS84, 11 ETRS89, 12 DHDN, 13 NAD83, 14 MGI, 15 CH1903+,
// 16 CH1903, 17 OSGB36, 18 RGF93, 19 Amersfoort, 20 SWEREF99, 21 S-JTSK.
// A system's projection is that of the EPSG system FirstEpsg + (system -
// FirstSystem), defined on the row's native datum. The coordinate-system
// list files name the same numbers and areas.
struct SystemRow
{
    uint16_t FirstSystem;
    uint16_t LastSystem;
    uint16_t NativeDatum;
    int FirstEpsg;
    int FirstZone;
    AreaRule Rule;
    GeoArea Area;
};

struct DatumRow
{
    uint16_t Datum;
    int GeographicEpsg;
};

constexpr GeoArea World{-180, 180, -90, 90};

constexpr SystemRow Systems[] = {
    {6, 6, 10, 4326, 0, AreaRule::Fixed, World},
    {1001, 1060, 10, 32601, 1, AreaRule::UtmNorth, {}},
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
    {3013, 3013, 11, 3067, 0, AreaRule::Fixed, {19, 32, 59, 71}},  // TM35FIN
};

constexpr DatumRow Datums[] = {
    {10, 4326}, {11, 4258}, {12, 4314}, {13, 4269}, {14, 4312}, {15, 4150},
    {16, 4149}, {17, 4277}, {18, 4171}, {19, 4289}, {20, 4619}, {21, 4156},
};

GeoArea areaOf(const SystemRow& row, uint16_t system)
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

const SystemRow* findSystem(uint16_t system)
{
    for (const SystemRow& row : Systems) {
        if (system >= row.FirstSystem && system <= row.LastSystem)
            return &row;
    }
    return nullptr;
}

const DatumRow* findDatum(uint16_t datum)
{
    for (const DatumRow& row : Datums) {
        if (row.Datum == datum)
            return &row;
    }
    return nullptr;
}

} // namespace

std::optional<CrsDefinition> FindCrs(uint16_t system, uint16_t datum)
{
    const SystemRow* row = findSystem(system);
    const DatumRow* datumRow = findDatum(datum);
    if (!row || !datumRow)
        return std::nullopt;
    CrsDefinition crs;
    crs.Geographic = system == GeographicSystem;
    crs.DatumEpsg = datumRow->GeographicEpsg;
    crs.ProjectedEpsg = crs.Geographic ? 0 : row->FirstEpsg + (system - row->FirstSystem);
    crs.NativeDatum = datum == row->NativeDatum;
    crs.Area = areaOf(*row, system);
    return crs;
}

std::optional<GeoArea> SystemArea(uint16_t system)
{
    if (const SystemRow* row = findSystem(system))
        return areaOf(*row, system);
    return std::nullopt;
}

std::optional<uint16_t> NativeDatum(uint16_t system)
{
    if (const SystemRow* row = findSystem(system))
        return row->NativeDatum;
    return std::nullopt;
}

std::vector<uint16_t> KnownSystems()
{
    std::vector<uint16_t> systems;
    for (const SystemRow& row : Systems) {
        for (int s = row.FirstSystem; s <= row.LastSystem; ++s)
            systems.push_back(static_cast<uint16_t>(s));
    }
    std::sort(systems.begin(), systems.end());
    return systems;
}

std::vector<uint16_t> KnownDatums()
{
    std::vector<uint16_t> datums;
    for (const DatumRow& row : Datums)
        datums.push_back(row.Datum);
    std::sort(datums.begin(), datums.end());
    return datums;
}

} // namespace geodll
