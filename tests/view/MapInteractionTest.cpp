// What the user does in the map windows of a started program, through its own
// commands, canvases and compass: zoom, rotation, synchronised windows, the
// machine's cross with a simulated meter, the mouse tools, point information,
// test records, the records at a point and the overlay of the tools.
#include "ViewTestSupport.h"

#include "acquisition/RecordListInsert.h"
#include "app/controls/DorvGrafik.h"
#include "app/controls/Kompass.h"
#include "app/dialogs/PunktanalyseDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MapRenderer.h"
#include "mapview/RecordsAtPoint.h"
#include "platform/SerialPort.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QStatusBar>

#include <cmath>
#include <numbers>

using namespace Cmd;
using namespace viewtest;

namespace {

// Nearly all the tests measure in metres north and east of this point, and showOrigin() centres
// the windows on it. Its latitude matters to the arithmetic: at 50 degrees the cosine is about
// 0.643, so a degree of longitude covers far less ground than a degree of latitude.
constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;

double latAt(double north)
{
    return kLat0 + north * DegreesLatitudePerMetre;
}

double lonAt(double east)
{
    // The metres are divided by the cosine, so 10 m east changes the longitude by about 1.56 times
    // the degrees that 10 m north changes the latitude. The cosine is that of kLat0, not of the
    // point's own latitude; over the few hundred metres used here the difference does not matter.
    return kLon0 + east / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
}

/** The open project as the load leaves it: layers 0 and 1 (current 1), machines 0 and 1. */
void setUpProject()
{
    GlobalDataBlock& g = globalData();
    // The defaults come before the single settings, so that the current layer written below is the
    // value that stays.
    g.SettingSlots.applyProjectDefaults();
    g.LayerCount = 2;
    g.Layers[0].Name = QStringLiteral("default");
    g.Layers[1].Name = QStringLiteral("Deckschicht");
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    g.MachineCount = 3;
    for (int t = 0; t < LegendPalette::Count; ++t) {
        LegendPalette& p = g.LegendPalettes[static_cast<std::size_t>(t)];
        p.WindowType = t;
        p.MinValue = t == 0 ? 1.0f : 0.0f;
        p.MaxValue = t == 0 ? 17.0f : 2000.0f;
        // Only the middle byte changes, by 10 a step: 0 for k = 0 up to 170 for k = 17, with no
        // carry into the next byte. The outer bytes stay 0x20 and 0x40, so no palette colour is
        // pure black, red or blue, the colours the tests count to find lines, flags and arrows.
        for (uint32_t k = 0; k < 18; ++k)
            p.BackColor[k] = 0x00200000u + 0x0A00u * k + 0x40u;
    }
}

/** A record inserted as the render thread inserts it, `north` and `east` metres from the origin. */
POSITION insertAt(double north, double east, uint8_t machine, int second)
{
    RecordListEntry e{};
    // `second` counts hundredths: 82 gives 0 and 82, 123 gives 1 and 23. Callers pass a rising
    // counter, so each record is newer than the one inserted before it.
    e.Record.Time = EncodeRecordTime(15, 6, 2024, 10, 0, second / 100, second % 100);
    e.Record.Latitude = latAt(north);
    e.Record.Longitude = lonAt(east);
    e.Record.Maschine = machine;
    e.Record.Schicht = 1;
    e.Record.Bandagenbreite = 2000;
    return InsertRecordSorted(globalData(), e);
}

/** A drag with the left button held, in steps, as the mouse makes it. */
void drag(QWidget* canvas, QPoint from, QPoint to, int steps = 4)
{
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing spreads the steps evenly, and the last one is exactly `to`.
        // From (100, 100) to (160, 180) the mouse passes (115, 120), (130, 140), (145, 160) and
        // (160, 180).
        const QPoint p = from + (to - from) * i / steps;
        // A move is caused by no button, so the first button argument is NoButton; the held left
        // button stands in the second one, the state of the buttons. That is what tells this move
        // from the one hover() sends.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
}

/** The mouse moving over a canvas without a button. */
void hover(QWidget* canvas, QPoint p)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
}

/** Accepts the next modal dialog as soon as it shows. */
void acceptNextDialog()
{
    // Call this before the command that opens the dialog: a modal dialog blocks its caller, and
    // only the dialog's own event loop lets the timer run. It arms itself again every 50 ms until
    // a dialog is there, so use it only where one surely follows, or it would accept a later,
    // unrelated dialog.
    QTimer::singleShot(50, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
        else
            acceptNextDialog();
    });
}

/** Keeps a picture of a widget as `<build>/screenshots/<name>.png` for a look by eye. */
void keepViewScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(DORV_TEST_BIN_DIR) + QStringLiteral("/../screenshots");
    // The picture is only an aid, so a folder that cannot be made skips it without failing the
    // test.
    if (QDir().mkpath(folder))
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

int countPixels(const QImage& image, QRgb colour)
{
    // Both colours are masked to their lower 24 bits, so the alpha byte plays no part. The match
    // must be exact: a blended pixel at the edge of a line is not counted, which is why the tests
    // compare with lower bounds.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0x00FFFFFFu) == (colour & 0x00FFFFFFu);
    return n;
}

} // namespace

