// The main view's entries for what the user does in the map windows: zoom,
// rotation and synchronised windows, the machine's position, the mouse
// tools, the point information and test records, and the look-up of the
// records at a point. The logic lives in mapview/ (MapNavigation,
// MouseTools, PointInfo, RecordsAtPoint); these entries read the view's
// state, draw the tools' feedback on the canvases and apply the new views.
#include "app/DorvView.h"

#include "acquisition/TestRecordGenerator.h"
#include "app/CommandIds.h"
#include "app/MainFrm.h"
#include "app/controls/DorvGrafik.h"
#include "app/controls/Kompass.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "core/WindowTransform.h"
#include "mapview/MapNavigation.h"
#include "mapview/MapRenderer.h"
#include "mapview/MouseTools.h"
#include "mapview/PointInfo.h"
#include "mapview/RecordsAtPoint.h"
#include "mapview/WindowTypeNames.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>

#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>

using namespace Cmd;
using MouseTools::PlanningEdit;

namespace {

// Chart windows have no map beneath them, so the rotated section arrow, the machine cross and the
// point analysis leave them out, and a zoom step in one of them ends before the partner window and
// the mouse pointer are dealt with.
bool chartWindow(int type)
{
    return type == WindowTypes::SectionChart || type == WindowTypes::Histogram;
}

/** Whether the meter's last position is one on the globe. */
bool machinePositionKnown(double latitude, double longitude)
{
    // A meter without a fix sends latitude and longitude 0, which the storage refuses as no position: the
    // windows must not jump to it and back when the fix returns.
    return std::isfinite(longitude) && std::isfinite(latitude) && std::abs(latitude) <= 90.0 &&
           std::abs(longitude) <= 180.0 && !(latitude == 0.0 && longitude == 0.0);
}

QPoint pixelOf(int x, int y)
{
    return {x, y};
}

/** The ground position of a pixel, longitude first. */
GeoPoint positionOf(const GraphicWindowState& s, QPoint p)
{
    // PixelToWorld gives the latitude first in a map window while GeoPoint starts with the
    // longitude, so the two change places here. In a section chart the same call yields a distance
    // and a value, and the result is then no ground position.
    const auto [latitude, longitude] = PixelToWorld(s, p.x(), p.y());
    return {longitude, latitude};
}

// Goes from the pixel over longitude and latitude to the project's coordinates, the form the
// status texts of the drags and of the hovering mouse take. It only makes sense for a map window.
MouseTools::ProjectXY projectedPixel(const GraphicWindowState& s, QPoint p)
{
    const GeoPoint g = positionOf(s, p);
    return MouseTools::ProjectPosition(g.Longitude, g.Latitude);
}

double lengthOf(QPoint a, QPoint b)
{
    // The first operand becomes a double before the subtraction, so the difference cannot overflow
    // an int. From (0, 0) to (3, 4) the result is 5, in pixels.
    return std::hypot(static_cast<double>(b.x()) - a.x(), static_cast<double>(b.y()) - a.y());
}

// --- the tools' drawing over a window -------------------------------------------------------------

std::function<void(QPainter&)> arrowFeedback(QPoint from, QPoint to)
{
    // The points are captured by value because the canvas keeps the function and paints with it
    // after the mouse handler has returned; references would dangle by then.
    return [from, to](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(0, 0, 255), 1));
        const auto line = MouseTools::ArrowPolyline(from, to);
        p.drawPolyline(line.data(), static_cast<int>(line.size()));
    };
}

std::function<void(QPainter&)> rectangleFeedback(QPoint a, QPoint b)
{
    return [a, b](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
        // The start point is repeated at the end to close the outline. Listing the corners works
        // for a drag in any direction: from (50, 40) to (10, 10) the path is (50, 40), (50, 10),
        // (10, 10), (10, 40) and back.
        const QPoint path[] = {a, QPoint(a.x(), b.y()), b, QPoint(b.x(), a.y()), a};
        p.drawPolyline(path, 5);
    };
}

std::function<void(QPainter&)> circleFeedback(QPoint centre, int radius)
{
    return [centre, radius](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(200, 0, 100), 1, Qt::DotLine));
        // drawEllipse fills with the painter's current brush, so without this line a brush left
        // over from earlier drawing could cover the map inside the circle.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius, radius);
    };
}

