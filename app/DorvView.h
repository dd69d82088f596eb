#pragma once

#include "app/CommandRouting.h"
#include "app/FormLayout.h"
#include "core/DiagnosticLogs.h"
#include "core/SectionData.h"
#include "core/OnlineExportFile.h"
#include "core/PointAnalysisRequest.h"
#include "core/SectionLine.h"
#include "core/TestValueSet.h"
#include "core/ViewHooks.h"
#include "mapview/DisplayFilter.h"
#include "mapview/Histogram.h"
#include "planning/MapGeoreference.h"
#include "project/OnlineRecording.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BackgroundMaps;
class CAchse;
class CColorLabel;
class ColorScrollBar;
class CDorvApp;
class CDorvDoc;
class CMainFrame;
class CCommunicationThread;
class CommunicationLogHost;
class DorvGrafik;
class GeoLibrary;
class GeolineSet;
class MapRenderer;
class ModelBinding;
class PointRecordIndex;
class QLabel;
class QPainter;
class QPushButton;
class QScrollBar;
class QTimer;
class RecolourThread;
class RenderThread;
class SerialReceiver;
struct DesignHeightPoints;
struct GlobalDataBlock;
struct KSN;
struct MeasurementRecord;
struct PositionMarkerState;
struct RecordListEntry;
struct WindowView;

/** \brief The main view: the form with its controls, the view's own state and the command switchboard.
 *
 * Every command of the menu, the toolbar, the accelerators and the form's
 * buttons arrives at `OnCommand`, which runs the handler the route map names
 * and then lets the frame recompute every command's state. The handlers are
 * one-line entries into plain code (`FormLayout`, `CommandRouting`,
 * `ViewCommands`, `ExpertMode`, `Language`); work of later subsystems is
 * reached through `Hooks` and `SetCommandHandler`. Flags that threads share
 * live in `sharedRuntime()`. GUI thread only, except `PostCommand`.
 */
class CDorvView : public QWidget
{
    Q_OBJECT
public:
    CDorvView(CDorvApp* app, CDorvDoc* doc, QWidget* parent = nullptr);
    ~CDorvView() override;

    /** \brief The view's first update: the program's start-up, in its fixed order. */
    void OnInitialUpdate();
    /** \brief The program's shutdown, in its fixed order: switches off, threads stopped, logs closed.
     *
     * Runs once, when the main window closes (or at the latest in the destructor).
     */
    void OnDestroy();

    // --- Timers and the status refresh ------------------------------------------------------
    /** \brief The 100-ms tick: the delayed rotation and one queued status refresh at a time. */
    void OnTimer100();
    /** \brief The one-second tick: online-export roll-over and the offline status countdown. */
    void OnTimer1s();
    /** \brief Command 1198: shows the status the serial receiver prepared, then clears the pending mark. */
    void OnQlmStatus();
    /** \brief Meter error and warning icons: the meter error dialog. */
    void OnFehlerIcon();

    // --- Records ----------------------------------------------------------------------------
    /** \brief The render thread's step for one taken record: insert it, append it to the open project file,
     * move the filter's end time while recording, write its online-export sentences.
     *
     * Render thread; returns the new record-list position, or 0 when the
     * list refused the record (then nothing is stored or exported).
     */
    POSITION ProcessRecord(const MeasurementRecord& record);
    /** \brief Screen pixels per metre: the profile value "Pixel pro Meter", else measured and stored.
     *
     * A stored 0 or a value that is not a number counts as absent.
     */
    void LoadPixelsPerMetre();

