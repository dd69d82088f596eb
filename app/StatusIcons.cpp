/*
 * Paints small status pictures from vector shapes on a transparent square. StatusIconPicture
 * scales the painter so that the helpers can work in one fixed grid at any pixel size, then picks
 * a helper by control id: table lookups for lamps and drum modes, a switch for the rest. Pen and
 * brush carry over from one shape to the next, so each helper sets its own before drawing.
 */
#include "app/StatusIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <numbers>

namespace {

const QColor kInk(40, 40, 40);
const QColor kSteel(150, 158, 168);

QPen ink(double width, const QColor& colour = kInk)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Every picture is drawn on a grid of 18 x 18 units.

void lamp(QPainter& p, int quality)
{
    const QColor colour = GpsQualityColour(quality);
    // The gradient starts up and left of the lamp's middle at (9, 9), which puts the bright spot
    // off centre like a reflection.
    QRadialGradient glow(QPointF(7, 7), 9);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour);
    p.setPen(ink(1.0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(9, 9), 7.5, 7.5);
    // The dots around the middle count the quality, so the lamps differ by more than their colour.
    p.setPen(Qt::NoPen);
    p.setBrush(quality >= 4 && quality <= 5 ? QColor(20, 20, 20) : QColor(255, 255, 255));
    const int dots = std::min(quality, 9);
    for (int i = 0; i < dots; ++i) {
        // Nine slots 40 degrees apart, clockwise from the top, because y grows downwards. Slot 0
        // lies at (9, 4.4); quality 3 fills 0, 40 and 80 degrees, and quality 0 draws no dot.
        const double a = 2.0 * std::numbers::pi * i / 9.0 - std::numbers::pi / 2.0;
        p.drawEllipse(QPointF(9 + 4.6 * std::cos(a), 9 + 4.6 * std::sin(a)), 1.0, 1.0);
    }
}

// The centre (9, 11) and radius 6 leave room above for the motion marks. The tread and hub in
// mode() are placed around the same centre, so the two must move together.
void drum(QPainter& p, const QColor& face)
{
    p.setPen(ink(1.1));
    p.setBrush(face);
    p.drawEllipse(QPointF(9, 11), 6, 6);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(9, 11), 1.2, 1.2);
}

void mode(QPainter& p, int index)
{
    switch (index) {
    case 0: // vibration: a drum shaken up and down
        drum(p, kSteel);
        p.setPen(ink(1.2, QColor(200, 30, 30)));
        p.drawPolyline(QPolygonF({QPointF(1, 2), QPointF(3, 4), QPointF(1, 6), QPointF(3, 8)}));
        p.drawPolyline(QPolygonF({QPointF(15, 2), QPointF(17, 4), QPointF(15, 6), QPointF(17, 8)}));
        break;
    case 1: { // oscillation: a drum rocked to and fro
        drum(p, kSteel);
        p.setPen(ink(1.2, QColor(30, 90, 200)));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock: this
        // arc runs over the top from 40 to 140 degrees. Its ends, near (14.4, 4.5) and (3.6, 4.5),
        // lie under the two arrowheads.
        p.drawArc(QRectF(2, 2, 14, 14), 40 * 16, 100 * 16);
        p.setBrush(QColor(30, 90, 200));
        p.drawPolygon(QPolygonF({QPointF(3.5, 5.5), QPointF(2, 2.5), QPointF(5.5, 3.5)}));
        p.drawPolygon(QPolygonF({QPointF(14.5, 5.5), QPointF(16, 2.5), QPointF(12.5, 3.5)}));
        break;
    }
    case 2: // static, steel drum
        drum(p, kSteel);
        p.setPen(ink(1.2));
        p.drawLine(QPointF(1, 17.5), QPointF(17, 17.5));
        break;
    default: // static, rubber drum: a tyre with tread
        drum(p, QColor(45, 45, 45));
        p.setPen(ink(1.0, QColor(160, 160, 160)));
        // Eight short strokes, 45 degrees apart, stay between radius 4.2 and 5.6, just inside the
        // drum's outline at 6.
        for (int i = 0; i < 8; ++i) {
            const double a = 2.0 * std::numbers::pi * i / 8.0;
            p.drawLine(QPointF(9 + 4.2 * std::cos(a), 11 + 4.2 * std::sin(a)),
                       QPointF(9 + 5.6 * std::cos(a), 11 + 5.6 * std::sin(a)));
        }
        // This larger hub covers the small dark one that drum() has already drawn.
        p.setBrush(QColor(200, 200, 200));
        p.setPen(ink(0.8));
        p.drawEllipse(QPointF(9, 11), 2, 2);
        break;
    }
}

void asphalt(QPainter& p)
{
    // A black, hot layer: heat rising from it.
    p.setPen(ink(1.0));
    p.setBrush(QColor(35, 35, 35));
    p.drawRect(QRectF(1, 11, 16, 5));
    p.setBrush(QColor(120, 100, 80));
    p.drawRect(QRectF(1, 16, 16, 1.5));
    p.setPen(ink(1.1, QColor(220, 90, 20)));
    p.setBrush(Qt::NoBrush);
    for (double x : {4.0, 9.0, 14.0}) {
        QPainterPath heat;
        heat.moveTo(x, 9.5);
        // The control points pull first left, then right, which bends each line into an S above
        // the layer.
        heat.cubicTo(x - 2, 7.5, x + 2, 5.5, x, 2);
        p.drawPath(heat);
    }
}

