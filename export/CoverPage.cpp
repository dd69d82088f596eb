/*
 * Renders one PDF page through Poppler into a given rectangle of a painter. The request is checked
 * before anything is drawn, so a refusal leaves the painter untouched. The page then goes out
 * through Poppler's QPainter backend, and as a rasterised picture when that backend reports
 * failure. Refusals and the final failure share one helper that stores the reason and yields
 * false.
 */
#include "export/CoverPage.h"

#include <poppler-qt6.h>

#include <QPainter>

#include <algorithm>

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool DrawPdfPage(QPainter& painter, const QString& pdf, int page, const QRectF& sheet, double unitsPerInch,
                 QString* error)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
    if (!document || document->isLocked())
        return fail(error, QStringLiteral("cannot read %1").arg(pdf));
    if (page < 0 || page >= document->numPages())
        return fail(error, QStringLiteral("%1 has no page %2").arg(pdf, QString::number(page + 1)));
    const std::unique_ptr<Poppler::Page> p = document->page(page);
    const QSizeF points = p ? p->pageSizeF() : QSizeF();
    if (!p || points.width() <= 0.0 || points.height() <= 0.0 || sheet.isEmpty() || unitsPerInch <= 0.0)
        return fail(error, QStringLiteral("%1: page %2 is empty").arg(pdf, QString::number(page + 1)));

    // The page at the painter's resolution, shrunk or grown to fit the sheet.
    const double natural = unitsPerInch / 72.0;
    // PDF sizes are in points of 1/72 inch. An A4 page of 595 x 842 points at 600 units per inch
    // measures about 4958 x 7017 units; on a sheet of half that size the factor is 0.5 and the
    // page is rendered at 300.
    const double fit =
        std::min(sheet.width() / (points.width() * natural), sheet.height() / (points.height() * natural));
    const double resolution = unitsPerInch * fit;
    const QSizeF size(points.width() * resolution / 72.0, points.height() * resolution / 72.0);
    const QPointF origin(sheet.left() + (sheet.width() - size.width()) / 2.0,
                         sheet.top() + (sheet.height() - size.height()) / 2.0);

    painter.save();
    painter.translate(origin);
    // Set after the translation, so the clip is in page coordinates and keeps content beyond the
    // page edge off the rest of the sheet.
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    document->setRenderBackend(Poppler::Document::QPainterBackend);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    bool drawn = p->renderToPainter(&painter, resolution, resolution);
    if (!drawn) {
        // A picture instead, at most at 300 dots per inch of paper.
        const double pictureResolution = std::min(resolution, 300.0 * fit);
        document->setRenderBackend(Poppler::Document::SplashBackend);
        const QImage picture = p->renderToImage(pictureResolution, pictureResolution);
        drawn = !picture.isNull();
        if (drawn)
            painter.drawImage(QRectF(QPointF(0, 0), size), picture);
    }
    painter.restore();
    return drawn ||
           fail(error, QStringLiteral("%1: page %2 could not be drawn").arg(pdf, QString::number(page + 1)));
}
