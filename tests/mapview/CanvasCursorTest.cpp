#include "mapview/CanvasCursor.h"

#include <gtest/gtest.h>

TEST(CanvasCursorTest, EachToolHasItsIdleAndDraggingPicture)
{
    const int idle[6] = {155, 157, 159, 161, 170, 249};
    const int drag[6] = {154, 158, 160, 162, 171, 250};
    for (int tool = 0; tool < 6; ++tool) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(CanvasCursorId(1, tool, false), idle[tool]);
        EXPECT_EQ(CanvasCursorId(1, tool, true), drag[tool]);
        // A histogram shows the binoculars whatever the tool; a section chart the hand, the magnifier when
        // zooming.
        EXPECT_EQ(CanvasCursorId(9, tool, false), 157);
        EXPECT_EQ(CanvasCursorId(9, tool, true), 158);
        EXPECT_EQ(CanvasCursorId(8, tool, false), tool == 2 ? 159 : 155);
        EXPECT_EQ(CanvasCursorId(8, tool, true), tool == 2 ? 160 : 154);
    }
    EXPECT_EQ(CanvasCursorHotSpot(249), QPoint(4, 27));
    EXPECT_EQ(CanvasCursorHotSpot(155), QPoint(4, 4));
}