/** The mark of a clicked pixel: a black cross with a white one inside, open at the pixel itself. */
std::function<void(QPainter&)> pointCrossFeedback(QPoint c)
{
    return [c](QPainter& p) {
        const int x = c.x(), y = c.y();
        // Right and bottom edges are exclusive here, whereas a QRect made of two points includes
        // both of them, hence the minus 1. The edges x - 12 and x - 2 fill the ten columns x - 12
        // to x - 3.
        auto fill = [&p](int l, int t, int r, int b, const QColor& colour) {
            p.fillRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), colour);
        };
        // The four black arms come first and the narrower white ones on top, which leaves a black
        // border two pixels wide at the sides and outer ends; in reverse order the black would
        // hide the white. No arm covers x - 2 to x + 1 by y - 2 to y + 1, so the clicked spot
        // stays visible.
        fill(x - 12, y - 4, x - 2, y + 4, Qt::black);
        fill(x - 4, y - 12, x + 4, y - 2, Qt::black);
        fill(x - 4, y + 2, x + 4, y + 12, Qt::black);
        fill(x + 2, y - 4, x + 12, y + 4, Qt::black);
        fill(x - 10, y - 2, x - 2, y + 2, Qt::white);
        fill(x - 2, y - 10, x + 2, y - 2, Qt::white);
        fill(x - 2, y + 2, x + 2, y + 10, Qt::white);
        fill(x + 2, y - 2, x + 10, y + 2, Qt::white);
    };
}

} // namespace

// --- Wiring ----------------------------------------------------------------------------------------

void CDorvView::wireMapTools()
{
    // These handlers capture the view itself, so none of them may be called once the view is gone.
    SetCommandHandler(ID_ZOOM_ANPASSEN, [this] { ZoomToData(); });
    SetCommandHandler(ID_ANSICHT_ZOOM_GESAMTANSICHT, [this] { OnZoomGesamtansicht(); });
    SetCommandHandler(ID_ANSICHT_ZOOM_SYNCHRON, [this] { OnZoomSynchron(); });
    SetCommandHandler(ID_ZOOM_IN, [this] { OnZoomInKey(); });
    SetCommandHandler(ID_ZOOM_OUT, [this] { OnZoomOutKey(); });
    SetCommandHandler(ID_ANSICHT_ZOOM_PLUS, [this] { OnZoomIn(); });
    SetCommandHandler(ID_ANSICHT_ZOOM_MINUS, [this] { OnZoomOut(); });
    SetCommandHandler(IDC_BILDROTATION, [this] { OnBildrotation(); });
    SetCommandHandler(IDC_DRAW_KREUZ, [this] { OnDrawKreuz(); });
    Hooks.SyncPartnerWindow = [this](int w) { SyncPartnerWindow(w); };

    auto* compass = new Kompass(this);
    Kompass::Handlers h;
    // Only window 0 is asked, which is enough because OnBildrotation gives both windows the same
    // angle.
    h.Rotation = [] { return ::windowState(0).View.Rotation; };
    // A single click changes no view here, it only sets the countdown. A double click sets the
    // countdown back to 0 and turns the map at once, see OnCompassDblClk.
    h.Clicked = [] { sharedRuntime().RotationCountdown = 3; };
    h.DoubleClicked = [this] { OnCompassDblClk(); };
    compass->setHandlers(std::move(h));
    InstallControl(IDC_KOMPASS, compass);
}

void CDorvView::setStatusText(const QString& text)
{
    // Without a main frame the text is dropped, so callers need no check of their own.
    if (MainFrame)
        MainFrame->SetStatusPrompt(text);
}

// --- Zoom, synchronisation and rotation --------------------------------------------------------------

void CDorvView::ZoomToData()
{
    // Fits one window to the data: the target window is chosen first, then the extent of the
    // records and the range of the computed section are gathered, and ZoomToDataView makes the new
    // view from them.
    const bool split = globalData().SettingSlots.intAt(ProjectSettings::SplitScreen) != 0;
    const int w = MapNavigation::ZoomTargetWindow(sharedRuntime().ActiveWindow.load(), split);
    const GraphicWindowState& s = ::windowState(w);
    MapNavigation::DataExtent extent;
    {
        // The four limits are copied under one lock so that they belong to the same state of the
        // store. The block ends the lock before the view is changed.
        const RecordStore& store = globalData().RecordStore;
        std::lock_guard lock(store.Lock);
        extent = {store.MinLatitude, store.MaxLatitude, store.MinLongitude, store.MaxLongitude};
    }
    // The computed section's distances and the range of its pass values, when it has passes.
    // A damaged record's value says nothing about the range; with no number at all the limits stay none.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // Two cases have to stay apart: with no pass values at all this remains empty, while a section
    // whose values are all unusable is present with its distances and has NaN as both limits.
    std::optional<MapNavigation::SectionDataRange> section;
    bool anyNumber = false;
    for (const SectionSample& sample : SectionSamples.SectionSamples)
        for (const double value : sample.Values) {
            if (!section)
                section = MapNavigation::SectionDataRange{SectionSamples.SectionFirstDistance,
                                                          SectionSamples.SectionLastDistance, none, none};
            if (!std::isfinite(value))
                continue;
            // The first finite value replaces the NaN outright, because std::min and std::max with
            // NaN as first argument would return NaN for good. The values 5, NaN, 3, 8 give the
            // ranges 5 to 5, unchanged, 3 to 5 and 3 to 8.
            section->MinValue = anyNumber ? std::min(section->MinValue, value) : value;
            section->MaxValue = anyNumber ? std::max(section->MaxValue, value) : value;
            anyNumber = true;
        }
    SetWindowView(w, MapNavigation::ZoomToDataView(s, extent, section, DisplayPixelsPerMetre), 1);
    // What follows the new view depends on the window: a histogram gets its axes drawn again, a
    // map takes its partner along, and a section chart needs neither.
    if (s.WindowType == WindowTypes::Histogram) {
        if (Hooks.DrawHistogramAxes)
            Hooks.DrawHistogramAxes(w);
    } else if (s.WindowType != WindowTypes::SectionChart) {
        SyncPartnerWindow(w);
    }
}

