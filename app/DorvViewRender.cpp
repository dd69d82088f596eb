// The main view's entries into the map windows' rendering and the settings
// files: one-line switchboard entries over `MapRenderer`, `MapAxes` and
// `SettingsFiles`, and the wiring of the canvases and the render hooks.
#include "app/DorvView.h"

#include "app/PlainTexts.h"
#include "app/controls/Achse.h"
#include "app/controls/DorvGrafik.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "core/WindowTransform.h"
#include "export/OnlineExport.h"
#include "mapview/MapAxes.h"
#include "mapview/MapRenderer.h"
#include "mapview/ModelBinding.h"
#include "mapview/PixelsPerMetre.h"
#include "mapview/WindowTypeNames.h"
#include "platform/Profile.h"
#include "project/SettingsFiles.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

namespace {

// Connects the two map canvases, the renderer's hooks and the axis controls to the view, and tries
// work again when the drawing lock was busy. A view change enters at SetWindowView and goes to the
// renderer; if it is refused, it waits in mPendingViews for a timer. Repaint requests come back
// through the PaintGrafikNew hook, and the canvas then draws the window's bitmap under the drawing
// lock. Map axes are built on the GUI thread, but the mean-pass caption may also be written by the
// render thread, so the axis contents are guarded by the axis mutex. wireRendering has to run
// first, because the other entries use Renderer without a test.
const QString kSettings = QStringLiteral("Settings");
constexpr int kBitmapMessage = 606; //!< MELDUNG_BITMAP_FEHLER
constexpr int kScaleEntry = 594;    //!< "Maßstab|M"

// Compares with the thread the object lives in, which for a widget is the GUI thread.
bool onGuiThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}

} // namespace

// --- Wiring --------------------------------------------------------------------------------------

void CDorvView::installCanvases()
{
    for (int w = 0; w < 2; ++w) {
        auto* canvas = new DorvGrafik(w, this);
        DorvGrafik::Handlers h;
        // Drawn under the lock, not from a shared copy: the render thread writes the bitmap in place, and a
        // copy held across the paint would be read while it writes.
        h.Bitmap = [](int window, const std::function<void(const QImage&)>& draw) {
            DrawingLockGuard lock(sharedRuntime(), 10);
            if (lock.owns())
                draw(::windowState(window).MemoryBitmap);
            // Without the lock nothing was drawn, and false tells the canvas so.
            return lock.owns();
        };
        h.DrawOverlay = [this](int window, QPainter& painter) { DrawPositionMarker(window, painter, 1); };
        h.RedrawView = [this] { repaint(); };
        h.WindowType = [](int window) { return ::windowState(window).WindowType; };
        h.MouseTool = [] { return sharedRuntime().MouseTool.load(); };
        h.ContextMenu = [this](int window, QPoint p) { MapContextMenu(window, p.x(), p.y()); };
        h.LButtonDown = [this](int window, QPoint p) { OnGrafikLButtonDown(window, p.x(), p.y()); };
        h.DragMove = [this](int window, QPoint a, QPoint b) {
            OnGrafikMouseMove(window, a.x(), a.y(), b.x(), b.y());
        };
        h.LButtonUp = [this](int window, QPoint a, QPoint b) {
            OnGrafikLButtonUp(window, a.x(), a.y(), b.x(), b.y());
        };
        h.CursorPositionText = [this](int window, QPoint p) { CursorPositionText(window, p.x(), p.y()); };
        canvas->setHandlers(std::move(h));
        InstallCanvas(w, canvas);
        Grafik[static_cast<std::size_t>(w)] = canvas;
    }
}

