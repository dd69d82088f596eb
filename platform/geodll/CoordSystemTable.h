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

    bool contains(double lon, double lat, double tolerance = 0.0) const
    {
        return lon >= West - tolerance && lon <= East + tolerance && lat >= South - tolerance &&
               lat <= North + tolerance;
    }
};

/** \brief What PROJ makes of one system and datum pair.
 *
 * The geographic system is the datum's own geographic EPSG system. A
 * projected system is the EPSG system `ProjectedEpsg` when the datum is its
 * native one, else the same projection on the datum's geographic system.
 */
struct CrsDefinition
{
    int ProjectedEpsg = 0; //!< 0 for the geographic system
    int DatumEpsg = 0;     //!< the datum's geographic EPSG system
    bool NativeDatum = false;
    GeoArea Area;
    bool Geographic = false;
};

/** \brief The pair's definition, or nothing when the library does not know the system or the datum. */
std::optional<CrsDefinition> FindCrs(uint16_t system, uint16_t datum);

/** \brief The area of a system (the same on every datum), or nothing for an unknown system. */
std::optional<GeoArea> SystemArea(uint16_t system);

/** \brief The datum a system's EPSG definition stands on, or nothing for an unknown system. */
std::optional<uint16_t> NativeDatum(uint16_t system);

/** \brief Every system number the library knows, ascending. */
std::vector<uint16_t> KnownSystems();

/** \brief Every datum number the library knows, ascending. */
std::vector<uint16_t> KnownDatums();

} // namespace geodll
