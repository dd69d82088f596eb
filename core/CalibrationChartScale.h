#pragma once

#include <QPoint>

#include <vector>

/** \file
 * The scales of a calibration's scatter chart (ZSW against the reference
 * value of one end value, with the line end value = a x ZSW + b): the same
 * ranges for the calibration dialog and the printed calibration page.
 */

/** \brief One point of the chart: its ZSW (x) and reference value (y), checked or not. */
struct CalibrationChartPoint
{
    double X = 0.0;
    double Y = 0.0;
    bool Checked = false;
};

/** \brief Ranges and scales of the chart: (x, y) lies at pixel (x Sx + Ox, y Sy + Oy) of the chart area. */
struct CalibrationChartScale
{
    double XMin = 0.0;
    double XMax = 100.0;
    double YMin = 0.0;
    double YMax = 100.0;
    double Sx = 1.0;  //!< pixels per ZSW unit, positive
    double Sy = -1.0; //!< pixels per value unit, negative (values grow upwards)
    double Ox = 0.0;
    double Oy = 0.0;
};

/** \brief The ranges and scales for an area of `width` x `height` pixels.
 *
 * ZSW over all points (0 to 100 without points), widened to at least 1,
 * then by a twentieth on each side and never below 0; values over all
 * points and the line's ends at both ZSW ends, without margin. Equal lowest
 * and highest values (a horizontal line through equal points) are widened
 * by 0.5 each way, so the chart stays finite. Values that are no finite
 * numbers are left out of the ranges.
 */
CalibrationChartScale ScaleCalibrationChart(const std::vector<CalibrationChartPoint>& points, double slope,
                                            double offset, int width, int height);

/** \brief Pixel of a value pair in the chart area, rounded half away from zero; far values are held at
 * +-1000000. */
QPoint CalibrationChartPixel(const CalibrationChartScale& scale, double x, double y);