void CDorvView::wireRendering()
{
    // Read once; ProcessRecord passes the same tag to the online export with each record.
    CustomerTag = OnlineExport::ReadCustomerTag();
    Renderer = std::make_unique<MapRenderer>();
    // Model is looked up on each call, and -1 is the answer while there is none.
    Renderer->model().CallModel = [this](ModelRecord& r) { return Model ? Model->CallModel(&r) : -1; };
    // The priority legend names its classes as the table the renderer classes the cells by.
    Hooks.PriorityClassNames = [this] {
        const auto& names = Renderer->model().Priority.ClassNames;
        return QStringList(names.begin(), names.end());
    };
    RenderHooks& rh = Renderer->hooks();
    rh.PaintGrafikNew = [this](int w) { PaintGrafikNew(w); };
    rh.DrawMapAxes = [this](int w) { DrawMapAxes(w); };
    rh.DrawUeberfahrtMittelwert = [this](int w) { DrawUeberfahrtMittelwert(w); };
    // Hooks.DrawSectionAxes is looked up when the axes are drawn, not now, so a function installed
    // after this wiring is still found, and an empty hook draws nothing.
    rh.DrawSectionAxes = [this](int w) {
        if (Hooks.DrawSectionAxes)
            Hooks.DrawSectionAxes(w);
    };
    rh.MarkerState = [this](int w) { return MarkerState(w); };
    rh.SaveSettings = [this] {
        if (Hooks.SaveSettings)
            Hooks.SaveSettings();
    };

    Hooks.SetWindowView = [this](int w, const WindowView& view, int scale) {
        SetWindowView(w, view, scale, 0);
    };
    Hooks.PaintGrafikNew = [this](int w) { PaintGrafikNew(w); };
    Hooks.AllocateWindowBuffers = [this] { AllocateWindowBuffers(); };
    Hooks.DrawMapAxes = [this](int w) { DrawMapAxes(w); };
    Hooks.SaveSettings = [this] { SaveSettings(); };
    Hooks.LoadSettings = [this] { LoadSettings(); };
    Hooks.IsOutsideWindow = [this](int w, const RecordListEntry& e) { return IsOutsideWindow(w, e); };
    installCanvases();
    wireCharts();
}

// --- Entries -------------------------------------------------------------------------------------

void CDorvView::SetWindowView(int window, const WindowView& view, int drawScale, int printFlag)
{
    PendingWindowView& pending = mPendingViews[window == 1 ? 1 : 0];
    if (Renderer->SetWindowView(window, view, drawScale, printFlag)) {
        // A view that went through cancels an older one still waiting; otherwise the timer would
        // later put the outdated view back.
        pending.Wanted = false;
        followMachineCross(window == 1 ? 1 : 0);
        return;
    }
    // The drawing lock stayed busy, or another change was under way: the window must not stay on its old
    // view, so the newest view asked for is given again shortly.
    const bool queued = pending.Wanted;
    // Overwrites whatever was waiting, which is why queued is read first. If views A, B and C are
    // refused before the timer fires, A starts the timer and only C is applied.
    pending = {true, view, drawScale, printFlag};
    if (!queued)
        QTimer::singleShot(WindowViewRetryMs, this, [this, window] { retryWindowView(window); });
}

void CDorvView::retryWindowView(int window)
{
    PendingWindowView& pending = mPendingViews[window == 1 ? 1 : 0];
    // The wait may have been settled already by a later direct call or by another timer for this
    // window.
    if (!pending.Wanted)
        return;
    // Cleared before the new attempt: if that is refused too, SetWindowView must find nothing
    // queued, or it would start no timer and the retries would end here.
    pending.Wanted = false;
    // A copy, because SetWindowView takes the view by reference and writes to this same slot.
    const PendingWindowView again = pending;
    SetWindowView(window, again.View, again.DrawScale, again.PrintFlag);
}

void CDorvView::PaintGrafikNew(int window)
{
    // The screen canvases are not asked to repaint while a print is running.
    if (sharedRuntime().Printing.load() != 0)
        return;
    if (DorvGrafik* canvas = Grafik[static_cast<std::size_t>(window == 1 ? 1 : 0)])
        canvas->requestRepaint();
}

