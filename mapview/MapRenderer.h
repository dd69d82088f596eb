#pragma once

#include "core/GraphicWindowState.h"
#include "core/MeasuringPoint.h"
#include "core/MyListForData.h"
#include "mapview/CellModel.h"

#include <QList>
#include <QPointF>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class QPainter;
struct GlobalDataBlock;
struct SharedRuntimeState;

/** \brief What the overlay of a map window shows besides the bitmap: the point-analysis flag and the section
 * line. */
struct PositionMarkerState
{
    bool PointAnalysis = false; //!< the point-analysis request is active
    double Longitude = 0.0;     //!< of the requested point
    double Latitude = 0.0;
    bool SectionLine = false; //!< the other window is a section chart with a valid section line
    double StartLongitude = 0.0;
    double StartLatitude = 0.0;
    double EndLongitude = 0.0;
    double EndLatitude = 0.0;
    QPointF Wing1; //!< arrow-head wing offsets from the end point, per unit of line width
    QPointF Wing2;
};

/** \brief Where the render pipeline calls other parts of the program. Every hook may stay empty.
 *
 * Hooks marked "any thread" are called from the render or recolouring
 * thread and must not touch a widget themselves (post to the GUI thread).
 */
struct RenderHooks
{
    //! Shows the window's memory bitmap on its canvas (a queued repaint). Any thread.
    std::function<void(int window)> PaintGrafikNew;
    //! Rebuilds the window's horizontal axis (scale bar, scale text, caption). Any thread.
    std::function<void(int window)> DrawMapAxes;
    //! Rewrites the mean-pass caption of a passes window. Any thread.
    std::function<void(int window)> DrawUeberfahrtMittelwert;
    //! A section chart is drawn at once on a redraw request. GUI thread.
    std::function<void(int window)> DrawSectionChart;
    //! A histogram is computed and drawn at once on a redraw request. GUI thread.
    std::function<void(int window)> ComputeAndDrawHistogram;
    //! A chart window's new view: the section axes, the histogram backdrop, the histogram counts set to 0.
    //! GUI thread.
    std::function<void(int window)> DrawSectionAxes;
    std::function<void(int window)> DrawHistogramBackdrop;
    std::function<void(int window)> ResetHistogramBlock;
    //! Rewrites the job site's settings files after every view change. GUI thread.
    std::function<void()> SaveSettings;
    //! Draws the job site's background maps (the last one first) into the window's DIB; false when there are
    //! none. Render thread, drawing lock held.
    std::function<bool(int window, GraphicWindowState& state)> DrawBackgroundMaps;
    //! Station names and geolines into the window's memory bitmap (scale b). Render thread, drawing lock
    //! held.
    std::function<void(int window, QPainter& painter, int scale)> DrawStationNames;
    std::function<void(int window, QPainter& painter, int scale)> DrawGeolines;
    //! The overlay's state for a window. GUI thread.
    std::function<PositionMarkerState(int window)> MarkerState;
};

/** \brief Counts of what the render thread did per window; tests and benchmarks read them.
 */
struct RenderStats
{
    std::array<std::atomic<int64_t>, 2> Restarts{}; //!< cell layers cleared for a walk from the first record
    std::array<std::atomic<int64_t>, 2> Walked{};   //!< records walked in catch-up walks
    std::array<std::atomic<int64_t>, 2> LivePainted{}; //!< live records painted
    std::array<std::atomic<int64_t>, 2> Backgrounds{}; //!< background rebuilds
    std::array<std::atomic<int64_t>, 2> Shown{};       //!< bitmaps copied and handed to the canvas
    std::array<std::atomic<int64_t>, 2> Recoloured{};  //!< recolouring passes completed
};

/** \brief The two map windows' rendering: painting records into cells, the background, the copy into the
 * memory bitmap, view changes and the recolouring of time-dependent values.
 *
 * One instance belongs to the main view; the render thread, the recolouring
 * thread and the GUI thread share it. The window states, the DIB and the
 * memory bitmap are guarded by `DrawingLock` (a busy flag of the run-time
 * state taken with bounded tries) together with the pause flag: the GUI
 * thread sets `RenderPause` and takes the lock before it changes a view or a
 * size, and the worker threads paint only while they hold the lock and the
 * pause is clear. What the background needs of the GUI's data (measuring
 * points, the open site, the map layering) is copied in by `SetWindowView`
 * on the GUI thread, so the render thread never reads the GUI's lists.
 * By default it works on the program's data block, window states and
 * run-time state; tests hand in their own.
 */
class MapRenderer
{
public:
    MapRenderer();
    MapRenderer(GlobalDataBlock& data, GraphicWindowState& left, GraphicWindowState& right);
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    GlobalDataBlock& data() { return mData; }
    GraphicWindowState& state(int window) { return window == 1 ? mRight : mLeft; }
    CellModel& model() { return mModel; }
    RenderHooks& hooks() { return mHooks; }
    RenderStats& stats() { return mStats; }

    /** \brief Screen pixels per metre at scale 1:1; the view sets it once at start-up. GUI thread. */
    void setDisplayPixelsPerMetre(double value) { mDisplayPixelsPerMetre.store(value); }
    double displayPixelsPerMetre() const { return mDisplayPixelsPerMetre.load(); }
    /** \brief 1 when background maps lie below the records (the profile value "Bitmap als unterster Layer").
     */
    void setMapBelowData(int32_t value) { mMapBelowData.store(value); }