// Each test gets its own started program, but the project data, window states and runtime flags
// are reached through global functions. Tests therefore set every value they depend on through the
// helpers here instead of relying on what was there before.
class MapInteractionTest : public ::testing::Test
{
protected:
    void SetUp() override { start(); }
    //! Starts the program with a window large enough for the drags, the project set up.
    void start()
    {
        // The old program must be gone before the next one is built; assigning the new pointer
        // alone would have both alive for a moment. On the first call there is nothing to release.
        program.reset();
        program = std::make_unique<StartedProgram>();
        ASSERT_TRUE(program->started);
        view = program->view();
        ASSERT_NE(view, nullptr);
        program->app.mainFrame()->resize(1280, 960);
        // The raster takes its size some time after the resize, so the test waits for it. The
        // drags and clicks use fixed pixels that have to lie inside the canvas.
        ASSERT_TRUE(waitUntil([&] { return ::windowState(0).RasterHeight > 400; }, 2000))
            << "canvas " << ::windowState(0).RasterWidth << " x " << ::windowState(0).RasterHeight;
        ASSERT_TRUE(rasterSettles());
        // The project is written only now, so that nothing the program does while starting can
        // replace it.
        setUpProject();
    }
    void TearDown() override
    {
        // start() can stop at a failed check before there is a program or a main window, and
        // TearDown still runs then, hence both tests. The window is closed while the program
        // behind it still exists.
        if (program && program->app.mainFrame())
            program->app.mainFrame()->close();
        program.reset();
    }

    /** Gives window w a north-up map view of scale 1:zoom centred on the origin. */
    void showOrigin(int w, int type, int zoom)
    {
        ::windowState(w).WindowType = type;
        // The view is copied, changed and handed back through SetWindowView, so its other fields
        // keep their values. The window type is written first, so the view is already set for the
        // new kind of window.
        WindowView v = ::windowState(w).View;
        v.ZoomValue = zoom;
        v.CentreLatitude = kLat0;
        v.CentreLongitude = kLon0;
        v.Rotation = NorthUpRotation;
        view->SetWindowView(w, v, 1);
    }

    QString status() const { return program->app.mainFrame()->statusBar()->currentMessage(); }

    /** Pass maps in both windows, the left at 1:leftZoom, and test mode on through its dialog, with no
     * minimum path difference. */
    void startTestMode(int leftZoom)
    {
        showOrigin(0, WindowTypes::Passes, leftZoom);
        showOrigin(1, WindowTypes::Passes, 250);
        globalData().SettingSlots.setFloat(ProjectSettings::MinPathDifference, 0.0f);
        view->TestMinimum.Machine = 1;
        sharedRuntime().ExpertMode = 1;
        // Armed before the command, because OnCommand returns only after the modal dialog has been
        // closed.
        acceptNextDialog();
        view->OnCommand(ID_TEST_MODUS);
    }
    DorvGrafik* canvas(int w) const { return view->Grafik[static_cast<std::size_t>(w)]; }
    void setSplitAndSynchron(bool split, bool synchron)
    {
        globalData().SettingSlots.setInt(ProjectSettings::SplitScreen, split ? 1 : 0);
        globalData().SettingSlots.setInt(ProjectSettings::ZoomSynchron, synchron ? 1 : 0);
        // Writing the two settings does not move the canvases; the form has to be laid out again
        // for the split to take effect.
        view->LayoutView(view->width(), view->height());
    }

    // Declared before the program, so the temporary home exists when the program starts and is
    // removed only after the program is destroyed.
    TempHome home;
    std::unique_ptr<StartedProgram> program;
    CDorvView* view = nullptr;
};

TEST_F(MapInteractionTest, TheViewFindsTheRecordsAtAPointAsThePlainWalkDoes)
{
    // Two passes of machine 1 along a lane and one of machine 2 across it.
    int t = 0;
    // The counter runs 1 to 41 on the way north, 42 to 82 on the way back and 83 to 123 for the
    // crossing lane. Machine 2 is therefore the newest at the point where the lanes meet.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 40; ++i)
            insertAt(-5.0 + 0.25 * (pass == 0 ? i : 40 - i), 0.0, 1, ++t);
    for (int i = 0; i <= 40; ++i)
        insertAt(0.3, -5.0 + 0.25 * i, 2, ++t);

    std::vector<POSITION> found;
    view->RecordsAtPoint(lonAt(0.0), latAt(0.2), found, -1);
    // Records lie only 0.25 m apart, so several of each pass are near the point, yet each pass is
    // counted once: three passes, three positions.
    ASSERT_EQ(found.size(), 3u);
    const GlobalDataBlock& g = globalData();
    {
        std::lock_guard lock(g.RecordStore.Lock);
        EXPECT_EQ(g.RecordStore.Records.GetAt(found[0]).Record.Maschine, 2) << "the newest pass first";
        const GraphicWindowState& left = ::windowState(0);
        EXPECT_EQ(found, RecordsAtPointScan(g,
                                            {left.RasterWidth, left.RasterHeight, left.View.Rotation,
                                             view->DisplayPixelsPerMetre},
                                            lonAt(0.0), latAt(0.2), -1));
    }
    // The last argument picks the layer, with -1 for no restriction. insertAt() puts its records
    // on layer 1, so asking for layer 0 finds none at the same point.
    view->RecordsAtPoint(lonAt(0.0), latAt(0.2), found, 0);
    EXPECT_TRUE(found.empty()) << "no record on layer 0";
    // The crossing lane ends 5 m east of the origin, so this point is 25 m from the nearest
    // record.
    view->RecordsAtPoint(lonAt(30.0), latAt(0.2), found, -1);
    EXPECT_TRUE(found.empty());
}

