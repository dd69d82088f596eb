#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;
class QFont;

/** \brief Text layout flags of the owner-drawn controls, with the values the stored formats use. */
namespace DrawFormat {
constexpr uint32_t Top = 0x0000;
constexpr uint32_t Left = 0x0000;
constexpr uint32_t Center = 0x0001;
constexpr uint32_t Right = 0x0002;
constexpr uint32_t VCenter = 0x0004;
constexpr uint32_t Bottom = 0x0008;
constexpr uint32_t WordBreak = 0x0010;
constexpr uint32_t SingleLine = 0x0020;
constexpr uint32_t CalcRect = 0x0400;
constexpr uint32_t NoPrefix = 0x0800;
} // namespace DrawFormat

/** \brief Qt text flags for a stored layout format; "&" marks the next character unless `NoPrefix` is set. */
int QtTextFlags(uint32_t format);

/** \brief Draws text into a rectangle with a stored layout format, clipped to the rectangle. */
void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, uint32_t format);

/** \brief A colour reference 0x00BBGGRR as a colour. */
QColor ColorFromRef(uint32_t colorRef);

/** \brief A colour as a colour reference 0x00BBGGRR. */
uint32_t RefFromColor(const QColor& colour);

/** \brief The font of the owner-drawn controls: Arial of weight 200 with the given character height in
 * pixels. */
QFont ControlFont(int pixelHeight);
