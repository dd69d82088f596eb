// The main view's entries into the geolines and the planning files: one-line
// switchboard entries over planning/'s `GeolineSet`, `GeolineImport` and
// `PlanningFileLists`, their dialogs, and the wiring of the commands, the
// render hooks and the project load.
#include "app/DorvView.h"

#include "app/CommandIds.h"
#include "app/MainFrm.h"
#include "app/PlainTexts.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/DateienListe.h"
#include "app/dialogs/GeoDllErweitertDlg.h"
#include "app/dialogs/GeolinienImportDlg.h"
#include "app/dialogs/GlKlbDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/ProjectCoordinates.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"
#include "planning/DesignHeight.h"
#include "planning/GeoLibrary.h"
#include "planning/GeolineDrag.h"
#include "planning/GeolineDrawing.h"
#include "planning/GeolineSet.h"
#include "planning/PlanningFiles.h"
#include "platform/Profile.h"
#include "project/ProjectCommandHooks.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>

namespace {

// Connects one set of geolines to the menu commands, the mouse tools, the renderer and the project
// load. wireGeolines must run first, because it creates the set that the other methods use without
// checking for it. Text read from files enters the set through ParseGeoline; drags and the
// settings dialog then change its current line, and GeolineModeChanged asks whether to keep or
// restore those changes. Drawing and design heights work on a snapshot taken from the set. Two
// mode flags, of which the toggle commands leave at most one on, decide what a drag does.
const QString kSettings = QStringLiteral("Settings");
constexpr int TextPickGeoline = 84;   //!< [Begriffe] GEOLINIEN_AUSWAHL
constexpr int TextKeepGeolines = 607; //!< [Meldungen] MELDUNG_GEOLINIE_SPEICHERN
// This number and the next travel as plain ints through the preview and apply hooks, so they must
// match what the mouse tools send; any other value is handed on as a different planning edit.
constexpr int GeolineMoveEdit = 1;    //!< the mouse tools' edit mode of a geoline move
constexpr int GeolineRotateEdit = 2;  //!< and of a geoline rotation

// A mouse distance in these windows is no distance on the ground, so the drag and station-pick
// methods return early for them.
bool chartWindow(int type)
{
    return type == WindowTypes::SectionChart || type == WindowTypes::Histogram;
}

} // namespace

// --- Wiring --------------------------------------------------------------------------------------

void CDorvView::wireGeolines()
{
    // The set receives its coordinate functions as callbacks. Availability is asked anew at each
    // call, so a library that becomes available after the wiring still counts.
    GeolineSet::Environment env;
    env.Transform.Available = [this] { return GeoLib && GeoLib->available(); };
    env.Transform.ToGeographic = [](double east, double north, const KSN& ksn, double& lon, double& lat) {
        return projectCoordinates().TransformToGeographic(east, north, ksn, lon, lat) != 0;
    };
    env.CalcCoordArea = [this](KSN& ksn) { CalcCoordArea(ksn); };
    Geolines = std::make_unique<GeolineSet>(std::move(env));

    Hooks.GeolineCount = [this] { return Geolines->count(); };
    RenderHooks& rh = Renderer->hooks();
    rh.DrawStationNames = [this](int w, QPainter& painter, int scale) {
        DrawStationNames(w, painter, scale);
    };
    rh.DrawGeolines = [this](int w, QPainter& painter, int scale) {
        // Sizes grow with the scale: at scale 3 the half size is 6 and the pen width 3. The drag
        // preview uses fixed sizes and is not solid.
        DrawGeolines(w, painter, 2 * scale, true, scale);
    };
    // The window number comes from comparing addresses: only the renderer's own state object 1
    // gives window 1, and a copy of it would count as window 0 and use that window's cache.
    Renderer->model().DesignHeightAt = [this](const GraphicWindowState& s, const RecordListEntry& e) {
        return DesignHeightAt(e.Record, true, nullptr, &s == &Renderer->state(1) ? 1 : 0);
    };

    // The hand tool's edits in a geoline mode: the preview while dragging, the change on release, and a click
    // that picks the reference station.
    Hooks.PreviewGeolineEdit = [this](int w, QPoint press, QPoint point, QPainter& painter) {
        // The hook carries no mode, so it is derived from the flags: a running move wins, anything
        // else previews as a rotation.
        PreviewGeolineDrag(GeolineMoveMode != 0 ? GeolineMoveEdit : GeolineRotateEdit, w, press, point,
                           painter);
    };
    // The other planning edits (the background maps') go where they went before.
    Hooks.ApplyPlanningEdit = [this, other = Hooks.ApplyPlanningEdit](int mode, int w, QPoint press,
                                                                      QPoint release) {
        if (mode == GeolineMoveEdit || mode == GeolineRotateEdit)
            ApplyGeolineDrag(mode, w, press, release);
        else if (other)
            other(mode, w, press, release);
    };
    Hooks.PickGeolineStation = [this](int w, double latitude, double longitude) {
        PickGeolineStation(w, latitude, longitude);
    };

    // The project hooks are held outside the view, so the callback keeps a guarded pointer and
    // does nothing once the view is gone.
    const QPointer<CDorvView> self(this);
    projectCommandHooks().LoadPlanningData = [self](GlobalDataBlock& block) {
        if (self)
            self->LoadPlanningData(block);
    };

    SetCommandHandler(Cmd::ID_STATION_EINBLENDEN, [this] { OnStationEinblenden(); });
    SetCommandHandler(Cmd::ID_GEOLINIE_KALIBRIEREN, [this] { OnGeolinieKalibrieren(); });
    SetCommandHandler(Cmd::ID_GEOLINIE_DREHEN, [this] { OnGeolinieDrehen(); });
    SetCommandHandler(Cmd::ID_GEOLINIE_EINSTELLUNGEN, [this] { OnGeolinieEinstellungen(); });
    SetCommandHandler(Cmd::ID_GEOLINIEN_IMPORT, [this] { OnGeolinienImport(); });
    SetCommandHandler(Cmd::ID_PROJEKT_GEOLINIEN, [this] { OnProjektGeolinien(); });
    SetCommandHandler(Cmd::ID_PROJEKT_LANDKARTEN, [this] { OnProjektLandkarten(); });
}

