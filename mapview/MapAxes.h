#pragma once

#include "core/AxisItems.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

/** \file
 * The horizontal axis of a map window: a scale bar of four alternating
 * segments with its unit and two length labels, the scale text "M 1:N" and
 * the window's caption, which a passes window follows with the mean number
 * of passes. Pure layout: the view puts the result into its axis control.
 */

/** \brief The ground length one scale-bar segment stands for, and the segment's width on the screen. */
struct ScaleSegment
{
    int32_t Width = 0;   //!< pixels
    double Length = 0.0; //!< in `Unit`
    enum class UnitKind
    {
        Small,  //!< mm or in
        Medium, //!< m or ft
        Large   //!< km or mile
    } Unit = UnitKind::Medium;
};

/** \brief One segment of the scale bar: 1 cm of screen in metric units (0.6 in, 0.05 ft or 2 cm for miles in
 * US units).
 *
 * `displayPixelsPerMetre` is the screen's pixels per metre, `zoom` the N of
 * 1:N. The US lengths are the segment's nominal ground length, as the
 * metric branch labels N x 1 cm.
 */
ScaleSegment MapScaleSegment(double displayPixelsPerMetre, int32_t zoom, bool usUnits);

/** \brief What the axis of a map window is built from. */
struct MapAxesInput
{
    int32_t ZoomValue = 250;
    double DisplayPixelsPerMetre = 3779.0;
    bool UsUnits = false;
    QString SmallUnit;  //!< "mm" or "in"
    QString MediumUnit; //!< "m" or "ft"
    QString LargeUnit;  //!< "km" or "mile"
    QString ScaleWord;  //!< the abbreviation of "scale" (second part of the dictionary's scale entry)
    QString Caption;    //!< the window's caption with its unit
    QSize CharCell;     //!< one character cell of the axis control
    QSize Client;       //!< the axis control's size
    //! Width in pixels of a single-line text in the control's font.
    std::function<int(const QString&)> TextWidth;
};

/** \brief The axis elements: four segments, five texts (unit, 2L, 4L, scale, caption) and the caption's
 * index. */
struct MapAxesContent
{
    std::vector<AxisRect> Boxes;
    std::vector<AxisLabel> Texts;
    int32_t CaptionIndex = -1; //!< index of the caption in `Texts`
};

/** \brief Lays out the axis of a map window. */
MapAxesContent ComputeMapAxes(const MapAxesInput& in);

/** \brief The caption of a passes window with the mean pass count: "<name> Ø=<mean, one decimal>".
 *
 * The mean is the pass sum over the covered cells (0 without any), or
 * unknown (" Ø= --- ") when the minimum storage distance is below 0.8
 * pixels at this scale, where passes of one drive touch the same cell.
 */
QString MeanPassCaption(const QString& typeNameWithUnit, int64_t coveredCells, int64_t passSum,
                        double minPathDifferenceMm, double pixelsPerMetre);
