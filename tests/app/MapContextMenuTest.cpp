// The map windows' context menu takes the record under the cell into the
// copied point. Until the windows are painted again after the record list
// changed, the cells may name records that are gone: the menu must then copy
// the place alone, never read a stale record.
#include "ChartTestSupport.h"

#include "analysis/MeasuringPointClipboard.h"
#include "app/controls/DorvGrafik.h"
#include "project/ProjectDefaults.h"

#include <QClipboard>

using namespace charttest;

namespace {

// The clipboard's line after the copy item of the context menu at `at` was chosen.
QString copiedAt(QWidget* widget, QPoint at)
{
    QApplication::clipboard()->clear();
    shelltest::copyThroughContextMenu(widget, at);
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
    ASSERT_TRUE(MeasuringPointClipboard::ParseLine(copiedAt(canvas, centre), before));
    EXPECT_NE(before.RollerValues[7], 0) << "a pass under the cell: its direction";

    // The list emptied (a new section, the waste bin) and the windows not painted again yet.
    RemoveAllRecords(globalData());
    MeasuringPoint after;
    ASSERT_TRUE(MeasuringPointClipboard::ParseLine(copiedAt(canvas, centre), after));
    EXPECT_EQ(after.RollerValues[7], 0) << "no record: no direction";
    EXPECT_DOUBLE_EQ(after.Latitude, before.Latitude);
    EXPECT_DOUBLE_EQ(after.Longitude, before.Longitude);
}

} // namespace