void CDorvView::AllocateWindowBuffers()
{
    const WindowAllocation result = ::AllocateWindowBuffers();
    if (!result.Done) {
        // The drawing lock stayed busy: the windows keep bitmaps and cells of their old size, which show
        // nothing painted at the new one until the next resize. Tried again shortly.
        QTimer::singleShot(WindowViewRetryMs, this, [this] {
            // Calls the member again, so a lock that is still busy leads to yet another timer. The
            // first caller has long returned, so the views are reapplied from here.
            AllocateWindowBuffers();
            ReapplyBothViews();
        });
        return;
    }
    for (bool failed : result.BitmapFailed)
        if (failed)
            PlainWarning(this, QApplication::applicationName(), appTexts().current(kBitmapMessage));
}

void CDorvView::DrawMapAxes(int window)
{
    // Axes are widgets and belong to the GUI thread. A call from another thread posts itself there
    // and returns before anything is drawn.
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(
            this, [this, window] { DrawMapAxes(window); }, Qt::QueuedConnection);
        return;
    }
    SharedRuntimeState& rt = sharedRuntime();
    int32_t idle = 0;
    // A call that finds the flag taken is dropped, not queued. The flag must be released at the
    // end: an early return added below would keep the axes from being drawn again.
    if (!rt.MapAxesBusy.compare_exchange_strong(idle, 1))
        return;
    const GraphicWindowState& ws = ::windowState(window);
    if (auto* axis = qobject_cast<CAchse*>(ws.HorizontalAxis)) {
        const GlobalDataBlock& g = globalData();
        MapAxesInput in;
        in.ZoomValue = ws.View.ZoomValue;
        in.DisplayPixelsPerMetre = DisplayPixelsPerMetre;
        in.UsUnits = g.UnitFlags.Length != 0;
        in.SmallUnit = g.UnitTexts.SmallLength;
        in.MediumUnit = g.UnitTexts.MediumLength;
        in.LargeUnit = g.UnitTexts.LargeLength;
        in.ScaleWord = GetPipeField(appTexts().current(kScaleEntry), 1);
        in.Caption = GetWindowCaption(window, true);
        in.CharCell = axis->GetCharCellSize(1, 1);
        in.Client = axis->GetClientSize();
        const QFontMetrics metrics(axis->m_font);
        // Holds metrics by reference, so the input must not be kept beyond this block.
        in.TextWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
        const MapAxesContent content = ComputeMapAxes(in);
        {
            // Boxes, labels and the live label's index change together under the mutex, so
            // DrawUeberfahrtMittelwert on the render thread never pairs a new index with old
            // labels.
            std::lock_guard g2(axis->mutex());
            axis->RemoveAll();
            axis->m_rects.insert(axis->m_rects.end(), content.Boxes.begin(), content.Boxes.end());
            axis->m_labels.insert(axis->m_labels.end(), content.Texts.begin(), content.Texts.end());
            axis->m_liveLabel = content.CaptionIndex;
        }
        // Fills in the mean before the repaint. It comes after the block above because
        // DrawUeberfahrtMittelwert takes the axis mutex itself.
        if (ws.WindowType == WindowTypes::Passes)
            DrawUeberfahrtMittelwert(window);
        axis->repaint();
    }
    ReleaseBusyFlag(rt.MapAxesBusy);
}

