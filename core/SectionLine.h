#pragma once

#include <array>
#include <cstdint>

/** \brief A geographic position in degrees, longitude first. */
struct GeoPoint
{
    double Longitude = 0.0;
    double Latitude = 0.0;
};

/** \brief The section line drawn with the section tool in a map window, and its arrow head.
 *
 * Written by the section tool while it drags (and by a rotation, which
 * turns the arrow head with the map); read by the map windows' overlay and
 * by the section computation. Valid only when the line was longer than six
 * screen pixels. GUI thread.
 */
struct SectionLine
{
    int32_t SectionValid = 0;
    GeoPoint SectionStart;
    GeoPoint SectionEnd;
    //! x and y of the first and of the second wing point, in screen pixels relative to the line's end point
    std::array<int32_t, 4> SectionArrowWings{};
};

/** \brief Validates a line from screen pixel (x1, y1) to (x2, y2) and computes its arrow head.
 *
 * A line of six pixels or less clears `SectionValid` and changes nothing
 * else. Otherwise the two wings lie ten pixels back from the end point and
 * three pixels to either side of the line, rounded half away from zero.
 */
void SectionArrow(SectionLine& line, int x1, int y1, int x2, int y2);
