#pragma once

#include <QPoint>
#include <QString>

#include <array>

/** \brief The mouse tools of the map windows: which tool does what, and the status texts they write.
 *
 * Plain functions; the view's mouse handlers draw and apply what these
 * decide. Mouse modes: 0 move (hand), 1 search, 2 zoom area, 3 section,
 * 4 distance, 5 point analysis.
 */
namespace MouseTools {

constexpr int Move = 0;
constexpr int Search = 1;
constexpr int ZoomArea = 2;
constexpr int Section = 3;
constexpr int Distance = 4;
constexpr int PointAnalysis = 5;

/** \brief The hand tool's edits of planning data, in the order in which the first one that is on decides. */
enum class PlanningEdit
{
    None = 0,
    GeolineMove = 1,
    GeolineRotate = 2,
    MapOrigin = 3,
    MapMove = 4,
    MapRotate = 5,
    MapStretch = 6
};

/** \brief The edit mode that decides: the first of the six flags that is on. */
PlanningEdit FirstPlanningEdit(bool geolineMove, bool geolineRotate, bool mapOrigin, bool mapMove,
                               bool mapRotate, bool mapStretch);

/** \brief What a release does. */
enum class Release
{
    Click,  //!< changes nothing: repaint and "Nicht geändert"
    Ignore, //!< test mode: nothing at all
    Apply   //!< the tool's work
};

/** \brief Decides a release: a drag of at most five pixels, or any release in a histogram, is a click;
 * with the hand tool and an edit mode on even a short drag applies (small edits), except in a chart
 * window, whose pixels are no positions.
 */
Release ReleaseKind(int dragLength, int windowType, int mouseMode, PlanningEdit edit, bool testMode);

/** \brief A screen length as a ground length: metres, or feet with US length units. */
double GroundLength(double pixels, int zoomValue, double displayPixelsPerMetre, bool usUnits);

/** \brief The arrow of the hand and distance tools: the line and a head 10 pixels long and 8 wide.
 *
 * Returns the polyline start, end, wing, end, wing: draw it as lines from
 * point to point.
 */
std::array<QPoint, 5> ArrowPolyline(QPoint from, QPoint to);

/** \brief A position in project coordinates as the status texts show it ("***" when it cannot be
 * transformed). */
struct ProjectXY
{
    QString X;
    QString Y;
};
ProjectXY ProjectPosition(double longitude, double latitude);

/** \brief The words the tools' texts take from the text table: "Abstand", "Mittelpunkt", "Radius",
 * "Longitude", "Latitude". */
struct ToolWords
{
    QString Distance, Centre, Radius, Longitude, Latitude;
    static ToolWords current();
};

//! Dragging in a section chart: caption, chart x and y at the press point and at the current point.
QString ChartDragText(const QString& caption, double x0, double y0, double x1, double y1);
//! Dragging with the hand, or the section line: caption, project x and y of both ends.
QString LineDragText(const QString& caption, const ProjectXY& from, const ProjectXY& to);
//! Dragging with the distance tool: both ends, then "Abstand", the length and its unit.
QString DistanceText(const ProjectXY& from, const ProjectXY& to, const QString& distanceWord, double length,
                     const QString& unit);
//! Dragging the zoom circle: caption, "Mittelpunkt" and the centre, "Radius" and the radius with its unit.
QString ZoomCircleText(const QString& caption, const ToolWords& words, const ProjectXY& centre, double radius,
                       const QString& unit);
//! Hovering over a section chart: distance along the section and the value there.
QString ChartHoverText(const QString& caption, const QString& distanceWord, double distance,
                       const QString& unit, const QString& valueCaption, double value);
//! Hovering over a histogram: the percentage at the pointer's height.
QString HistogramHoverText(const QString& caption, double percent);
//! Hovering over a map window: the pointer's position in project coordinates.
QString MapHoverText(const QString& caption, const ToolWords& words, const ProjectXY& at);

//! The texts of a finished tool and of a release that changed nothing.
QString ReadyText();
QString UnchangedText();
//! The hand tool's texts while a geoline is moved or rotated.
QString GeolineMoveText();
QString GeolineRotateText();

} // namespace MouseTools
