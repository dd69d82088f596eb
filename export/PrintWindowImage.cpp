/*
 * Produces three kinds of page picture, map, section chart and histogram, along one path: a
 * divisor brings the page under the pixel limit, a private window state gets the divided raster
 * size, a view is derived into it, and the drawing goes into that state before its bitmap is
 * returned. Map pages take centre and scale from the request, while the other two use the window's
 * own view. The map path also walks the shared record list under its lock. A null image means an
 * empty page area or too little memory. PageTransformState derives the same map view undivided, so
 * its positions match the picture once stretched.
 */
#include "export/PrintWindowImage.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/LegendPalette.h"
#include "core/WindowTransform.h"
#include "mapview/Histogram.h"
#include "mapview/SectionChart.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr int kWalkBatch = 8192;      //!< records painted under one hold of the record-list lock
constexpr int kBackgroundTries = 200; //!< looks for the drawing lock, each up to 10 ms

//! The view of a page picture: the page's centre and scale with the window's rotation, derived for the
//! state's raster at `unitsPerMetre`. Scales below the screen's smallest stay true to scale.
void derivePageView(GraphicWindowState& s, const PrintImageRequest& r, double unitsPerMetre)
{
    // Starting from the window's view keeps its rotation; the centre and zoom in it are then
    // replaced by the page's.
    WindowView v = r.View;
    v.CentreLongitude = r.CentreLongitude;
    v.CentreLatitude = r.CentreLatitude;
    const int32_t scale = std::max(r.Scale, 1);
    v.ZoomValue = std::max(scale, 25);
    // The zoom value stops at 25, so the units are raised by the same factor to compensate. With
    // 10000 units per metre and scale 10, 10000 * 25 / 10 = 25000 is passed, and 25000 / 25 equals
    // the wanted 10000 / 10. From scale 25 up the factor is 1.
    DeriveWindowView(s, v, unitsPerMetre * v.ZoomValue / scale);
}

//! A state with a raster of the divided page size and the arrays for it; false when memory ran out.
bool allocate(GraphicWindowState& s, bool cells)
{
    // Both sides are widened before multiplying, so the product is not formed in 32-bit int.
    const std::size_t n = static_cast<std::size_t>(s.RasterWidth) * static_cast<std::size_t>(s.RasterHeight);
    try {
        s.MemoryBitmap = QImage(s.RasterWidth, s.RasterHeight, QImage::Format_RGB32);
        // QImage reports a failed allocation by being null, while the vectors below throw
        // bad_alloc; both ways end in false.
        if (s.MemoryBitmap.isNull())
            return false;
        s.MemoryBitmap.fill(Qt::white);
        s.DibPixels.assign(n, WhitePixel);
        // Without cells the two cell arrays are emptied; the pixel and row arrays are sized in
        // both cases.
        s.CellMask.assign(cells ? n : 0, 0);
        s.Cells.assign(cells ? n : 0, Cell{});
        s.RowLeft.assign(static_cast<std::size_t>(s.RasterHeight), 0);
        s.RowRight.assign(static_cast<std::size_t>(s.RasterHeight), 0);
        s.CellCount = static_cast<int32_t>(std::min<std::size_t>(n, INT32_MAX));
    } catch (const std::bad_alloc&) {
        WriteExceptLog("PrintWindowBitmap: out of memory\r\n");
        return false;
    }
    return true;
}

std::unique_ptr<GraphicWindowState> pictureState(const PrintImageRequest& r, int divisor)
{
    auto s = std::make_unique<GraphicWindowState>();
    s->WindowType = r.WindowType;
    s->HistogramKind = r.HistogramKind;
    // A side shorter than the divisor would divide to 0, for example 3 / 4, so each side keeps at
    // least one pixel.
    s->RasterWidth = std::max(r.Width / divisor, 1);
    s->RasterHeight = std::max(r.Height / divisor, 1);
    s->ScaleDivisor = divisor;
    s->PrintRendering = true;
    return s;
}

