#include "mapview/MapRenderer.h"

#include "acquisition/RecordChannels.h"
#include "core/DiagnosticLogs.h"
#include "core/DrawTextFormat.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MeasuringPointMarks.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

constexpr int kRecolourBand = 64; //!< rows recoloured under one hold of the drawing lock

bool mapWindow(int type)
{
    return type != WindowTypes::SectionChart && type != WindowTypes::Histogram;
}

} // namespace

// --- locks ---------------------------------------------------------------------------------------

DrawingLockGuard::DrawingLockGuard(SharedRuntimeState& runtime, int tries) : mRuntime(runtime)
{
    mOwns = TryTakeBusyFlag(runtime.DrawingLock, std::max(tries, 1), 1);
}

DrawingLockGuard::~DrawingLockGuard()
{
    release();
}

void DrawingLockGuard::release()
{
    if (mOwns)
        ReleaseBusyFlag(mRuntime.DrawingLock);
    mOwns = false;
}

PausedDrawing::PausedDrawing(SharedRuntimeState& runtime, int waitMs)
    : mRuntime(runtime), mPauseBefore(runtime.RenderPause.exchange(1)), mLock(runtime, waitMs)
{
    if (!mLock.owns())
        WriteExceptLog("PausedDrawing: drawing lock busy\r\n");
}

PausedDrawing::~PausedDrawing()
{
    mLock.release();
    mRuntime.RenderPause.store(mPauseBefore);
}

// --- the renderer --------------------------------------------------------------------------------

MapRenderer::MapRenderer() : MapRenderer(globalData(), windowState(0), windowState(1)) {}

MapRenderer::MapRenderer(GlobalDataBlock& data, GraphicWindowState& left, GraphicWindowState& right)
    : mData(data), mLeft(left), mRight(right), mRuntime(sharedRuntime())
{
    for (int w = 0; w < 2; ++w) {
        mWindowType[static_cast<std::size_t>(w)].store(state(w).WindowType);
        mPixelsPerMetre[static_cast<std::size_t>(w)].store(state(w).View.PixelsPerMetre);
    }
}

bool MapRenderer::SetWindowView(int window, const WindowView& view, int drawScale, int printFlag)
{
    int32_t idle = 0;
    if (!mSetWindowViewBusy.compare_exchange_strong(idle, 1))
        return false;
    GraphicWindowState& s = state(window);
    bool done = false;
    {
        mRuntime.RenderPause.store(1);
        DrawingLockGuard lock(mRuntime, 2000);
        if (lock.owns()) {
            s.ScaleDivisor = drawScale;
            s.PrintRendering = printFlag != 0;
            int legend = s.WindowType;
            if (s.WindowType == WindowTypes::Histogram)
                legend = WindowTypes::FirstEndValue + std::clamp(s.HistogramKind, 0, 9);
            if (legend >= 0 && legend < WindowTypes::Count)
                s.ClassColours =
                    ClassColoursFromLegend(mData.LegendPalettes[static_cast<std::size_t>(legend)]);
            DeriveWindowView(s, view, mDisplayPixelsPerMetre.load());
            mWindowType[static_cast<std::size_t>(window == 1 ? 1 : 0)].store(s.WindowType);
            mPixelsPerMetre[static_cast<std::size_t>(window == 1 ? 1 : 0)].store(s.View.PixelsPerMetre);

            // What the render and recolouring threads need of the GUI's data, copied now.
            BackgroundData& b = mBackground[static_cast<std::size_t>(window == 1 ? 1 : 0)];
            // Pure white would not enter the cell mask; the point keeps the changed colour.
            MeasuringPointList::Points points = mData.MeasuringPoints.list();
            if (AvoidPureWhite(points))
                mData.MeasuringPoints.replace(points);
            b.Points = points;
            b.CurrentLayer = mData.SettingSlots.intAt(ProjectSettings::CurrentLayer);
            mSiteOpen.store(!mData.SiteFolder.isEmpty());
            done = true;
        } else {
            WriteExceptLog("SetWindowView: drawing lock busy\r\n");
        }
    }
    if (done) {
        if (s.WindowType == WindowTypes::SectionChart) {
            if (mHooks.DrawSectionAxes)
                mHooks.DrawSectionAxes(window);
            if (mHooks.DrawHistogramBackdrop)
                mHooks.DrawHistogramBackdrop(window);
        } else if (s.WindowType == WindowTypes::Histogram) {
            if (mHooks.DrawHistogramBackdrop)
                mHooks.DrawHistogramBackdrop(window);
            if (mHooks.ResetHistogramBlock)
                mHooks.ResetHistogramBlock(window);
        }
        RequestRedraw(window);
        if (!mapWindow(s.WindowType) && mHooks.PaintGrafikNew)
            mHooks.PaintGrafikNew(window);
        if (mHooks.SaveSettings)
            mHooks.SaveSettings();
    }
    mRuntime.RenderPause.store(0);
    mSetWindowViewBusy.store(0);
    return done;
}

