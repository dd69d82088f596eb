/*
 * Paints the program's button pictures at run time with QPainter instead of loading image files.
 * CommandIcon goes through toolbarPixmap, which scales a 32 x 32 unit grid to the wanted pixel
 * size and hands the painter to drawToolbarPicture or drawEndlessLoop; ButtonIcon paints straight
 * onto a 32 pixel pixmap without scaling. The small helpers (magnifier, sheet, globe, folder,
 * funnel) draw parts that one or more pictures use and leave their pen and brush set on the
 * painter, so the order of calls inside a picture matters. Nothing is cached: each call paints
 * anew. QPixmap and QPainter on it need a running GUI application.
 */
#include "app/CommandIcons.h"

#include "app/CommandIds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <array>

namespace {

// A new QPixmap has undefined content, so it is filled before anything is painted. The transparent
// ground lets the button's own face show around the picture.
QPixmap blank(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// Paints on a pixmap and painter of its own, so ButtonIcon can call it while its own painter is
// still active on another pixmap.
QPixmap triangle(int size, bool up)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The margin is 15 percent on each side. For size 14 it is 2.1, so the upward triangle has its
    // tip at (7, 2.1) and its base at y = 11.9.
    const double m = size * 0.15;
    if (up) {
        path.moveTo(size / 2.0, m);
        path.lineTo(size - m, size - m);
        path.lineTo(m, size - m);
    } else {
        path.moveTo(m, m);
        path.lineTo(size - m, m);
        path.lineTo(size / 2.0, size - m);
    }
    path.closeSubpath();
    p.fillPath(path, Qt::black);
    return pm;
}

// --- Toolbar pictures, drawn on a grid of 32 x 32 units and scaled to the button ----------------

const QColor kInk(40, 40, 40);
const QColor kPaper(252, 252, 248);
const QColor kBlue(40, 100, 190);
const QColor kRed(205, 35, 35);
const QColor kGreen(40, 150, 60);
const QColor kYellow(240, 195, 40);

// The width is in the painter's units, so it scales with the picture: 2.0 is one pixel wide in a
// 16 pixel icon. Round caps reach half the width past both ends of a line, so a line of width 3
// from x = 8 to 18 covers 6.5 to 19.5. Coordinates near the edge of the grid have to leave room
// for that.
QPen ink(double width = 2.0, const QColor& colour = kInk)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The handle runs from the rim to the fixed point (30, 30). It lies on the diagonal only when the
// centre has equal x and y, as in both calls here. On return the pen is the thick brown one of the
// handle, so a caller that draws on must set its own.
void magnifier(QPainter& p, const QPointF& centre, double radius)
{
    p.setPen(ink(2.5));
    p.setBrush(QColor(215, 235, 250));
    p.drawEllipse(centre, radius, radius);
    // 0.7071 is the cosine of 45 degrees, which gives the rim's point at the lower right. With
    // centre 13 and radius 10 the handle starts at 13 + 7.07 + 1.5 = 21.57 in x and y, just
    // outside the lens.
    const double d = radius * 0.7071;
    p.setPen(ink(5.0, QColor(110, 70, 30)));
    p.drawLine(QPointF(centre.x() + d + 1.5, centre.y() + d + 1.5), QPointF(30, 30));
}

// The page outline skips the upper right corner by 7 units and two lines then draw the fold there.
// The rectangle must be clearly wider and higher than 7 units, or the fold would cross the other
// edges.
void sheet(QPainter& p, const QRectF& r)
{
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - 7, r.top());
    page.lineTo(r.right(), r.top() + 7);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(ink(1.8));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawLine(QPointF(r.right() - 7, r.top()), QPointF(r.right() - 7, r.top() + 7));
    p.drawLine(QPointF(r.right() - 7, r.top() + 7), QPointF(r.right(), r.top() + 7));
}