    /** \brief Gives a window a new view and redraws it.
     *
     * Does nothing while another call runs. Pauses rendering, takes the
     * drawing lock, stores the drawing scale and print flag, takes the class
     * colours from the window type's legend (a histogram's from legend 10 +
     * kind), derives the view (chart ranges at least 0.01, zoom at least 25,
     * bounds), and copies the background's data; then the chart windows'
     * axes and backdrop, the redraw request, an immediate repaint of a
     * chart, the settings files, and the pause is cleared. Returns false
     * (nothing changed, pause cleared) when the drawing lock stayed busy for
     * two seconds. GUI thread.
     */
    bool SetWindowView(int window, const WindowView& view, int drawScale, int printFlag);

    /** \brief Asks for a window's rebuild: charts at once through their hooks, map windows by the render
     * thread. */
    void RequestRedraw(int window);

    /** \brief Paints the record at `pos` into a window: 1 when it painted an area. Caller holds the drawing
     * lock and the record-list lock. */
    int PaintRecord(int window, POSITION pos);

    /** \brief Copies part of the window's DIB into its memory bitmap; false when the drawing lock was busy.
     */
    bool BlitWindow(int window, QRect area);
    /** \brief The same, for a caller that holds the drawing lock. */
    void BlitWindowLocked(int window, QRect area);

    /** \brief Rebuilds the window's background: white, background maps, station names, geolines and measuring
     * points, then the cell mask; the pass counters to 0.
     *
     * Waits for the drawing lock with its ten tries; false when it stayed
     * busy. `scale` multiplies line widths and text sizes; the print flag is
     * not used. Render thread.
     */
    bool PrepareWindowBackground(int window, int scale, bool printFlag);

    /** \brief What became of a background rebuild. */
    enum class Rebuild
    {
        Done,
        LockBusy,  //!< the drawing lock stayed busy: nothing was touched, a later try may succeed
        NoBuffers, //!< the window's arrays or bitmap do not cover its raster: nothing to rebuild
    };
    /** \brief The same with the window's own drawing scale, read under the drawing lock. Render thread. */
    Rebuild PrepareWindowBackground(int window);

    /** \brief The window type as of the window's last view change; what the render thread goes by. Any
     * thread. */
    int windowType(int window) const { return mWindowType[window == 1 ? 1 : 0].load(); }
    /** \brief The window's pixels per metre as of its last view change. Any thread. */
    double pixelsPerMetre(int window) const { return mPixelsPerMetre[window == 1 ? 1 : 0].load(); }

    /** \brief Draws a window's overlay (point-analysis flag, section line) with the painter. GUI thread. */
    void DrawPositionMarker(int window, QPainter& painter, int scale);

    /** \brief One recolouring pass over the windows whose end value changes with time.
     *
     * For each cell with a record the class colour is taken anew at the
     * current time, and unmasked cells get it in the DIB; then the window is
     * copied and shown. Works in bands of rows, each under the drawing lock
     * and the record-list lock, and gives a window up for this pass when
     * rendering is paused, a rebuild is pending or under way, or the record
     * list lost records; it never looks up a record that has gone.
     * `stopped` is asked between bands. Recolouring thread.
     */
    void Recolour(const std::function<bool()>& stopped);

    /** \brief The measuring points the background draws, as copied by the last view change. */
    QList<MeasuringPoint> backgroundPoints(int window) const;

private:
    struct BackgroundData
    {
        QList<MeasuringPoint> Points;
        int32_t CurrentLayer = 0;
    };

    void drawMeasuringPoints(int window, QPainter& painter, int scale);
    bool prepareLocked(int window, int scale);
    bool recolourWindow(int window, const std::function<bool()>& stopped);

    GlobalDataBlock& mData;
    GraphicWindowState& mLeft;
    GraphicWindowState& mRight;
    SharedRuntimeState& mRuntime;
    CellModel mModel;
    RenderHooks mHooks;
    RenderStats mStats;
    std::atomic<double> mDisplayPixelsPerMetre{3779.0};
    std::atomic<int32_t> mMapBelowData{1};
    std::atomic<int32_t> mSetWindowViewBusy{0};
    std::atomic<bool> mSiteOpen{false};
    std::array<BackgroundData, 2>
        mBackground; //!< written by the GUI thread and read by workers under the lock
    std::array<std::atomic<int32_t>, 2> mWindowType{};
    std::array<std::atomic<double>, 2> mPixelsPerMetre{};
};

/** \brief Holds `DrawingLock` for a scope, taken with up to `tries` looks 1 ms apart. */
class DrawingLockGuard
{
public:
    DrawingLockGuard(SharedRuntimeState& runtime, int tries);
    ~DrawingLockGuard();
    DrawingLockGuard(const DrawingLockGuard&) = delete;
    DrawingLockGuard& operator=(const DrawingLockGuard&) = delete;
    bool owns() const { return mOwns; }
    void release();

private:
    SharedRuntimeState& mRuntime;
    bool mOwns = false;
};

/** \brief Pauses rendering and holds the drawing lock for a scope, so the GUI thread may change window
 * states.
 *
 * The pause flag gets its earlier value back at the end (a later view
 * change clears it). `owns()` is false when the lock stayed busy for the
 * given time; the pause then stays as it was before. GUI thread.
 */
class PausedDrawing
{
public:
    explicit PausedDrawing(SharedRuntimeState& runtime, int waitMs = 2000);
    ~PausedDrawing();
    PausedDrawing(const PausedDrawing&) = delete;
    PausedDrawing& operator=(const PausedDrawing&) = delete;
    bool owns() const { return mLock.owns(); }

private:
    SharedRuntimeState& mRuntime;
    int32_t mPauseBefore = 0;
    DrawingLockGuard mLock;
};
