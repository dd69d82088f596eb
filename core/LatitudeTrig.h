#pragma once

#include "core/WindowTransform.h"

#include <cmath>

/** \brief Cosine and sine of a latitude in degrees, carried from one position of a machine to the next.
 *
 * A machine moves a few centimetres between records, so the angle sum with a
 * short series gives the values at the next latitude without the library's
 * cosine; the terms left out lie far below a double's precision. Exact again
 * now and then, and after a long step.
 */
struct LatitudeTrig
{
    double cos = 1.0;
    double sin = 0.0;
    int steps = 0; //!< steps taken from the last exact value

    static LatitudeTrig exact(double latitude)
    {
        return {std::cos(latitude * RadiansPerDegree), std::sin(latitude * RadiansPerDegree), 0};
    }

    /** The values at `latitude`, near `from` (this one's latitude). */
    LatitudeTrig near(double from, double latitude) const
    {
        constexpr double shortStep = 1e-3; // radians, about 6 km
        constexpr int exactEvery = 1024;
        const double d = (latitude - from) * RadiansPerDegree;
        if (!(std::abs(d) < shortStep) || steps >= exactEvery)
            return exact(latitude);
        const double d2 = d * d;
        const double cosD = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0);
        const double sinD = d * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0));
        return {cos * cosD - sin * sinD, sin * cosD + cos * sinD, steps + 1};
    }
};
