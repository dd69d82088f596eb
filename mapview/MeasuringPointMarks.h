#pragma once

#include "core/MeasuringPoint.h"

#include <QList>

#include <cstdint>

class QPainter;
struct GraphicWindowState;

/** \file
 * The measuring points as a map shows them: a ring in the point's colours
 * with its name beside it, on the side the point asks for as turned with
 * the view. The render thread draws them into a window's background, the
 * printout onto a page at printer resolution. Any thread with its own
 * painter.
 */

/** \brief The side a label takes (0 right, 1 left, 2 above, 3 below) for the side stored for a north-up
 * view, in a view turned by `rotation` (radians, north up is 3 pi / 2); a stored side outside 0 to 3
 * counts as 0. */
int MeasuringPointLabelSide(int stored, double rotation);

/** \brief Replaces the colours 0xFFFFFF and above by 0xFFFFFE, so a point never vanishes in a white
 * background or the cell mask; true when a point changed. */
bool AvoidPureWhite(QList<MeasuringPoint>& points);

/** \brief Draws the points shown in `window`'s pixel frame, every size a multiple of `scale`.
 *
 * A point of display mode 1 is never drawn, one of mode 0 only while its
 * layer is `currentLayer`. The ring has radius 7 `scale`: 5 `scale` wide in
 * the background colour under a line of `scale` in the text colour, its
 * inside left as it is; the name (Arial, 9 `scale` pixels high) lies
 * 4 `scale` beyond the ring, in the text colour on the background colour.
 */
void DrawMeasuringPointMarks(QPainter& painter, const GraphicWindowState& window,
                             const QList<MeasuringPoint>& points, int32_t currentLayer, int scale);
