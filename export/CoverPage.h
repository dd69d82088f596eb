#pragma once

#include <QRectF>
#include <QString>

class QPainter;

/** \file
 * The cover and closing pages of a printout: a page of a PDF file (the
 * word processor's conversion of the customer's document) drawn over a
 * whole sheet of the print job, as vectors where the PDF reader can, so
 * that its text stays text on paper and in a PDF alike. GUI thread.
 */

/** \brief Draws page `page` (from 0) of a PDF file into `sheet` (the whole paper in the painter's units),
 * scaled to fit and centred; false with a reason when the file or page cannot be read.
 *
 * `unitsPerInch` is the painter's resolution.
 */
bool DrawPdfPage(QPainter& painter, const QString& pdf, int page, const QRectF& sheet, double unitsPerInch,
                 QString* error = nullptr);