void globe(QPainter& p, const QPointF& c, double r)
{
    p.setPen(ink(1.8, QColor(20, 70, 140)));
    p.setBrush(QColor(120, 180, 235));
    p.drawEllipse(c, r, r);
    // The meridian ellipse and the two axes are outlines only. The brush stays off on return, so a
    // caller that wants a filled shape next has to set one.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

// The pen set here stays on the painter: ID_FILE_OPEN draws its front flap with it and changes the
// brush only.
void folder(QPainter& p, const QColor& colour)
{
    p.setPen(ink(1.6));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF(
        {QPointF(2, 8), QPointF(11, 8), QPointF(14, 11), QPointF(26, 11), QPointF(26, 27), QPointF(2, 27)}));
}

// The spout spans x = 13 to 19 and ends in a slanted cut. The space to its right stays free for
// the drops of the filter buttons.
void funnel(QPainter& p)
{
    QPainterPath f;
    f.moveTo(3, 4);
    f.lineTo(29, 4);
    f.lineTo(19, 16);
    f.lineTo(19, 28);
    f.lineTo(13, 24);
    f.lineTo(13, 16);
    f.closeSubpath();
    p.setPen(ink(1.8));
    p.setBrush(QColor(245, 170, 30));
    p.drawPath(f);
}

