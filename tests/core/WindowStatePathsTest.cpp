// A window whose raster has no size (a minimised or not yet laid out window) or whose buffers lag behind a
// resize: nothing is painted or copied, and nothing outside the buffers is touched.
#include "core/GraphicWindowState.h"

#include "core/SharedRuntimeState.h"

#include <gtest/gtest.h>

namespace {

class WindowStatePathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedRuntime().DrawingLock = 0;
        left.WindowType = WindowTypes::Passes;
        right.WindowType = WindowTypes::CompactionDegree;
    }
    void TearDown() override { sharedRuntime().RenderPause = 0; }

    void allocate(int w, int h)
    {
        for (GraphicWindowState* s : {&left, &right}) {
            s->RasterWidth = w;
            s->RasterHeight = h;
        }
        const WindowAllocation a = AllocateWindowBuffers(left, right);
        ASSERT_TRUE(a.Done);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(a.BitmapFailed[i]);
            EXPECT_FALSE(a.CellsFailed[i]);
        }
    }

    GraphicWindowState left;
    GraphicWindowState right;
};

} // namespace

TEST_F(WindowStatePathsTest, AWindowWithoutRowsOrColumnsHasNoUsableCellsAndSettlesNothing)
{
    const struct
    {
        const char* name;
        int width;
        int height;
    } cases[] = {{"no size", 0, 0}, {"no rows", 40, 0}, {"no columns", 0, 30}, {"negative", -5, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        allocate(c.width, c.height);
        EXPECT_FALSE(CellsUsable(left));
        EXPECT_FALSE(CellsUsable(right));
        EXPECT_TRUE(left.MemoryBitmap.isNull());
        left.PendingTop = 0;
        left.PendingBottom = 30;
        SettlePendingPixels(left); // no rows to settle
        CopyDibToBitmap(left, QRect(0, 0, 40, 30));
        EXPECT_EQ(left.PendingTop, 0);
        EXPECT_EQ(left.PendingBottom, 0);
    }
}

TEST_F(WindowStatePathsTest, CopyingLeavesTheBitmapWhenTheAreaMissesTheWindowOrThePixelsLagBehind)
{
    allocate(40, 30);
    ASSERT_TRUE(CellsUsable(left));
    std::fill(left.DibPixels.begin(), left.DibPixels.end(), 0x00123456u);
    const uint32_t white = 0xFFFFFFFFu;

    // An area beside the window copies nothing.
    CopyDibToBitmap(left, QRect(40, 0, 10, 30));
    CopyDibToBitmap(left, QRect(-20, -20, 10, 10));
    EXPECT_EQ(left.MemoryBitmap.pixel(0, 0), white);
    EXPECT_EQ(left.MemoryBitmap.pixel(39, 29), white);

    // An area partly inside copies the part inside.
    CopyDibToBitmap(left, QRect(30, 20, 50, 50));
    EXPECT_EQ(left.MemoryBitmap.pixel(35, 25), 0xFF123456u);
    EXPECT_EQ(left.MemoryBitmap.pixel(29, 25), white);

    // The raster grew but the buffers were not allocated again yet: nothing is read past the pixels.
    left.RasterWidth = 400;
    left.RasterHeight = 300;
    left.MemoryBitmap = QImage(400, 300, QImage::Format_RGB32);
    left.MemoryBitmap.fill(Qt::white);
    EXPECT_FALSE(CellsUsable(left));
    CopyDibToBitmap(left, QRect(0, 0, 400, 300));
    EXPECT_EQ(left.MemoryBitmap.pixel(0, 0), white);
    EXPECT_EQ(left.MemoryBitmap.pixel(399, 299), white);
}
