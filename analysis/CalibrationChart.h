#pragma once

#include "core/AxisItems.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

/** \file
 * The scatter chart of a calibration: the calibration points (ZSW against
 * the reference value of one end value) with the line end value = a x ZSW +
 * b across them. Pure layout and painting onto any painter, so the dialog
 * and a printed page can both draw it.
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

/** \brief The lines and labels of one axis control, in its own pixels. */
struct CalibrationAxisContent
{
    std::vector<AxisLine> Lines;
    std::vector<AxisLabel> Labels;
};

/** \brief What the two axis controls show: ZSW below the chart, values at its left. */
struct CalibrationAxes
{
    CalibrationAxisContent Zsw;
    CalibrationAxisContent Value;
};

/** \brief The axes for a chart scaled by `ScaleCalibrationChart`.
 *
 * `zswAxis` and `valueAxis` are the client sizes of the two axis controls
 * (the ZSW axis spans the value axis and the chart), `cell` one digit cell
 * of the ZSW axis's font; `valueTitle` the end value's name.
 */
CalibrationAxes CalibrationChartAxes(const CalibrationChartScale& scale, QSize zswAxis, QSize valueAxis,
                                     QSize cell, const QString& valueTitle);

/** \brief Paints the chart into the area (0, 0, size): light grey, the line, one square per point.
 *
 * Points inside the area (border included) get a square of 7 x 7 pixels,
 * the one of `selected` (an index into `points`, -1 none) 11 x 11, cut to
 * the area: green when checked, red when not. The line runs from a
 * twentieth inside the ZSW range's ends, 2 pixels wide; nothing is drawn
 * outside the area.
 */
void PaintCalibrationChart(QPainter& painter, QSize size, const CalibrationChartScale& scale,
                           const std::vector<CalibrationChartPoint>& points, int selected, double slope,
                           double offset);