// Expects a fresh painter already scaled to the 32 unit grid. Pen, brush and, for some pictures,
// the transform are left changed, so one painter serves one picture only. Later shapes cover
// earlier ones, which is why backgrounds come first in each case.
void drawToolbarPicture(QPainter& p, int command)
{
    using namespace Cmd;
    switch (command) {
    case ID_EDIT_HAND: { // an open hand
        p.setPen(ink(1.6));
        p.setBrush(QColor(245, 205, 160));
        // The four fingers stand 4.2 units apart, at x = 9, 13.2, 17.4 and 21.6. The two outer
        // ones start at y = 7 and the inner ones at y = 3. The palm is painted after them and
        // covers their lower ends.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(9 + 4.2 * i, 3 + (i == 0 || i == 3 ? 4 : 0), 4, 16), 2, 2);
        p.drawRoundedRect(QRectF(9, 13, 17, 15), 5, 5);
        QTransform t;
        t.translate(9, 21);
        t.rotate(-50);
        // The true combines the thumb's transform with the grid scale already on the painter.
        // Without it the thumb would be drawn in raw pixels, at the wrong place and size for a 16
        // or 24 pixel icon. It is the last shape, so the transform need not be taken back.
        p.setTransform(t, true);
        p.drawRoundedRect(QRectF(-2, -10, 4.5, 11), 2, 2);
        break;
    }
    case ID_EDIT_FERNGLAS: // binoculars
        p.setPen(ink(1.6));
        p.setBrush(QColor(70, 70, 80));
        p.drawRoundedRect(QRectF(5, 6, 8, 12), 2, 2);
        p.drawRoundedRect(QRectF(19, 6, 8, 12), 2, 2);
        p.drawRect(QRectF(12, 10, 8, 4));
        p.setBrush(QColor(110, 170, 230));
        p.drawEllipse(QPointF(9, 22), 7, 7);
        p.drawEllipse(QPointF(23, 22), 7, 7);
        break;
    case ID_EDIT_LINEAL: { // a ruler across the button
        // With the origin in the middle of the grid and the axes turned by 45 degrees, the ruler
        // can be given as an upright rectangle around (0, 0).
        p.translate(16, 16);
        p.rotate(-45);
        p.setPen(ink(1.6));
        p.setBrush(kYellow);
        p.drawRect(QRectF(-16, -5.5, 32, 11));
        // Seven marks from -12 to 12. Those at -8, 0 and 8 are divisible by 8 and reach down to
        // 0.5; the ones at -12, -4, 4 and 12 stop at -2.
        for (int i = -12; i <= 12; i += 4)
            p.drawLine(QPointF(i, -5.5), QPointF(i, i % 8 == 0 ? 0.5 : -2));
        break;
    }
    case ID_PRINT_WINDOW: // a printer with a sheet
        p.setPen(ink(1.6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 19, 16, 10));
        p.drawLine(QPointF(11, 23), QPointF(21, 23));
        p.drawLine(QPointF(11, 26), QPointF(19, 26));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
        break;
    case ID_EDIT_CUT: { // a section: a line with an arrow head over the ground's profile
        QPainterPath ground;
        ground.moveTo(2, 29);
        ground.lineTo(2, 24);
        ground.cubicTo(9, 17, 14, 28, 20, 22);
        ground.cubicTo(24, 18, 27, 21, 30, 19);
        ground.lineTo(30, 29);
        ground.closeSubpath();
        p.setPen(ink(1.4));
        p.setBrush(QColor(170, 120, 70));
        p.drawPath(ground);
        p.setPen(ink(2.6, kRed));
        p.drawLine(QPointF(3, 15), QPointF(27, 4));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF({QPointF(29, 3), QPointF(21, 3.5), QPointF(25, 10)}));
        break;
    }
    case ID_ANSICHT_ZOOM_PLUS:
    case ID_ANSICHT_ZOOM_MINUS: // a magnifier with plus or minus
        magnifier(p, QPointF(13, 13), 10);
        p.setPen(ink(3, kInk));
        // The bar of the minus sign serves both commands; the plus only adds the upright stroke.
        // The pen has to be set after magnifier, which leaves the handle's pen behind.
        p.drawLine(QPointF(8, 13), QPointF(18, 13));
        if (command == ID_ANSICHT_ZOOM_PLUS)
            p.drawLine(QPointF(13, 8), QPointF(13, 18));
        break;
    case ID_ANSICHT_ZOOM_SYNCHRON: // two windows bound by a double arrow
        p.setPen(ink(1.6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2, 6, 11, 20));
        p.drawRect(QRectF(19, 6, 11, 20));
        p.setBrush(QColor(110, 170, 230));
        p.drawRect(QRectF(2, 6, 11, 4));
        p.drawRect(QRectF(19, 6, 11, 4));
        p.setPen(ink(2, kRed));
        // The shaft ends at x = 10 and 22, inside the two heads, whose tips are at 8 and 24. The
        // round ends of the line therefore don't blunt the tips.
        p.drawLine(QPointF(10, 18), QPointF(22, 18));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF({QPointF(8, 18), QPointF(12, 15), QPointF(12, 21)}));
        p.drawPolygon(QPolygonF({QPointF(24, 18), QPointF(20, 15), QPointF(20, 21)}));
        break;
    case ID_EDIT_ZOOM: { // a magnifier over a dashed area
        QPen dash = ink(1.6, kBlue);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, 22, 18));
        // Painted after the dashed frame, so that the filled lens hides the part of the frame
        // behind it.
        magnifier(p, QPointF(17, 17), 7);
        break;
    }
    case ID_ZOOM_ANPASSEN: { // data points with four corners around them
        p.setPen(ink(1.0));
        p.setBrush(kGreen);
        for (const QPointF& d :
             {QPointF(12, 13), QPointF(17, 11), QPointF(20, 17), QPointF(14, 19), QPointF(17, 21)})
            p.drawEllipse(d, 2.2, 2.2);
        p.setPen(ink(2.6, kBlue));
        // Each row is a corner point followed by the directions of its two arms. {29, 3, -1, 1} is
        // the upper right one: its arms run from (29, 3) to (22, 3) and to (29, 10).
        constexpr std::array<std::array<double, 4>, 4> corners = {
            {{3, 3, 1, 1}, {29, 3, -1, 1}, {3, 29, 1, -1}, {29, 29, -1, -1}}};
        for (const auto& [x, y, dx, dy] : corners) {
            p.drawLine(QPointF(x, y), QPointF(x + 7 * dx, y));
            p.drawLine(QPointF(x, y), QPointF(x, y + 7 * dy));
        }
        break;
    }
    case ID_EDIT_POSITION: // the point-analysis pin: a red flag on a pole
        p.setPen(ink(2.4));
        p.drawLine(QPointF(9, 29), QPointF(9, 3));
        p.drawLine(QPointF(4, 29), QPointF(14, 29));
        p.setPen(ink(1.4));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF({QPointF(10, 3), QPointF(28, 8), QPointF(10, 14)}));
        break;
    case ID_FILE_NEW: // a fresh page with a spark
        sheet(p, QRectF(6, 3, 20, 26));
        p.setPen(ink(2, kYellow.darker(130)));
        // Four strokes through (9, 7), turned by 0, 45, 90 and 135 degrees, give a star of eight
        // rays. Only the end points are mapped here, so the painter's own transform stays as it
        // was.
        for (int i = 0; i < 4; ++i) {
            QTransform t;
            t.translate(9, 7);
            t.rotate(45 * i);
            p.drawLine(t.map(QPointF(-5, 0)), t.map(QPointF(5, 0)));
        }
        break;
    case ID_FILE_OPEN: // an open folder
        folder(p, QColor(215, 165, 50));
        p.setBrush(kYellow);
        p.drawPolygon(QPolygonF({QPointF(7, 15), QPointF(31, 15), QPointF(26, 27), QPointF(2, 27)}));
        break;
    case ID_ADD_TO_PROJECT: // a folder with a plus
        folder(p, kYellow);
        p.setPen(ink(3.5, kGreen));
        p.drawLine(QPointF(23, 17), QPointF(23, 31));
        p.drawLine(QPointF(16, 24), QPointF(30, 24));
        break;
    case ID_FILE_SAVE_AS: { // a disk with a pencil
        p.setPen(ink(1.6));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(2, 2, 22, 22), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(6, 2, 14, 8));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(6, 15, 14, 9));
        // The pencil is given upright around (0, 0), then turned and moved to (23, 23). Its tip at
        // (0, 8) lands near (17.3, 28.7), so it points to the lower left across the disk's corner.
        QTransform t;
        t.translate(23, 23);
        t.rotate(45);
        p.setTransform(t, true);
        p.setBrush(kYellow);
        p.drawRect(QRectF(-2.5, -11, 5, 14));
        p.setBrush(QColor(245, 205, 160));
        p.drawPolygon(QPolygonF({QPointF(-2.5, 3), QPointF(2.5, 3), QPointF(0, 8)}));
        break;
    }
    case ID_EXTRA: { // end values: a chequered finish flag
        p.setPen(ink(2.4));
        p.drawLine(QPointF(5, 30), QPointF(5, 2));
        const QRectF flag(6, 3, 22, 15);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawRect(flag);
        p.setBrush(kInk);
        // Four columns of 5.5 and three rows of 5 fill the 22 x 15 flag exactly. The six fields
        // with an even sum of row and column are inked over the paper ground. No pen is set here,
        // as an outline would make the dark fields larger than the light ones; the frame is drawn
        // afterwards.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                if ((r + c) % 2 == 0)
                    p.drawRect(QRectF(6 + 5.5 * c, 3 + 5 * r, 5.5, 5));
        p.setPen(ink(1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(flag);
        break;
    }
    case ID_STATION_EINBLENDEN: // a geoline with station marks and a name tag
        p.setPen(ink(2.6, kBlue));
        p.drawPolyline(QPolygonF({QPointF(2, 28), QPointF(12, 20), QPointF(22, 18), QPointF(30, 8)}));
        p.setPen(ink(2));
        p.drawLine(QPointF(10, 17), QPointF(14, 23));
        p.drawLine(QPointF(22, 14), QPointF(22, 22));
        p.setPen(ink(1.2));
        p.setBrush(kYellow);
        p.drawRect(QRectF(2, 3, 16, 9));
        p.drawLine(QPointF(5, 7.5), QPointF(15, 7.5));
        break;
    case ID_SPRACHE_AUSWAEHLEN: // a globe with a speech bubble
        globe(p, QPointF(13, 17), 11);
        p.setPen(ink(1.4));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(17, 2, 13, 10), 3, 3);
        p.drawPolygon(QPolygonF({QPointF(20, 11), QPointF(19, 16), QPointF(24, 11)}));
        break;
    case ID_PUNKTE_LOESCHEN: // a waste bin
        p.setPen(ink(1.6));
        p.setBrush(QColor(160, 170, 180));
        p.drawRect(QRectF(4, 6, 24, 4));
        p.drawRect(QRectF(12, 3, 8, 3));
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(25, 10), QPointF(23, 30), QPointF(9, 30)}));
        for (double x : {12.0, 16.0, 20.0})
            p.drawLine(QPointF(x, 14), QPointF(x, 26));
        break;
    case ID_TEST_MODUS: // a laboratory flask
        p.setPen(ink(1.6));
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(20, 3), QPointF(20, 12), QPointF(29, 28),
                                 QPointF(3, 28), QPointF(12, 12)}));
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(8, 19), QPointF(24, 19), QPointF(29, 28), QPointF(3, 28)}));
        break;
    case ID_KML_EXPORT: // a globe with a placemark
        globe(p, QPointF(14, 18), 12);
        p.setPen(ink(1.4));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(24, 8), 6, 6);
        p.drawPolygon(QPolygonF({QPointF(19, 11), QPointF(29, 11), QPointF(24, 20)}));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(24, 8), 2, 2);
        break;
    case ID_APP_ABOUT: // information: a blue disc with the dot and stem of the sign
        p.setPen(ink(1.4, kBlue.darker(140)));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 9), 2.6, 2.6);
        p.drawRoundedRect(QRectF(13.5, 13.5, 5, 12), 1.5, 1.5);
        break;
    case ID_FILTER_BUTTON_0:
    case ID_FILTER_BUTTON_1:
    case ID_FILTER_BUTTON_2:
    case ID_FILTER_BUTTON_3: { // a funnel; the three others carry one to three drops
        funnel(p);
        // Button 0 has a number apart from the other three, so it needs its own branch. Buttons 1
        // to 3 are consecutive: ID_FILTER_BUTTON_2 gives 32862 - 32861 + 1 = 2 drops, at y = 20
        // and 24.5.
        const int drops = command == ID_FILTER_BUTTON_0 ? 0 : command - ID_FILTER_BUTTON_1 + 1;
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        for (int i = 0; i < drops; ++i)
            p.drawEllipse(QPointF(24 + 0, 20 + 4.5 * i), 2.2, 2.2);
        break;
    }
    default: // a command without a picture of its own: a neutral button face
        p.setPen(ink(1.4, QColor(120, 120, 120)));
        p.setBrush(QColor(215, 215, 215));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 4, 4);
        break;
    }
}

