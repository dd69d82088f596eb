/*
 * Lets the owner paint a widget through a handler and fills it with the window colour while none
 * is set.
 */
#include "app/controls/PaintedArea.h"

#include <QPainter>

CPaintedArea::CPaintedArea(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background, so PaintHandler has to cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPaintedArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (PaintHandler)
        PaintHandler(painter, size());
    else
        painter.fillRect(rect(), palette().window());
}
