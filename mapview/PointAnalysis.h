#pragma once

#include "core/AxisItems.h"
#include "core/MyListForData.h"
#include "mapview/CellModel.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
struct GlobalDataBlock;

/** \file
 * Point analysis: the course of one value over every pass at a clicked
 * point, oldest pass first, one marker per pass coloured by the value's
 * legend and joined by a line. The values, their colours, the layout of
 * the chart and its two axes, and the painting, onto any painter. GUI
 * thread (the model chain calls the model library under its lock).
 */

/** \brief A value kind the analysis offers: the window type it stands for and its text in the list. */
struct PointAnalysisKind
{
    int Kind = 0;
    QString Text;
};

/** \brief The kinds offered for the project, in list order.
 *
 * ZSW (1) in earthwork projects; the degrees of compaction (2, 3) in
 * asphalt projects; the absolute height (5) in both; then end values 1 to
 * 10 (kinds 10 to 19) without a forecast whose flag for the project's type
 * is set. `fixedTexts` holds the dictionary texts of the window types 0 to
 * 9 ("name|unit"). A kind whose text reads "Reserve" (end value: "Reserve
 * ()") is left out.
 */
std::vector<PointAnalysisKind> PointAnalysisKinds(const GlobalDataBlock& data, const QStringList& fixedTexts);
/** \brief `PointAnalysisKinds` with the current texts. */
std::vector<PointAnalysisKind> PointAnalysisKinds(const GlobalDataBlock& data);

/** \brief The list entry of `windowType`, else 0 (the first). */
int PreselectedPointAnalysisKind(const std::vector<PointAnalysisKind>& kinds, int windowType);

/** \brief One value per pass, oldest first, from the record positions under the point (newest first).
 *
 * ZSW x 0.1; the degree of compaction by the model chain in %, starting
 * from the oldest record's layer's degree behind the paver (where the model
 * fails a pass closes a tenth of the gap to 103.0 %, never above it); 0
 * for the void content; the altitude in m; an end value through its
 * layer's line without the forecast. A position no longer in the list gives
 * 0. Takes the record-list lock.
 */
std::vector<double> PointAnalysisValues(const GlobalDataBlock& data, const std::vector<POSITION>& newestFirst,
                                        int kind, const ModelCallFn& callModel);

/** \brief The colour (0x00BBGGRR) of each value: its class of 16 in the kind's legend, that class's
 * background. */
std::vector<uint32_t> PointAnalysisColours(const GlobalDataBlock& data, int kind,
                                           const std::vector<double>& values);

/** \brief Ranges and scales of the chart. */
struct PointAnalysisScale
{
    int Passes = 0;
    double PassMin = 0.5;
    double PassMax = 0.5;
    double ValueMin = 0.0;
    double ValueMax = 100.0;
    double PixelsPerPass = 0.0;
    double PixelsPerValue = 0.0;
};

/** \brief Passes 0.5 to n + 0.5 over the chart's width; the values' range widened by a tenth of it, at
 * least 0.5, each way (0 to 100 without passes), over its height.
 *
 * `passAxis` spans the value axis and the chart; the chart is `passAxis`
 * width - `valueAxis` width wide and `valueAxis` height high.
 */
PointAnalysisScale ScalePointAnalysis(const std::vector<double>& values, QSize passAxis, QSize valueAxis);

/** \brief The chart pixel of pass i (from 0) with value v. */
QPoint PointAnalysisPixel(const PointAnalysisScale& scale, int pass, double value);

/** \brief The lines and labels of the two axis controls, each in its own pixels. */
struct PointAnalysisAxes
{
    std::vector<AxisLine> PassLines;
    std::vector<AxisLabel> PassLabels;
    std::vector<AxisLine> ValueLines;
    std::vector<AxisLabel> ValueLabels;
};

/** \brief Ticks with pass numbers below the chart and its caption; value ticks at its left (labelled
 * "%.1f"). `cell` is one digit cell of the pass axis's font. */
PointAnalysisAxes PointAnalysisAxesFor(const PointAnalysisScale& scale, QSize passAxis, QSize valueAxis,
                                       QSize cell, const QString& passCaption);

/** \brief Paints the chart into (0, 0, size): light grey, a blue line from pass to pass and a 7 x 7 square
 * per pass inside the area in its colour. */
void PaintPointAnalysisChart(QPainter& painter, QSize size, const PointAnalysisScale& scale,
                             const std::vector<double>& values, const std::vector<uint32_t>& colours);