void drawEndlessLoop(QPainter& p)
{
    // The watchdog test: an hourglass inside a loop arrow.
    p.setPen(ink(2.4, kRed));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, from three o'clock and counterclockwise. The arc
    // starts at 100 degrees, near (13.7, 3.2), and spans 300, which leaves a gap from 40 to 100
    // degrees. The arrow head sits at the start and points into that gap.
    p.drawArc(QRectF(3, 3, 26, 26), 100 * 16, 300 * 16);
    p.setBrush(kRed);
    p.setPen(ink(1, kRed));
    p.drawPolygon(QPolygonF({QPointF(13, 0.5), QPointF(13, 7.5), QPointF(19, 3)}));
    p.setPen(ink(1.4));
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF({QPointF(11, 9), QPointF(21, 9), QPointF(16, 16), QPointF(21, 23),
                             QPointF(11, 23), QPointF(16, 16)}));
}

QPixmap toolbarPixmap(int command, int size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // The loop picture is chosen here because drawToolbarPicture has no case for this command and
    // would paint its neutral face.
    if (command == Cmd::ID_ENDLOSSCHLEIFE)
        drawEndlessLoop(p);
    else
        drawToolbarPicture(p, command);
    return pm;
}

} // namespace

QIcon CommandIcon(int command)
{
    using namespace Cmd;
    QIcon icon;
    // Each size is painted on its own rather than shrunk from the largest, so edges are smoothed
    // for the pixels they really have. QIcon picks the fitting one when it is shown.
    for (int size : {16, 24, 32}) {
        const QPixmap pm = toolbarPixmap(command, size);
        icon.addPixmap(pm, QIcon::Normal);
        // The filter buttons carry no command: they stay disabled and show the filter in full colour.
        if (command == ID_FILTER_BUTTON_0 || command == ID_FILTER_BUTTON_1 || command == ID_FILTER_BUTTON_2 ||
            command == ID_FILTER_BUTTON_3)
            icon.addPixmap(pm, QIcon::Disabled);
    }
    return icon;
}

