/*
 * Converts the two end pixels of a drag into a geoline shift in metres or a turn in radians. Both
 * functions only read the window and the snapshot; what cannot be computed comes back as a zero
 * drag.
 */
#include "planning/GeolineDrag.h"

#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "planning/GeolineSet.h"

#include <cmath>

GeolineDrag GeolineMoveDrag(const GraphicWindowState& window, QPoint press, QPoint release)
{
    // Latitude comes first here, while LatLonToPixel below takes longitude first.
    const auto [lat0, lon0] = PixelToWorld(window, press.x(), press.y());
    const auto [lat1, lon1] = PixelToWorld(window, release.x(), release.y());
    GeolineDrag drag;
    drag.North = (lat1 - lat0) * MetresPerDegreeLatitude;
    drag.East = (lon1 - lon0) * window.View.MetresPerDegreeLongitude;
    // One component that is not finite drops both, so the result is never half a move.
    if (!std::isfinite(drag.North) || !std::isfinite(drag.East))
        drag = {};
    return drag;
}

GeolineDrag GeolineRotateDrag(const GraphicWindowState& window, const GeolineSnapshot& geolines, QPoint press,
                              QPoint release)
{
    GeolineDrag drag;
    if (geolines.Current < 0 || geolines.Current >= static_cast<int>(geolines.Lines.size()))
        return drag;
    const GeolineDescription& d = geolines.Lines[static_cast<std::size_t>(geolines.Current)];
    if (d.ReferenceStation < 0 || d.ReferenceStation >= static_cast<int>(d.Stations.size()) ||
        d.Stations[static_cast<std::size_t>(d.ReferenceStation)].Points.empty())
        return drag;
    const GeolinePoint& p = d.Stations[static_cast<std::size_t>(d.ReferenceStation)].Points[0];
    const QPoint r = LatLonToPixel(window, p.Longitude, p.Latitude);
    const QPoint a = press - r;
    const QPoint b = release - r;
    // On the pivot's pixel there is no direction; atan2(0, 0) would pass for angle 0.
    if (a.isNull() || b.isNull())
        return drag;
    // Screen angles grow clockwise (y points down), so press minus release is the counter-clockwise sweep.
    drag.Angle = std::atan2(static_cast<double>(a.y()), static_cast<double>(a.x())) -
                 std::atan2(static_cast<double>(b.y()), static_cast<double>(b.x()));
    // The angle is not wrapped and stays within +-2 pi: a = (10, 0), b = (0, -10) gives 0 -
    // (-pi/2), a quarter turn counter-clockwise.
    return drag;
}