// A nonzero cursorFollow moves the mouse pointer along, so that it points at the same ground
// position after the step as before it.
void CDorvView::ZoomIn(int cursorFollow)
{
    zoomStep(true, cursorFollow != 0);
}

void CDorvView::ZoomOut(int cursorFollow)
{
    zoomStep(false, cursorFollow != 0);
}

void CDorvView::zoomStep(bool inwards, bool cursorFollow)
{
    // The setting and the active window are read anew at each step, since either may have changed
    // since the last one.
    const bool split = globalData().SettingSlots.intAt(ProjectSettings::SplitScreen) != 0;
    const int w = MapNavigation::ZoomTargetWindow(sharedRuntime().ActiveWindow.load(), split);
    const GraphicWindowState& s = ::windowState(w);
    const WindowView v = MapNavigation::ZoomStepView(s, inwards);
    // A chart pixel stands for no ground position, so a chart takes the new view and is finished,
    // without pointer follow and without a change to the partner.
    if (chartWindow(s.WindowType)) {
        SetWindowView(w, v, 1);
        if (s.WindowType == WindowTypes::Histogram && Hooks.DrawHistogramAxes)
            Hooks.DrawHistogramAxes(w);
        return;
    }
    DorvGrafik* canvas = Grafik[static_cast<std::size_t>(w)];
    const bool follow = cursorFollow && canvas;
    GeoPoint under;
    // The position has to be read before SetWindowView. s refers to the live window state, so
    // afterwards the same pixel would stand for another place and the pointer would not move with
    // the ground.
    if (follow)
        under = positionOf(s, canvas->currentPoint());
    SetWindowView(w, v, 1);
    SyncPartnerWindow(w);
    if (follow)
        QCursor::setPos(canvas->mapToGlobal(LatLonToPixel(s, under.Longitude, under.Latitude)));
}

void CDorvView::SyncPartnerWindow(int window)
{
    // Any number other than 1 counts as window 0, which keeps both indices at 0 or 1.
    const int changed = window == 1 ? 1 : 0;
    const int partner = 1 - changed;
    const ProjectSettings& slots = globalData().SettingSlots;
    const GraphicWindowState& p = ::windowState(partner);
    switch (MapNavigation::PartnerFollowRule(::windowState(changed).WindowType, p.WindowType,
                                             slots.intAt(ProjectSettings::ZoomSynchron) != 0,
                                             slots.intAt(ProjectSettings::SplitScreen) != 0)) {
    case MapNavigation::PartnerFollow::Nothing:
        return;
    case MapNavigation::PartnerFollow::RecomputeView:
        // The partner is given its own view again: its zoom and centre are not taken from the
        // changed window, but what depends on the view is worked out once more before the axes are
        // drawn.
        SetWindowView(partner, p.View, 1);
        if (Hooks.DrawHistogramAxes)
            Hooks.DrawHistogramAxes(partner);
        return;
    case MapNavigation::PartnerFollow::TakeZoomAndCentre:
        // The partner's view is set directly and not passed through this method again, so two
        // synchronised windows do not keep answering each other from here.
        SetWindowView(partner, MapNavigation::FollowedView(p.View, ::windowState(changed).View), 1);
        return;
    }
}