TEST_F(MapInteractionTest, TheOverlayShowsTheSectionLineBesideASectionChartAndTheAnalysisFlag)
{
    showOrigin(0, WindowTypes::Passes, 250);
    ::windowState(1).WindowType = WindowTypes::Passes;
    const GraphicWindowState& left = ::windowState(0);
    const QPoint start(left.RasterWidth / 4, left.RasterHeight / 2);
    const QPoint end(3 * left.RasterWidth / 4, left.RasterHeight / 2);
    auto [latS, lonS] = PixelToWorld(left, start.x(), start.y());
    auto [latE, lonE] = PixelToWorld(left, end.x(), end.y());
    // Mind the order: PixelToWorld gives latitude first, while a section point is filled longitude
    // first.
    view->Section.SectionStart = {lonS, latS};
    view->Section.SectionEnd = {lonE, latE};
    SectionArrow(view->Section, start.x(), start.y(), end.x(), end.y());

    // Each call grabs the canvas anew, so the count shows the state at that moment and can be
    // compared before and after a change.
    auto black = [&] { return countPixels(view->Grafik[0]->grab().toImage(), qRgb(0, 0, 0)); };
    EXPECT_EQ(black(), 0) << "no line while the partner is no section chart";
    ::windowState(1).WindowType = WindowTypes::SectionChart;
    EXPECT_GT(black(), end.x() - start.x()) << "the line and its arrow head";

    // The line is taken away first, so that the flag is checked on its own.
    view->Section.SectionValid = 0;
    view->PointAnalysis.Active = 1;
    view->PointAnalysis.Latitude = kLat0;
    view->PointAnalysis.Longitude = kLon0;
    EXPECT_GT(countPixels(view->Grafik[0]->grab().toImage(), qRgb(255, 0, 0)), 50) << "the red flag";
}

TEST_F(MapInteractionTest, ZoomCommandsActOnTheTargetWindowAndTheSynchronisedPartnerFollows)
{
    setSplitAndSynchron(true, true);
    showOrigin(0, WindowTypes::Passes, 1000);
    showOrigin(1, WindowTypes::Zsw, 1000);
    sharedRuntime().ActiveWindow = 1;
    view->OnCommand(ID_ANSICHT_ZOOM_PLUS);
    EXPECT_EQ(::windowState(1).View.ZoomValue, 500);
    EXPECT_EQ(::windowState(0).View.ZoomValue, 500) << "the synchronised partner takes the zoom";
    view->OnCommand(ID_ANSICHT_ZOOM_MINUS);
    // Two steps out go from 500 over 1000 to 2500. The scale moves along a series of fixed steps
    // and not by a constant factor.
    view->OnCommand(ID_ANSICHT_ZOOM_MINUS);
    EXPECT_EQ(::windowState(1).View.ZoomValue, 2500);
    EXPECT_EQ(::windowState(0).View.ZoomValue, 2500);

    // Without split screen the left window is the target and the right one stays, synchronised or not.
    setSplitAndSynchron(false, true);
    // ActiveWindow is still 1 here, so this also shows that the active window is not asked when
    // the screen is not split. The left window goes one step in, from 2500 to 1000.
    view->OnCommand(ID_ANSICHT_ZOOM_PLUS);
    EXPECT_EQ(::windowState(0).View.ZoomValue, 1000);
    EXPECT_EQ(::windowState(1).View.ZoomValue, 2500);

    // F2 keeps the ground point under the pointer.
    setSplitAndSynchron(true, false);
    // The pointer stands away from the centre, because the check below needs a ground point that
    // shifts on the screen when the scale changes.
    const QPoint at(canvas(1)->width() / 4, canvas(1)->height() / 3);
    hover(canvas(1), at);
    ASSERT_EQ(canvas(1)->currentPoint(), at);
    const auto [lat, lon] = PixelToWorld(::windowState(1), at.x(), at.y());
    view->OnCommand(ID_ZOOM_IN);
    EXPECT_EQ(::windowState(1).View.ZoomValue, 1000);
    EXPECT_EQ(::windowState(0).View.ZoomValue, 1000) << "not synchronised";
    // Despite its name, LatLonToPixel takes the longitude first, whereas PixelToWorld returns the
    // latitude first.
    const QPoint now = LatLonToPixel(::windowState(1), lon, lat);
    EXPECT_NE(now, at) << "the ground point moved on the screen";
    EXPECT_EQ(QCursor::pos(), canvas(1)->mapToGlobal(now)) << "the pointer follows its ground point";
    const QPoint before = QCursor::pos();
    view->OnCommand(ID_ANSICHT_ZOOM_PLUS); // the menu's zoom leaves the pointer alone
    EXPECT_EQ(QCursor::pos(), before);
}

TEST_F(MapInteractionTest, SwitchingSynchronOnWithAChartActiveLeavesThePartnerMapWhereItIs)
{
    setSplitAndSynchron(true, false);
    for (const int chart : {WindowTypes::Histogram, WindowTypes::SectionChart}) {
        SCOPED_TRACE(chart);
        // The command toggles the setting, and the previous round left it on. Without this line
        // the second round would switch it off.
        globalData().SettingSlots.setInt(ProjectSettings::ZoomSynchron, 0);
        // The chart keeps the zoom value and centre of a map it once was, far from the site.
        ::windowState(0).WindowType = chart;
        WindowView stale = ::windowState(0).View;
        // A scale of 1:50000 and a centre more than 100 km away differ clearly from the partner's
        // values, so a view copied from the chart would show in all three checks below.
        stale.ZoomValue = 50000;
        stale.CentreLatitude = kLat0 + 1.0;
        stale.CentreLongitude = kLon0 - 2.0;
        view->SetWindowView(0, stale, 1);
        showOrigin(1, WindowTypes::Passes, 1000);
        sharedRuntime().ActiveWindow = 0;

        view->OnCommand(ID_SYNCHRONISIEREN);
        ASSERT_EQ(globalData().SettingSlots.intAt(ProjectSettings::ZoomSynchron), 1);
        EXPECT_EQ(::windowState(1).View.ZoomValue, 1000);
        // Exact comparison is right here: the centre must be the very number that was set, not one
        // computed again.
        EXPECT_EQ(::windowState(1).View.CentreLatitude, kLat0);
        EXPECT_EQ(::windowState(1).View.CentreLongitude, kLon0);
    }

    // From the map the switch still brings the partner map along.
    globalData().SettingSlots.setInt(ProjectSettings::ZoomSynchron, 0);
    // The right window still has 1:1000 from the loop, so its 250 below can only have come from
    // this map.
    showOrigin(0, WindowTypes::Zsw, 250);
    sharedRuntime().ActiveWindow = 0;
    view->OnCommand(ID_SYNCHRONISIEREN);
    EXPECT_EQ(::windowState(1).View.ZoomValue, 250);
}

