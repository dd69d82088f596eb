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
    // The item rectangle shrunk by 1: l, t inclusive, r, b exclusive, so the outer frame lines lie on the
    // last column and row. Each line leaves out its end point.
    const int l = 1;
    const int t = 1;
    const int r = width() - 1;
    const int b = height() - 1;
    auto line = [&p](int x1, int y1, int x2, int y2) {
        if (x1 == x2 && y1 != y2)
            p.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
        else if (y1 == y2 && x1 != x2)
            p.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
    };
    QRect textRect;
    if (isDown()) {
        p.setPen(m_shadow);
        line(l, b, l, t);
        line(l, t, r, t);
        p.setPen(m_highlight);
        line(r, t, r, b);
        line(r, b, l - 1, b);
        textRect = QRect(QPoint(l + 3, t + 3), QPoint(r - 3, b - 3));
    } else {
        p.setPen(m_highlight);
        line(l, b, l, t);
        line(l, t, r, t);
        p.setPen(m_darkShadow);
        line(r, t, r, b);
        line(r, b, l - 1, b);
        p.setPen(m_shadow);
        line(r - 1, t + 1, r - 1, b - 1);
        line(r - 1, b - 1, l, b - 1);
        textRect = QRect(QPoint(l + 3, t + 3), QPoint(r - 4, b - 4));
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