void CDorvView::OnBildrotation()
{
    // The views change under the render thread's pause; the last view change ends it.
    sharedRuntime().RenderPause = 1;
    // The old angle has to be kept before any view changes; the fallback for the arrow head
    // further down turns it by the difference r - before.
    const double before = ::windowState(0).View.Rotation;
    const double r = MapNavigation::NextRotation(before);
    auto rotated = [r](int w) {
        WindowView v = ::windowState(w).View;
        v.Rotation = r;
        return v;
    };
    if (Section.SectionValid != 0) {
        // The section arrow turns with the map.
        const auto wingsBefore = Section.SectionArrowWings;
        // Both windows write the same wings, so with two maps the result of window 1 remains. The
        // fallback starts from wingsBefore, since the member may already have been turned for
        // window 0 and would otherwise turn twice.
        for (int w = 0; w < 2; ++w) {
            const GraphicWindowState& s = ::windowState(w);
            if (chartWindow(s.WindowType))
                continue;
            // The rotated view must be in place before the two ends are converted, because
            // LatLonToPixel reads the rotation from the window state.
            SetWindowView(w, rotated(w), 1);
            const QPoint a = LatLonToPixel(s, Section.SectionStart.Longitude, Section.SectionStart.Latitude);
            const QPoint b = LatLonToPixel(s, Section.SectionEnd.Longitude, Section.SectionEnd.Latitude);
            // SectionArrow may reset SectionValid when the line is too short on the screen.
            // Working on a copy keeps the real section valid, and only the wings are taken over
            // from it.
            SectionLine turned = Section;
            SectionArrow(turned, a.x(), a.y(), b.x(), b.y());
            if (turned.SectionValid != 0) {
                Section.SectionArrowWings = turned.SectionArrowWings;
                continue;
            }
            // Zoomed out, the line may be a few pixels short: it stays on the ground all the same, and its
            // head turns with the map instead of being taken from a line too short to give a direction.
            const auto& w0 = wingsBefore;
            // The four numbers are two points, each with x before y. They are turned about (0, 0),
            // so they are offsets and not pixels of the window.
            std::array<QPointF, 2> head = {QPointF(w0[0], w0[1]), QPointF(w0[2], w0[3])};
            MapNavigation::RotatePoints(0.0, 0.0, r - before, head);
            Section.SectionArrowWings = {static_cast<int32_t>(RoundHalfAway(head[0].x())),
                                         static_cast<int32_t>(RoundHalfAway(head[0].y())),
                                         static_cast<int32_t>(RoundHalfAway(head[1].x())),
                                         static_cast<int32_t>(RoundHalfAway(head[1].y()))};
        }
    }
    // This also reaches the chart windows that the loop left out, and both windows when there is
    // no section. A map already turned in the loop is not turned further, as rotated() sets the
    // angle r instead of adding to it.
    SetWindowView(0, rotated(0), 1);
    SetWindowView(1, rotated(1), 1);
    // The needle reads window 0's rotation: painted before the views took the turn, it showed the old one.
    if (Compass)
        Compass->repaint();
}

void CDorvView::OnCompassDblClk()
{
    // Clears the countdown that a click of the same double click may have set, so it does not run
    // on beside the turn made here.
    sharedRuntime().RotationCountdown = 0;
    OnBildrotation();
}

void CDorvView::OnDrawKreuz()
{
    SharedRuntimeState& rt = sharedRuntime();
    try {
        // Position values are loaded once before the loop, so both windows show the cross for the
        // same reading.
        const double longitude = rt.MachineLongitude.load();
        const double latitude = rt.MachineLatitude.load();
        // A redraw posted just before Online went off must not bring the cross back or move the map.
        const bool known = machinePositionKnown(latitude, longitude) && rt.Online.load() != 0;
        const bool split = globalData().SettingSlots.intAt(ProjectSettings::SplitScreen) != 0;
        for (int w = 0; w < 2; ++w) {
            DorvGrafik* canvas = Grafik[static_cast<std::size_t>(w)];
            if (!canvas)
                continue;
            const GraphicWindowState& s = ::windowState(w);
            // The cross is taken away explicitly in these cases. Merely skipping the window would
            // leave the last one standing, for instance after the split screen was switched off.
            if ((w == 1 && !split) || chartWindow(s.WindowType) || !known) {
                canvas->setMachineCross(std::nullopt);
                continue;
            }
            QPoint p = LatLonToPixel(s, longitude, latitude);
            // A machine far outside the window moves the map to it. The pixel must then be
            // computed again, because the first one belongs to the view before the move.
            if (MapNavigation::FarOutside(p, s.RasterWidth, s.RasterHeight)) {
                SetWindowView(w, MapNavigation::CentredOn(s.View, longitude, latitude), 1);
                p = LatLonToPixel(s, longitude, latitude);
            }
            canvas->setMachineCross(p);
        }
    } catch (const std::exception&) {
        WriteExceptLog("OnDrawKreuz-Exception\r\n");
    }
    // Stands after the try block so that the flag is cleared after an exception too; left set, it
    // would go on reporting a redraw that has already ended.
    rt.PositionRedrawPending = 0;
}

