/*
 * Draws a group frame in layers: a shadow rectangle, highlight lines inside its left and top
 * edges, then the caption. The caption comes last because its background has to cover the lines
 * beneath it.
 */
#include "app/controls/Rahmen.h"

#include "core/DrawTextFormat.h"

#include <QFontMetrics>
#include <QPainter>

CRahmen::CRahmen(QWidget* parent)
    : QWidget(parent), m_caption(QStringLiteral("Static:")), m_highlight(palette().color(QPalette::Light)),
      m_shadow(palette().color(QPalette::Dark)), m_textColor(palette().color(QPalette::WindowText)),
      m_backColor(palette().color(QPalette::Button)), m_font(ControlFont(11))
{
}

void CRahmen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(m_font);
    const QFontMetrics fm(m_font);
    const int cx = fm.horizontalAdvance(m_caption);
    const int cy = fm.height();
    const int w = width();
    const int h = height();
    // The top edge runs through the middle of the caption: a text height of 16 puts it at y = 8.
    const int y0 = cy / 2;
    p.setPen(m_shadow);
    p.drawLine(0, y0, w - 1, y0);
    p.drawLine(w - 1, y0, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 0, h - 1);
    p.drawLine(0, h - 1, 0, y0);
    p.setPen(m_highlight);
    p.drawLine(1, h - 2, 1, y0 + 1);
    p.drawLine(1, y0 + 1, w - 2, y0 + 1);
    // The caption's opaque background cuts a gap into the top edge.
    const QRect captionRect(cy / 2, 0, cx + 2 * cy - cy / 2, cy);
    p.setPen(m_textColor);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(m_backColor);
    // The gap is as wide as the text, since captionRect is always the wider of the two: with cy =
    // 16 it starts at x = 8 and measures cx + 24.
    p.fillRect(QRect(captionRect.left(), 0, std::min(cx, captionRect.width()), cy), m_backColor);
    DrawFormattedText(p, captionRect, m_caption, DrawFormat::SingleLine);
}