TEST_F(MapInteractionTest, AMachinePositionOfZeroAndZeroNeitherMovesTheWindowsNorShowsTheCross)
{
    setSplitAndSynchron(true, false);
    showOrigin(0, WindowTypes::Passes, 250);
    showOrigin(1, WindowTypes::Zsw, 1000);
    SharedRuntimeState& rt = sharedRuntime();
    // Only both coordinates at 0 mean that there is no position. One zero alone is a real place on
    // the equator or the prime meridian and must be followed. The first case lies 5 m from the
    // centre, inside both windows, so the cross shows without the map moving.
    const struct
    {
        const char* legend;
        double latitude, longitude;
        bool follows;
    } cases[] = {
        {"on the site", latAt(3.0), lonAt(4.0), false},
        {"no fix: both 0", 0.0, 0.0, false},
        {"far away on the equator", 0.0, kLon0, true},
        {"far away on the prime meridian", kLat0, 0.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // A case that is followed moves both windows, so each round starts again from the origin.
        showOrigin(0, WindowTypes::Passes, 250);
        showOrigin(1, WindowTypes::Zsw, 1000);
        rt.MachineLatitude = c.latitude;
        rt.MachineLongitude = c.longitude;
        rt.PositionRedrawPending = 1;
        rt.Online = 1; // the meter's positions are followed only while Online
        view->OnCommand(IDC_DRAW_KREUZ);
        rt.Online = 0;
        // The request counts as handled even when there is no fix and nothing was drawn.
        EXPECT_EQ(rt.PositionRedrawPending.load(), 0);
        for (int w = 0; w < 2; ++w) {
            const WindowView& v = ::windowState(w).View;
            EXPECT_EQ(v.CentreLatitude, c.follows ? c.latitude : kLat0) << w;
            EXPECT_EQ(v.CentreLongitude, c.follows ? c.longitude : kLon0) << w;
            // By case: on the site the latitude is not 0, so a cross is expected; with both at 0
            // neither condition holds and there is none; the two far places are followed, so the
            // cross shows there, although one of them has latitude 0.
            EXPECT_EQ(canvas(w)->machineCross().has_value(), c.follows || c.latitude != 0.0) << w;
        }
    }
}

TEST_F(MapInteractionTest, APositionRedrawQueuedBeforeOnlineWentOffNeitherShowsTheCrossNorMovesTheMap)
{
    setSplitAndSynchron(true, false);
    showOrigin(0, WindowTypes::Passes, 250);
    showOrigin(1, WindowTypes::Zsw, 1000);
    SharedRuntimeState& rt = sharedRuntime();
    rt.MachineLatitude = latAt(3.0);
    rt.MachineLongitude = lonAt(4.0);
    rt.Online = 1;
    view->OnCommand(IDC_DRAW_KREUZ);
    // The cross has to be there first, or its absence at the end would prove nothing.
    ASSERT_TRUE(canvas(0)->machineCross().has_value());
    ASSERT_TRUE(canvas(1)->machineCross().has_value());

    // The meter reported the roller far off just before the operator switched Online off; the redraw it
    // posted arrives after the switch.
    rt.MachineLatitude = kLat0 + 1.0;
    rt.MachineLongitude = kLon0 + 1.0;
    rt.PositionRedrawPending = 1;
    // Online is 1, so the command switches it off. The pending redraw is left standing on purpose
    // and is delivered by the next command.
    view->OnCommand(ID_ONLINE);
    ASSERT_EQ(rt.Online.load(), 0);
    view->OnCommand(IDC_DRAW_KREUZ);
    EXPECT_EQ(rt.PositionRedrawPending.load(), 0);
    for (int w = 0; w < 2; ++w) {
        EXPECT_FALSE(canvas(w)->machineCross().has_value()) << w;
        EXPECT_EQ(::windowState(w).View.CentreLatitude, kLat0) << w;
        EXPECT_EQ(::windowState(w).View.CentreLongitude, kLon0) << w;
    }
}

TEST_F(MapInteractionTest, TheMachineCrossStaysOnTheMachineWhenTheViewChangesBetweenTwoPositions)
{
    // The timers are stopped so that only the steps below change the view or redraw the cross.
    program->stopTimers();
    setSplitAndSynchron(true, false);
    showOrigin(0, WindowTypes::Passes, 250);
    showOrigin(1, WindowTypes::Zsw, 250);
    SharedRuntimeState& rt = sharedRuntime();
    rt.MachineLatitude = latAt(4.0);
    rt.MachineLongitude = lonAt(6.0);
    rt.Online = 1; // the meter's positions are followed only while Online
    view->OnCommand(IDC_DRAW_KREUZ);
    rt.Online = 0;
    // The expected pixel is worked out from the window's present view at each call, so the same
    // check serves after a zoom, a pan or a turn.
    auto onTheMachine = [&](int w) {
        const std::optional<QPoint> cross = canvas(w)->machineCross();
        ASSERT_TRUE(cross.has_value()) << w;
        EXPECT_EQ(*cross, LatLonToPixel(::windowState(w), lonAt(6.0), latAt(4.0))) << w;
    };
    onTheMachine(0);
    onTheMachine(1);
    const QPoint before = *canvas(0)->machineCross();

    // No new position from the meter in between: the cross moves with the map.
    {
        SCOPED_TRACE("zoom in");
        view->OnCommand(ID_ANSICHT_ZOOM_PLUS);
        // The machine stands 4 m north and 6 m east of the centre, so a change of scale has to
        // move its cross; at the centre this check could not hold.
        EXPECT_NE(*canvas(0)->machineCross(), before);
        onTheMachine(0);
        onTheMachine(1);
    }
    {
        SCOPED_TRACE("the hand");
        drag(canvas(0), QPoint(200, 200), QPoint(260, 230));
        onTheMachine(0);
    }
    {
        SCOPED_TRACE("a turn of the compass");
        view->OnCommand(IDC_BILDROTATION);
        onTheMachine(0);
        onTheMachine(1);
    }
    {
        SCOPED_TRACE("a chart has no place for it");
        ::windowState(1).WindowType = WindowTypes::Histogram;
        // The view itself is unchanged; passing it again makes the window take up its new type.
        view->SetWindowView(1, ::windowState(1).View, 1);
        EXPECT_FALSE(canvas(1)->machineCross().has_value());
        onTheMachine(0);
    }
}

TEST_F(MapInteractionTest, TheWholeViewShowsTheDataAndTheSplitScreenSwitchLaysTheFormOut)
{
    int t = 0;
    for (int i = 0; i <= 40; ++i)
        insertAt(100.0 + i, 50.0, 1, ++t);
    {
        RecordStore& store = globalData().RecordStore;
        std::lock_guard lock(store.Lock);
        // The extent is written by hand to match the 41 records, 100 to 140 m north. Its width is
        // zero, as all lie 50 m east, so the height alone has to decide the scale.
        store.MinLatitude = latAt(100.0);
        store.MaxLatitude = latAt(140.0);
        store.MinLongitude = store.MaxLongitude = lonAt(50.0);
        store.ExtentValid = 1;
    }
    setSplitAndSynchron(true, true);
    showOrigin(0, WindowTypes::Passes, 100000);
    showOrigin(1, WindowTypes::Passes, 100000);
    sharedRuntime().ActiveWindow = 0;
    view->OnCommand(ID_ANSICHT_ZOOM_GESAMTANSICHT); // posts the zoom to the data
    // The command only posts the zoom, so the change comes with later events. The starting scale
    // of 100000 serves as the mark that it has not happened yet.
    ASSERT_TRUE(waitUntil([] { return ::windowState(0).View.ZoomValue != 100000; }, 2000));
    // The middle of 100 m and 140 m.
    EXPECT_NEAR(::windowState(0).View.CentreLatitude, latAt(120.0), 1e-9);
    EXPECT_EQ(::windowState(1).View.ZoomValue, ::windowState(0).View.ZoomValue);
    const QPoint top = LatLonToPixel(::windowState(0), lonAt(50.0), latAt(140.0));
    const QPoint bottom = LatLonToPixel(::windowState(0), lonAt(50.0), latAt(100.0));
    EXPECT_GE(top.y(), 0) << "the northern end is inside the window";
    EXPECT_LT(bottom.y(), ::windowState(0).RasterHeight) << "and the southern one";
    EXPECT_GT(bottom.y() - top.y(), ::windowState(0).RasterHeight / 2) << "filling it";

    const int wideLeft = canvas(0)->width();
    view->OnCommand(ID_ANSICHT_GETEILTER_BILDSCHIRM);
    EXPECT_EQ(globalData().SettingSlots.intAt(ProjectSettings::SplitScreen), 0);
    EXPECT_GT(canvas(0)->width(), wideLeft) << "one window takes the whole width";
    EXPECT_TRUE(program->app.mainFrame()->menuAction(ID_ANSICHT_GETEILTER_BILDSCHIRM)->isCheckable());
}

TEST_F(MapInteractionTest, TheCompassTurnsBothWindowsOnceForAClickAndOnceForADoubleClick)
{
    // With the program's own timers stopped, the ticks sent below are the only ones, and the
    // countdown can be followed step by step.
    program->stopTimers();
    showOrigin(0, WindowTypes::Passes, 250);
    showOrigin(1, WindowTypes::Zsw, 250);
    auto* compass = qobject_cast<Kompass*>(view->control(IDC_KOMPASS));
    ASSERT_NE(compass, nullptr) << "the form shows the real compass";
    // Where the needle's dark half points on the screen (y downwards): -pi/2 is up.
    auto darkDirection = [&] {
        const QImage image = compass->grab().toImage();
        double sx = 0.0, sy = 0.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 40) {
                    // Each dark pixel adds its offset from the middle of the picture, so the sum
                    // points along the dark half of the needle. Since y grows downwards, a needle
                    // pointing up gives a negative sy and an angle of -pi/2.
                    sx += x - image.width() / 2;
                    sy += y - image.height() / 2;
                }
        return std::atan2(sy, sx);
    };
    const double pi = std::numbers::pi;
    EXPECT_NEAR(darkDirection(), -pi / 2, 0.2) << "north up: the dark tip points up";

    QTest::mouseClick(compass, Qt::LeftButton);
    EXPECT_EQ(sharedRuntime().RotationCountdown.load(), 3);
    for (int tick = 0; tick < 3; ++tick) {
        // Checked before each tick, so the old angle must still hold after two of them. The third
        // tick turns the view by pi/4, from 3 pi/2 to 5 pi/4.
        EXPECT_NEAR(::windowState(0).View.Rotation, 3 * pi / 2, 1e-12) << "not before the third tick";
        view->OnTimer100();
        QCoreApplication::processEvents();
    }
    EXPECT_NEAR(::windowState(0).View.Rotation, 5 * pi / 4, 1e-12);
    EXPECT_NEAR(::windowState(1).View.Rotation, 5 * pi / 4, 1e-12);
    EXPECT_NEAR(darkDirection(), -3 * pi / 4, 0.2) << "one turn: the tip points to the upper left";

    QTest::mouseDClick(compass, Qt::LeftButton);
    EXPECT_NEAR(::windowState(0).View.Rotation, pi, 1e-12) << "at once";
    // More ticks than the countdown of 3, so that a single click left over from the double click
    // would show up as a second turn.
    for (int tick = 0; tick < 5; ++tick) {
        view->OnTimer100();
        QCoreApplication::processEvents();
    }
    EXPECT_NEAR(::windowState(1).View.Rotation, pi, 1e-12) << "a double click turns once";

    // Six more turns through the command: north is up again after eight.
    for (int i = 0; i < 6; ++i)
        view->OnCommand(IDC_BILDROTATION);
    // One turn is pi/4. After the first two the angle is pi; six more give -pi/2, which has to
    // come back as 3 pi/2, so the angle is kept within one full circle. The tolerance is wider
    // because of the added rounding.
    EXPECT_NEAR(::windowState(0).View.Rotation, 3 * pi / 2, 1e-9);
    EXPECT_NEAR(darkDirection(), -pi / 2, 0.2);
    compass->grab().save(QStringLiteral(DORV_TEST_BIN_DIR "/compass.png"));
}