void CDorvView::followMachineCross(int window)
{
    DorvGrafik* canvas = Grafik[static_cast<std::size_t>(window)];
    // Only a cross that is already shown gets moved. None is created here, so one that OnDrawKreuz
    // removed does not come back through a zoom or a change of size.
    if (!canvas || !canvas->machineCross())
        return;
    // The cross stays between two positions of the meter: held at its pixel, a new zoom, centre, rotation
    // or window size would show it where the machine is not.
    const GraphicWindowState& s = ::windowState(window);
    const SharedRuntimeState& rt = sharedRuntime();
    const double longitude = rt.MachineLongitude.load();
    const double latitude = rt.MachineLatitude.load();
    // The window may have become a chart since the cross was set, in which case it is removed.
    // Unlike OnDrawKreuz this does not centre the map, so the user's new view stays as chosen.
    if (chartWindow(s.WindowType) || !machinePositionKnown(latitude, longitude))
        canvas->setMachineCross(std::nullopt);
    else
        canvas->setMachineCross(LatLonToPixel(s, longitude, latitude));
}

// --- Records at a point --------------------------------------------------------------------------

void CDorvView::RecordsAtPoint(double longitude, double latitude, std::vector<POSITION>& positions, int layer)
{
    // The caller's list is emptied first, so nothing from an earlier point remains. The index is
    // created at the first look-up and kept for the later ones.
    positions.clear();
    if (!PointIndex)
        PointIndex = std::make_unique<PointRecordIndex>();
    const GraphicWindowState& left = ::windowState(0);
    // Size and rotation come from window 0 whichever window was clicked, so changing between the
    // windows does not by itself present the index with another frame.
    const PointQueryFrame frame{left.RasterWidth, left.RasterHeight, left.View.Rotation,
                                DisplayPixelsPerMetre};
    const GlobalDataBlock& g = globalData();
    // One lock covers the check and the look-up, so the store cannot change between the two and
    // make the answer about the rebuild wrong.
    std::lock_guard lock(g.RecordStore.Lock);
    // Only a build walks every record; a look-up in a built index is quick.
    const bool slow = PointIndex->needsRebuild(g, frame);
    if (slow)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    positions = PointIndex->recordsAtPoint(g, frame, longitude, latitude, layer);
    // Qt stacks override cursors, so each one set needs exactly one restore. The condition must be
    // the value saved before the look-up: asked again now, the freshly built index would no longer
    // need a rebuild.
    if (slow)
        QApplication::restoreOverrideCursor();
}

// --- Overlay -------------------------------------------------------------------------------------

PositionMarkerState CDorvView::MarkerState(int window) const
{
    PositionMarkerState m;
    m.PointAnalysis = PointAnalysis.Active != 0;
    m.Longitude = PointAnalysis.Longitude;
    m.Latitude = PointAnalysis.Latitude;
    // The section line shows in the map window whose partner charts it.
    m.SectionLine = Section.SectionValid != 0 &&
                    ::windowState(window == 1 ? 0 : 1).WindowType == WindowTypes::SectionChart;
    // The coordinates are filled in whether or not the flags above are set, so a reader has to
    // look at PointAnalysis and SectionLine before using them.
    m.StartLongitude = Section.SectionStart.Longitude;
    m.StartLatitude = Section.SectionStart.Latitude;
    m.EndLongitude = Section.SectionEnd.Longitude;
    m.EndLatitude = Section.SectionEnd.Latitude;
    const auto& w = Section.SectionArrowWings;
    m.Wing1 = QPointF(w[0], w[1]);
    m.Wing2 = QPointF(w[2], w[3]);
    return m;
}

// --- Mouse tools -------------------------------------------------------------------------------------

void CDorvView::OnGrafikLButtonDown(int window, int x, int y)
{
    SharedRuntimeState& rt = sharedRuntime();
    const int w = window == 1 ? 1 : 0;
    const int type = ::windowState(w).WindowType;
    const int mode = rt.MouseTool.load();
    const bool test = rt.TestMode.load() != 0;
    if (mode == MouseTools::Section && Section.SectionValid != 0 && !test && !chartWindow(type))
        Section.SectionValid = 0; // a new line begins; the old one goes with the next paint
    // The information appears on the press, not on the release. In a histogram it does so with any
    // tool, elsewhere only with the search tool.
    if (rt.BarsShown.load() != 0 && (mode == MouseTools::Search || type == WindowTypes::Histogram))
        ShowPointInfo(w, x, y);
    if (rt.ActiveWindow.load() != w) {
        rt.ActiveWindow = w;
        PlaceActiveFrame();
    }
    // A click without movement makes a test record too: it is passed on as a drag that starts and
    // ends at the same pixel.
    if (test)
        OnGrafikMouseMove(w, x, y, x, y);
}