    // --- Map windows (entries into `MapRenderer` and the settings files) ----------------------
    /** \brief Gives a window a new view, recomputes it, redraws it and saves the settings files. GUI thread.
     *
     * When the renderer cannot take the view now (its drawing lock stayed
     * busy), the newest view asked for is given again from the event loop
     * until it is taken.
     */
    void SetWindowView(int window, const WindowView& view, int drawScale, int printFlag = 0);
    /** \brief Shows a window's memory bitmap on its canvas: a queued repaint; any thread. */
    void PaintGrafikNew(int window);
    /** \brief Re-creates both windows' bitmaps and cell arrays at their raster sizes. GUI thread. */
    void AllocateWindowBuffers();
    /** \brief Rebuilds a map window's horizontal axis; from another thread it is posted to the GUI thread. */
    void DrawMapAxes(int window);
    /** \brief Rewrites and shows the mean-pass caption of a passes window; any thread. */
    void DrawUeberfahrtMittelwert(int window);
    /** \brief Draws a window's overlay (point-analysis flag, section line). GUI thread. */
    void DrawPositionMarker(int window, QPainter& painter, int scale);
    /** \brief True when a record's pixel lies outside a map window's raster (never for charts). */
    bool IsOutsideWindow(int window, const RecordListEntry& entry) const;
    /** \brief The overlay's state of a window: the point-analysis flag and the section line. GUI thread. */
    PositionMarkerState MarkerState(int window) const;

    // --- Points and tools of the map windows (DorvViewTools.cpp) -------------------------------
    /** \brief The records whose swept area covers a position, one per pass, newest first.
     *
     * `layer` >= 0 keeps only records of that layer. Takes the record-list
     * lock; the first call after a load or a deletion builds the look-up
     * index (with the wait cursor). GUI thread.
     */
    void RecordsAtPoint(double longitude, double latitude, std::vector<POSITION>& positions, int layer);

    /** \brief Zooms the target window (the active one with split screen, else the left) to its data. */
    void ZoomToData();
    /** \brief One zoom step of the target window; with cursor follow the pointer stays on its ground point.
     */
    void ZoomIn(int cursorFollow);
    void ZoomOut(int cursorFollow);
    void OnZoomInKey() { ZoomIn(1); }
    void OnZoomOutKey() { ZoomOut(1); }
    void OnZoomIn() { ZoomIn(0); }
    void OnZoomOut() { ZoomOut(0); }
    /** \brief Makes the partner of a changed window follow: a histogram counts again, a synchronised map
     * takes zoom and centre. */
    void SyncPartnerWindow(int window);
    /** \brief Turns both windows by 45 degrees (the compass). */
    void OnBildrotation();
    /** \brief A double click on the compass: the pending turn is dropped and the map turns at once. */
    void OnCompassDblClk();
    /** \brief Shows the machine's position as a cross; a window it left by more than 20 pixels re-centres. */
    void OnDrawKreuz();

    /** \brief The mouse tools: press, drag (from the press point to the current one), release, hover. */
    void OnGrafikLButtonDown(int window, int x, int y);
    void OnGrafikMouseMove(int window, int x0, int y0, int x1, int y1);
    void OnGrafikLButtonUp(int window, int x0, int y0, int x1, int y1);
    void CursorPositionText(int window, int x, int y);
    /** \brief Marks a clicked pixel and tells what lies there in the status bar. */
    void ShowPointInfo(int window, int x, int y);
    /** \brief Test mode: a record with random values at pixel (x1, y1) of a map window. */
    void MakeTestRecord(int window, int x0, int y0, int x1, int y1);
    /** \brief Reads the job site's settings files and the profile values, with rendering paused. */
    void LoadSettings();
    /** \brief Writes the job site's settings files and the profile values; false when one was not written.
     *
     * The outcome is also kept until the next call (`mSettingsWritten`), for callers that reach it through
     * `Hooks.SaveSettings`. */
    bool SaveSettings();
    /** \brief Re-applies the display filter to every record and rebuilds both windows (GUI thread). */
    void ApplyFilterToAll();
    /** \brief The legend dialog of a window's type; after OK the palette is stored, the project saved and the
     * windows redrawn. Nothing while recording. GUI thread.
     */
    void EditWindowSettings(int window);
    /** \brief Writes the open project's diagnostic-log targets (site, section, threads, online export). */
    DiagnosticLogTargets logTargets();
    void OpenDiagnosticLogs();
    void CloseDiagnosticLogs();

    // --- Measuring points (DorvViewMeasuringPoints.cpp) ---------------------------------------
    /** \brief F1 and button 1527: takes the front drum's place from the meter as a measuring point (Online).
     */
    void CaptureMeasuringPoint();
    /** \brief Command 32832: the measuring-point editor; after OK the project is saved and redrawn. */
    void OnMesspunkte();
    /** \brief A right click into a map window: the clicked place as a point, offered for the clipboard. */
    void MapContextMenu(int window, int x, int y);
    /** \brief Command 32870: the clipboard line of the last right-clicked place. */
    void CopyPointToClipboard();

