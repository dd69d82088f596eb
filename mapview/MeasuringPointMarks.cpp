/*
 * Draws each measuring point as a two-colour ring with its name beside it, and keeps point colours
 * below pure white. Drawing runs point by point: filter by display mode and layer, drop positions
 * that are not finite, convert to pixels, draw the ring, then place the name by the side that the
 * view's rotation gives. The painter is saved before the loop and restored after it, so the
 * caller's font, pens and background come back unchanged.
 */
#include "mapview/MeasuringPointMarks.h"

#include "core/DiagnosticLogs.h"
#include "core/DrawTextFormat.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Colours are compared as plain integers, so a value with bits above the low 24, such as
// 0x01000000, also counts as white and becomes 0x00FFFFFE.
constexpr uint32_t kWhiteRef = 0x00FFFFFFu;
constexpr uint32_t kAlmostWhiteRef = 0x00FFFFFEu;

} // namespace

int MeasuringPointLabelSide(int stored, double rotation)
{
    return RotatedLabelSide(stored, rotation);
}

bool AvoidPureWhite(QList<MeasuringPoint>& points)
{
    bool changed = false;
    for (MeasuringPoint& p : points) {
        // Tested before the clamping below, which would erase the evidence.
        if (p.BackColour >= kWhiteRef || p.TextColour >= kWhiteRef)
            changed = true;
        p.BackColour = std::min(p.BackColour, kAlmostWhiteRef);
        p.TextColour = std::min(p.TextColour, kAlmostWhiteRef);
    }
    return changed;
}

void DrawMeasuringPointMarks(QPainter& painter, const GraphicWindowState& s,
                             const QList<MeasuringPoint>& points, int32_t currentLayer, int b)
{
    // All sizes are multiples of b, so a zero or negative scale counts as 1.
    b = std::max(b, 1);
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(9 * b);
    font.setWeight(QFont::ExtraLight);
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const MeasuringPoint& p : points) {
        if (p.DisplayMode == 1)
            continue;
        // Modes other than 0 and 1 pass both tests and show on every layer.
        if (p.DisplayMode == 0 && p.RollerValues[MeasuringPoint::RollerLayer] != currentLayer)
            continue;
        // A damaged file's point without a position has no pixel: the transform would put it at the centre.
        if (!std::isfinite(p.Latitude) || !std::isfinite(p.Longitude))
            continue;
        const QPoint at = LatLonToPixel(s, p.Longitude, p.Latitude);
        // Clamped again because the list is const here and need not have gone through
        // AvoidPureWhite.
        const QColor back = ColorFromRef(std::min(p.BackColour, kAlmostWhiteRef));
        const QColor text = ColorFromRef(std::min(p.TextColour, kAlmostWhiteRef));
        const int r = 7 * b;
        const QRect circle(at.x() - r, at.y() - r, 2 * r + 1, 2 * r + 1);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the outline: with b = 2 the radius is 14 and the band covers about
        // 9 to 19 pixels from the point. The name starts at 14 + 8 = 22, clear of the band.
        painter.setPen(QPen(back, 5 * b));
        painter.drawEllipse(circle);
        painter.setPen(QPen(text, b));
        painter.drawEllipse(circle);

        const int tw = metrics.boundingRect(p.Name).width();
        const int th = metrics.height();
        QRect label;
        // The outline measured above can be narrower than the text runs (at printer scale by several
        // pixels): the name is placed by the rectangle but never cut at it.
        int align = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
        switch (MeasuringPointLabelSide(p.TextAlignment, s.View.Rotation)) {
        case 1: // left
            label = QRect(at.x() - r - 4 * b - tw, at.y() - th / 2, tw, th);
            align |= Qt::AlignRight;
            break;
        case 2: // above
            label = QRect(at.x() - tw / 2, at.y() - r - 4 * b - th, tw, th);
            align |= Qt::AlignHCenter;
            break;
        case 3: // below
            label = QRect(at.x() - tw / 2, at.y() + r + 4 * b, tw, th);
            align |= Qt::AlignHCenter;
            break;
        default: // right
            label = QRect(at.x() + r + 4 * b, at.y() - th / 2, tw, th);
            align |= Qt::AlignLeft;
            break;
        }
        painter.setPen(text);
        // Opaque mode makes the text fill its own background with the back colour.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(back);
        DrawTextGlb(painter, p.Name, label, align);
        painter.setBackgroundMode(Qt::TransparentMode);
    }
    painter.restore();
}