//! Paints every record of the list into the picture, a batch at a time under the record-list lock.
void paintRecords(MapRenderer& renderer, RecordStore& store)
{
    // The last painted position, with 0 for "not started". It is the one thing carried from one
    // lock hold to the next.
    POSITION last = 0;
    for (bool more = true; more;) {
        std::lock_guard lock(store.Lock);
        const auto& records = store.Records;
        POSITION pos = 0;
        if (last == 0) {
            pos = records.GetHeadPosition();
        } else if (records.isLinked(last)) {
            // Resumes behind the last painted record: GetNext moves pos on by one, so that record
            // is not painted twice.
            pos = last;
            records.GetNext(pos);
        } else {
            WriteExceptLog("PrintWindowBitmap: the record list changed\r\n");
            return; // records went away meanwhile: the page shows what was painted
        }
        // Stops at a full batch or the end of the list. 20000 records take three holds of 8192,
        // 8192 and 3616; an empty list leaves pos at 0 and ends after one.
        for (int n = 0; n < kWalkBatch && pos != 0; ++n) {
            last = pos;
            renderer.PaintRecord(0, pos);
            records.GetNext(pos);
        }
        more = pos != 0;
    }
}

} // namespace

int PrintImageDivisor(int width, int height, int64_t limit)
{
    if (width <= 0 || height <= 0)
        return 1;
    int s = 1;
    // 4000 x 6000 has 24 million pixels, over a limit of 10 million; s = 2 gives 2000 x 3000 = 6
    // million and ends the search. The loop ends for any limit, since a divisor beyond a side
    // makes the product 0, and limits below 1 count as 1.
    while (static_cast<int64_t>(width / s) * static_cast<int64_t>(height / s) > std::max<int64_t>(limit, 1))
        ++s;
    return s;
}

std::unique_ptr<GraphicWindowState> PageTransformState(const PrintImageRequest& request, QPoint corner)
{
    auto s = std::make_unique<GraphicWindowState>();
    s->WindowType = request.WindowType;
    s->RasterWidth = request.Width;
    s->RasterHeight = request.Height;
    derivePageView(*s, request, request.UnitsPerMetre);
    // The derived centre is relative to the raster's own origin, so the corner is added
    // afterwards: a centre at x 1000 with the corner at x 150 becomes 1150.
    s->View.CentrePixelX += corner.x();
    s->View.CentrePixelY += corner.y();
    return s;
}

PrintImage RenderMapPrintImage(GlobalDataBlock& data, const PrintImageRequest& request,
                               const PrintImageHooks& hooks)
{
    PrintImage out;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (request.Width <= 0 || request.Height <= 0 || !(request.UnitsPerMetre > 0.0))
        return out;
    out.Divisor = PrintImageDivisor(request.Width, request.Height, request.PixelLimit);
    auto picture = pictureState(request, out.Divisor);
    // The renderer takes two window states. The picture is the one drawn, as window 0 in the calls
    // below; this one just fills the second place and must outlive the renderer.
    GraphicWindowState spare;
    if (!allocate(*picture, true))
        return out;
    // A window type outside the table falls back to the nearest end of it, so the palette index
    // stays valid.
    int legend = std::clamp(request.WindowType, 0, WindowTypes::Count - 1);
    picture->ClassColours = ClassColoursFromLegend(data.LegendPalettes[static_cast<std::size_t>(legend)]);
    // Raster and units shrink by the same divisor, so the smaller picture still covers the same
    // ground as the page.
    derivePageView(*picture, request, request.UnitsPerMetre / out.Divisor);

    // A renderer of its own over the picture: the screen's windows keep their states.
    MapRenderer renderer(data, *picture, spare);
    CellModel& model = renderer.model();
    // An empty hook leaves the model's own function in place.
    if (hooks.CallModel)
        model.CallModel = hooks.CallModel;
    if (hooks.DesignHeightAt)
        model.DesignHeightAt = hooks.DesignHeightAt;
    model.Priority = hooks.Priority;
    renderer.setMapBelowData(hooks.MapBelowData ? 1 : 0);
    const int window = request.Window;
    // The renderer knows the picture as window 0, so the lambdas drop its index and pass on the
    // index of the printed window. They hold hooks by reference, which is sound because the
    // renderer is a local that ends before the caller's hooks do.
    if (hooks.DrawBackgroundMaps)
        renderer.hooks().DrawBackgroundMaps = [&hooks, window](int, GraphicWindowState& s) {
            return hooks.DrawBackgroundMaps(window, s);
        };
    if (hooks.MarkerState)
        renderer.hooks().MarkerState = [&hooks, window](int) { return hooks.MarkerState(window); };

    // The background needs the drawing lock (the maps are shared with the render thread).
    bool prepared = false;
    // With 200 looks of up to 10 ms each, waiting for the lock takes about 2 seconds at worst;
    // after that the page goes on without the background.
    for (int i = 0; i < kBackgroundTries && !prepared; ++i)
        prepared = renderer.PrepareWindowBackground(0, out.Divisor, true);
    if (!prepared)
        WriteExceptLog("PrintWindowBitmap: drawing lock busy, page without background\r\n");

    // An exception ends the painting but not the page: what reached the picture before it is still
    // copied and returned.
    try {
        paintRecords(renderer, data.RecordStore);
    } catch (const std::exception&) {
        WriteExceptLog("PrintWindowBitmap-Exception\r\n");
    }
    // The marker is drawn straight onto the bitmap, so the pixel buffer has to be copied first;
    // copied later, it would cover the marker.
    CopyDibToBitmap(*picture, QRect(0, 0, picture->RasterWidth, picture->RasterHeight));
    {
        // The block ends the painter before the bitmap is copied into the result, as an image
        // should not be shared while a painter is active on it.
        QPainter painter(&picture->MemoryBitmap);
        renderer.DrawPositionMarker(0, painter, out.Divisor);
    }
    out.Image = picture->MemoryBitmap;
    return out;
}