void CDorvView::OnGrafikMouseMove(int window, int x0, int y0, int x1, int y1)
{
    SharedRuntimeState& rt = sharedRuntime();
    const int w = window == 1 ? 1 : 0;
    if (rt.TestMode.load() != 0) {
        MakeTestRecord(w, x0, y0, x1, y1);
        return;
    }
    DorvGrafik* canvas = Grafik[static_cast<std::size_t>(w)];
    // Moves that arrive while one is still being handled are dropped. The flag serves both
    // windows, and each way out below must reset it; a new return without that would stop the
    // feedback of all later drags.
    if (mMouseMoveBusy || !canvas)
        return;
    mMouseMoveBusy = true;
    const GraphicWindowState& s = ::windowState(w);
    const bool bars = rt.BarsShown.load() != 0;
    const int mode = rt.MouseTool.load();
    const QPoint p0 = pixelOf(x0, y0);
    const QPoint p1 = pixelOf(x1, y1);
    const QString caption = GetWindowCaption(w, false);
    const GlobalDataBlock& g = globalData();
    const bool us = g.UnitFlags.Length != 0;
    using Life = DorvGrafik::FeedbackLife;

    // A section chart is finished here, before the tools that need ground positions. Every tool
    // but the zoom area draws the arrow, matching the two cases that ChartDragView tells apart on
    // release.
    if (s.WindowType == WindowTypes::SectionChart) {
        if (mode == MouseTools::ZoomArea) {
            canvas->setFeedback(rectangleFeedback(p0, p1), Life::UntilCleared);
        } else {
            if (bars) {
                const auto [cx0, cy0] = PixelToWorld(s, x0, y0);
                const auto [cx1, cy1] = PixelToWorld(s, x1, y1);
                setStatusText(MouseTools::ChartDragText(caption, cx0, cy0, cx1, cy1));
            }
            canvas->setFeedback(arrowFeedback(p0, p1), Life::UntilCleared);
        }
        mMouseMoveBusy = false;
        return;
    }
    switch (mode) {
    case MouseTools::Move:
    case MouseTools::Distance: {
        // Planning modes count only for the move tool. With the distance tool a mode that is still
        // on is ignored, so the drag measures as usual.
        const PlanningEdit edit =
            mode == MouseTools::Move
                ? MouseTools::FirstPlanningEdit(GeolineMoveMode, GeolineRotateMode, MapOriginMode,
                                                MapMoveMode, MapRotateMode, MapDragMode)
                : PlanningEdit::None;
        const bool geoline = edit == PlanningEdit::GeolineMove || edit == PlanningEdit::GeolineRotate;
        if (bars) {
            if (geoline)
                setStatusText(edit == PlanningEdit::GeolineMove ? MouseTools::GeolineMoveText()
                                                                : MouseTools::GeolineRotateText());
            else if (mode == MouseTools::Move)
                setStatusText(
                    MouseTools::LineDragText(caption, projectedPixel(s, p0), projectedPixel(s, p1)));
            else
                setStatusText(MouseTools::DistanceText(
                    projectedPixel(s, p0), projectedPixel(s, p1), MouseTools::ToolWords::current().Distance,
                    MouseTools::GroundLength(lengthOf(p0, p1), s.View.ZoomValue, DisplayPixelsPerMetre, us),
                    g.UnitTexts.MediumLength));
        }
        auto arrow = arrowFeedback(p0, p1);
        if (geoline && Hooks.PreviewGeolineEdit) {
            // The hook is copied into the drawing function, which therefore keeps working if the
            // member is replaced before the next paint. The preview is painted first so that the
            // arrow lies on top of it.
            auto preview = Hooks.PreviewGeolineEdit;
            canvas->setFeedback(
                [preview, w, p0, p1, arrow](QPainter& painter) {
                    preview(w, p0, p1, painter);
                    arrow(painter);
                },
                Life::UntilCleared);
        } else {
            canvas->setFeedback(arrow, Life::UntilCleared);
        }
        break;
    }
    case MouseTools::ZoomArea: {
        const double r = lengthOf(p0, p1);
        if (bars)
            setStatusText(MouseTools::ZoomCircleText(
                caption, MouseTools::ToolWords::current(), projectedPixel(s, p0),
                MouseTools::GroundLength(r, s.View.ZoomValue, DisplayPixelsPerMetre, us),
                g.UnitTexts.MediumLength));
        // The radius is limited before the cast, since converting a double beyond the range of int
        // is undefined. The length in the status text comes from the unlimited value.
        canvas->setFeedback(circleFeedback(p0, static_cast<int>(std::min(r, 1e6))), Life::UntilCleared);
        break;
    }
    case MouseTools::Section: {
        // A histogram's pixels are chart values, no positions: the section line stays the map's.
        if (s.WindowType == WindowTypes::Histogram) {
            canvas->clearFeedback();
            break;
        }
        // Here the real section is changed and not a copy. If SectionArrow leaves it invalid, the
        // ends below are not updated and still belong to an earlier line, so the flag has to be
        // checked before they are used.
        SectionArrow(Section, x0, y0, x1, y1);
        if (Section.SectionValid != 0) {
            Section.SectionStart = positionOf(s, p0);
            Section.SectionEnd = positionOf(s, p1);
            setStatusText(MouseTools::LineDragText(caption, projectedPixel(s, p0), projectedPixel(s, p1)));
        }
        // The overlay draws the line beside a section chart; elsewhere the drag shows it itself.
        const bool overlayDraws = ::windowState(w == 1 ? 0 : 1).WindowType == WindowTypes::SectionChart;
        if (Section.SectionValid != 0 && !overlayDraws)
            canvas->setFeedback(arrowFeedback(p0, p1), Life::UntilCleared);
        else
            canvas->clearFeedback();
        break;
    }
    default: // search and point analysis draw nothing while dragging
        break;
    }
    mMouseMoveBusy = false;
}

