/*
 * Decides what the hand tool's edit flags and a mouse release mean, converts drags into ground
 * lengths and arrow shapes, and builds the status line texts. Nothing here draws or keeps state of
 * its own; project coordinates and translated words come from shared objects. For a text with
 * positions, ProjectPosition first turns longitude and latitude into display strings, which the
 * text functions then join with captions, words and units. Numbers passed as doubles are formatted
 * here with two decimals.
 */
#include "mapview/MouseTools.h"

#include "core/GraphicWindowState.h"
#include "core/ProjectCoordinates.h"
#include "core/TextHelpers.h"
#include "mapview/MapNavigation.h"
#include "texts/TextTable.h"
#include "texts/Units.h"

#include <QPointF>

#include <cmath>

namespace MouseTools {

namespace {

constexpr int kDistanceEntry = 590; //!< "Abstand|m|Mittelpunkt|Radius"
constexpr int kLonLatEntry = 591;   //!< "Longitude|Latitude|Altitude|keine Angaben"

// Formats with a decimal point whatever the user's locale: 2.5 becomes "2.50".
QString f2(double v)
{
    return QString::asprintf("%.2f", v);
}

QString quoted(const QString& caption)
{
    return QLatin1Char('"') + caption + QLatin1Char('"');
}

} // namespace

// The order of the tests is the precedence: with mapMove and mapRotate both on, the result is
// MapMove.
PlanningEdit FirstPlanningEdit(bool geolineMove, bool geolineRotate, bool mapOrigin, bool mapMove,
                               bool mapRotate, bool mapStretch)
{
    if (geolineMove)
        return PlanningEdit::GeolineMove;
    if (geolineRotate)
        return PlanningEdit::GeolineRotate;
    if (mapOrigin)
        return PlanningEdit::MapOrigin;
    if (mapMove)
        return PlanningEdit::MapMove;
    if (mapRotate)
        return PlanningEdit::MapRotate;
    if (mapStretch)
        return PlanningEdit::MapStretch;
    return PlanningEdit::None;
}

// Test mode is checked first and overrides everything else. With the hand tool and MapMove on, a 3
// pixel drag applies in a map window but is a click in a section chart; a 20 pixel drag applies in
// the section chart, yet stays a click in a histogram.
Release ReleaseKind(int dragLength, int windowType, int mouseMode, PlanningEdit edit, bool testMode)
{
    if (testMode)
        return Release::Ignore;
    const bool chart = windowType == WindowTypes::SectionChart || windowType == WindowTypes::Histogram;
    // Leaving out charts here is what keeps a histogram release a click even while an edit mode is
    // on.
    const bool smallEdit = mouseMode == Move && edit != PlanningEdit::None && !chart;
    if ((dragLength <= MapNavigation::ClickDistance || windowType == WindowTypes::Histogram) && !smallEdit)
        return Release::Click;
    return Release::Apply;
}

double GroundLength(double pixels, int zoomValue, double displayPixelsPerMetre, bool usUnits)
{
    // Pixels divided by pixels per metre give the length on the screen, and the zoom value scales
    // it to the ground: 100 pixels at zoom 1000 and 4000 pixels per metre are 25 m. The density
    // must not be 0.
    const double metres = pixels * zoomValue / displayPixelsPerMetre;
    return usUnits ? metres / UnitFactor::MetresPerFoot : metres;
}

std::array<QPoint, 5> ArrowPolyline(QPoint from, QPoint to)
{
    const Polar p = MapNavigation::ToPolarBetween(from.x(), from.y(), to.x(), to.y());
    // The head is laid out as if the arrow ran level to the right, then turned about the start by
    // the line's angle. For a start at (0, 0) and a length of 50 the wings are (40, 4) and (40,
    // -4) before turning. A line shorter than 10 pixels has its wings behind the start.
    std::array<QPointF, 2> head = {QPointF(from.x() + p.Radius - 10.0, from.y() + 4.0),
                                   QPointF(from.x() + p.Radius - 10.0, from.y() - 4.0)};
    MapNavigation::RotatePoints(from.x(), from.y(), p.Angle, head);
    auto rounded = [](QPointF q) {
        return QPoint(static_cast<int>(RoundHalfAway(q.x())), static_cast<int>(RoundHalfAway(q.y())));
    };
    // The tip is repeated between the wings so that one continuous line draws both of them.
    return {from, to, rounded(head[0]), to, rounded(head[1])};
}

ProjectXY ProjectPosition(double longitude, double latitude)
{
    // Preset with the input so that both hold a defined value even if the transform does not write
    // them.
    double x = longitude;
    double y = latitude;
    QString text;
    // The one result code and text serve both coordinates, so FormatCoordinate learns of a failure
    // for x and y alike.
    const int32_t ok = projectCoordinates().TransformToProject(longitude, latitude, x, y, text);
    return {projectCoordinates().FormatCoordinate(x, ok, text),
            projectCoordinates().FormatCoordinate(y, ok, text)};
}

ToolWords ToolWords::current()
{
    const QString distance = appTexts().current(kDistanceEntry);
    const QString lonLat = appTexts().current(kLonLatEntry);
    // Fields count from 0. Field 1 of the distance entry, the "m", is skipped because the texts
    // get their unit from the caller, who may be showing feet.
    return {GetPipeField(distance, 0), GetPipeField(distance, 2), GetPipeField(distance, 3),
            GetPipeField(lonLat, 0), GetPipeField(lonLat, 1)};
}

// Gives for example "Chart"; 1.00 : 2.50 -> 3.00 : 4.00, with the caption in quotation marks.
QString ChartDragText(const QString& caption, double x0, double y0, double x1, double y1)
{
    return quoted(caption) + QStringLiteral("; ") + f2(x0) + QStringLiteral(" : ") + f2(y0) +
           QStringLiteral(" -> ") + f2(x1) + QStringLiteral(" : ") + f2(y1);
}

QString LineDragText(const QString& caption, const ProjectXY& from, const ProjectXY& to)
{
    return quoted(caption) + QStringLiteral("; ") + from.X + QStringLiteral(" : ") + from.Y +
           QStringLiteral(" -> ") + to.X + QStringLiteral(" : ") + to.Y;
}

// Unlike the other texts built here, this one has no caption and starts with the positions.
QString DistanceText(const ProjectXY& from, const ProjectXY& to, const QString& distanceWord, double length,
                     const QString& unit)
{
    return from.X + QStringLiteral(" : ") + from.Y + QStringLiteral(" -> ") + to.X + QStringLiteral(" : ") +
           to.Y + QStringLiteral("; ") + distanceWord + QLatin1Char(' ') + f2(length) + QLatin1Char(' ') +
           unit;
}

// The radius must already be in the given unit; nothing is converted here.
QString ZoomCircleText(const QString& caption, const ToolWords& words, const ProjectXY& centre, double radius,
                       const QString& unit)
{
    return quoted(caption) + QStringLiteral("; ") + words.Centre + QLatin1Char(' ') + centre.X +
           QStringLiteral(" : ") + centre.Y + QStringLiteral("; ") + words.Radius + QLatin1Char(' ') +
           f2(radius) + QLatin1Char(' ') + unit + QLatin1Char(';');
}

QString ChartHoverText(const QString& caption, const QString& distanceWord, double distance,
                       const QString& unit, const QString& valueCaption, double value)
{
    return quoted(caption) + QStringLiteral("; ") + distanceWord + QStringLiteral(": ") + f2(distance) +
           QLatin1Char(' ') + unit + QStringLiteral("; ") + valueCaption + QStringLiteral(" = ") + f2(value) +
           QLatin1Char(';');
}

// Takes the value in percent, not as a fraction: 12.5 shows as 12.50 %.
QString HistogramHoverText(const QString& caption, double percent)
{
    return quoted(caption) + QStringLiteral("; ") + f2(percent) + QStringLiteral(" %;");
}

QString MapHoverText(const QString& caption, const ToolWords& words, const ProjectXY& at)
{
    return quoted(caption) + QStringLiteral("; ") + words.Longitude + QStringLiteral(": ") + at.X +
           QStringLiteral("; ") + words.Latitude + QStringLiteral(": ") + at.Y + QLatin1Char(';');
}

// This text and the three after it are fixed German and do not follow the text table.
QString ReadyText()
{
    return QStringLiteral("Bereit");
}

QString UnchangedText()
{
    return QStringLiteral("Nicht geändert");
}

QString GeolineMoveText()
{
    return QStringLiteral("Geolinie verschieben");
}

QString GeolineRotateText()
{
    return QStringLiteral("Geolinie drehen");
}

} // namespace MouseTools
