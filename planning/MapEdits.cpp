/*
 * Turns a mouse drag into a new map scale: the distance from the reference pixel to the grabbed
 * pixel, divided by the metres from the reference position to the release.
 */
#include "planning/MapEdits.h"

#include "core/WindowTransform.h"

#include <cmath>

std::optional<double> StretchedPixelsPerMetre(double baseLongitude, double baseLatitude, QPointF basePixel,
                                              QPointF grabbedPixel, double releaseLongitude,
                                              double releaseLatitude)
{
    const double north = (releaseLatitude - baseLatitude) / DegreesLatitudePerMetre;
    const double east = (releaseLongitude - baseLongitude) * std::cos(baseLatitude * RadiansPerDegree) /
                        DegreesLatitudePerMetre;
    const double ground = std::sqrt(north * north + east * east);
    const double bitmap = std::hypot(grabbedPixel.x() - basePixel.x(), grabbedPixel.y() - basePixel.y());
    const double scale = bitmap / ground;
    // The negated comparisons also refuse NaN, and isfinite refuses a quotient that overflowed.
    if (!(ground > 0.0) || !(bitmap > 0.0) || !std::isfinite(scale))
        return std::nullopt;
    return scale;
}
