#pragma once

#include <QPoint>

struct GeolineSnapshot;
struct GraphicWindowState;

/** \brief What a drag in a map window changes of the current geoline: metres of shift, radians of rotation.
 */
struct GeolineDrag
{
    double East = 0.0;
    double North = 0.0;
    double Angle = 0.0;
};

/** \brief A move by a drag from `press` to `release`: the ground distance between the two positions.
 *
 * North from the latitude difference (111111.1 m per degree), east from
 * the longitude difference with the window's metres per degree of
 * longitude.
 */
GeolineDrag GeolineMoveDrag(const GraphicWindowState& window, QPoint press, QPoint release);

/** \brief A rotation by a drag: the counter-clockwise screen angle swept about the pixel of the current
 * geoline's reference station; nothing without a current geoline or when an end lies on that pixel.
 */
GeolineDrag GeolineRotateDrag(const GraphicWindowState& window, const GeolineSnapshot& geolines, QPoint press,
                              QPoint release);
