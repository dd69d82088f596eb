#pragma once

#include "export/PrintFrame.h"

#include <QString>

class QPainter;

/** \file
 * The axes of a printed section chart or histogram: in place of the map
 * page's legend strip and information row, ticks, grid lines, labels and
 * captions at printer resolution around the chart picture in the page's
 * content rectangle. Any thread with its own painter.
 */

/** \brief What the chart axes need besides the page entry. */
struct ChartPageInput
{
    PaperRect Printable;
    QString Caption;            //!< section chart: the charted value; histogram: the window type with unit
    PrintLegend Legend;         //!< section chart: the cells of its legend strip
    double LegendMinimum = 0.0; //!< histogram: the range of its end value's legend
    double LegendMaximum = 0.0;
    QString FrequencyCaption = QStringLiteral("Häufigkeit[%]");
};

/** \brief Draws the axes of a chart page (kind 8 or 9) below and left of its content rectangle. */
void DrawChartPageAxes(QPainter& painter, const PrintPageEntry& page, const ChartPageInput& in);