TEST_F(MapInteractionTest, TheHandPansBothSynchronisedWindowsAndAShortDragChangesNothing)
{
    setSplitAndSynchron(true, true);
    showOrigin(0, WindowTypes::Passes, 500);
    showOrigin(1, WindowTypes::Zsw, 500);
    view->OnCommand(ID_EDIT_HAND);
    ASSERT_EQ(sharedRuntime().MouseTool.load(), 0);
    const QPoint from(100, 120), to(260, 40);
    const auto [lat, lon] = PixelToWorld(::windowState(0), from.x(), from.y());
    drag(canvas(0), from, to);
    const QPoint now = LatLonToPixel(::windowState(0), lon, lat);
    // The ground that was under the press must lie under the release. One pixel is allowed for
    // rounding.
    EXPECT_NEAR(now.x(), to.x(), 1);
    EXPECT_NEAR(now.y(), to.y(), 1);
    EXPECT_EQ(::windowState(1).View.CentreLatitude, ::windowState(0).View.CentreLatitude);
    EXPECT_EQ(::windowState(1).View.CentreLongitude, ::windowState(0).View.CentreLongitude);
    EXPECT_EQ(status(), QStringLiteral("Bereit"));

    const WindowView before = ::windowState(0).View;
    // 3 across and 4 down make the five pixels.
    drag(canvas(0), QPoint(50, 50), QPoint(53, 54)); // five pixels: a click
    EXPECT_EQ(::windowState(0).View, before);
    EXPECT_EQ(status(), QStringLiteral("Nicht geändert"));

    // The zoom tool: 100 pixels of the window's width at 1:1000 ... at 1:500 here.
    view->OnCommand(ID_EDIT_ZOOM);
    const int width = ::windowState(0).RasterWidth;
    // 60 across and 80 down make 100 pixels, and twice that length becomes the window's whole
    // width. In a window 600 pixels wide the scale goes from 500 to 167, so this tool does not
    // keep to the fixed zoom steps.
    drag(canvas(0), QPoint(200, 150), QPoint(260, 230));
    EXPECT_EQ(::windowState(0).View.ZoomValue, static_cast<int>(std::lround(500.0 * 200.0 / width)));
}