PrintImage RenderSectionChartPrintImage(const PrintImageRequest& request, const SectionData& section,
                                        const SectionChartStyle& style)
{
    PrintImage out;
    if (request.Width <= 0 || request.Height <= 0)
        return out;
    out.Divisor = PrintImageDivisor(request.Width, request.Height, request.PixelLimit);
    auto picture = pictureState(request, out.Divisor);
    // The chart is drawn directly on the bitmap, so the pixel, cell and row arrays of allocate are
    // not needed.
    picture->MemoryBitmap = QImage(picture->RasterWidth, picture->RasterHeight, QImage::Format_RGB32);
    if (picture->MemoryBitmap.isNull())
        return out;
    picture->MemoryBitmap.fill(Qt::white);
    DeriveWindowView(*picture, request.View, 0.0);
    // Printing is switched on in a copy, which leaves the caller's style as it was.
    SectionChartStyle printed = style;
    printed.Printing = true;
    try {
        DrawSectionChart(picture->MemoryBitmap, *picture, section, printed);
    } catch (const std::exception&) {
        WriteExceptLog("DrawSectionChart-Exception\r\n");
    }
    out.Image = picture->MemoryBitmap;
    return out;
}

PrintImage RenderHistogramPrintImage(const GlobalDataBlock& data, const PrintImageRequest& request,
                                     const HistogramBlock& block)
{
    PrintImage out;
    if (request.Width <= 0 || request.Height <= 0)
        return out;
    out.Divisor = PrintImageDivisor(request.Width, request.Height, request.PixelLimit);
    auto picture = pictureState(request, out.Divisor);
    if (!allocate(*picture, false))
        return out;
    DeriveWindowView(*picture, request.View, 0.0);
    // The clamped kind picks one of ten consecutive palettes: kind 3 reads FirstEndValue + 3, and
    // kind 12 is taken as 9.
    const LegendPalette& legend = data.LegendPalettes[static_cast<std::size_t>(
        WindowTypes::FirstEndValue + std::clamp(request.HistogramKind, 0, 9))];
    // The backdrop goes first so that the histogram is drawn over it.
    DrawHistogramBackdrop(*picture, legend, block.ReferenceValue);
    DrawHistogram(*picture, legend, block);
    out.Image = picture->MemoryBitmap;
    return out;
}