void MapRenderer::RequestRedraw(int window)
{
    const int type = state(window).WindowType;
    if (type == WindowTypes::SectionChart) {
        if (mHooks.DrawSectionChart)
            mHooks.DrawSectionChart(window);
        return;
    }
    if (type == WindowTypes::Histogram) {
        if (mHooks.ComputeAndDrawHistogram)
            mHooks.ComputeAndDrawHistogram(window);
        return;
    }
    mRuntime.RedrawRequest[static_cast<std::size_t>(window == 1 ? 1 : 0)].store(1);
}

int MapRenderer::PaintRecord(int window, POSITION pos)
{
    try {
        return mModel.PaintRecord(state(window), mData, pos);
    } catch (...) {
        WriteDrawLog("\r\n!!! PaintRecord-Exception\r\n");
        return 0;
    }
}

bool MapRenderer::BlitWindow(int window, QRect area)
{
    int32_t free = 0;
    if (!mRuntime.DrawingLock.compare_exchange_strong(free, 1, std::memory_order_acquire))
        return false;
    BlitWindowLocked(window, area);
    ReleaseBusyFlag(mRuntime.DrawingLock);
    return true;
}

void MapRenderer::BlitWindowLocked(int window, QRect area)
{
    GraphicWindowState& s = state(window);
    CopyDibToBitmap(s, area);
}

bool MapRenderer::PrepareWindowBackground(int window, int scale, bool /*printFlag*/)
{
    DrawingLockGuard lock(mRuntime, 10);
    return lock.owns() && prepareLocked(window, scale);
}

MapRenderer::Rebuild MapRenderer::PrepareWindowBackground(int window)
{
    DrawingLockGuard lock(mRuntime, 10);
    if (!lock.owns())
        return Rebuild::LockBusy;
    return prepareLocked(window, state(window).ScaleDivisor) ? Rebuild::Done : Rebuild::NoBuffers;
}