void CDorvView::DrawUeberfahrtMittelwert(int window)
{
    SharedRuntimeState& rt = sharedRuntime();
    int32_t idle = 0;
    // Both the GUI thread and the render thread come here; whichever arrives second gives up
    // instead of waiting.
    if (!rt.MeanPassBusy.compare_exchange_strong(idle, 1))
        return;
    try {
        const GraphicWindowState& ws = ::windowState(window);
        if (auto* axis = qobject_cast<CAchse*>(ws.HorizontalAxis)) {
            // Called by the render thread too: the type and scale as of the window's last view change.
            const int type = Renderer->windowType(window);
            // The text number is FixedWindowTypes plus the type, so type 3 reads the fourth entry.
            // A type outside 0 to 9 gets an empty name rather than some unrelated text.
            const QString name =
                type >= 0 && type <= 9
                    ? WindowTypeName(type, true, appTexts().current(TextEntry::FixedWindowTypes + type), {})
                    : QString();
            const QString text =
                MeanPassCaption(name, ws.CoveredCells.load(), ws.PassSum.load(),
                                globalData().SettingSlots.floatAt(ProjectSettings::MinPathDifference),
                                Renderer->pixelsPerMetre(window));
            bool changed = false;
            {
                std::lock_guard g(axis->mutex());
                const int32_t k = axis->m_liveLabel;
                // The axis may have no live caption, or fewer labels than the index expects; then
                // nothing is written.
                if (k >= 0 && k < static_cast<int32_t>(axis->m_labels.size())) {
                    changed = axis->m_labels[static_cast<std::size_t>(k)].text != text;
                    axis->m_labels[static_cast<std::size_t>(k)].text = text;
                }
            }
            // Repaints only when the text differs, as the render thread may call often.
            // requestRepaint is used instead of a direct repaint(), since a widget must not be
            // painted from the render thread.
            if (changed)
                axis->requestRepaint();
        }
    } catch (...) {
        // The exception stops here, so the busy flag is still released below and the calling
        // thread goes on.
        WriteDrawLog("\r\n!!! DrawUeberfahrtMittelwert-Exception\r\n");
    }
    ReleaseBusyFlag(rt.MeanPassBusy);
}

void CDorvView::DrawPositionMarker(int window, QPainter& painter, int scale)
{
    Renderer->DrawPositionMarker(window, painter, scale);
}

bool CDorvView::IsOutsideWindow(int window, const RecordListEntry& entry) const
{
    const GraphicWindowState& ws = ::windowState(window);
    // These two window types are charts, not maps: a position has no pixel in them, so no record
    // counts as outside.
    if (ws.WindowType == WindowTypes::SectionChart || ws.WindowType == WindowTypes::Histogram)
        return false;
    // Longitude goes first here, whatever the function's name suggests.
    const QPoint p = LatLonToPixel(ws, entry.Record.Longitude, entry.Record.Latitude);
    // Right and bottom edges are exclusive: with a RasterWidth of 800, x = 799 is inside and x =
    // 800 is outside.
    return p.x() < 0 || p.y() < 0 || p.x() >= ws.RasterWidth || p.y() >= ws.RasterHeight;
}

void CDorvView::LoadSettings()
{
    // These two settings are members of the view, not of the global block, so they travel in and
    // out through this struct.
    ViewSettingValues values{QualityLineWidth, MapBelowData};
    {
        PausedDrawing paused(sharedRuntime());
        ::LoadSettings(globalData(), ::windowState(0), ::windowState(1), values);
    }
    QualityLineWidth = values.QualityLineWidth;
    MapBelowData = values.MapBelowData;
    // The renderer has to be told separately whenever the member changes, as OnDateiBitmapLayer
    // does too.
    Renderer->setMapBelowData(MapBelowData);
}

bool CDorvView::SaveSettings()
{
    // The result is also kept in a member, because the SaveSettings hook drops the return value.
    mSettingsWritten = ::SaveSettings(globalData(), ::windowState(0), ::windowState(1),
                                      ViewSettingValues{QualityLineWidth, MapBelowData});
    return mSettingsWritten;
}

void CDorvView::LoadPixelsPerMetre()
{
    const QString stored = platform::Profile::getString(kSettings, QStringLiteral("Pixel pro Meter"));
    if (const std::optional<double> value = ParsePixelsPerMetre(stored)) {
        DisplayPixelsPerMetre = *value;
    } else {
        const QWidget* probe = LeftCanvas ? LeftCanvas : this;
        DisplayPixelsPerMetre = PixelsPerMetreFromDpi(probe->logicalDpiX());
        // Storing the measured value means that later starts read it back instead of measuring the
        // screen again.
        platform::Profile::writeString(kSettings, QStringLiteral("Pixel pro Meter"),
                                       FormatPixelsPerMetre(DisplayPixelsPerMetre));
    }
    Renderer->setDisplayPixelsPerMetre(DisplayPixelsPerMetre);
}