void CDorvView::OnGrafikLButtonUp(int window, int x0, int y0, int x1, int y1)
{
    SharedRuntimeState& rt = sharedRuntime();
    const int w = window == 1 ? 1 : 0;
    const bool test = rt.TestMode.load() != 0;
    if (test)
        return;
    DorvGrafik* canvas = Grafik[static_cast<std::size_t>(w)];
    const GraphicWindowState& s = ::windowState(w);
    const int type = s.WindowType;
    const int mode = rt.MouseTool.load();
    const bool bars = rt.BarsShown.load() != 0;
    const QPoint p0 = pixelOf(x0, y0);
    const QPoint p1 = pixelOf(x1, y1);
    // The length decides below whether the drag counts at all, and with the zoom area tool it is
    // also the radius that ZoomAreaView receives.
    const int d = MapNavigation::DragLength(p0, p1);

    // Point analysis takes the pixel of the release, not of the press. It runs before the check of
    // the drag length, so a plain click is enough.
    if (mode == MouseTools::PointAnalysis && !chartWindow(type)) {
        const GeoPoint at = positionOf(s, p1);
        PointAnalysis.Active = 1;
        PointAnalysis.WindowType = type;
        PointAnalysis.Longitude = at.Longitude;
        PointAnalysis.Latitude = at.Latitude;
        // The marker fields are set before both windows are painted, so the paint already finds
        // the new point, and the look-up and the dialog come after it.
        PaintGrafikNew(0);
        PaintGrafikNew(1);
        // The list has to be filled before the dialog's hook runs; RecordsAtPoint replaces the
        // records of the previous point.
        RecordsAtPoint(at.Longitude, at.Latitude, PointAnalysis.Positions,
                       globalData().SettingSlots.intAt(ProjectSettings::CurrentLayer));
        if (Hooks.RunPointAnalysisDialog)
            Hooks.RunPointAnalysisDialog();
    }

    const PlanningEdit edit = MouseTools::FirstPlanningEdit(GeolineMoveMode, GeolineRotateMode, MapOriginMode,
                                                            MapMoveMode, MapRotateMode, MapDragMode);
    // A release that does not apply ends here: the drawing is removed and no view, section or
    // planning data is changed below.
    if (MouseTools::ReleaseKind(d, type, mode, edit, test) != MouseTools::Release::Apply) {
        if (canvas)
            canvas->clearFeedback();
        if (bars)
            setStatusText(MouseTools::UnchangedText());
        return;
    }
    // The drawing of the drag stays until the window's next copy (a distance stays readable).
    if (canvas)
        canvas->releaseFeedback();
    if (type == WindowTypes::SectionChart) {
        // The flag tells ChartDragView whether the user drew the rectangle of the zoom area or the
        // arrow of another tool.
        SetWindowView(w, MapNavigation::ChartDragView(s, p0, p1, mode == MouseTools::ZoomArea), 1);
    } else {
        switch (mode) {
        case MouseTools::Search:
            if (canvas)
                canvas->clearFeedback();
            break;
        case MouseTools::ZoomArea:
            SetWindowView(w, MapNavigation::ZoomAreaView(s, p0, d), 1);
            SyncPartnerWindow(w);
            break;
        case MouseTools::Section:
            OpenSectionDialog(w);
            ComputeSectionData();
            break;
        case MouseTools::Move:
            if (edit != PlanningEdit::None) {
                // The kind of edit goes out as a plain int, so whoever fills the hook depends on
                // the numeric values of PlanningEdit; reordering them would change what is
                // applied.
                if (Hooks.ApplyPlanningEdit)
                    Hooks.ApplyPlanningEdit(static_cast<int>(edit), w, p0, p1);
                ReapplyBothViews(); // both windows draw the planning data anew
            } else {
                SetWindowView(w, MapNavigation::PanView(s, p0, p1), 1);
                SyncPartnerWindow(w);
            }
            break;
        default: // distance and point analysis: the drag's text stays
            break;
        }
    }
    // A measured distance is the result of its drag and must stay readable, so it is not replaced
    // by the ready text.
    if (bars && mode != MouseTools::Distance)
        setStatusText(MouseTools::ReadyText());
}

