// What the map windows and the compass show after a turn of the map and
// after a resize that meets a busy drawing lock, on a started program.
#include "ViewTestSupport.h"
#include "app/controls/Kompass.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <numbers>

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