    // --- Coordinate systems (entries into core/ProjectCoordinates and planning/) -------------
    /** \brief A position (degrees) in the project's coordinate system; 0 when not transformed. Any thread. */
    int32_t TransformToProject(double lon, double lat, double& east, double& north, QString& text) const;
    /** \brief The text of one coordinate of a `TransformToProject` result ("***" when not transformed). */
    QString FormatCoordinate(double value, int32_t transformed, const QString& text) const;
    /** \brief Project coordinates of `ksn` back to longitude and latitude; 0 when not transformed. */
    int32_t TransformToGeographic(double east, double north, const KSN& ksn, double& lon, double& lat) const;
    /** \brief Binds the geodetic library from the program's folder and reads the job site's coordinate
     * system.
     */
    void LoadGeoLibrary();
    /** \brief Fills a block's run-time part from the coordinate-system list and the library. GUI thread. */
    void CalcCoordArea(KSN& ksn);
    /** \brief Reads the job site's coordinate system (defaults without one), writes it back, applies it. */
    void ReadCoordinateSystem();
    /** \brief Stores the project's coordinate system in the job site's file and recomputes its areas. */
    void WriteCoordinateSystem();
    /** \brief Command 32831: the coordinate-system dialog on the project's block. */
    void OnProjektKoordinatensystem();

    // --- Geolines and planning files (DorvViewGeolines.cpp; the work is in planning/) ----------
    /** \brief Reads a geoline from its column text; 1 when added or already loaded. GUI thread. */
    int ParseGeoline(const QString& text, const QString& path);
    /** \brief Recomputes every geoline's positions; returns 1. */
    int UpdateGeolines();
    /** \brief Lists the background maps and reads every geoline of a block's job site. GUI thread. */
    void LoadPlanningData(GlobalDataBlock& block);
    /** \brief Makes one geoline current: a choice when more than one is loaded and no edit mode is on. */
    void PickGeoline();
    /** \brief Entering (1) or leaving (0) a geoline edit mode; leaving asks whether to keep the changes. */
    void GeolineModeChanged(int on);
    void OnStationEinblenden();
    void OnGeolinieKalibrieren();
    void OnGeolinieDrehen();
    void OnGeolinieEinstellungen();
    void OnGeolinienImport();
    void OnProjektGeolinien();
    void OnProjektLandkarten();
    /** \brief The design height (metres) under a record; the cached form belongs to the render thread and
     * keeps its own cache for each map window (`window`, 0 or 1). */
    double DesignHeightAt(const MeasurementRecord& record, bool useCache,
                          DesignHeightPoints* points = nullptr, int window = 0);
    /** \brief Draws the geolines into a painter in a window's pixel frame. Any thread. */
    void DrawGeolines(int window, QPainter& painter, int halfSize, bool solid, int penWidth);
    /** \brief Draws the station names into a painter in a window's pixel frame. Any thread. */
    void DrawStationNames(int window, QPainter& painter, int scale);
    /** \brief A move (mode 1) or rotation (mode 2) of the current geoline by a drag in a window. GUI thread.
     */
    void ApplyGeolineDrag(int mode, int window, QPoint press, QPoint release);
    /** \brief Draws the current geoline as a drag would leave it (dotted), nothing changed. GUI thread. */
    void PreviewGeolineDrag(int mode, int window, QPoint press, QPoint point, QPainter& painter);
    /** \brief In an edit mode a click makes the nearest file station its geoline's reference. GUI thread. */
    void PickGeolineStation(int window, double latitude, double longitude);

    std::unique_ptr<GeolineSet> Geolines; //!< the loaded geolines; the render thread reads their snapshot