// --- Geolines ------------------------------------------------------------------------------------

int CDorvView::ParseGeoline(const QString& text, const QString& path)
{
    const GeolineSet::ParseResult result = Geolines->ParseGeoline(text, path);
    if (result.DensifyCapped)
        WriteExceptLog(
            QStringLiteral("ParseGeoline: %1: more than %2 interpolated points wanted, gaps spaced "
                           "wider\r\n")
                .arg(path, QString::number(GeolineFiles::MaxInterpolatedPoints))
                .toUtf8());
    if (result.TooManyPoints)
        WriteExceptLog(QStringLiteral("ParseGeoline: %1: more than %2 points, not loaded\r\n")
                           .arg(path, QString::number(GeolineFiles::MaxFilePoints))
                           .toUtf8());
    return result.Added;
}

int CDorvView::UpdateGeolines()
{
    return Geolines->UpdateGeolines();
}

// Rebuilds maps and geolines from the job site's files. The set is emptied before parsing, so
// lines of the site loaded before do not stay among the new ones.
void CDorvView::LoadPlanningData(GlobalDataBlock& block)
{
    if (Hooks.ReplaceMapList)
        Hooks.ReplaceMapList(PlanningFiles::SiteMaps(block.SiteFolder));
    Geolines->RemoveAll();
    for (const QString& path : PlanningFiles::SiteGeolines(block.SiteFolder))
        ParseGeoline(ReadGeolineText(path), path);
}

// Lets the user choose the current line, but only with at least two lines and no edit mode on;
// switching a mode off or changing from move to rotate thus stays with the line being edited.
// Cancelling, or a selection outside 0 to count - 1, leaves the current line as it was.
void CDorvView::PickGeoline()
{
    Geolines->setCurrent(Geolines->current());
    if (GeolineMoveMode != 0 || GeolineRotateMode != 0 || Geolines->count() <= 1)
        return;
    CAuswahlDlg dlg(this);
    dlg.m_title = appTexts().current(TextPickGeoline);
    for (const GeolineDescription& d : Geolines->lines())
        dlg.m_items << d.name();
    dlg.m_selection = Geolines->current();
    if (dlg.exec() == QDialog::Accepted && dlg.m_selection >= 0 && dlg.m_selection < Geolines->count())
        Geolines->setCurrent(dlg.m_selection);
}

