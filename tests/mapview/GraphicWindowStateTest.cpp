/*
 * Exercises the allocation of the drawing buffers behind a pair of map windows and the helpers
 * that address their pixels. A test sets the raster sizes of both windows, hands them to
 * AllocateWindowBuffers together and then reads back the bitmap, the DIB, the cell arrays and the
 * failure flags. The allocation also works on two process-wide values, RenderPause and
 * DrawingLock, so these are part of what is checked. Pixel and copy helpers are called after a
 * successful allocation, because they index into the arrays it sizes.
 */
#include "core/GraphicWindowState.h"

#include "MapTestSupport.h"
#include "core/SharedRuntimeState.h"
#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <unistd.h>

namespace {

class GraphicWindowStateTest : public testing::Test
{
protected:
    // The shared runtime outlives the fixture. A finished allocation leaves RenderPause at 1 and
    // the busy-lock test leaves DrawingLock at 1, which would make the next test's allocation
    // return with Done false.
    void TearDown() override
    {
        sharedRuntime().RenderPause.store(0);
        sharedRuntime().DrawingLock.store(0);
    }
    // Index 0 of the arrays in WindowAllocation belongs to the window passed first, here left, and
    // index 1 to right.
    GraphicWindowState left;
    GraphicWindowState right;
};

constexpr bool kSanitized = sanitized::kAny; // their shadow memory lives in the address space

// Holds the process's address space to what it maps now plus `headroom` bytes while it lives.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(std::size_t headroom)
    {
        if (kSanitized)
            return;
        std::size_t pages = 0;
        // The first field of statm is the total mapped size in pages. If it cannot be read, pages
        // stays 0 and no limit is set.
        std::ifstream("/proc/self/statm") >> pages;
        getrlimit(RLIMIT_AS, &mOld);
        rlimit limited = mOld;
        // RLIMIT_AS counts bytes: 50000 pages of 4096 bytes and 48 MiB of headroom give about 255
        // million. The hard limit stays as it was, so the destructor may raise the soft one again
        // without privileges.
        limited.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroom;
        mSet = pages > 0 && setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        // In a sanitized build mOld is still all zeros, and writing it back would cut the address
        // space to nothing.
        if (mSet)
            setrlimit(RLIMIT_AS, &mOld);
    }
    bool set() const { return mSet; }

private:
    rlimit mOld{};
    bool mSet = false;
};

} // namespace

TEST_F(GraphicWindowStateTest, AllocationGrowsArraysOnlyAndWhitensAFreshDib)
{
    left.RasterWidth = 300;
    left.RasterHeight = 200;
    right.RasterWidth = 0;
    right.RasterHeight = 0;
    const WindowAllocation a = AllocateWindowBuffers(left, right);
    ASSERT_TRUE(a.Done);
    EXPECT_FALSE(a.BitmapFailed[0]);
    EXPECT_FALSE(a.BitmapFailed[1]) << "a hidden window of size 0 is no failure";
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 1) << "the pause lasts until the next view change";
    EXPECT_EQ(sharedRuntime().DrawingLock.load(), 0);
    EXPECT_EQ(left.CellCount, 60000);
    EXPECT_EQ(left.MemoryBitmap.size(), QSize(300, 200));
    EXPECT_EQ(left.MemoryBitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(left.MemoryBitmap.pixel(299, 199), 0xFFFFFFFFu);
    EXPECT_EQ(left.RowLeft.size(), 200u);
    EXPECT_EQ(left.Cells.size(), 60000u);
    EXPECT_EQ(DibPixel(left, 17, 3), WhitePixel);
    EXPECT_TRUE(CellsUsable(left));
    EXPECT_FALSE(CellsUsable(right));

    // Smaller and back: nothing is reallocated or whitened.
    left.DibPixels[5] = 0x123456;
    // An equal pointer and the marker in pixel 5 together show that neither a new block nor a new
    // whitening happened on the way down to 100 x 100 and back.
    const uint32_t* data = left.DibPixels.data();
    left.RasterWidth = 100;
    left.RasterHeight = 100;
    ASSERT_TRUE(AllocateWindowBuffers(left, right).Done);
    left.RasterWidth = 300;
    left.RasterHeight = 200;
    ASSERT_TRUE(AllocateWindowBuffers(left, right).Done);
    EXPECT_EQ(left.DibPixels.data(), data);
    EXPECT_EQ(left.DibPixels[5], 0x123456u);
    EXPECT_EQ(left.CellCount, 60000);

    // Larger: the arrays grow and the DIB is white again.
    left.RasterWidth = 400;
    ASSERT_TRUE(AllocateWindowBuffers(left, right).Done);
    EXPECT_EQ(left.CellCount, 80000);
    EXPECT_EQ(left.DibPixels[5], WhitePixel);
}

