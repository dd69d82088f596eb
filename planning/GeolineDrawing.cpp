#include "planning/GeolineDrawing.h"

#include "core/DiagnosticLogs.h"
#include "core/DrawTextFormat.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "planning/GeolineSet.h"

#include <QLineF>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr uint32_t kLabelBackground = 0x00FFFFFEu; //!< 0x00BBGGRR: red 254, so the mask sees the label

// A label's rectangle in the platform's convention: right and bottom are the first pixels outside.
struct LabelBox
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

bool within(int v, int low, int high)
{
    return v >= low && v <= high;
}

// The corner test: a top or bottom edge within the last label's rows and a left or right edge within its
// columns.
bool overlaps(const LabelBox& a, const LabelBox& last)
{
    const bool rows = within(a.Top, last.Top, last.Bottom) || within(a.Bottom, last.Top, last.Bottom);
    const bool columns = within(a.Left, last.Left, last.Right) || within(a.Right, last.Left, last.Right);
    return rows && columns;
}

// `LatLonToPixel` holds a far position at +-`PixelLimit` from the centre each way, which turns a line towards
// it; such a line is drawn from the exact positions, cut to this far around the centre.
constexpr double kFarLineBound = 1 << 22;

bool beyondPixelRange(const GraphicWindowState& window, QPoint at)
{
    return std::abs(at.x() - window.View.CentrePixelX) >= PixelLimit ||
           std::abs(at.y() - window.View.CentrePixelY) >= PixelLimit;
}

QPointF offsetFromCentre(const WindowView& v, const GeolinePoint& p)
{
    const auto [x, y] = PixelOffsetFromCentre(v, p.Longitude, p.Latitude);
    return {x, y};
}

// The part of the segment from offset a to offset b within +-bound each way (Liang-Barsky); none when it
// passes outside or an end is no number.
std::optional<QLineF> clippedSegment(QPointF a, QPointF b, double bound)
{
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
        return std::nullopt;
    const double start[2] = {a.x(), a.y()};
    const double step[2] = {b.x() - a.x(), b.y() - a.y()};
    double t0 = 0.0;
    double t1 = 1.0;
    for (int axis = 0; axis < 2; ++axis) {
        for (const double sign : {-1.0, 1.0}) {
            // sign * (start + t * step) <= bound
            const double p = sign * step[axis];
            const double q = bound - sign * start[axis];
            if (p == 0.0) {
                if (q < 0.0)
                    return std::nullopt;
                continue;
            }
            const double r = q / p;
            if (p < 0.0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
    }
    if (!(t0 <= t1))
        return std::nullopt;
    const QPointF d = b - a;
    return QLineF(a + t0 * d, a + t1 * d);
}

} // namespace

void DrawGeolines(const GraphicWindowState& window, QPainter& painter, const GeolineSnapshot& geolines,
                  int halfSize, bool solid, int penWidth)
{
    if (geolines.Lines.empty())
        return;
    const int h = std::max(halfSize, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const GeolineDescription& d : geolines.Lines) {
        const QColor colour = ColorFromRef(d.LineColour);
        QPen pen(colour, std::max(penWidth, 1), solid ? Qt::SolidLine : Qt::DotLine, Qt::FlatCap,
                 Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The tracks that exist: every file station has the same number of points.
        std::size_t tracks = 0;
        for (const GeolineStation& s : d.Stations)
            if (s.Origin == 0)
                tracks = std::max(tracks, s.Points.size());
        tracks = std::min(tracks, static_cast<std::size_t>(std::max(d.PointsPerStation, 1)));
        const QPointF centre(window.View.CentrePixelX, window.View.CentrePixelY);
        for (std::size_t j = 0; j < tracks; ++j) {
            QPolygon run;
            auto flush = [&painter, &run] {
                if (run.size() > 1)
                    painter.drawPolyline(run);
                run.clear();
            };
            bool havePrevious = false;
            bool previousFar = false;
            QPointF previousOffset;
            for (const GeolineStation& s : d.Stations) {
                if (s.Origin != 0)
                    continue;
                if (j >= s.Points.size()) {
                    flush();
                    havePrevious = false;
                    continue;
                }
                const GeolinePoint& p = s.Points[j];
                const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);
                if (j == 0 && h > 0)
                    painter.fillRect(QRect(at.x() - h, at.y() - h, 2 * h, 2 * h), colour);
                const bool far = beyondPixelRange(window, at);
                const QPointF offset = far ? offsetFromCentre(window.View, p) : QPointF(at) - centre;
                if (havePrevious && (far || previousFar)) {
                    flush();
                    if (const std::optional<QLineF> piece =
                            clippedSegment(previousOffset, offset, kFarLineBound))
                        painter.drawLine(piece->translated(centre));
                }
                if (!far)
                    run << at;
                havePrevious = true;
                previousFar = far;
                previousOffset = offset;
            }
            flush();
        }
    }
    if (geolines.EditMode && geolines.Current >= 0 &&
        geolines.Current < static_cast<int>(geolines.Lines.size())) {
        const GeolineDescription& d = geolines.Lines[static_cast<std::size_t>(geolines.Current)];
        if (d.ReferenceStation >= 0 && d.ReferenceStation < static_cast<int>(d.Stations.size()) &&
            !d.Stations[static_cast<std::size_t>(d.ReferenceStation)].Points.empty()) {
            const GeolinePoint& p = d.Stations[static_cast<std::size_t>(d.ReferenceStation)].Points[0];
            const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(QRect(at.x() - 2 * h, at.y() - 2 * h, 4 * h, 4 * h), Qt::white);
        }
    }
    painter.restore();
}

void DrawStationNames(const GraphicWindowState& window, QPainter& painter, const GeolineSnapshot& geolines,
                      int scale)
{
    if (!geolines.ShowStationNames || geolines.Lines.empty())
        return;
    const int f = std::max(scale, 1);
    const int w = window.RasterWidth;
    const int hw = window.RasterHeight;
    painter.save();
    painter.setFont(ControlFont(9 * f));
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ColorFromRef(kLabelBackground));
    for (const GeolineDescription& d : geolines.Lines) {
        if (d.ShowStationNames == 0)
            continue;
        const int height = d.LabelHeight * f;
        const int side = RotatedLabelSide(d.TextAlignment, window.View.Rotation);
        const int dy = side == 2 ? -4 * f - height : side == 3 ? 4 * f : -height / 2;
        LabelBox last;
        for (const GeolineStation& s : d.Stations) {
            if (s.Origin != 0 || s.Points.empty())
                continue;
            const int width = s.LabelWidth * f;
            const QPoint at = LatLonToPixel(window, s.Points[0].Longitude, s.Points[0].Latitude);
            const int dx = side == 1 ? -4 * f - width : (side == 2 || side == 3) ? -width / 2 : 4 * f;
            LabelBox box;
            box.Left = at.x() + dx;
            box.Top = at.y() + dy;
            box.Right = box.Left + width;
            box.Bottom = box.Top + height;
            const bool visible = box.Top < hw && box.Bottom > 0 && box.Left < w && box.Right > 0;
            if (!visible || overlaps(box, last))
                continue;
            // The box is the screen measure times the scale; the larger font can run wider than that (at
            // printer scale by several pixels), so the name is placed by the box but never cut at it.
            DrawTextGlb(painter, s.Name, QRect(box.Left, box.Top, width, height),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip);
            last = box; // also when the text lock was busy and nothing was drawn
        }
    }
    painter.restore();
}