    // --- Background maps (DorvViewMaps.cpp; the work is in planning/) ------------------------
    /** \brief Command 32815: the maps above or below the records; both windows redrawn. */
    void OnDateiBitmapLayer();
    /** \brief Commands 32818, 32816, 32819, 32817: the map edit modes (reference point, move, rotate,
     * scale); leaving a mode asks whether to keep the edits. */
    void OnBitmapUhrsprungspunkt();
    void OnBitmapVerschieben();
    void OnBitmapDrehen();
    void OnBitmapZiehen();
    /** \brief Picks the map to edit (a choice when more than one is listed) and keeps its georeference. */
    void BeginMapEdit();
    /** \brief Leaving the edit modes: a just imported map is named, else the edits are kept or undone. */
    void EndMapEdit();
    /** \brief Command 32820: a BMP file becomes the only listed map, fitted into the active window. */
    void ImportMapBitmap();
    /** \brief Command 32825: the imported map is saved under a name the user gives, or discarded. */
    void SaveMapAs();
    /** \brief Checks a map file and lists it when `add` is set; 1 when accepted. GUI thread. */
    int32_t LoadMapBitmap(const QString& path, int32_t add);
    /** \brief A map edit of the hand tool (`MouseTools::PlanningEdit`: 3 reference point, 4 move, 5 rotate,
     * 6 scale) for a drag in a window from press to release, written to the edited map's description (the
     * caller redraws). GUI thread. */
    void ApplyMapEdit(int edit, int window, QPoint press, QPoint release);
    /** \brief Tells the user in one message which description files of maps or geolines could not be written
     * (and logs them): the edits on the screen are not on the disk. */
    void WarnDescriptionsNotWritten(const QStringList& paths);

    std::unique_ptr<BackgroundMaps> Maps;  //!< the listed maps; the render thread draws them
    int32_t MapEditIndex = 0;              //!< the map being edited, an index into the list
    QString MapEditBase;                   //!< that map's path without extension, while a mode is on
    MapGeoreference MapGeoreferenceBackup; //!< the edited map's georeference when editing began
    QString ImportedMapBase;               //!< the pending import's temporary path without extension

    // --- Charts, colour scales and window types (DorvViewCharts.cpp) -------------------------
    /** \brief Fills a window's colour scale from its legend: colours, labels, switching. */
    void SetupLegend(const LegendSetup& setup);
    /** \brief Runs the cross-section computation along the section line in a window (not while recording).
     */
    void OpenSectionDialog(int window);
    /** \brief The section chart's values, ranges and view after a computation or a window type change. */
    void ComputeSectionData();
    void DrawSectionAxes(int window);
    void DrawSectionChart(int window);
    /** \brief Counts a histogram window's classes over the partner's area or all records. */
    void ComputeHistogram(int window, bool wholeData);
    void DrawHistogram(int window);
    void DrawHistogramBackdrop(int window);
    void DrawHistogramAxes(int window);
    /** \brief A scroll step of a histogram's reference bar (1140 left, 1143 right). */
    void OnHScroll(int code, int scrollBar);
    void StepHistogramReference(int window, int code);
    /** \brief Both histograms' reference values from the legends of their value kinds. */
    void SetHistogramReferencesFromLegends();
    void OnFenstereinstellungen();
    void OnFensterTyp();
    /** \brief The "Zoom" box of a histogram: partner area or all records. */
    void OnZoomCheck(int window);
    /** \brief The colour scale under a window (1030 left, 1031 right). */
    ColorScrollBar* colourScale(int window) const;

    std::array<HistogramBlock, 2> Histograms; //!< the histogram of window 0 and window 1
    SectionData SectionSamples;               //!< the samples along the section line and their totals

    // --- Command dispatch -------------------------------------------------------------------
    /** \brief Runs a command's handler (nothing when none is installed), then renews every command state. */
    void OnCommand(int command);
    /** \brief Runs a command later on the GUI thread; any thread. */
    void PostCommand(int command);
    /** \brief Installs the handler of a routed command (later subsystems install theirs here). */
    void SetCommandHandler(int command, std::function<void()> handler);
    bool HasCommandHandler(int command) const;
    /** \brief The state the update rules read, gathered now. */
    CommandInputs commandInputs() const;
    /** \brief Lets the frame renew every command's enabled, checked and visible state. */
    void UpdateCommandStates();

