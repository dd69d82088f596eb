#pragma once

#include <QPoint>

/** \brief Which cursor a map canvas shows: the resource number of its picture, by window type, mouse tool and
 * drag.
 *
 * Section charts show the hand (the magnifier in the zoom tool), histograms
 * the binoculars; map windows the picture of the mouse tool (0 move, 1
 * search, 2 zoom, 3 cut, 4 distance, 5 point analysis). Each tool has an
 * idle and a dragging picture.
 */
int CanvasCursorId(int windowType, int mouseTool, bool dragging);

/** \brief The hot spot of a cursor picture: (4, 27) for the point-analysis flags, (4, 4) for the others. */
QPoint CanvasCursorHotSpot(int cursorId);
