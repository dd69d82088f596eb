#include "app/controls/Kompass.h"

#include "core/TextHelpers.h"
#include "core/WindowTransform.h"
#include "mapview/MapNavigation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <array>
#include <cmath>
#include <numbers>

namespace {

QPoint rounded(QPointF p)
{
    return {static_cast<int>(RoundHalfAway(p.x())), static_cast<int>(RoundHalfAway(p.y()))};
}

} // namespace

Kompass::Kompass(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Kompass"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Kompass::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const double rotation = mHandlers.Rotation ? mHandlers.Rotation() : NorthUpRotation;
    const int cx = width() / 2;
    const int cy = height() / 2;
    const int r = width() / 2 - 4;
    if (r <= 0)
        return; // too narrow for a needle

    // The rose: a ring with a tick every 45 degrees, and a light east-west needle, all turned with the map.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(cx, cy), r, r);
    for (int k = 0; k < 8; ++k) {
        std::array<QPointF, 2> tick = {QPointF(cx + r, cy), QPointF(cx + r - (k % 2 == 0 ? 6 : 3), cy)};
        MapNavigation::RotatePoints(cx, cy, rotation + k * std::numbers::pi / 4, tick);
        p.drawLine(tick[0], tick[1]);
    }
    std::array<QPointF, 4> cross = {QPointF(cx, cy - r * 0.6), QPointF(cx - 3, cy), QPointF(cx, cy + r * 0.6),
                                    QPointF(cx + 3, cy)};
    MapNavigation::RotatePoints(cx, cy, rotation, cross);
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawPolygon(cross.data(), 4);

    // The needle: tip A (north, dark), sides B and D, tail C (grey).
    std::array<QPointF, 4> needle = {QPointF(cx + r, cy), QPointF(cx, cy + 5), QPointF(cx - r, cy),
                                     QPointF(cx, cy - 5)};
    MapNavigation::RotatePoints(cx, cy, rotation, needle);
    const QPoint a = rounded(needle[0]), b = rounded(needle[1]), c = rounded(needle[2]),
                 d = rounded(needle[3]);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor dark(10, 10, 10), grey(128, 128, 128);
    p.setPen(QPen(dark, 1));
    p.setBrush(dark);
    p.drawPolygon(QPolygon({a, b, d}));
    p.setPen(QPen(grey, 1));
    p.setBrush(grey);
    p.drawPolygon(QPolygon({b, c, d}));
}

void Kompass::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && mHandlers.Clicked)
        mHandlers.Clicked();
    QWidget::mousePressEvent(event);
}

void Kompass::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Not passed on: the default handling would take it for a second press, a second turn.
    if (event->button() == Qt::LeftButton && mHandlers.DoubleClicked)
        mHandlers.DoubleClicked();
    event->accept();
}
