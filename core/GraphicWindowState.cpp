/*
 * Holds the pixel and cell buffers of the two map windows and moves data through them: cell layers
 * become DIB pixels, and DIB pixels become the bitmap. Painting may leave pixels behind their
 * cells and record only a span of rows; CopyDibToBitmap and ClearCells settle that span first.
 * AllocateWindowBuffers sizes everything from the raster fields, so these must be set before it is
 * called. Since a growth can fail, the settling and copying code checks array sizes before it
 * indexes.
 */
#include "core/GraphicWindowState.h"

#include "core/DiagnosticLogs.h"
#include "core/LegendPalette.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <new>
#include <thread>

GraphicWindowState& windowState(int index)
{
    static GraphicWindowState states[2];
    assert(index == 0 || index == 1);
    return states[index == 1 ? 1 : 0];
}

std::size_t RequiredCells(const GraphicWindowState& s)
{
    const std::size_t w = static_cast<std::size_t>(std::max(s.RasterWidth, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(s.RasterHeight, 0));
    std::size_t n = w * h;
    if (s.WindowType == WindowTypes::Histogram)
        n = std::max<std::size_t>(n, std::size_t(WindowTypes::HistogramCells) * WindowTypes::HistogramCells);
    return n;
}

std::size_t RequiredRows(const GraphicWindowState& s)
{
    std::size_t h = static_cast<std::size_t>(std::max(s.RasterHeight, 0));
    if (s.WindowType == WindowTypes::Histogram)
        h = std::max<std::size_t>(h, WindowTypes::HistogramCells);
    return h;
}

bool CellsUsable(const GraphicWindowState& s)
{
    if (s.RasterWidth <= 0 || s.RasterHeight <= 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(s.RasterWidth) * static_cast<std::size_t>(s.RasterHeight);
    if (s.DibPixels.size() < n || s.CellMask.size() < n || s.Cells.size() < n)
        return false;
    const std::size_t h = static_cast<std::size_t>(s.RasterHeight);
    return s.RowLeft.size() >= h && s.RowRight.size() >= h;
}

void ClearCells(GraphicWindowState& s, std::size_t cells)
{
    // The pending colours are computed from the layers, so they must be settled before the fill
    // zeroes them.
    SettlePendingPixels(s);
    std::fill_n(s.Cells.begin(), std::min(cells, s.Cells.size()), Cell{});
}

void SettlePendingPixels(GraphicWindowState& s)
{
    const auto [top, bottom] = TakePendingRows(s);
    SettlePendingPixelRows(s, top, bottom);
}

std::pair<int, int> TakePendingRows(GraphicWindowState& s)
{
    const int top = std::max(s.PendingTop, 0);
    // The raster may have shrunk since the rows were marked: pending rows 120 to 150 with a height
    // of 100 give bottom 100, which the return raises to 120, so the caller gets an empty range
    // instead of a reversed one.
    const int bottom = std::min(s.PendingBottom, s.RasterHeight);
    s.PendingTop = s.PendingBottom = 0;
    return {top, std::max(top, bottom)};
}

void SettlePendingPixelRows(GraphicWindowState& s, int top, int bottom)
{
    const bool passes = s.WindowType == WindowTypes::Passes;
    if (top >= bottom || !(passes || s.WindowType == WindowTypes::CompactionDegree) || !CellsUsable(s))
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, s.RasterHeight);
    const bool halve = s.HalvePasses;
    const auto& colours = s.ClassColours;
    const int w = s.RasterWidth;
    // A record's footprint gives its cells one degree: the last class found serves the next cell.
    uint32_t lastDegree = 0x10000u;
    // lastDegree starts above any 16-bit value, so the first covered cell always computes its
    // class and this white is never written.
    uint32_t lastColour = WhitePixel;
    for (int y = top; y < bottom; ++y) {
        const Cell* cell = &s.Cells[LayerIndex(s, 0, y)];
        uint32_t* dib = &s.DibPixels[DibIndex(s, 0, y)];
        const uint8_t* mask = s.MaskCovers ? &s.CellMask[DibIndex(s, 0, y)] : nullptr;
        if (passes) {
            for (int x = 0; x < w; ++x) {
                // Layer 2 holds the pass count. With halving, 5 passes give class 3, and from 33
                // passes on the class stays 17; a count of 0 leaves the pixel alone.
                const uint32_t count = cell[x].Layers[2];
                if (count != 0 && !(mask && mask[x]))
                    dib[x] = colours[PassClass(count, halve)];
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            if (cell[x].Layers[0] == 0 || (mask && mask[x]))
                continue;
            // The low 16 bits count tenths: 985 is looked up as 98.5 on the class scale.
            const uint32_t degree = cell[x].Layers[2] & 0xFFFFu;
            if (degree != lastDegree) {
                lastDegree = degree;
                lastColour = colours[static_cast<std::size_t>(
                    ValueToClassIndex(s.DegreeScaleMin, s.DegreeScaleMax, 16, degree * 0.1))];
            }
            dib[x] = lastColour;
        }
    }
}

namespace {

// Grows the cell arrays of one window; false when memory ran out (the arrays
// that did grow keep their new size, the others their old one).
bool growCells(GraphicWindowState& s)
{
    const std::size_t n = RequiredCells(s);
    const std::size_t rows = RequiredRows(s);
    try {
        if (s.DibPixels.size() < n) {
            // The DIB grows last: its size says the others are large enough, so a failure part way
            // is tried again by the next allocation instead of leaving a black DIB over short layers.
            s.CellMask.resize(std::max(s.CellMask.size(), n));
            s.Cells.resize(std::max(s.Cells.size(), n));
            s.DibPixels.resize(n);
            s.CellCount = static_cast<int32_t>(std::min<std::size_t>(n, INT32_MAX));
            // The old part is whitened too, because DibIndex depends on both raster sizes and the
            // former pixels would show up in other cells.
            std::fill_n(s.DibPixels.begin(), n, WhitePixel);
            s.PendingTop = s.PendingBottom = 0;
        }
        // Tested apart from the DIB, because the height can grow while the cell count stays: going
        // from 1000 x 500 to 500 x 1000 still needs 500000 cells, but 1000 row entries instead of
        // 500.
        if (s.RowLeft.size() < rows)
            s.RowLeft.resize(rows);
        if (s.RowRight.size() < rows)
            s.RowRight.resize(rows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

WindowAllocation AllocateWindowBuffers(GraphicWindowState& left, GraphicWindowState& right)
{
    WindowAllocation result;
    SharedRuntimeState& rt = sharedRuntime();
    rt.RenderPause.store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // On this early return RenderPause stays 1, both windows keep their buffers and Done is still
    // false.
    if (!TryTakeBusyFlag(rt.DrawingLock, 10, 1))
        return result;

    GraphicWindowState* states[2] = {&left, &right};
    for (int i = 0; i < 2; ++i) {
        GraphicWindowState& s = *states[i];
        const int w = std::max(s.RasterWidth, 0);
        const int h = std::max(s.RasterHeight, 0);
        s.MemoryBitmap = QImage(w, h, QImage::Format_RGB32);
        // A raster of zero width or height also gives a null image, so only a null image for a
        // real size counts as a failure.
        if (w > 0 && h > 0 && s.MemoryBitmap.isNull())
            result.BitmapFailed[static_cast<std::size_t>(i)] = true;
        else
            s.MemoryBitmap.fill(QColor(255, 255, 255));
        // A failure in one window does not stop the loop, and Done still becomes true, so a caller
        // has to look at the failure flags as well.
        if (!growCells(s)) {
            result.CellsFailed[static_cast<std::size_t>(i)] = true;
            WriteExceptLog("AllocateWindowBuffers-Exception\r\n");
        }
    }
    ReleaseBusyFlag(rt.DrawingLock);
    result.Done = true;
    return result;
}

WindowAllocation AllocateWindowBuffers()
{
    return AllocateWindowBuffers(windowState(0), windowState(1));
}

void CopyDibToBitmap(GraphicWindowState& s, QRect area)
{
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    if (w <= 0 || h <= 0 || s.MemoryBitmap.width() < w || s.MemoryBitmap.height() < h)
        return;
    if (s.DibPixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return;
    const QRect clipped = area.intersected(QRect(0, 0, w, h));
    if (clipped.isEmpty())
        return;
    // Settles every pending row, not just the clipped ones, since TakePendingRows forgets the
    // whole span. It comes after the early returns, so a call that copies nothing leaves the rows
    // pending.
    SettlePendingPixels(s);
    // The image format wants an opaque top byte; the DIB keeps 0x00RRGGBB.
    const int n = clipped.width();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(s.MemoryBitmap.scanLine(y)) + clipped.left();
        const uint32_t* src = &s.DibPixels[DibIndex(s, clipped.left(), y)];
        for (int x = 0; x < n; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
}

std::array<uint32_t, 18> ClassColoursFromLegend(const LegendPalette& legend)
{
    std::array<uint32_t, 18> out{};
    for (std::size_t k = 0; k < out.size(); ++k) {
        const uint32_t c = legend.BackColor[k];
        // The mask drops the top byte; the swap then turns red 0x000000FF into 0x00FF0000.
        out[k] = SwapRedBlue(c & 0x00FFFFFFu);
    }
    return out;
}
