#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace geodll {

constexpr uint16_t GeographicSystem = 6;
constexpr uint16_t Wgs84Datum = 10;

/** \brief A geographic area in whole degrees; the bounds themselves are inside. */
struct GeoArea
{
    int West = -180;
    int East = 180;
    int South = -90;
    int North = 90;

    bool contains(double lon, double lat) const
    {
        return lon >= West && lon <= East && lat >= South && lat <= North;
    }
};

/** \brief The EPSG coordinate reference system of one system and datum pair, and the system's area. */
struct CrsDefinition
{
    int Epsg = 0;
    GeoArea Area;
    bool Geographic = false;
};

/** \brief The pair's definition, or nothing when the library does not know the pair. */
std::optional<CrsDefinition> FindCrs(uint16_t system, uint16_t datum);

/** \brief The area of a system (the same for every datum it is offered on), or nothing for an unknown system.
 */
std::optional<GeoArea> SystemArea(uint16_t system);

/** \brief Every system number the library knows, ascending. */
std::vector<uint16_t> KnownSystems();

/** \brief Every datum number the library knows, ascending. */
std::vector<uint16_t> KnownDatums();

} // namespace geodll
