#pragma once

#include "core/GraphicWindowState.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class CommunicationLogHost;
class QPainter;

struct GlobalDataBlock;
struct LegendSetup;
struct RecordListEntry;
struct TestValueSet;

/** \brief The places where the main view calls work of later subsystems.
 *
 * Each member stands for one operation of another subsystem; it starts
 * with the simplest behaviour that keeps the shell sound (mostly nothing)
 * and that subsystem installs the real one. GUI thread only.
 */
struct ViewHooks
{
    // Map windows (rendering and legends).
    //! Re-applies the display filter to every record and rebuilds both windows.
    std::function<void()> ApplyFilterToAll;
    //! Takes over a window's view, recomputes it and redraws (window, view, drawing scale). Default: stores
    //! the view.
    std::function<void(int, const WindowView&, int)> SetWindowView;
    //! After a window changed, brings its partner window along.
    std::function<void(int)> SyncPartnerWindow;
    //! Copies a window's bitmap to its canvas.
    std::function<void(int)> PaintGrafikNew;
    //! True when a record lies outside a window's raster. Default: every record counts as outside.
    std::function<bool(int, const RecordListEntry&)> IsOutsideWindow;
    //! Re-creates both windows' bitmaps at their raster sizes.
    std::function<void()> AllocateWindowBuffers;
    //! Draws a window's axes: section chart, histogram or map.
    std::function<void(int)> DrawSectionAxes;
    std::function<void(int)> DrawHistogramAxes;
    std::function<void(int)> DrawMapAxes;
    //! Sets up a window's legend bar (class colours, range or labels, marked class, switching).
    std::function<void(const LegendSetup&)> SetupLegend;
    //! The histogram reference value of a window.
    std::function<double(int)> HistogramReference;
    //! The four class names of the processing-priority legend.
    std::function<QStringList()> PriorityClassNames;
    //! Shows the point-analysis dialog for the view's point-analysis request.
    std::function<void()> RunPointAnalysisDialog;

    // Planning data under the mouse (edit modes of the hand tool).
    //! In a geoline edit mode a click picks the station nearest to (latitude, longitude) of window w.
    std::function<void(int window, double latitude, double longitude)> PickGeolineStation;
    //! Draws a preview of the current geoline as the drag from press to point would leave it.
    std::function<void(int window, QPoint press, QPoint point, QPainter& painter)> PreviewGeolineEdit;
    //! Applies the hand tool's edit of planning data (mode: 1 geoline move, 2 geoline rotate, 3 map origin,
    //! 4 map move, 5 map rotate, 6 map stretch) for a drag in window w from press to release.
    std::function<void(int mode, int window, QPoint press, QPoint release)> ApplyPlanningEdit;
    //! The background maps' part of it (modes 3 to 6); the geolines' entry hands those on.
    std::function<void(int mode, int window, QPoint press, QPoint release)> ApplyMapEdit;

    //! Number of loaded geolines and background maps; whether the geodetic library is bound.
    std::function<int()> GeolineCount;
    std::function<int()> MapFileCount;
    std::function<bool()> GeoLibAvailable;
    //! Replaces the background-map list by a job site's maps (paths without extension, sorted) and forgets
    //! the map in memory; the background maps install it.
    std::function<void(const QStringList&)> ReplaceMapList;

    // Dialogs of other subsystems; each returns true when it ended with OK.
    std::function<bool(TestValueSet&, TestValueSet&)> RunTestDialog;
    std::function<void()> RunEndwerteDialog;
    std::function<void(const QString&)> RunArbeitsvorgabenDialog; //!< argument: meter software version text
    std::function<bool()> RunEditSchichtDialog;
    std::function<bool()> RunGrundEinstellungenDialog;
    std::function<void()> RunPlayerDialog;
    std::function<bool()> RunFilterDialog;
    std::function<bool()> RunDorvNetzDialog;

    // Start-up and shutdown.
    //! Sets up the data folders and their profile values.
    std::function<void()> SetupDataFolders;
    //! Reads the job site's coordinate system into the geodetic binding (before its SetCoordArea).
    std::function<void()> ReadCoordinateSystem;
    //! Resets the global data block to the project defaults (reading the settings files).
    std::function<void()> ResetProjectDefaults;
    //! Writes the open project's information file.
    std::function<void()> WriteProjectInfo;
    //! Starts the communication thread and waits (bounded) for its ready flag; null when it did not start.
    std::function<CommunicationLogHost*()> StartCommunicationThread;
    //! Quits the communication thread and waits (bounded) until it has ended.
    std::function<void()> QuitCommunicationThread;

    // Project, settings, logs and status.
    std::function<QString()> MeterSoftwareVersion;
    std::function<void()> CloseDiagnosticLogs;
    std::function<void()> OpenDiagnosticLogs;
    std::function<void()> SaveSettings;
    std::function<void()> LoadSettings;
    //! Writes the project file (block, with records, with machines).
    std::function<void(GlobalDataBlock&, bool, bool)> SaveProject;
    //! Derives the unit flags and unit texts from the project's unit choice.
    std::function<void()> SetEinheitenTexte;
    //! The language was applied: sets the prepared GPS status text and empties the prepared vibration and
    //! speed texts.
    std::function<void(const QString&)> ResetPreparedStatusTexts;
};
