// What the map windows and the compass show after a turn of the map and
// after a resize that meets a busy drawing lock, on a started program.
#include "ViewTestSupport.h"
#include "app/controls/DorvGrafik.h"
#include "app/controls/Kompass.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MapRenderer.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numbers>
#include <thread>

using namespace Cmd;
using namespace viewtest;

namespace {

/** Notes the rotation of the map windows each time the compass paints itself. */
class PaintedRotation : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            Rotation = ::windowState(0).View.Rotation;
            ++Paints;
        }
        return QObject::eventFilter(watched, event);
    }

    double Rotation = -1.0;
    int Paints = 0;
};

} // namespace

class CanvasRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = std::make_unique<StartedProgram>();
        ASSERT_TRUE(program->started);
        view = program->view();
        ASSERT_NE(view, nullptr);
        program->app.mainFrame()->resize(1024, 768);
        ASSERT_TRUE(waitUntil([] { return ::windowState(0).RasterHeight > 200; }, 2000));
        ASSERT_TRUE(rasterSettles());
        program->stopTimers();
    }
    void TearDown() override
    {
        if (program && program->app.mainFrame())
            program->app.mainFrame()->close();
        program.reset();
    }

    TempHome home;
    std::unique_ptr<StartedProgram> program;
    CDorvView* view = nullptr;
};

TEST_F(CanvasRefreshTest, TheCompassIsRepaintedWithTheRotationOfTheTurn)
{
    const double pi = std::numbers::pi;
    auto* compass = qobject_cast<Kompass*>(view->control(IDC_KOMPASS));
    ASSERT_NE(compass, nullptr);
    compass->show(); // as the status refresh shows it while the meter reports no warning
    ASSERT_TRUE(waitUntil([&] { return compass->isVisible(); }, 1000));
    PaintedRotation painted;
    compass->installEventFilter(&painted);
    const double expected[] = {5 * pi / 4, pi, 3 * pi / 4};
    for (const double rotation : expected) {
        SCOPED_TRACE(rotation);
        const int before = painted.Paints;
        // No events between the turn and the look: the repaint the turn asks for is what the screen shows.
        view->OnCommand(IDC_BILDROTATION);
        ASSERT_NEAR(::windowState(0).View.Rotation, rotation, 1e-12);
        ASSERT_GT(painted.Paints, before) << "the turn repaints the compass at once";
        EXPECT_NEAR(painted.Rotation, rotation, 1e-12) << "the needle shows the new rotation";
    }
    compass->removeEventFilter(&painted);
}

TEST_F(CanvasRefreshTest, AResizeThatMeetsABusyDrawingLockStillGivesBothWindowsBitmapsOfTheirNewSize)
{
    SharedRuntimeState& rt = sharedRuntime();
    const int cases[][2] = {{120, 80}, {-200, -100}};
    for (const auto& grow : cases) {
        SCOPED_TRACE(grow[0]);
        // The lock is held as a long paint of the render thread holds it while the form is laid out anew.
        ASSERT_TRUE(TryTakeBusyFlag(rt.DrawingLock, 5000, 1));
        for (int w = 0; w < 2; ++w) {
            GraphicWindowState& s = ::windowState(w);
            s.RasterWidth = std::max(s.RasterWidth + grow[0], 50);
            s.RasterHeight = std::max(s.RasterHeight + grow[1], 50);
        }
        view->AllocateWindowBuffers();
        ReleaseBusyFlag(rt.DrawingLock);
        EXPECT_TRUE(waitUntil(
            [] {
                for (int w = 0; w < 2; ++w) {
                    const GraphicWindowState& s = ::windowState(w);
                    if (s.MemoryBitmap.size() != QSize(s.RasterWidth, s.RasterHeight) || !CellsUsable(s))
                        return false;
                }
                return true;
            },
            3000))
            << "left " << ::windowState(0).MemoryBitmap.width() << " x "
            << ::windowState(0).MemoryBitmap.height() << " for " << ::windowState(0).RasterWidth << " x "
            << ::windowState(0).RasterHeight;
        EXPECT_TRUE(waitUntil([&] { return rt.RenderPause.load() == 0; }, 3000)) << "rendering goes on";
    }
}

// Meant for the ThreadSanitizer build: the canvas must read the bitmap only while the blits of the render
// thread (in place, under the drawing lock) cannot run; a copy read after the lock went is a race. Elsewhere
// it checks that paints and blits both get through.
TEST_F(CanvasRefreshTest, TheCanvasReadsTheWindowBitmapOnlyWhileNoBlitWritesIt)
{
    auto* canvas = qobject_cast<DorvGrafik*>(view->LeftCanvas);
    ASSERT_NE(canvas, nullptr);
    canvas->show();
    ASSERT_TRUE(waitUntil([&] { return canvas->isVisible(); }, 1000));
    SharedRuntimeState& rt = sharedRuntime();
    std::atomic<bool> stop{false};
    std::atomic<int> blits{0};
    std::thread blitter([&] {
        uint32_t colour = 0x00102030u;
        while (!stop.load()) {
            {
                DrawingLockGuard lock(rt, 10);
                GraphicWindowState& s = ::windowState(0);
                if (lock.owns() && CellsUsable(s)) {
                    std::fill_n(s.DibPixels.begin(),
                                static_cast<std::size_t>(s.RasterWidth) *
                                    static_cast<std::size_t>(s.RasterHeight),
                                colour);
                    view->Renderer->BlitWindowLocked(0, QRect(0, 0, s.RasterWidth, s.RasterHeight));
                    blits.fetch_add(1);
                    colour ^= 0x00FF00FFu;
                }
            }
            std::this_thread::yield();
        }
    });
    // Blits come between the paints as well as during them, as they do while the screen shows a drive.
    int paints = 0;
    for (int i = 0; i < 50 || blits.load() < 20; ++i) {
        // The machine's cross moving over the window repaints the canvas at once, as during a drive.
        canvas->setMachineCross(QPoint(20 + i % 40, 30));
        ++paints;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (i > 2000)
            break;
    }
    stop.store(true);
    blitter.join();
    EXPECT_GE(blits.load(), 20);
    EXPECT_GE(paints, 50);
}
