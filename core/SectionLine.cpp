/*
 * Turns a dragged pixel line into a validity flag and two arrow wing offsets measured from its end
 * point.
 */
#include "core/SectionLine.h"

#include "core/TextHelpers.h"

#include <cmath>

void SectionArrow(SectionLine& line, int x1, int y1, int x2, int y2)
{
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const double c = std::hypot(dx, dy);
    line.SectionValid = c > 6.0 ? 1 : 0;
    if (!line.SectionValid)
        return;
    const double ux = dx / c;
    const double uy = dy / c;
    const double d = c - 10.0;
    const auto r = [](double v) { return static_cast<int32_t>(RoundHalfAway(v)); };
    // d counts from the start point, and x1 - x2 shifts that to the end point: (0, 0) to (20, 0)
    // gives d = 10 and wings (-10, 3) and (-10, -3).
    line.SectionArrowWings = {x1 - x2 + r(d * ux - 3.0 * uy), y1 - y2 + r(d * uy + 3.0 * ux),
                              x1 - x2 + r(d * ux + 3.0 * uy), y1 - y2 + r(d * uy - 3.0 * ux)};
}
