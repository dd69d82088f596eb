/*
 * Translates stored layout formats and 0x00BBGGRR colours into their Qt counterparts and draws
 * clipped text with them.
 */
#include "core/DrawTextFormat.h"

#include <QFont>
#include <QPainter>

// Center wins over Right, and VCenter over Bottom. For example 0x0025 (Center, VCenter,
// SingleLine) gives AlignHCenter, AlignVCenter, TextSingleLine and TextShowMnemonic.
int QtTextFlags(uint32_t format)
{
    int flags = 0;
    if (format & DrawFormat::Center)
        flags |= Qt::AlignHCenter;
    else if (format & DrawFormat::Right)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // Vertical placement applies to single lines only; other text starts at the top.
    if ((format & DrawFormat::SingleLine) && (format & DrawFormat::VCenter))
        flags |= Qt::AlignVCenter;
    else if ((format & DrawFormat::SingleLine) && (format & DrawFormat::Bottom))
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (format & DrawFormat::SingleLine)
        flags |= Qt::TextSingleLine;
    else if (format & DrawFormat::WordBreak)
        flags |= Qt::TextWordWrap;
    flags |= (format & DrawFormat::NoPrefix) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    return flags;
}

void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, uint32_t format)
{
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    QString shown = text;
    // Qt still parses "&" when it hides mnemonics, so each one is doubled to appear literally:
    // "A&B" becomes "A&&B" and is drawn as "A&B".
    if (format & DrawFormat::NoPrefix)
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    painter.save();
    // Intersecting keeps a clip the caller already set; the save and restore around it undo the
    // narrowing.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect, QtTextFlags(format), shown);
    painter.restore();
}

QColor ColorFromRef(uint32_t colorRef)
{
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF));
}

uint32_t RefFromColor(const QColor& colour)
{
    // Alpha is dropped, so a translucent colour comes back opaque.
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

QFont ControlFont(int pixelHeight)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::ExtraLight);
    return font;
}
