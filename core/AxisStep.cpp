/*
 * Chooses tick steps for a chart axis and turns coordinates into bounded whole pixels.
 */
#include "core/AxisStep.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>

double PowerOfTenNotBelow(double limit)
{
    double step = 1.0;
    if (!std::isfinite(limit) || limit <= 0.0)
        return step;
    // May end one power too low, which the next loop corrects: 0.03 goes down to 0.01, then up to
    // 0.1.
    while (step > limit && step > 1e-300)
        step /= 10.0;
    while (step < limit && step < 1e300)
        step *= 10.0;
    return step;
}

AxisStep AxisStepFor(double spacing)
{
    AxisStep s;
    if (!std::isfinite(spacing) || spacing <= 0.0)
        return s;
    s.Minor = PowerOfTenNotBelow(spacing / 10.0);
    // Spacing 30 gives Minor 10 and a label every 3 ticks; spacing 70 gives 7, hence 10.
    const double every = std::trunc(spacing / s.Minor + 0.5);
    s.LabelEvery = every > 5.0 ? 10 : every < 1.0 ? 1 : static_cast<int>(every);
    return s;
}

int AxisPixel(double value)
{
    if (value != value)
        return 0;
    return static_cast<int>(RoundHalfAway(std::clamp(value, -1000000.0, 1000000.0)));
}
