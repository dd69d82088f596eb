#include "planning/GeolineDrawing.h"

#include "core/DiagnosticLogs.h"
#include "core/DrawTextFormat.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "planning/GeolineSet.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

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
        for (std::size_t j = 0; j < tracks; ++j) {
            QPolygon run;
            auto flush = [&painter, &run] {
                if (run.size() > 1)
                    painter.drawPolyline(run);
                run.clear();
            };
            for (const GeolineStation& s : d.Stations) {
                if (s.Origin != 0)
                    continue;
                if (j >= s.Points.size()) {
                    flush();
                    continue;
                }
                const GeolinePoint& p = s.Points[j];
                const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);
                if (j == 0 && h > 0)
                    painter.fillRect(QRect(at.x() - h, at.y() - h, 2 * h, 2 * h), colour);
                run << at;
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
            DrawTextGlb(painter, s.Name, QRect(box.Left, box.Top, width, height),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
            last = box; // also when the text lock was busy and nothing was drawn
        }
    }
    painter.restore();
}
