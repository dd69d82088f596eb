#include "app/controls/MyButton.h"

#include "core/DrawTextFormat.h"

#include <QFontMetrics>
#include <QPainter>

CMyButton::CMyButton(QWidget* parent)
    : QPushButton(parent), m_format(DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine),
      m_highlight(palette().color(QPalette::Light)), m_darkShadow(palette().color(QPalette::Shadow)),
      m_shadow(palette().color(QPalette::Dark)), m_face(palette().color(QPalette::Button)),
      m_textColor(palette().color(QPalette::ButtonText)),
      m_grayTextColor(palette().color(QPalette::Disabled, QPalette::ButtonText)), m_font(ControlFont(11))
{
}

void CMyButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_face);
    // Inner rectangle l..r, t..b in pixel coordinates (one pixel in from the edge).
    const int l = 1;
    const int t = 1;
    const int r = width() - 2;
    const int b = height() - 2;
    QRect textRect;
    if (isDown()) {
        p.setPen(m_shadow);
        p.drawLine(l, b, l, t);
        p.drawLine(l, t, r, t);
        p.setPen(m_highlight);
        p.drawLine(r, t, r, b);
        p.drawLine(r, b, l, b);
        textRect = QRect(QPoint(l + 3, t + 3), QPoint(r - 2, b - 2));
    } else {
        p.setPen(m_highlight);
        p.drawLine(l, b, l, t);
        p.drawLine(l, t, r, t);
        p.setPen(m_darkShadow);
        p.drawLine(r, t, r, b);
        p.drawLine(r, b, l, b);
        p.setPen(m_shadow);
        p.drawLine(r - 1, t + 1, r - 1, b - 1);
        p.drawLine(r - 1, b - 1, l + 1, b - 1);
        textRect = QRect(QPoint(l + 3, t + 3), QPoint(r - 3, b - 3));
    }
    if (hasFocus()) {
        QPen focus(m_darkShadow, 1, Qt::DotLine);
        p.setPen(focus);
        p.drawRect(textRect.adjusted(0, 0, -1, -1));
    }
    textRect.adjust(1, 1, -1, -1);
    p.setFont(m_font);
    p.setPen(isEnabled() ? m_textColor : m_grayTextColor);
    // A caption too wide for the button is left-aligned so that its beginning stays visible.
    // Measured as drawn: a marking '&' takes no room, "&&" shows one '&'.
    QString shown = m_caption;
    if (m_format & DrawFormat::NoPrefix)
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int captionWidth =
        QFontMetrics(m_font).boundingRect(QRect(), QtTextFlags(m_format) | Qt::TextSingleLine, shown).width();
    const uint32_t format = captionWidth < textRect.width() ? m_format : (m_format & ~DrawFormat::Center);
    DrawFormattedText(p, textRect, m_caption, format);
}
