/*
 * Feeds, caches and draws the pages of a printout. `PageListInputFor` gathers the options, view,
 * extent and record walk that `BuildPrintPageList` needs; `PrintPageCache::pages` runs that
 * builder only when the printer key or the source differs from the stored ones. `PrintPage` then
 * draws one entry in a fixed order: clipped content, whitened margins, neighbour numbers, frame
 * and, for charts, the axes. Each step paints over the ones before it, so margins must be cleared
 * before anything is written into them.
 */
#include "export/PrintJob.h"

#include "core/GlobalDataBlock.h"
#include "core/TextHelpers.h"
#include "core/WindowTransform.h"
#include "export/CalibrationPage.h"
#include "export/ProjectInfoPage.h"

#include <QPainter>

#include <mutex>

namespace {

bool chartKind(int kind)
{
    return kind == WindowTypes::SectionChart || kind == WindowTypes::Histogram;
}

// Turns a page entry into a picture request. The centre is the midpoint of the page's bounds, and
// width and height are the content size in printer units, so picture and page share one geometry.
PrintImageRequest requestFor(const PrintPageEntry& page, const PrintSources& s, bool northUp)
{
    PrintImageRequest r;
    r.Window = s.Window;
    r.WindowType = page.Kind;
    r.HistogramKind = s.HistogramKind;
    r.View = s.View;
    if (northUp)
        r.View.Rotation = NorthUpRotation;
    r.CentreLongitude = (page.WestBound + page.EastBound) / 2.0;
    r.CentreLatitude = (page.SouthBound + page.NorthBound) / 2.0;
    r.Scale = page.Scale;
    r.Width = page.Content.width();
    r.Height = page.Content.height();
    r.UnitsPerMetre = page.UnitsPerMetre;
    r.PixelLimit = s.PixelLimit;
    if (chartKind(page.Kind)) {
        // The chart is drawn over the ranges the list was built with.
        auto& range = page.Kind == WindowTypes::Histogram ? r.View.HistogramRange : r.View.SectionRange;
        range[ChartRange::XMin] = page.WestBound;
        range[ChartRange::XMax] = page.EastBound;
        range[ChartRange::YMin] = page.SouthBound;
        range[ChartRange::YMax] = page.NorthBound;
    }
    return r;
}

} // namespace

// `input` is called only when a list has to be built, so a repaint with an unchanged key and
// source skips gathering the data. The returned reference points at the cache's own vector, whose
// entries are replaced by the next rebuild and dropped by `invalidate`.
const std::vector<PrintPageEntry>& PrintPageCache::pages(double u, const PaperRect& printable,
                                                         const PrintListSource& source,
                                                         const std::function<PageListInput()>& input)
{
    const PrintCacheKey key = MakePrintCacheKey(u, printable);
    if (mBuilt && key == mKey && source == mSource)
        return mPages;
    mPages = BuildPrintPageList(input(), u, printable);
    // Key and source are stored after the build succeeded: if `input` or the builder throws, the
    // previous list still belongs to the previous key.
    mKey = key;
    mSource = source;
    mBuilt = true;
    ++mBuilds;
    return mPages;
}

PageListInput PageListInputFor(const GlobalDataBlock& data, int windowType, const WindowView& view,
                               const PrintOptions& options, const CalibrationDefaults& defaults)
{
    PageListInput in;
    in.Range = options.Range;
    in.WindowType = windowType;
    in.View = view;
    // The tile grid divides by the scale, so 0 or a negative choice becomes 1 here.
    in.PrintScale = std::max(options.Scale, 1);
    in.ProjectInformation = options.ProjectInformation;
    if (options.ProjectInformation) {
        in.CalibrationLayers = CalibrationLayers(data, defaults);
        in.CalibrationEndValues = CalibrationEndValues(data);
    }
    const RecordStore& store = data.RecordStore;
    {
        // The four limits are copied under one lock so that they belong to the same state of the
        // store; the scope ends the lock before the function returns.
        std::lock_guard lock(store.Lock);
        in.MinLatitude = store.MinLatitude;
        in.MaxLatitude = store.MaxLatitude;
        in.MinLongitude = store.MinLongitude;
        in.MaxLongitude = store.MaxLongitude;
    }
    // The walk runs later, when the list is built, and holds a reference to the store: `data` must
    // outlive the returned input. It takes the lock itself and keeps it during every call of `f`,
    // so `f` should stay short.
    in.ForEachRecordPosition = [&store](const std::function<void(double, double)>& f) {
        std::lock_guard lock(store.Lock);
        const auto& records = store.Records;
        for (POSITION pos = records.GetHeadPosition(); pos != 0;) {
            const MeasurementRecord& r = records.GetNext(pos).Record;
            f(r.Longitude, r.Latitude);
        }
    };
    return in;
}

