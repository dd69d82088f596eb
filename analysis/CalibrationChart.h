#pragma once

#include "core/AxisItems.h"
#include "core/CalibrationChartScale.h"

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