// With 0 the user decides whether the changes stay, and the header files that could not be written
// are reported. With 1 nothing is asked, so changing straight from move to rotate leaves the
// decision open until a later call with 0. Callers set the mode flags first, since the set's edit
// mode is taken from them and not from the argument.
void CDorvView::GeolineModeChanged(int on)
{
    if (on == 0) {
        const QString question =
            appTexts().current(TextKeepGeolines).replace(QLatin1Char('|'), QLatin1Char('\n'));
        const bool keep = PlainYesNo(this, QApplication::applicationName(), question);
        QStringList failed;
        for (const QString& path : Geolines->KeepOrRestore(keep))
            failed << path + QStringLiteral(".hdr");
        WarnDescriptionsNotWritten(failed);
    }
    Geolines->setEditMode(GeolineMoveMode != 0 || GeolineRotateMode != 0);
    // Both windows draw their geolines anew; in an edit mode with the reference station marked.
    ReapplyBothViews();
}

// Works on the dialog's own copy, so cancelling leaves the block untouched. Only the persistent
// part is taken over; the areas are derived from it and are recalculated when the caller asks, as
// the geoline settings do and the import does not.
bool CDorvView::chooseCoordinateSystem(KSN& block, bool withAreas)
{
    CGeoDllErweitertDlg dlg(this);
    dlg.Block = block;
    dlg.ShowFactors = sharedRuntime().ExpertMode.load() != 0;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    block.setPersistentPart(dlg.Block);
    if (withAreas)
        CalcCoordArea(block);
    return true;
}

void CDorvView::OnStationEinblenden()
{
    ShowStationNames = ShowStationNames != 0 ? 0 : 1;
    Geolines->setShowStationNames(ShowStationNames != 0);
    ReapplyBothViews();
}

// Toggles the move mode. The line is picked before the flags change, because PickGeoline reads
// them. Example: with rotation on and two lines, no list appears, move becomes 1, rotation 0, and
// no question is asked; calling it again sets move to 0 and asks whether to keep the changes.
void CDorvView::OnGeolinieKalibrieren()
{
    PickGeoline();
    const bool on = GeolineMoveMode == 0 && Geolines->count() > 0;
    GeolineMoveMode = on ? 1 : 0;
    if (on)
        GeolineRotateMode = 0;
    GeolineModeChanged(on ? 1 : 0);
}

// Mirrors the move command with the flags exchanged, and needs the same order of steps.
void CDorvView::OnGeolinieDrehen()
{
    PickGeoline();
    const bool on = GeolineRotateMode == 0 && Geolines->count() > 0;
    GeolineRotateMode = on ? 1 : 0;
    if (on)
        GeolineMoveMode = 0;
    GeolineModeChanged(on ? 1 : 0);
}

void CDorvView::OnGeolinieEinstellungen()
{
    PickGeoline();
    if (Geolines->count() == 0)
        return;
    const GeolineDescription& d = Geolines->at(Geolines->current());
    CGlKlbDlg dlg(this);
    dlg.Ksn = d.Ksn;
    dlg.LineColour = d.LineColour;
    dlg.TextAlignment = d.TextAlignment;
    dlg.ChooseCoordinateSystem = [this](KSN& block) { return chooseCoordinateSystem(block, true); };
    if (dlg.exec() != QDialog::Accepted)
        return;
    Geolines->ApplySettings(dlg.LineColour, dlg.TextAlignment, dlg.Ksn);
    // Settings go through the same keep-or-restore question as drags. The mode flags are not
    // touched, so a move or rotation that was on stays on afterwards, and the answer covers its
    // drags too.
    GeolineModeChanged(0);
}

void CDorvView::OnGeolinienImport()
{
    CGeolinienImportDlg dlg(platform::Profile::getString(kSettings, QStringLiteral("Lines")), this);
    dlg.ChooseCoordinateSystem = [this](KSN& block) { return chooseCoordinateSystem(block, false); };
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The imported line joins those already in the set; nothing is reloaded, so changes to the
    // other lines that are still undecided survive.
    ParseGeoline(dlg.work().SourceText(), dlg.work().TargetDataPath());
    ReapplyBothViews();
}

void CDorvView::OnProjektGeolinien()
{
    CDateienListe dlg(QString::fromUtf16(PlanningFiles::GeolineExtension),
                      platform::Profile::getString(kSettings, QStringLiteral("Lines")),
                      globalData().SiteFolder, this);
    dlg.exec();
    // A station-name switch the disk did not take is told, as a kept geoline edit is.
    WarnDescriptionsNotWritten(dlg.NotWritten);
    // The lists are reloaded however the dialog was closed, since its result is not looked at.
    LoadPlanningData(globalData());
    ReapplyBothViews();
}