// Coordinates are plain pixels of the 32 pixel square. An unknown resource number yields a fully
// transparent picture, but not a null icon, so isNull() doesn't reveal it.
QIcon ButtonIcon(int resource)
{
    constexpr int s = 32;
    QPixmap pm = blank(s);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(40, 40, 40), 2);
    switch (resource) {
    case 220: // window type: two windows side by side
        p.setPen(outline);
        p.setBrush(QColor(120, 170, 230));
        p.drawRect(QRectF(3, 6, 12, 20));
        p.drawRect(QRectF(17, 6, 12, 20));
        break;
    case 221: // layers: three stacked slabs
        p.setPen(outline);
        for (int i = 0; i < 3; ++i) {
            // From top to bottom the slabs start at y = 6, 14 and 22 and get darker: red falls
            // from 160 over 130 to 100.
            p.setBrush(QColor(160 - 30 * i, 120 - 20 * i, 70));
            p.drawRect(QRectF(4, 6 + 8 * i, 24, 6));
        }
        break;
    case 222: // archive: a disk
        p.setPen(outline);
        p.setBrush(QColor(60, 120, 60));
        p.drawRect(QRectF(5, 5, 22, 22));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 5, 12, 8));
        break;
    case 223:
    case 279: // menu on/off: three bars with an arrow up (hide) or down (show)
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 70));
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(4, 5 + 6 * i, 16, 3));
        // The 14 pixel arrow overlaps the right end of the lowest bar. Its pixmap is transparent
        // outside the triangle, so the bar isn't wiped out there.
        p.drawPixmap(18, 14, triangle(14, resource == 223));
        break;
    case 224: // measuring point: cross hairs
        p.setPen(QPen(QColor(150, 40, 40), 2));
        // No brush has been set on this painter yet and the default one doesn't fill, so the ring
        // stays open.
        p.drawEllipse(QRectF(8, 8, 16, 16));
        p.drawLine(QPointF(16, 3), QPointF(16, 29));
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
        break;
    case 225: // work settings: a sheet with lines
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 4, 18, 24));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(10, 10 + 5 * i), QPointF(22, 10 + 5 * i));
        break;
    case 226:
    case 233: // recording off (grey) or on (red)
        p.setPen(outline);
        p.setBrush(resource == 233 ? QColor(210, 30, 30) : QColor(150, 150, 150));
        p.drawEllipse(QRectF(5, 5, 22, 22));
        break;
    case 227:
    case 234: // online off (grey) or on (green): a lamp with rays
        p.setPen(outline);
        p.setBrush(resource == 234 ? QColor(30, 170, 30) : QColor(150, 150, 150));
        p.drawEllipse(QRectF(9, 9, 14, 14));
        p.drawLine(QPointF(16, 2), QPointF(16, 7));
        p.drawLine(QPointF(16, 25), QPointF(16, 30));
        p.drawLine(QPointF(2, 16), QPointF(7, 16));
        p.drawLine(QPointF(25, 16), QPointF(30, 16));
        break;
    case 235:
    case 236:
        p.drawPixmap(0, 0, triangle(s, resource == 235));
        break;
    case 237: // file list: a check mark (toggle the row's check)
        p.setPen(QPen(QColor(30, 30, 30), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
        break;
    case 257: // file list: a waste bin (delete the row's file)
        p.setPen(outline);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(9, 10, 14, 18));
        p.drawLine(QPointF(6, 8), QPointF(26, 8));
        p.drawLine(QPointF(13, 5), QPointF(19, 5));
        p.drawLine(QPointF(13, 14), QPointF(13, 24));
        p.drawLine(QPointF(19, 14), QPointF(19, 24));
        break;
    default:
        break;
    }
    // Painting is ended explicitly, so that the icon takes its copy from a finished pixmap with no
    // painter active on it.
    p.end();
    return QIcon(pm);
}
