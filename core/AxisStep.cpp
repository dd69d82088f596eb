#include "core/AxisStep.h"

#include <cmath>

double PowerOfTenNotBelow(double limit)
{
    double step = 1.0;
    if (!std::isfinite(limit) || limit <= 0.0)
        return step;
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
    const double every = std::trunc(spacing / s.Minor + 0.5);
    s.LabelEvery = every > 5.0 ? 10 : every < 1.0 ? 1 : static_cast<int>(every);
    return s;
}