void PrintWindowBitmap(QPainter& painter, const PrintPageEntry& page, const PrintSources& s, bool northUp)
{
    const PaperRect& c = page.Content;
    if (c.width() <= 0 || c.height() <= 0)
        return;
    const PrintImageRequest request = requestFor(page, s, northUp);
    PrintImage picture;
    if (page.Kind == WindowTypes::SectionChart) {
        if (s.Section)
            picture = RenderSectionChartPrintImage(request, *s.Section, s.SectionStyle);
    } else if (page.Kind == WindowTypes::Histogram) {
        if (s.Data)
            picture = RenderHistogramPrintImage(*s.Data, request, s.Histogram);
    } else if (s.Data) {
        picture = RenderMapPrintImage(*s.Data, request, s.ImageHooks);
    }
    // A null picture, for instance without section data, draws nothing, but a map page still goes
    // on to its overlay.
    if (!picture.Image.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Lossless: a PDF keeps the cell colours exact instead of compressing the picture as JPEG.
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        // The image is stretched to the content rectangle whatever its pixel count; with smoothing
        // off, enlarged cells keep hard edges.
        painter.drawImage(c.toQRect(), picture.Image);
        painter.restore();
    }
    if (chartKind(page.Kind) || !s.DrawOverlay)
        return;
    // The overlay works in the picture's own frame (origin at its top-left corner), as the map windows'
    // drawing does, so what lies beyond the picture's right and bottom edges is told apart as there.
    const auto page_ = PageTransformState(request, QPoint(0, 0));
    const double screen = s.ScreenUnitsPerMetre > 0.0 ? s.ScreenUnitsPerMetre : 96.0 / 0.0254;
    // At 600 dpi there are 23622 units per metre against 3779.5 on a 96 dpi screen; 6.25 rounds to
    // a ratio of 6. The lower bound of 1 keeps overlay sizes from becoming 0 on a coarse printer.
    const int ratio = std::max<int>(1, static_cast<int>(RoundHalfAway(page.UnitsPerMetre / screen)));
    painter.save();
    painter.translate(c.Left, c.Top);
    s.DrawOverlay(painter, *page_, ratio, QPoint(c.Left, c.Top));
    painter.restore();
}

void PrintPage(QPainter& painter, const PrintPageEntry& page, const PaperRect& printable, bool tilePage,
               const PrintSources& s)
{
    // The content stays in its rectangle: clearing the margins reaches only just past the printable area,
    // and on a PDF the sheet beyond it is paper as well, where a geoline or label leaving the picture
    // would remain.
    painter.save();
    painter.setClipRect(page.Content.toQRect(), Qt::IntersectClip);
    switch (page.Kind) {
    case PrintKind::ProjectInformation:
        PrintSettingsBlock(painter, page, s.InformationText);
        break;
    case PrintKind::Calibration:
        if (s.Data)
            PrintCalibrationBlock(painter, page, *s.Data, s.CalibrationDefaultValues);
        break;
    default:
        // Tiles join into an atlas of the grid's north-up areas, whatever the window's rotation.
        PrintWindowBitmap(painter, page, s, tilePage);
        break;
    }
    // Ends the content clip; margins, frame and axes lie outside that rectangle and would
    // otherwise be cut away.
    painter.restore();
    ClearPageMargins(painter, printable, page.Content);
    if (tilePage)
        DrawNeighbourNumbers(painter, page, printable);

    // A copy, because the printable area and the title differ from page to page while the sources
    // serve the whole printout.
    PrintFrameInput frame = s.Frame;
    frame.Printable = printable;
    frame.Title = page.Kind == PrintKind::ProjectInformation ? s.InformationTitle
                  : page.Kind == PrintKind::Calibration      ? s.CalibrationTitle
                                                             : s.Caption;
    DrawPageFrame(painter, page, frame);
    if (chartKind(page.Kind)) {
        ChartPageInput chart;
        chart.Printable = printable;
        chart.Legend = s.Frame.Legend;
        if (page.Kind == WindowTypes::SectionChart) {
            chart.Caption = s.Section ? s.Section->SectionValueCaption : QString();
        } else {
            chart.Caption = s.Caption;
            chart.LegendMinimum = s.HistogramLegendMinimum;
            chart.LegendMaximum = s.HistogramLegendMaximum;
        }
        DrawChartPageAxes(painter, page, chart);
    }
}