    // --- Form layout ------------------------------------------------------------------------
    /** \brief Places every control for a client size, then the panels and the active frame. */
    void LayoutView(int width, int height);
    /** \brief Shows, hides and fills both windows' panels by their types, then renews the title. */
    void SetupWindowPanels();
    /** \brief Moves the four red strips around the active window. */
    void PlaceActiveFrame();
    /** \brief Sets the main window's title from job site, section and layer (only when it changed). */
    void UpdateTitle();
    /** \brief Gives both windows their current view again, so that they recompute and redraw. */
    void ReapplyBothViews();
    /** \brief Runs a step that frees record-list nodes (removes records, empties the list) with drawing
     * paused and clears both map windows' cells in the same step; false, the step not run, when drawing
     * could not be paused. The section chart's samples lose the freed records. */
    bool FreeRecordNodes(const std::function<void()>& step);

    // --- Commands of the shell --------------------------------------------------------------
    void OnShowBars();
    void OnHideBars();
    void OnEditHand();
    void OnEditFernglas();
    void OnEditZoom();
    void OnEditCut();
    void OnEditLineal();
    void OnEditPosition();
    void OnZoomBereich();
    void OnTestFrei();
    void OnMenuAusBtn();
    void SelectLayer();
    void OnProjektSchichtWaehlen() { SelectLayer(); }
    void OnPunkteLoeschen();
    void OnSynchronisieren();
    void OnTestModus();
    void OnExtra();
    void OnVorgabenBtn();
    void OnKalibrierung();
    void OnProjektSchichtbearbeiten();
    void OnProjektGrundeinstellungen();
    void OnAnalyseReplay();
    void OnAnalyseFilter();
    void OnKommunikationDorv();
    void OnZoomGesamtansicht();
    void OnZoomSynchron();
    void OnSplitScreen();
    void ShowScreenKeyboard();
    void ApplyLanguage();
    void OnOptionenSprache();
    void OnOptionenEinheiten();

    // --- Controls of the form ---------------------------------------------------------------
    /** \brief The form's control with that id, or nullptr. */
    QWidget* control(int id) const { return mControls.value(id, nullptr); }
    /** \brief Replaces a placeholder control (legend bars 1030/1031, compass 1539) by the real one. */
    void InstallControl(int id, QWidget* widget);
    /** \brief Replaces a map window's canvas placeholder (0 left, 1 right) by the real canvas. */
    void InstallCanvas(int window, QWidget* canvas);
    QWidget* canvas(int window) const { return window == 0 ? LeftCanvas : RightCanvas; }

    std::array<CColorLabel*, 4> FrameStrips{};        //!< 1025 bottom, 1023 right, 1024 top, 1022 left
    std::array<QLabel*, 2> HistogramValueTexts{};     //!< 1142 right, 1139 left
    std::array<QLabel*, 8> StatusTexts{};             //!< 1029, 1032, 1028, 1027, 1033, 1026, 1021, 1020
    std::array<QLabel*, 24> StatusIcons{};            //!< the meter's and GPS status lamps
    QWidget* Compass = nullptr;                       //!< 1539
    std::array<QPushButton*, 2> ZoomChecks{};         //!< 1220 right, 1219 left
    std::array<QPushButton*, 2> LegendButtons{};      //!< 1576 right, 1575 left
    std::array<QLabel*, 2> StatusIconTexts{};         //!< 1534, 1533
    std::array<QPushButton*, 8> ToolButtons{};        //!< 1530 Online, 1529 Start, 1528 to 1523
    std::array<QScrollBar*, 2> HistogramScrollBars{}; //!< 1143 right, 1140 left
    std::array<CAchse*, 4> Axes{};                    //!< 1058, 1059 (right v, h), 1056, 1057 (left v, h)
    std::array<QWidget*, 2> Legends{};                //!< 1031 right, 1030 left
    QWidget* RightCanvas = nullptr;
    QWidget* LeftCanvas = nullptr;
    std::array<DorvGrafik*, 2>
        Grafik{}; //!< the two canvases (the same widgets as LeftCanvas and RightCanvas)