TEST_F(MapInteractionTest, ADistanceDragKeepsItsTextAfterTheRelease)
{
    showOrigin(0, WindowTypes::Passes, 1000);
    globalData().UnitTexts.MediumLength = QStringLiteral("m");
    view->OnCommand(ID_ANALYSE_DISTANZMESSUNG);
    ASSERT_EQ(sharedRuntime().MouseTool.load(), 4);
    const WindowView before = ::windowState(0).View;
    drag(canvas(0), QPoint(100, 100), QPoint(160, 180));
    const QString text = status();
    // 100 pixels at 1:1000.
    const double metres = 100.0 * 1000.0 / view->DisplayPixelsPerMetre;
    // The drag is 60 by 80 pixels, so 100 long. With a display of 4000 pixels per metre this would
    // be 25.00 m. Only the end of the text is compared, as the distance stands last.
    EXPECT_TRUE(text.endsWith(QStringLiteral("; Abstand %1 m").arg(metres, 0, 'f', 2))) << text.toStdString();
    EXPECT_EQ(::windowState(0).View, before);
    EXPECT_TRUE(canvas(0)->hasFeedback()) << "the arrow stays until the window is drawn again";
    EXPECT_GT(countPixels(canvas(0)->grab().toImage(), qRgb(0, 0, 255)), 50);
    hover(canvas(0), QPoint(300, 200)); // hovering leaves the distance alone
    EXPECT_EQ(status(), text);
}

