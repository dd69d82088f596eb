#pragma once

/** \brief The tick spacing of a chart axis: a minor step and how many steps lie between two labels.
 *
 * For a wanted label spacing d (in value units, a few character cells
 * turned into values): the minor step K is the smallest power of ten that
 * is not below d / 10, and every n-th tick is labelled with n = d / K
 * rounded half up, or 10 when that is above 5. The fifth tick of a group is
 * of medium length. Shared by the charts of the map windows, the point
 * analysis, the calibration and the printed calibration page.
 */
struct AxisStep
{
    double Minor = 1.0;
    int LabelEvery = 1;
};

/** \brief The smallest power of ten that is not below `limit` (1 when `limit` is not a positive number). */
double PowerOfTenNotBelow(double limit);

/** \brief The step for a label spacing `spacing`; a spacing that is no positive number gives {1, 1}. */
AxisStep AxisStepFor(double spacing);

/** \brief A chart coordinate in pixels: rounded half away from zero, held within +-1000000 so that a far
 * value still paints (clipped) without overflow; not a number gives 0. */
int AxisPixel(double value);
