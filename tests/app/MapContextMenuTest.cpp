// The map windows' context menu takes the record under the cell into the
// copied point. Until the windows are painted again after the record list
// changed, the cells may name records that are gone: the menu must then copy
// the place alone, never read a stale record.
#include "ChartTestSupport.h"

#include "analysis/MeasuringPointClipboard.h"
#include "app/controls/DorvGrafik.h"
#include "project/ProjectDefaults.h"

#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>

using namespace charttest;

namespace {

// Presses the right button at `at`, chooses the menu's first item (copy) and returns the clipboard's line.
QString copyThroughContextMenu(QWidget* widget, QPoint at)
{
    QApplication::clipboard()->clear();
    QTimer timer; // the menu runs inside the press, so the timer outlives it
    QObject::connect(&timer, &QTimer::timeout, [&timer] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer.stop();
            menu->setActiveAction(menu->actions()[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    timer.start(10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QTest::qWait(50);
    return QApplication::clipboard()->text();
}

TEST(MapContextMenuTest, CellsNamingRecordsThatAreGoneGiveThePlaceAlone)
{
    TempHome home;
    ChartFrame frame;
    ASSERT_TRUE(frame.created);
    ASSERT_NO_FATAL_FAILURE(frame.openRecordedSection(home));
    DorvGrafik* canvas = frame.view()->Grafik[0];
    ASSERT_NE(canvas, nullptr);
    const QPoint centre(canvas->width() / 2, canvas->height() / 2); // on the middle lane

    MeasuringPoint before;
    ASSERT_TRUE(MeasuringPointClipboard::ParseLine(copyThroughContextMenu(canvas, centre), before));
    EXPECT_NE(before.RollerValues[7], 0) << "a pass under the cell: its direction";

    // The list emptied (a new section, the waste bin) and the windows not painted again yet.
    RemoveAllRecords(globalData());
    MeasuringPoint after;
    ASSERT_TRUE(MeasuringPointClipboard::ParseLine(copyThroughContextMenu(canvas, centre), after));
    EXPECT_EQ(after.RollerValues[7], 0) << "no record: no direction";
    EXPECT_DOUBLE_EQ(after.Latitude, before.Latitude);
    EXPECT_DOUBLE_EQ(after.Longitude, before.Longitude);
}

} // namespace
