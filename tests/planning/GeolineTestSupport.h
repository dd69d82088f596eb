#pragma once

// Geolines for planning's tests: label metrics without a font, stations at
// chosen ground positions, and the identity transform (a geoline in
// geographic coordinates: east = longitude, north = latitude).

#include "core/WindowTransform.h"
#include "planning/Geoline.h"
#include "planning/GeolineSet.h"

#include <QString>

#include <cmath>
#include <vector>

namespace geolinetest {

constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;

/** Six pixels per character, lines 12 pixels high. */
inline GeolineLabelMetrics fixedMetrics()
{
    GeolineLabelMetrics m;
    m.LineHeight = 12;
    m.Width = [](const QString& text) { return 6 * static_cast<int>(text.size()); };
    return m;
}

/** East = longitude, north = latitude: geolines given in degrees. */
inline GeolineTransform identityTransform()
{
    GeolineTransform t;
    t.Available = [] { return true; };
    t.ToGeographic = [](double east, double north, const KSN&, double& lon, double& lat) {
        lon = east;
        lat = north;
        return true;
    };
    return t;
}

/** Longitude of a point `east` metres east of (kLon0, kLat0). */
inline double lonAt(double east, double lat = kLat0)
{
    return kLon0 + east / (std::cos(lat * RadiansPerDegree) * MetresPerDegreeLatitude);
}
inline double latAt(double north)
{
    return kLat0 + north / MetresPerDegreeLatitude;
}

/** Metres east and north of (kLon0, kLat0), in the frame of the first point's latitude. */
struct Metres
{
    double East;
    double North;
};
inline Metres metresOf(const GeolinePoint& p)
{
    return {(p.Longitude - kLon0) * std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude,
            (p.Latitude - kLat0) * MetresPerDegreeLatitude};
}

/** A column text of one station per line at ground offsets (metres) from (kLon0, kLat0), in degrees. */
inline QString stationText(const std::vector<Metres>& at, double height0 = 100.0, double heightStep = 1.0)
{
    QString text;
    for (std::size_t i = 0; i < at.size(); ++i)
        text += QStringLiteral("S%1 %2 %3 %4\r\n")
                    .arg(i)
                    .arg(lonAt(at[i].East), 0, 'f', 12)
                    .arg(latAt(at[i].North), 0, 'f', 12)
                    .arg(height0 + heightStep * static_cast<double>(i), 0, 'f', 3);
    return text;
}

/** A geoline read from a column text and placed like the parse does (positions, densify, side points). */
inline GeolineDescription placedGeoline(const QString& text, GeolineTransform transform = identityTransform())
{
    GeolineDescription d;
    ReadGeolineStations(text, d, fixedMetrics());
    UpdateGeolinePositions(d, transform);
    DensifyGeoline(d);
    AddGeolineSidePoints(d);
    UpdateGeolinePositions(d, transform);
    return d;
}

/** The environment of a `GeolineSet` with the identity transform and the fixed metrics. */
inline GeolineSet::Environment identityEnvironment()
{
    GeolineSet::Environment env;
    env.Transform = identityTransform();
    env.Metrics = fixedMetrics;
    return env;
}

} // namespace geolinetest