void CDorvView::CursorPositionText(int window, int x, int y)
{
    SharedRuntimeState& rt = sharedRuntime();
    // With the bars hidden nobody would see the text, so the conversion of the pixel is saved as
    // well.
    if (rt.BarsShown.load() == 0)
        return;
    const int w = window == 1 ? 1 : 0;
    const GraphicWindowState& s = ::windowState(w);
    const QString caption = GetWindowCaption(w, false);
    const GlobalDataBlock& g = globalData();
    if (s.WindowType == WindowTypes::SectionChart) {
        const auto [distance, value] = PixelToWorld(s, x, y);
        const bool us = g.UnitFlags.Length != 0;
        // Chart distances are in metres and are divided by the metres per foot when the length
        // flag is set, so 30.48 metres read as about 100. The value on the other axis is passed on
        // unconverted.
        setStatusText(MouseTools::ChartHoverText(caption, MouseTools::ToolWords::current().Distance,
                                                 us ? distance / UnitFactor::MetresPerFoot : distance,
                                                 g.UnitTexts.MediumLength, SectionSamples.SectionValueCaption,
                                                 value));
    } else if (s.WindowType == WindowTypes::Histogram) {
        setStatusText(MouseTools::HistogramHoverText(caption, PixelToWorld(s, x, y).second));
    } else if (rt.MouseTool.load() != MouseTools::Distance) {
        // With the distance tool a map writes nothing while hovering, as the next small mouse
        // movement would overwrite the length just measured.
        setStatusText(MouseTools::MapHoverText(caption, MouseTools::ToolWords::current(),
                                               projectedPixel(s, pixelOf(x, y))));
    }
}

void CDorvView::ShowPointInfo(int window, int x, int y)
{
    const int w = window == 1 ? 1 : 0;
    const GraphicWindowState& s = ::windowState(w);
    if (s.WindowType == WindowTypes::SectionChart)
        return;
    const GeoPoint at = positionOf(s, pixelOf(x, y));
    const int geolines = Hooks.GeolineCount ? Hooks.GeolineCount() : 0;
    // While a geoline is being moved or rotated, a click picks one of its stations instead of
    // showing information. With no geoline, or without the hook that counts them, the click falls
    // through to the point information.
    if ((GeolineMoveMode != 0 || GeolineRotateMode != 0) && geolines > 0 &&
        s.WindowType != WindowTypes::Histogram) {
        if (Hooks.PickGeolineStation)
            Hooks.PickGeolineStation(w, at.Latitude, at.Longitude);
        return;
    }
    DorvGrafik* canvas = Grafik[static_cast<std::size_t>(w)];
    if (!canvas)
        return;
    // The cross is set before the locks are tried, so the click is marked even when no text can be
    // produced.
    canvas->setFeedback(pointCrossFeedback(pixelOf(x, y)), DorvGrafik::FeedbackLife::UntilRepaint);

    PointInfoContext context;
    context.Caption = GetWindowCaption(w, false);
    context.Words = PointInfoWords::current();
    // The render thread's cached form is its own; the point information scans.
    context.DesignHeightAt = [this](const RecordListEntry& e) { return DesignHeightAt(e.Record, false); };
    // This is a pointer into the view's own histogram data and not a copy, so it is read further
    // down under the drawing lock.
    context.Counts = &Histograms[static_cast<std::size_t>(w)].ClassCounts;
    context.TotalCount = Histograms[static_cast<std::size_t>(w)].TotalCount;
    QString text;
    {
        // The cells are the render thread's while it paints.
        DrawingLockGuard drawing(sharedRuntime(), 10);
        // The guard can come back without the lock. The click then leaves the previous status text
        // in place instead of reading cells that are being painted.
        if (!drawing.owns())
            return;
        const GlobalDataBlock& g = globalData();
        // The drawing lock is taken first and the record lock second. Code that needs both must
        // keep this order, since two threads taking them in opposite order could block each other
        // for good.
        std::lock_guard records(g.RecordStore.Lock);
        text = PointInfoText(g, s, x, y, context);
    }
    // Both locks are released by the end of the block above, so the status line is updated without
    // holding up the painting or the record store.
    setStatusText(text);
}

void CDorvView::MakeTestRecord(int window, int x0, int y0, int x1, int y1)
{
    const int w = window == 1 ? 1 : 0;
    // The leading :: selects the free function; without it the name would find this member itself.
    // The limits TestMinimum and TestMaximum come from the view.
    const TestRecordResult result =
        ::MakeTestRecord(w, x0, y0, x1, y1, TestMinimum, TestMaximum, GetWindowCaption(w, false));
    // The text is optional, and without one the status line keeps what it shows.
    if (result.StatusText)
        setStatusText(*result.StatusText);
}
