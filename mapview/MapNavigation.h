#pragma once

#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"

#include <QPoint>
#include <QPointF>

#include <optional>
#include <span>

/** \brief How the views of the map windows change: zoom steps, zoom to the data, rotation, following the
 * partner window, following the machine, and the views the mouse tools make.
 *
 * Plain functions of a window's state: each returns the new view, which the
 * caller hands to the window-view setter. No locks, no widgets.
 */
namespace MapNavigation {

//! The zoom value's limits: 1:25 to 1:1,000,000,000.
constexpr int MinZoom = 25;
constexpr int MaxZoom = 1000000000;
//! How far outside its window (pixels) the machine may be before the window re-centres on it.
constexpr int CrossMargin = 20;
//! A release at most this far (pixels) from its press is a click.
constexpr int ClickDistance = 5;

/** \brief The next zoom value of the series 25, 50, 100, 250, 500, 1000, 2500, ... outwards or inwards.
 *
 * A value off the series lands on it (300 gives 500 outwards, 250 inwards);
 * the result stays within `MinZoom` and `MaxZoom`.
 */
int NiceZoomValue(int zoom, bool outwards);

/** \brief The window the zoom commands act on: the active one with split screen, else the left. */
int ZoomTargetWindow(int activeWindow, bool splitScreen);

/** \brief One zoom step of a window's view: a map's zoom value along the series, a chart's ranges.
 *
 * Section chart: each range loses a fifth on both sides inwards and gains
 * a third outwards. Histogram: the y maximum loses a fifth inwards, gains a
 * quarter outwards; the y minimum becomes 0. A range that would grow beyond
 * what a double holds stays as it is.
 */
WindowView ZoomStepView(const GraphicWindowState& s, bool inwards);

/** \brief Where the records are: the extent kept by the display filter. */
struct DataExtent
{
    double MinLatitude = 0.0;
    double MaxLatitude = 0.0;
    double MinLongitude = 0.0;
    double MaxLongitude = 0.0;
};

/** \brief A computed section: the first and the last distance and the smallest and largest value. */
struct SectionDataRange
{
    double FirstDistance = 0.0;
    double LastDistance = 0.0;
    double MinValue = 0.0;
    double MaxValue = 0.0;
};

/** \brief The view of a window zoomed to its data.
 *
 * Map: centred on the middle of the extent, at the scale that shows both
 * of the extent's half diagonals plus 5 m from the centre (turned with the
 * map) inside the raster; a raster side of no pixels (a minimised window) does
 * not count, and with both sides empty the zoom value stays. Section chart:
 * the section's ranges widened by a 25th, or x from 0 to 1 without a
 * section (y stays). Histogram: y from 0 to four fifths of its maximum.
 */
WindowView ZoomToDataView(const GraphicWindowState& s, const DataExtent& extent,
                          const std::optional<SectionDataRange>& section, double displayPixelsPerMetre);

/** \brief The rotation after one turn of the compass: 45 degrees less, kept within [0, 2 pi). */
double NextRotation(double rotation);

/** \brief What the partner of a changed window does. */
enum class PartnerFollow
{
    Nothing,       //!< a section chart, or a map while the windows are not synchronised
    RecomputeView, //!< a histogram counts again over the changed area
    TakeZoomAndCentre
};

/** \brief The partner's rule: histograms always recompute; maps follow while synchronised and split, and
 * only a changed map window, since a chart's zoom value and centre show no place on the ground. */
PartnerFollow PartnerFollowRule(int changedType, int partnerType, bool zoomSynchron, bool splitScreen);

/** \brief The partner's view with the changed window's zoom value and centre (rotation, type and ranges
 * stay). */
WindowView FollowedView(const WindowView& partner, const WindowView& changed);

/** \brief True when pixel p lies more than `CrossMargin` pixels outside a raster of width x height. */
bool FarOutside(QPoint p, int width, int height);

/** \brief The view with a new centre. */
WindowView CentredOn(const WindowView& view, double longitude, double latitude);

/** \brief `ToPolar` of the step from (x1, y1) to (x2, y2): its length and angle. */
Polar ToPolarBetween(double x1, double y1, double x2, double y2);

/** \brief Turns points about (cx, cy) by `angle` radians (clockwise on the screen, y downwards). */
void RotatePoints(double cx, double cy, double angle, std::span<QPointF> points);

/** \brief The length of a drag in pixels, truncated. */
int DragLength(QPoint press, QPoint release);

/** \brief Zoom area: centred on the press point, the window's width showing the dragged circle's diameter.
 *
 * The zoom value becomes N x 2 x d / width, held within `MinZoom` and
 * `MaxZoom`; the centre's longitude is held to [-180, 180] and its
 * latitude to [-90, 90]. `d` is the drag length in pixels.
 */
WindowView ZoomAreaView(const GraphicWindowState& s, QPoint press, int d);

/** \brief The hand: the map moves with the pointer from the press to the release point; the centre is held
 * to [-180, 180] and [-90, 90] as by the zoom area. */
WindowView PanView(const GraphicWindowState& s, QPoint press, QPoint release);

/** \brief A drag in a section chart: the dragged rectangle (zoom area) or the chart following the hand. */
WindowView ChartDragView(const GraphicWindowState& s, QPoint press, QPoint release, bool zoomToRectangle);

} // namespace MapNavigation
