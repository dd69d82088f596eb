/*
 * Paints one line of centred text, by default, on a plain background, and can act as a clickable
 * colour box. The setters change the stored values, which the next paint reads; several can be set
 * with redraw false and shown together by a last call with true.
 */
#include "app/controls/ColorLabel.h"

#include "core/DrawTextFormat.h"

#include <QMouseEvent>
#include <QPainter>

CColorLabel::CColorLabel(QWidget* parent)
    : QWidget(parent), m_format(DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine),
      m_font(ControlFont(11)), m_backColor(RefFromColor(palette().color(QPalette::Button))),
      m_textColor(RefFromColor(palette().color(QPalette::WindowText)))
{
    // Qt no longer erases the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColorLabel::SetText(const QString& text, bool redraw)
{
    m_text = text;
    if (redraw)
        update();
}

void CColorLabel::SetBackgroundColor(uint32_t color, bool redraw)
{
    m_backColor = color;
    if (redraw)
        update();
}

void CColorLabel::SetTextColor(uint32_t color, bool redraw)
{
    m_textColor = color;
    if (redraw)
        update();
}

void CColorLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor back = ColorFromRef(m_backColor);
    p.fillRect(rect(), back);
    p.setFont(m_font);
    p.setPen(ColorFromRef(m_textColor));
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(back);
    DrawFormattedText(p, rect().adjusted(1, 0, -1, 0), m_text, m_format);
}

void CColorLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The release decides: letting go outside the label gives no click.
    if (m_notify && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