bool MapRenderer::prepareLocked(int window, int scale)
{
    GraphicWindowState& s = state(window);
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    if (!CellsUsable(s) || s.MemoryBitmap.width() < w || s.MemoryBitmap.height() < h)
        return false;
    const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const int b = std::max(scale, 1);
    try {
        s.MemoryBitmap.fill(Qt::white);
        std::fill_n(s.DibPixels.begin(), cells, WhitePixel);
        s.PendingTop = s.PendingBottom = 0; // every pixel starts again from the background

        bool overlay = false;
        if (mHooks.DrawBackgroundMaps && mHooks.DrawBackgroundMaps(window, s)) {
            if (mMapBelowData.load() != 0)
                overlay = true; // the maps stay in the DIB only; the memory bitmap collects what lies above
            else
                CopyDibToBitmap(s, QRect(0, 0, w, h));
        }

        if (mRuntime.Printing.load() == 0) {
            QPainter painter(&s.MemoryBitmap);
            if (mHooks.DrawStationNames)
                mHooks.DrawStationNames(window, painter, b);
            if (mHooks.DrawGeolines)
                mHooks.DrawGeolines(window, painter, b);
            drawMeasuringPoints(window, painter, b);
        }

        // The mask: every non-white pixel of the overlay covers its cell.
        bool anyCovered = false;
        s.MaskCovers = true; // until the whole mask is known
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(s.MemoryBitmap.constScanLine(y));
            std::size_t di = DibIndex(s, 0, y);
            for (int x = 0; x < w; ++x, ++di) {
                const uint32_t pixel = row[x] & 0x00FFFFFFu;
                const bool covered = pixel < WhitePixel;
                s.CellMask[di] = covered ? 1 : 0;
                anyCovered = anyCovered || covered;
                if (overlay) {
                    if (covered)
                        s.DibPixels[di] = pixel;
                } else {
                    s.DibPixels[di] = pixel;
                }
            }
        }
        s.MaskCovers = anyCovered;
        s.CoveredCells.store(0);
        s.PassSum.store(0);
    } catch (...) {
        WriteExceptLog("PrepareWindowBackground-Exception\r\n");
    }
    mStats.Backgrounds[static_cast<std::size_t>(window == 1 ? 1 : 0)].fetch_add(1);
    return true;
}

void MapRenderer::drawMeasuringPoints(int window, QPainter& painter, int b)
{
    const BackgroundData& data = mBackground[static_cast<std::size_t>(window == 1 ? 1 : 0)];
    DrawMeasuringPointMarks(painter, state(window), data.Points, data.CurrentLayer, b);
}

QList<MeasuringPoint> MapRenderer::backgroundPoints(int window) const
{
    return mBackground[static_cast<std::size_t>(window == 1 ? 1 : 0)].Points;
}

void MapRenderer::DrawPositionMarker(int window, QPainter& painter, int scale)
{
    const GraphicWindowState& s = state(window);
    if (!mapWindow(s.WindowType) || !mHooks.MarkerState)
        return;
    const PositionMarkerState m = mHooks.MarkerState(window);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m.PointAnalysis) {
        const QPoint p = LatLonToPixel(s, m.Longitude, m.Latitude);
        const int x = p.x();
        const int y = p.y();
        static constexpr int outline[][2] = {
            {-2, 1},   {-5, 1},  {-5, -1}, {-2, -1}, {-1, -2}, {-1, -21}, {1, -21},  {2, -20},  {3, -21},
            {4, -21},  {6, -19}, {7, -20}, {8, -20}, {9, -19}, {10, -19}, {12, -17}, {12, -11}, {11, -10},
            {10, -10}, {8, -12}, {6, -12}, {5, -11}, {4, -11}, {3, -10},  {2, -10},  {1, -11},  {1, -2},
            {2, -1},   {5, -1},  {5, 1},   {2, 1},   {1, 2},   {1, 5},    {-1, 5},   {-1, 2}};
        QPolygon line;
        for (const auto& o : outline)
            line << QPoint(x + o[0], y + o[1]);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawPolyline(line);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(x, y + 4, x, y + 2);
        painter.drawLine(x - 4, y, x - 2, y);
        painter.drawLine(x + 2, y, x + 4, y);
        painter.drawLine(x, y - 20, x, y - 2);
        static constexpr int flag[11][2] = {{-20, -12}, {-19, -11}, {-20, -11}, {-20, -12},
                                            {-19, -12}, {-18, -13}, {-19, -13}, {-19, -13},
                                            {-18, -12}, {-18, -11}, {-17, -11}};
        painter.setPen(QPen(Qt::red, 1));
        for (int k = 1; k <= 11; ++k)
            painter.drawLine(x + k, y + flag[k - 1][0], x + k, y + flag[k - 1][1]);
    }
    if (m.SectionLine) {
        const int e = std::max(scale, 1);
        const QPoint a = LatLonToPixel(s, m.StartLongitude, m.StartLatitude);
        const QPoint bEnd = LatLonToPixel(s, m.EndLongitude, m.EndLatitude);
        const QPoint w1 = bEnd + (m.Wing1 * e).toPoint();
        const QPoint w2 = bEnd + (m.Wing2 * e).toPoint();
        const QPolygon line({a, bEnd, w1, w2, bEnd});
        painter.setPen(QPen(Qt::white, 5 * e));
        painter.drawPolyline(line);
        painter.setPen(QPen(Qt::black, e));
        painter.drawPolyline(line);
    }
    painter.restore();
}