void CDorvView::OnProjektLandkarten()
{
    CDateienListe dlg(QString::fromUtf16(PlanningFiles::MapExtension),
                      platform::Profile::getString(kSettings, QStringLiteral("Maps")),
                      globalData().SiteFolder, this);
    dlg.exec();
    // The loader handles maps and geolines together, so the geolines are read from their files
    // again here as well.
    LoadPlanningData(globalData());
    ReapplyBothViews();
}

// --- Design height and drawing -------------------------------------------------------------------

double CDorvView::DesignHeightAt(const MeasurementRecord& record, bool useCache, DesignHeightPoints* points,
                                 int window)
{
    const std::shared_ptr<const GeolineSnapshot> snapshot = Geolines->snapshot();
    if (!snapshot)
        return 0.0;
    if (useCache) {
        GlobalDataBlock& g = globalData();
        return ::DesignHeightAt(*snapshot, record, g.MachineCount.load(),
                                g.DesignHeightCache[window == 1 ? 1 : 0]);
    }
    return ::DesignHeightAt(*snapshot, record.Longitude, record.Latitude, points);
}

void CDorvView::DrawGeolines(int window, QPainter& painter, int halfSize, bool solid, int penWidth)
{
    // The pointer lives until the drawing call returns, so the snapshot cannot vanish halfway;
    // without one nothing is drawn.
    if (const std::shared_ptr<const GeolineSnapshot> snapshot = Geolines->snapshot())
        ::DrawGeolines(Renderer->state(window), painter, *snapshot, halfSize, solid, penWidth);
}

void CDorvView::DrawStationNames(int window, QPainter& painter, int scale)
{
    if (const std::shared_ptr<const GeolineSnapshot> snapshot = Geolines->snapshot())
        ::DrawStationNames(Renderer->state(window), painter, *snapshot, scale);
}

// --- Mouse edits ---------------------------------------------------------------------------------

namespace {

// Turns two mouse positions into a drag. A move needs only the window state, while a rotation also
// needs the geolines; any mode other than move is treated as a rotation.
GeolineDrag dragOf(int mode, const GraphicWindowState& s, const GeolineSnapshot& g, QPoint press,
                   QPoint release)
{
    return mode == GeolineMoveEdit ? GeolineMoveDrag(s, press, release)
                                   : GeolineRotateDrag(s, g, press, release);
}

} // namespace

void CDorvView::ApplyGeolineDrag(int mode, int window, QPoint press, QPoint release)
{
    const GraphicWindowState& s = ::windowState(window == 1 ? 1 : 0);
    // The count is checked before the snapshot is dereferenced below, so an empty set never gets
    // that far.
    if (chartWindow(s.WindowType) || Geolines->count() == 0)
        return;
    const GeolineDrag drag = dragOf(mode, s, *Geolines->snapshot(), press, release);
    if (mode == GeolineMoveEdit)
        Geolines->MoveCurrent(drag.East, drag.North);
    else if (mode == GeolineRotateEdit)
        Geolines->RotateCurrent(drag.Angle);
}

void CDorvView::PreviewGeolineDrag(int mode, int window, QPoint press, QPoint point, QPainter& painter)
{
    const GraphicWindowState& s = ::windowState(window == 1 ? 1 : 0);
    if (chartWindow(s.WindowType) || Geolines->count() == 0)
        return;
    // Uses the same calculation as the release, so the preview shows what letting go at this point
    // would apply.
    const GeolineDrag drag = dragOf(mode, s, *Geolines->snapshot(), press, point);
    // The preview is a snapshot of its own, dropped after drawing. The angle is passed only for a
    // rotation, so a move is never shown turned.
    const GeolineSnapshot preview =
        Geolines->PreviewCurrent(drag.East, drag.North, mode == GeolineRotateEdit ? drag.Angle : 0.0);
    ::DrawGeolines(s, painter, preview, 2, false, 1);
}

void CDorvView::PickGeolineStation(int window, double latitude, double longitude)
{
    if (chartWindow(::windowState(window == 1 ? 1 : 0).WindowType))
        return;
    // Without a name from the set, nothing is redrawn and the status line keeps its text. With
    // one, both views are redrawn because each marks the reference station.
    if (const std::optional<QString> name = Geolines->PickReferenceStation(latitude, longitude)) {
        ReapplyBothViews();
        if (MainFrame)
            MainFrame->SetStatusPrompt(*name);
    }
}