void earthwork(QPainter& p)
{
    // A heap of soil with stones.
    QPainterPath heap;
    heap.moveTo(1, 16);
    // The curve does not reach its control points at y = 6; its top is at (16 + 18 + 18 + 16) / 8
    // = 8.5, so the stones must stay below that.
    heap.cubicTo(4, 6, 14, 6, 17, 16);
    heap.closeSubpath();
    p.setPen(ink(1.0));
    p.setBrush(QColor(150, 100, 50));
    p.drawPath(heap);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 190, 170));
    for (const QPointF& c : {QPointF(6, 13), QPointF(10, 11), QPointF(12.5, 14)})
        p.drawEllipse(c, 1.3, 1.1);
    p.setPen(ink(1.0));
    p.drawLine(QPointF(0.5, 16.5), QPointF(17.5, 16.5));
}

void roller(QPainter& p)
{
    // A road roller from the side: the drum in front, the cab and the rear wheel.
    p.setPen(ink(0.9));
    p.setBrush(QColor(240, 190, 30));
    p.drawRect(QRectF(5, 7, 10, 5));
    p.drawRect(QRectF(9, 2.5, 5, 4.5));
    p.setBrush(QColor(190, 220, 240));
    p.drawRect(QRectF(10, 3.5, 3, 2.5));
    // Drum and wheel come after the body so that they cover its lower edge. Both end at y = 16.5
    // (12.5 + 4 and 13.5 + 3) and so stand on the same ground.
    p.setBrush(kSteel);
    p.drawEllipse(QPointF(4.5, 12.5), 4, 4);
    p.setBrush(QColor(45, 45, 45));
    p.drawEllipse(QPointF(14, 13.5), 3, 3);
}

void speedometer(QPainter& p)
{
    p.setPen(ink(1.0));
    p.setBrush(QColor(250, 250, 245));
    // The upper half of a circle around (9, 11), the point from which ticks and needle are also
    // measured.
    p.drawPie(QRectF(1, 3, 16, 16), 0, 180 * 16);
    p.setPen(ink(0.8));
    for (int i = 0; i <= 4; ++i) {
        const double a = std::numbers::pi * i / 4.0;
        p.drawLine(QPointF(9 - 6.8 * std::cos(a), 11 - 6.8 * std::sin(a)),
                   QPointF(9 - 5.2 * std::cos(a), 11 - 5.2 * std::sin(a)));
    }
    p.setPen(ink(1.4, QColor(200, 30, 30)));
    // The needle is fixed: the picture is a symbol and takes no measured speed.
    p.drawLine(QPointF(9, 11), QPointF(13.5, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(9, 11), 1.3, 1.3);
}

void warning(QPainter& p)
{
    p.setPen(ink(1.0, QColor(120, 90, 0)));
    p.setBrush(QColor(250, 200, 30));
    p.drawPolygon(QPolygonF({QPointF(9, 1.5), QPointF(17, 16), QPointF(1, 16)}));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(8, 6), QPointF(10, 6), QPointF(9.5, 11.5), QPointF(8.5, 11.5)}));
    p.drawEllipse(QPointF(9, 13.5), 1.1, 1.1);
}

void error(QPainter& p)
{
    p.setPen(ink(1.0, QColor(120, 0, 0)));
    p.setBrush(QColor(215, 30, 30));
    p.drawEllipse(QPointF(9, 9), 8, 8);
    p.setPen(ink(2.4, Qt::white));
    p.drawLine(QPointF(5.5, 5.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 5.5), QPointF(5.5, 12.5));
}

// The position in the table is the quality passed to lamp(), so the order matters: 1549 at index 1
// means quality 1.
constexpr std::array<int, 10> kGpsLamps = {1532, 1549, 1550, 1551, 1552, 1553, 1554, 1555, 1556, 1557};
// Here the index is the case number in mode(); front and rear ids at the same index give the same
// picture.
constexpr std::array<int, 4> kFrontModes = {1535, 1540, 1542, 1544};
constexpr std::array<int, 4> kRearModes = {1536, 1541, 1543, 1545};

} // namespace

QColor GpsQualityColour(int quality)
{
    // No fix, plain GPS, differential, precise, RTK fixed, RTK float, estimated, manual, simulated, other.
    static const std::array<QColor, 10> colours = {
        QColor(200, 30, 30),  QColor(240, 140, 20), QColor(240, 200, 30), QColor(230, 220, 60),
        QColor(30, 170, 50),  QColor(150, 200, 40), QColor(170, 130, 90), QColor(90, 120, 200),
        QColor(160, 90, 190), QColor(120, 120, 120)};
    // The range is checked before the cast, as -1 would otherwise become a huge index.
    return colours[static_cast<std::size_t>(quality >= 0 && quality <= 9 ? quality : 0)];
}

QPixmap StatusIconPicture(int controlId, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it must be cleared first; an unknown id returns just
    // this empty square.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 18.0, size / 18.0);
    for (std::size_t q = 0; q < kGpsLamps.size(); ++q)
        if (kGpsLamps[q] == controlId)
            lamp(p, static_cast<int>(q));
    for (std::size_t m = 0; m < 4; ++m)
        if (kFrontModes[m] == controlId || kRearModes[m] == controlId)
            mode(p, static_cast<int>(m));
    // Ids drawn by the loops above match no case here and keep their picture.
    switch (controlId) {
    case 1533:
        roller(p);
        break;
    case 1534:
        speedometer(p);
        break;
    case 1537:
    case 1538:
        asphalt(p);
        break;
    case 1546:
    case 1547:
        earthwork(p);
        break;
    case 1531:
        warning(p);
        break;
    case 1548:
        error(p);
        break;
    default:
        break;
    }
    return pm;
}