    // --- State of the view that no other thread reads ---------------------------------------
    CDorvApp* App = nullptr;
    CMainFrame* MainFrame = nullptr;
    ViewHooks Hooks;
    TestValueSet TestMinimum = DefaultTestMinimum();
    TestValueSet TestMaximum = DefaultTestMaximum();
    FilterSettings Filter;                //!< the display filter; written under the record-list lock only
    ::PointAnalysisRequest PointAnalysis; //!< the point-analysis tool's point; its flag marks the windows
    SectionLine Section;                  //!< the section tool's line
    int32_t ShowStationNames = 1;
    int32_t GeolineMoveMode = 0;
    int32_t GeolineRotateMode = 0;
    int32_t MapDragMode = 0;
    int32_t MapRotateMode = 0;
    int32_t MapMoveMode = 0;
    int32_t MapOriginMode = 0;
    int32_t MapBelowData = 0; //!< background maps below the records (profile "Bitmap als unterster Layer")
    int32_t QualityLineWidth = 1; //!< 0 to 3 (profile "Strichbreite im Qualitaetsfenster")
    int32_t ImportedMapPending = 0;
    int32_t CurrentMap = -1;
    QString ToolTipText;              //!< the last tooltip of a form button
    int32_t PrintRange = 1;           //!< 1 the current window, 2 the whole project
    double DisplayPixelsPerMetre = 0; //!< screen pixels per metre

    std::unique_ptr<ModelBinding> Model; //!< the compaction model library, loaded by the constructor
    std::unique_ptr<MapRenderer>
        Renderer;        //!< painting, background, view changes and recolouring of both windows
    QString CustomerTag; //!< the customer tag of the online-export header
    std::unique_ptr<GeoLibrary> GeoLib;         //!< the geodetic library, bound at start-up
    OnlineRecording OnlineSwitches;             //!< the Online and recording switches
    ::OnlineExportFile OnlineExportFile;        //!< the rolling online-export file
    CommunicationLogHost* CommThread = nullptr; //!< the peer exchange thread, while it runs
    std::unique_ptr<SerialReceiver> Receiver;
    std::unique_ptr<RenderThread> Render;
    std::unique_ptr<RecolourThread> Recolour;
    std::unique_ptr<PointRecordIndex> PointIndex; //!< answers `RecordsAtPoint`
    std::array<QRect, 4> LayoutRects;             //!< left outer, left canvas, right outer, right canvas

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireMapTools();
    void zoomStep(bool inwards, bool cursorFollow);
    //! Puts a shown machine cross where the machine's last position lies in the window's new view.
    void followMachineCross(int window);
    void setStatusText(const QString& text);
    //! A view the renderer could not take yet, given again from the event loop.
    struct PendingWindowView
    {
        bool Wanted = false;
        WindowView View;
        int DrawScale = 1;
        int PrintFlag = 0;
    };
    static constexpr int WindowViewRetryMs = 50;
    void retryWindowView(int window);
    std::array<PendingWindowView, 2> mPendingViews;

    void createControls();
    void bindShellHandlers();
    void setMouseTool(int tool);
    /** Clears the point analysis mark and repaints when the tool `before` was point analysis and is no more.
     */
    void leftMouseTool(int before);
    bool OnToolTipNeedText(int id, const QPoint& globalPos);
    void applyPanel(int window, const PanelSetup& panel);
    void wireSubsystems();
    void wireRendering();
    void wireCharts();
    void wireCoordinateSystems();
    void wireGeolines();
    bool chooseCoordinateSystem(KSN& block, bool withAreas);

    void wireBackgroundMaps();
    void toggleMapMode(int32_t CDorvView::*mode);
    void unwireCoordinateSystems();
    //! Stores the block in the job site's file and makes it the project's; false when the file was not
    //! written.
    bool applyProjectKsn(KSN ksn);
    void installCanvases();
    void refilterAndRedraw();
    void showMessage(const QString& text);
    void showSwitchState(bool online, bool recording);
    void deleteTemporaryFiles();

    CDorvDoc* mDoc = nullptr;
    QHash<int, QWidget*> mControls;
    QHash<int, std::function<void()>> mHandlers;
    bool mInitialised = false;
    bool mSettingsWritten = true; //!< whether the last SaveSettings wrote every settings file
    bool mStarted = false;
    bool mDestroyed = false;
    bool mMouseMoveBusy = false; //!< drops a drag move that arrives while the previous one still draws
    std::unique_ptr<CCommunicationThread> mComm;
    QTimer* mTimer100 = nullptr;
    QTimer* mTimer1s = nullptr;
};