// --- recolouring ---------------------------------------------------------------------------------

namespace {

// Whether a window of this type shows an end value that changes with time. Under the drawing lock: the
// end-values dialog writes them under it.
bool changesWithTime(const GlobalDataBlock& data, int type)
{
    return type >= WindowTypes::FirstEndValue && type < WindowTypes::Count &&
           data.AlternativeValues[static_cast<std::size_t>(type - WindowTypes::FirstEndValue)].Prognosis != 0;
}

} // namespace

void MapRenderer::Recolour(const std::function<bool()>& stopped)
{
    if (!mSiteOpen.load())
        return;
    for (int i = 0; i < 2 && !stopped(); ++i) {
        if (recolourWindow(i, stopped) && !stopped()) {
            if (BlitWindow(i, QRect(0, 0, PixelLimit, PixelLimit))) { // clipped to the raster under the lock
                mStats.Recoloured[static_cast<std::size_t>(i)].fetch_add(1);
                if (mHooks.PaintGrafikNew)
                    mHooks.PaintGrafikNew(i);
            }
        }
    }
}

bool MapRenderer::recolourWindow(int window, const std::function<bool()>& stopped)
{
    const std::size_t wi = static_cast<std::size_t>(window == 1 ? 1 : 0);
    GraphicWindowState& s = state(window);
    for (int top = 0;; top += kRecolourBand) {
        if (stopped())
            return false;
        DrawingLockGuard lock(mRuntime, 10);
        if (!lock.owns())
            return false;
        // Only a window that shows exactly the records of the list: no pause, no rebuild pending or running.
        // The end value is asked each pass: the end-values dialog switches its forecast without a view
        // change.
        if (!changesWithTime(mData, s.WindowType) || mRuntime.RenderPause.load() != 0 ||
            mRuntime.RedrawRequest[wi].load() != 0 || !CellsUsable(s))
            return false;
        const int w = s.RasterWidth;
        const int h = s.RasterHeight;
        if (top >= h)
            return true;
        std::lock_guard listLock(mData.RecordStore.Lock);
        const auto& records = mData.RecordStore.Records;
        const int32_t painted = mRuntime.PaintedCount[wi].load();
        if (painted < 0 || painted != records.GetCount())
            return false;
        const int bottom = std::min(top + kRecolourBand, h);
        POSITION cached = 0;
        uint32_t colour = WhitePixel;
        for (int y = top; y < bottom; ++y) {
            std::size_t li = LayerIndex(s, 0, y);
            std::size_t di = DibIndex(s, 0, y);
            for (int x = 0; x < w; ++x, ++li, ++di) {
                const POSITION l0 = s.Cells[li].Layers[0];
                if (l0 == 0)
                    continue;
                if (l0 != cached) {
                    cached = l0;
                    colour = WhitePixel;
                    if (records.isLinked(l0)) {
                        const int k = ValueClass(mData, records.GetAt(l0).Record, s);
                        colour = s.ClassColours[static_cast<std::size_t>(std::clamp(k, 0, 17))];
                    }
                }
                if (s.CellMask[di] == 0 && colour != WhitePixel)
                    s.DibPixels[di] = colour;
            }
        }
    }
}
