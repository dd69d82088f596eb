#include "app/CommandIcons.h"

#include "app/CommandIds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

QPixmap blank(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap glyph(int size, const QColor& colour, const QString& text)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(text.size() > 1 ? size * 7 / 16 : size * 11 / 16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    return pm;
}

QPixmap triangle(int size, bool up)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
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

} // namespace

QIcon CommandIcon(int command)
{
    using namespace Cmd;
    constexpr int s = 16;
    const QColor tool(40, 90, 160);
    const QColor file(60, 120, 60);
    const QColor expert(150, 70, 40);
    const QColor filter(170, 130, 0);
    switch (command) {
    case ID_EDIT_HAND:
        return QIcon(glyph(s, tool, QStringLiteral("H")));
    case ID_EDIT_FERNGLAS:
        return QIcon(glyph(s, tool, QStringLiteral("?")));
    case ID_EDIT_LINEAL:
        return QIcon(glyph(s, tool, QStringLiteral("|-|")));
    case ID_PRINT_WINDOW:
        return QIcon(glyph(s, file, QStringLiteral("P")));
    case ID_EDIT_CUT:
        return QIcon(glyph(s, tool, QStringLiteral("X")));
    case ID_ANSICHT_ZOOM_PLUS:
        return QIcon(glyph(s, tool, QStringLiteral("+")));
    case ID_ANSICHT_ZOOM_MINUS:
        return QIcon(glyph(s, tool, QStringLiteral("-")));
    case ID_ANSICHT_ZOOM_SYNCHRON:
        return QIcon(glyph(s, tool, QStringLiteral("=")));
    case ID_EDIT_ZOOM:
        return QIcon(glyph(s, tool, QStringLiteral("Z")));
    case ID_ZOOM_ANPASSEN:
        return QIcon(glyph(s, tool, QStringLiteral("[]")));
    case ID_EDIT_POSITION:
        return QIcon(glyph(s, tool, QStringLiteral("o")));
    case ID_FILE_NEW:
        return QIcon(glyph(s, file, QStringLiteral("N")));
    case ID_FILE_OPEN:
        return QIcon(glyph(s, file, QStringLiteral("L")));
    case ID_ADD_TO_PROJECT:
        return QIcon(glyph(s, file, QStringLiteral("A")));
    case ID_FILE_SAVE_AS:
        return QIcon(glyph(s, file, QStringLiteral("S")));
    case ID_EXTRA:
        return QIcon(glyph(s, expert, QStringLiteral("E")));
    case ID_STATION_EINBLENDEN:
        return QIcon(glyph(s, expert, QStringLiteral("St")));
    case ID_SPRACHE_AUSWAEHLEN:
        return QIcon(glyph(s, expert, QStringLiteral("Sp")));
    case ID_PUNKTE_LOESCHEN:
        return QIcon(glyph(s, expert, QStringLiteral("D")));
    case ID_TEST_MODUS:
        return QIcon(glyph(s, expert, QStringLiteral("T")));
    case ID_KML_EXPORT:
        return QIcon(glyph(s, expert, QStringLiteral("K")));
    case ID_ENDLOSSCHLEIFE:
        return QIcon(glyph(s, expert, QStringLiteral("W")));
    case ID_APP_ABOUT:
        return QIcon(glyph(s, expert, QStringLiteral("i")));
    case ID_FILTER_BUTTON_0:
        return QIcon(glyph(s, filter, QStringLiteral("F")));
    case ID_FILTER_BUTTON_1:
        return QIcon(glyph(s, filter, QStringLiteral("F1")));
    case ID_FILTER_BUTTON_2:
        return QIcon(glyph(s, filter, QStringLiteral("F2")));
    case ID_FILTER_BUTTON_3:
        return QIcon(glyph(s, filter, QStringLiteral("F3")));
    default:
        return QIcon(glyph(s, Qt::gray, QString()));
    }
}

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
        p.drawPixmap(18, 14, triangle(14, resource == 223));
        break;
    case 224: // measuring point: cross hairs
        p.setPen(QPen(QColor(150, 40, 40), 2));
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
    p.end();
    return QIcon(pm);
}