TEST_F(GraphicWindowStateTest, AllocationThatRanOutOfMemoryIsTriedAgainByTheNext)
{
    // 2000 x 2000 cells: a 16 MB bitmap and DIB, a 4 MB mask, 64 MB of layers. The room runs out
    // at the layers.
    left.RasterWidth = 2000;
    left.RasterHeight = 2000;
    {
        // The inner block ends the limit before the second allocation. A skip or a failed
        // assertion returns from the test, and the destructor lifts the limit then too.
        const AddressSpaceLimit limit(48u << 20);
        if (!limit.set())
            GTEST_SKIP() << "the address space cannot be limited here";
        const WindowAllocation a = AllocateWindowBuffers(left, right);
        // Done tells that the allocation ran, not that it got everything; what is missing is told
        // per window by the failure flags.
        ASSERT_TRUE(a.Done);
        ASSERT_TRUE(a.CellsFailed[0]);
    }
    EXPECT_FALSE(CellsUsable(left));
    // An empty DIB is accepted as well, and it is tested first so that DibPixel never indexes into
    // an empty array.
    EXPECT_FALSE(!left.DibPixels.empty() && DibPixel(left, 0, 0) != WhitePixel)
        << "no unwhitened DIB is left for the screen";

    // With memory back, the next allocation completes the window.
    const WindowAllocation b = AllocateWindowBuffers(left, right);
    ASSERT_TRUE(b.Done);
    EXPECT_FALSE(b.CellsFailed[0]);
    EXPECT_TRUE(CellsUsable(left));
    EXPECT_EQ(left.CellCount, 4000000);
    EXPECT_EQ(DibPixel(left, 0, 0), WhitePixel);
    EXPECT_EQ(DibPixel(left, 1999, 1999), WhitePixel);
}

TEST_F(GraphicWindowStateTest, HistogramCellsAreAtLeast2000SquareAndNeverSmallerThanTheWindow)
{
    left.WindowType = WindowTypes::Histogram;
    left.RasterWidth = 640;
    left.RasterHeight = 480;
    right.WindowType = WindowTypes::Histogram;
    right.RasterWidth = 2600;
    right.RasterHeight = 2100;
    ASSERT_TRUE(AllocateWindowBuffers(left, right).Done);
    // 640 x 480 is raised to 2000 x 2000, while the right window's 2600 x 2100 exceeds the minimum
    // in both directions and is taken as it is.
    EXPECT_EQ(left.CellCount, 4000000);
    EXPECT_EQ(left.RowLeft.size(), 2000u);
    EXPECT_EQ(left.MemoryBitmap.size(), QSize(640, 480)) << "the bitmap keeps the window size";
    EXPECT_EQ(right.CellCount, 2600 * 2100);
    EXPECT_EQ(right.RowRight.size(), 2100u);
}

TEST_F(GraphicWindowStateTest, BusyDrawingLockLeavesTheBuffersAlone)
{
    left.RasterWidth = 10;
    left.RasterHeight = 10;
    sharedRuntime().DrawingLock.store(1);
    const WindowAllocation a = AllocateWindowBuffers(left, right);
    EXPECT_FALSE(a.Done);
    EXPECT_TRUE(left.DibPixels.empty());
    EXPECT_TRUE(left.MemoryBitmap.isNull());
    EXPECT_EQ(sharedRuntime().DrawingLock.load(), 1) << "somebody else's lock stays taken";
}

TEST_F(GraphicWindowStateTest, DibRowsRunBottomUpAndTheCopyTurnsThemOver)
{
    left.RasterWidth = 4;
    left.RasterHeight = 3;
    ASSERT_TRUE(AllocateWindowBuffers(left, right).Done);
    // With 3 rows of 4 pixels the index is (3 - 1 - y) * 4 + x, so (0, 0) gives 8 and (3, 2) gives
    // 3. Layers run top down: 2 * 4 + 3 = 11. One row down the screen is therefore 4 entries back
    // in the DIB.
    EXPECT_EQ(DibIndex(left, 0, 0), 8u) << "the top row is the last in memory";
    EXPECT_EQ(DibIndex(left, 3, 2), 3u);
    EXPECT_EQ(LayerIndex(left, 3, 2), 11u);
    EXPECT_EQ(DibRowStep(left), -4);

    left.DibPixels[DibIndex(left, 1, 0)] = 0x00FF0000; // red, top row
    left.DibPixels[DibIndex(left, 2, 2)] = 0x000000FF; // blue, bottom row
    // The rectangle is far larger than the 4 x 3 raster, so the copy has to clip it. The DIB
    // values carry no alpha, yet the RGB32 bitmap reads back as opaque.
    CopyDibToBitmap(left, QRect(0, 0, 100, 100));
    EXPECT_EQ(left.MemoryBitmap.pixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(left.MemoryBitmap.pixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(left.MemoryBitmap.pixel(0, 1), 0xFFFFFFFFu);
}

TEST_F(GraphicWindowStateTest, ClassColoursSwapRedAndBlue)
{
    const LegendPalette p = maptest::makePalette(0, 1, 17, maptest::kSeriesA);
    const auto colours = ClassColoursFromLegend(p);
    EXPECT_EQ(colours[0], 0xFFFFFFu);
    // White and 0x323232 look the same with red and blue exchanged, so this entry is the one that
    // proves the swap.
    EXPECT_EQ(colours[1], 0xDE353Au);
    EXPECT_EQ(colours[17], 0x323232u);
}