TEST_F(MapInteractionTest, TestModeAndAClickMakeARecordThatIsPainted)
{
    startTestMode(250);
    ASSERT_EQ(sharedRuntime().TestMode.load(), 1);

    const QPoint at(150, 110);
    QTest::mouseClick(canvas(0), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(status().startsWith(QStringLiteral("TESTVORGANG! Fenster:\"Überfahrten\";")))
        << status().toStdString();
    // The three waits follow the record on its way: into the record list, then into the window's
    // raster, then onto the canvas. Each is done at its own time, so none can be checked straight
    // after the click.
    ASSERT_TRUE(waitUntil([&] { return recordCount() == 1; }, 5000));
    ASSERT_TRUE(waitUntil([] { return CellLayer(::windowState(0), 0, 150, 110) != 0; }, 5000))
        << "the record's disc covers the clicked pixel";
    ASSERT_TRUE(waitUntil(
        [&] {
            const QRgb c = canvas(0)->grab().toImage().pixel(at);
            return (c & 0xFFFFFFu) != 0xFFFFFFu;
        },
        5000))
        << "and the canvas shows it";
    EXPECT_EQ(sharedRuntime().MouseTool.load(), 0);
    EXPECT_EQ(::windowState(0).View.CentreLatitude, kLat0) << "the tools are off in test mode";

    view->OnCommand(ID_TEST_MODUS);
    EXPECT_EQ(sharedRuntime().TestMode.load(), 0);
}

TEST_F(MapInteractionTest, TestModeInAWindowZoomedOutPastThePolesMakesRecordsOnlyOnTheGlobe)
{
    startTestMode(1000000000);
    ASSERT_EQ(sharedRuntime().TestMode.load(), 1);

    // At 1:1,000,000,000 the window's corner lies hundreds of degrees north of the centre. Queued, its record
    // would be the machine's newest, and the record list would refuse it: the centre's record of the same
    // second would be dropped as not newer.
    const auto [cornerLatitude, cornerLongitude] = PixelToWorld(::windowState(0), 2, 2);
    ASSERT_GT(cornerLatitude, 90.0);
    QTest::mouseClick(canvas(0), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // The second click follows at once, so both fall close together in time. The corner must come
    // first, for only then can its record stand in the way of this one.
    const QPoint centre(::windowState(0).View.CentrePixelX, ::windowState(0).View.CentrePixelY);
    QTest::mouseClick(canvas(0), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(waitUntil([&] { return recordCount() >= 1; }, 5000));
    {
        const GlobalDataBlock& g = globalData();
        std::lock_guard lock(g.RecordStore.Lock);
        ASSERT_EQ(g.RecordStore.Records.GetCount(), 1);
        const MeasurementRecord& r =
            g.RecordStore.Records.GetAt(g.RecordStore.Records.GetHeadPosition()).Record;
        // At this scale one pixel covers hundreds of kilometres, so the narrow tolerance holds
        // only if the centre pixel converts back to the centre itself.
        EXPECT_NEAR(r.Latitude, kLat0, 1e-6);
        EXPECT_NEAR(r.Longitude, kLon0, 1e-6);
    }
    view->OnCommand(ID_TEST_MODUS);
}

TEST_F(MapInteractionTest, TheSearchToolTellsWhatLiesUnderTheClickAndPointAnalysisCollectsThePasses)
{
    int t = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 40; ++i)
            insertAt(-5.0 + 0.25 * (pass == 0 ? i : 40 - i), 0.0, 1, ++t);
    showOrigin(0, WindowTypes::Passes, 250);
    // Two passes of 41 records each. The cells may be read only when all are painted, or the count
    // of passes could still be too low.
    const int records = 82;
    ASSERT_TRUE(waitUntil([&] { return sharedRuntime().PaintedCount[0].load() == records; }, 5000));
    const GraphicWindowState& s = ::windowState(0);
    const QPoint centre(s.View.CentrePixelX, s.View.CentrePixelY);
    ASSERT_EQ(CellLayer(s, 2, centre.x(), centre.y()), 2u) << "two passes over the centre";

    view->OnCommand(ID_EDIT_FERNGLAS);
    // Press and release are sent apart, because the text and the mark have to be seen while the
    // button is down; the release takes the mark away.
    QTest::mousePress(canvas(0), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_TRUE(status().startsWith(QLatin1Char('{'))) << status().toStdString();
    EXPECT_TRUE(status().endsWith(QStringLiteral(";Übf:2"))) << status().toStdString();
    EXPECT_TRUE(canvas(0)->hasFeedback()) << "the click is marked";
    QTest::mouseRelease(canvas(0), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_FALSE(canvas(0)->hasFeedback()) << "a click repaints";

    // The release opens the point analysis of the passes under the point.
    view->OnCommand(ID_ANALYSE_PUNKTANALYSE);
    QString passes;
    std::vector<double> values;
    QStringList kinds;
    // The click further down does not return until the dialog is closed, so the results are
    // collected from this timer. The captured locals live on meanwhile. If no dialog shows, they
    // stay empty and the checks on them fail.
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<CPunktanalyseDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        passes = dialog->passesText();
        values = dialog->values();
        for (int i = 0; i < dialog->kindList()->count(); ++i)
            kinds << dialog->kindList()->itemText(i);
        keepViewScreenshot(*dialog, QStringLiteral("PunktanalyseDlg-view"));
        dialog->accept();
    });
    QTest::mouseClick(canvas(0), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(passes, QStringLiteral("2"));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(kinds.value(0), QStringLiteral("Bodensteifigkeit (ZSW) (MN/m²)")) << "an earthwork project";
    EXPECT_EQ(view->PointAnalysis.Active, 1);
    EXPECT_EQ(view->PointAnalysis.Positions.size(), 2u);
    EXPECT_NEAR(view->PointAnalysis.Latitude, kLat0, 1e-7);
    EXPECT_GT(countPixels(canvas(0)->grab().toImage(), qRgb(255, 0, 0)), 20) << "the flag marks the point";
    view->OnCommand(ID_ANALYSE_PUNKTANALYSE); // off again: the mark goes
    EXPECT_EQ(view->PointAnalysis.Active, 0);
}

TEST_F(MapInteractionTest, TheSectionToolDrawsTheLineBesideASectionChart)
{
    showOrigin(0, WindowTypes::Passes, 250);
    ::windowState(1).WindowType = WindowTypes::SectionChart;
    // The release opens the section computation, which runs on its own; it is let finish.
    QString computed;
    // It looks every 20 ms until the dialog is there, then stops arming itself. The function is
    // captured by reference to pass itself on, so it must outlive the timers that use it.
    std::function<void()> finishComputation = [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            computed = QString::fromLatin1(dialog->metaObject()->className());
            // The dialog is the timer's context object, so the call is dropped if it has been
            // destroyed by then. If it has only closed by itself, the test for visibility prevents
            // a second accept.
            QTimer::singleShot(500, dialog, [dialog] {
                if (auto* d = qobject_cast<QDialog*>(dialog); d && d->isVisible())
                    d->accept();
            });
        } else {
            QTimer::singleShot(20, finishComputation);
        }
    };
    QTimer::singleShot(20, finishComputation);
    view->OnCommand(ID_EDIT_CUT);
    drag(canvas(0), QPoint(60, 100), QPoint(300, 100));
    EXPECT_EQ(view->Section.SectionValid, 1);
    const auto [lat, lon] = PixelToWorld(::windowState(0), 60, 100);
    // The same pixel is converted with the same view, so the two results have to agree almost to
    // the last digit.
    EXPECT_DOUBLE_EQ(view->Section.SectionStart.Latitude, lat);
    EXPECT_DOUBLE_EQ(view->Section.SectionStart.Longitude, lon);
    EXPECT_EQ(computed, QStringLiteral("CSchnittBerechnungDlg"));
    // The line is 240 pixels long, so more than 200 black ones mean that it is drawn over nearly
    // its whole length.
    EXPECT_GT(countPixels(canvas(0)->grab().toImage(), qRgb(0, 0, 0)), 200);

    // A new press of the section tool begins a new line; six pixels make none.
    drag(canvas(0), QPoint(60, 100), QPoint(66, 100));
    EXPECT_EQ(view->Section.SectionValid, 0);
}

TEST_F(MapInteractionTest, ASectionDragInAChartWindowLeavesTheSectionLineAlone)
{
    // A chart's pixels are chart values, no positions: the line drawn on the map stays as it is.
    view->OnCommand(ID_EDIT_CUT);
    ASSERT_EQ(sharedRuntime().MouseTool.load(), 3);
    for (const int type : {WindowTypes::Histogram, WindowTypes::SectionChart}) {
        SCOPED_TRACE(type);
        ::windowState(0).WindowType = type;
        view->SetWindowView(0, ::windowState(0).View, 1);
        // The line is set again for each type, so the second round does not depend on the first.
        // The drag is much longer than the few pixels that count as no line, so its length is not
        // what spares the line.
        view->Section.SectionValid = 1;
        view->Section.SectionStart = {lonAt(-20.0), latAt(0.0)};
        view->Section.SectionEnd = {lonAt(20.0), latAt(5.0)};
        drag(canvas(0), QPoint(60, 100), QPoint(300, 220));
        EXPECT_EQ(view->Section.SectionValid, 1);
        EXPECT_DOUBLE_EQ(view->Section.SectionStart.Longitude, lonAt(-20.0));
        EXPECT_DOUBLE_EQ(view->Section.SectionStart.Latitude, latAt(0.0));
        EXPECT_DOUBLE_EQ(view->Section.SectionEnd.Longitude, lonAt(20.0));
        EXPECT_DOUBLE_EQ(view->Section.SectionEnd.Latitude, latAt(5.0));
    }
}

// The program starts only after the meter's pseudo-terminal is registered.
class MachineFollowTest : public MapInteractionTest
{
protected:
    // Left empty on purpose: the test calls start() itself, after it has opened the meter's port.
    void SetUp() override {}
};

TEST_F(MachineFollowTest, TheWindowFollowsTheSimulatedRollerWhenItDrivesOut)
{
    std::optional<PtyPair> pty;
    openMeterPort(pty, home);
    // A skip or a fatal failure inside a helper ends only the helper, so the test has to ask for
    // both and leave by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    start();

    // A new job site: the windows show the origin, 100 km from the roller, at 1:25 (5 m across).
    setSplitAndSynchron(true, false);
    showOrigin(0, WindowTypes::Passes, 25);
    showOrigin(1, WindowTypes::Zsw, 250);
    MeterFeed feed(pty->meterSide());
    view->OnCommand(ID_ONLINE);
    ASSERT_EQ(sharedRuntime().Online.load(), 1);

    auto machine = [] {
        // The two coordinates are loaded one after the other and may come from different reports.
        // The generous tolerance below allows for that.
        return std::pair{sharedRuntime().MachineLatitude.load(), sharedRuntime().MachineLongitude.load()};
    };
    ASSERT_TRUE(
        waitUntil([] { return std::abs(::windowState(0).View.CentreLatitude - 50.98) < 0.01; }, 20000))
        << "the left window re-centres on the roller; heard " << sharedRuntime().LastRecordTime.load()
        << " at " << sharedRuntime().MachineLatitude.load() << " pending "
        << sharedRuntime().PositionRedrawPending.load() << " centre " << ::windowState(0).View.CentreLatitude;
    EXPECT_LT(std::abs(::windowState(1).View.CentreLatitude - 50.98), 0.01) << "and so does the right one";
    // The position is kept to notice the next re-centring: any other value means that the window
    // has moved again.
    const double first = ::windowState(0).View.CentreLatitude;
    ASSERT_TRUE(waitUntil([&] { return ::windowState(0).View.CentreLatitude != first; }, 20000))
        << "the roller drives out of the 5 m window and it re-centres again";
    ASSERT_TRUE(waitUntil([&] { return canvas(0)->machineCross().has_value(); }, 2000));
    const QPoint cross = *canvas(0)->machineCross();
    // The rectangle reaches 20 pixels beyond the canvas on every side, so a cross whose middle has
    // just left the window still counts.
    EXPECT_TRUE(QRect(-20, -20, canvas(0)->width() + 41, canvas(0)->height() + 41).contains(cross));
    const auto [lat, lon] = machine();
    EXPECT_LT(std::abs(lat - 50.98), 0.01);
    canvas(0)->grab().save(QStringLiteral(DORV_TEST_BIN_DIR "/following-roller.png"));

    view->OnCommand(ID_ONLINE);
    EXPECT_FALSE(canvas(0)->machineCross().has_value()) << "offline: the cross goes";
    feed.stop();
}
