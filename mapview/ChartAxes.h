#pragma once

#include "core/AxisItems.h"

#include <QSize>
#include <QString>

#include <array>
#include <vector>

struct GraphicWindowState;
struct LegendPalette;

/** \file
 * The two chart window types, section chart (8) and histogram (9): the
 * conversion of chart values to window pixels and the contents of the two
 * axis controls beside a chart. Pure layout: the view puts the result into
 * its axis controls, and the chart draws the grid lines itself.
 */

/** \brief x pixel of a chart value: section chart by its section range, histogram by its histogram range.
 *
 * (value - x minimum) x x scale, rounded half away from zero and held within
 * -32000 to 32000; 0 for map windows.
 */
int SectionValueToPixel(const GraphicWindowState& s, double value);

/** \brief y pixel of a chart value: (y maximum - value) x y scale, rounded and held as the x pixel. */
int ChartValueToPixel(const GraphicWindowState& s, double value);

/** \brief The smallest power of ten that is not below `limit` (1 when `limit` is not a positive number). */
double TickStep(double limit);

/** \brief The elements of one axis control. Label boxes and lines are in the control's pixels, grid lines in
 * the chart window's. */
struct AxisContent
{
    std::vector<AxisLabel> Labels;
    std::vector<AxisLine> Lines;
    std::vector<AxisLine> GridLines;
};

/** \brief Both axis controls of a chart window. */
struct ChartAxesContent
{
    AxisContent Horizontal;
    AxisContent Vertical;
};

/** \brief What the axes of a chart are built from besides the chart window's state. */
struct ChartAxesInput
{
    QSize CharCell;         //!< one character cell of the horizontal axis control
    QSize HorizontalClient; //!< size of the horizontal axis control (xw, xh)
    QSize VerticalClient;   //!< size of the vertical axis control (yw, yh)
    bool UsUnits = false;   //!< US length units
    QString LargeUnit;      //!< "km" or "mile"
    QString MediumUnit;     //!< "m" or "ft"
    QString SmallUnit;      //!< "mm" or "in"
    QString Caption;        //!< section chart: the value kind; histogram: the window's caption
};

/** \brief Distance ticks with km/m/mm (or mile/ft/in) labels below, value ticks with grid lines at the left.
 */
ChartAxesContent ComputeSectionAxes(const GraphicWindowState& chart, const ChartAxesInput& in);

/** \brief Class boundaries of the legend below the histogram, percentage ticks without grid at the left. */
ChartAxesContent ComputeHistogramAxes(const GraphicWindowState& chart, const LegendPalette& legend,
                                      const ChartAxesInput& in);

/** \brief The three label rows under a distance tick: large, medium and small unit parts, empty where not
 * shown. */
std::array<QString, 3> DistanceLabelRows(double metres, bool usUnits);
