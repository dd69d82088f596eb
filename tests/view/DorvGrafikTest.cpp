/*
 * Drives a shown canvas with paints, mouse events and cursor requests and checks what reaches the
 * view through its handlers. The fixture plays the view: it writes presses, releases, drags, menus
 * and redraws as text into one list and counts bitmap fetches and cursor position texts. Its
 * handlers read the fixture's fields when they are called, so a test sets a field before the event
 * that should see it. Comparing the whole list checks the order of calls and the absence of others
 * as well as their arguments.
 */
#include "app/controls/DorvGrafik.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

/** A shown canvas over a bitmap of its own, with every call to the view recorded. */
class DorvGrafikTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bitmap = QImage(120, 80, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        // A single red pixel on white shows a shift of even one pixel, as its neighbour at 11,20
        // must stay white.
        bitmap.setPixel(10, 20, qRgb(255, 0, 0));
        DorvGrafik::Handlers h;
        h.Bitmap = [this](int, const std::function<void(const QImage&)>& draw) {
            // Counted before the busy check, so a refused fetch counts as well.
            ++bitmapCalls;
            if (!lockBusy)
                draw(bitmap);
            return !lockBusy;
        };
        h.DrawOverlay = [this](int, QPainter& p) { p.fillRect(QRect(100, 60, 2, 2), Qt::black); };
        h.LButtonDown = [this](int w, QPoint p) {
            calls << QStringLiteral("down %1 %2,%3").arg(w).arg(p.x()).arg(p.y());
        };
        h.LButtonUp = [this](int w, QPoint a, QPoint b) {
            calls << QStringLiteral("up %1 %2,%3 %4,%5").arg(w).arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
        };
        h.DragMove = [this](int, QPoint, QPoint p) {
            calls << QStringLiteral("drag %1,%2").arg(p.x()).arg(p.y());
        };
        // Kept out of the list, so that idle moves don't disturb the exact call sequences the
        // tests compare.
        h.CursorPositionText = [this](int, QPoint) { ++positionTexts; };
        h.ContextMenu = [this](int w, QPoint) { calls << QStringLiteral("menu %1").arg(w); };
        h.RedrawView = [this] { calls << QStringLiteral("redraw"); };
        h.WindowType = [this](int) { return windowType; };
        h.MouseTool = [this] { return tool; };
        canvas.setHandlers(std::move(h));
        // The same size as the bitmap, so a widget position and a bitmap pixel have the same
        // coordinates.
        canvas.resize(120, 80);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }

    QImage bitmap;
    bool lockBusy = false;
    int bitmapCalls = 0;
    int positionTexts = 0;
    int windowType = 0;
    int tool = 0;
    QStringList calls;
    // Declared last and so destroyed first: its handlers capture the fixture and use the fields
    // above. The 1 is the window number that comes back in entries such as "down 1 5,6".
    DorvGrafik canvas{1};
};

} // namespace

TEST_F(DorvGrafikTest, PaintsTheWindowBitmapAndTheOverlay)
{
    const QImage shot = canvas.grab().toImage();
    // The mask drops the alpha byte, leaving only red, green and blue to compare.
    EXPECT_EQ(shot.pixel(10, 20) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shot.pixel(11, 20) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(100, 60) & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(canvas.objectName(), QStringLiteral("RightGrafik"));
}

TEST_F(DorvGrafikTest, ABusyBitmapIsFetchedAgainShortly)
{
    lockBusy = true;
    const QImage blank = canvas.grab().toImage();
    EXPECT_EQ(blank.pixel(10, 20) & 0xFFFFFFu, 0xFFFFFFu);
    lockBusy = false;
    // Taken after the refused fetch has been counted. The test asks for no further paint, so a
    // rise must come from a retry.
    const int before = bitmapCalls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bitmapCalls > before; }, 1000)) << "no second try";
}

TEST_F(DorvGrafikTest, RepaintRequestsFromAnotherThreadArriveOnTheGuiThread)
{
    const int before = bitmapCalls;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            canvas.requestRepaint();
    });
    // Joining blocks the GUI thread, so the 50 requests pile up until the waits below run its
    // event loop.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bitmapCalls > before; }, 1000));
    // Gives late repaints time to be counted before the upper limit is checked; one paint per
    // request would give 50.
    QTest::qWait(50);
    EXPECT_LE(bitmapCalls - before, 3) << "requests are coalesced";
}

TEST_F(DorvGrafikTest, ADragGoesToTheToolFromPressToRelease)
{
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    EXPECT_TRUE(canvas.dragging());
    EXPECT_EQ(canvas.cursorId(), 154) << "the grasping hand while dragging";
    // Built by hand to state the left button as held; the changed button of a move is
    // Qt::NoButton.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), canvas.mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    EXPECT_FALSE(canvas.dragging());
    // The release carries both ends of the drag, the press point 5,6 and its own point 50,60.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("down 1 5,6"), QStringLiteral("drag 30,40"),
                                  QStringLiteral("up 1 5,6 50,60")}));
    EXPECT_EQ(canvas.cursorId(), 155);
}

TEST_F(DorvGrafikTest, ShiftDuringADragDropsItWithoutTheToolAndRedrawsTheView)
{
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), canvas.mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&canvas, &move);
    EXPECT_FALSE(canvas.dragging());
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    // Neither a drag nor an up entry: the move with Shift ends the drag, and the later release is
    // not reported to the tool.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("down 1 5,6"), QStringLiteral("redraw")}));
    EXPECT_GE(positionTexts, 1) << "an idle move feeds the cursor position";
}

TEST_F(DorvGrafikTest, RightClickOpensTheMapMenuButNotOnCharts)
{
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    windowType = 9;
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    windowType = 8;
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    // Three clicks leave one entry: window type 0 opens the menu, types 9 and 8 don't.
    EXPECT_EQ(calls, QStringList{QStringLiteral("menu 1")});
}

TEST_F(DorvGrafikTest, TheCursorFollowsTheToolAndTheWindowType)
{
    tool = 5;
    // Changing the field sends the canvas no event, so the cursor has to be asked for again.
    canvas.UpdateCursor();
    EXPECT_EQ(canvas.cursorId(), 249);
    EXPECT_EQ(canvas.cursor().hotSpot(), QPoint(4, 27));
    windowType = 9;
    canvas.UpdateCursor();
    // The tool is still 5, so window type 9 takes precedence over the tool's cursor 249.
    EXPECT_EQ(canvas.cursorId(), 157);
    EXPECT_EQ(canvas.cursor().pixmap().size(), QSize(32, 32));
}

// A release the canvas never saw (a message box took the mouse mid-drag) leaves it dragging; on a touch
// screen the next press comes without a move that would notice it. That press starts a drag of its own.
TEST_F(DorvGrafikTest, APressAfterALostReleaseStartsANewDragFromItsOwnPoint)
{
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    ASSERT_TRUE(canvas.dragging());
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
    EXPECT_FALSE(canvas.dragging());
    // The redraw between the two presses is the old drag being dropped; it gets no up entry, and
    // the only release starts from 40,50.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("down 1 5,6"), QStringLiteral("redraw"),
                                  QStringLiteral("down 1 40,50"), QStringLiteral("up 1 40,50 60,70")}));
}
