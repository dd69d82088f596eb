/*
 * Checks how a histogram of ground cells per legend class is counted, drawn and steered by its
 * reference value. Records go into the project's sorted list, HistogramAreaOf takes the ground
 * area from all data or from a partner map window, and ComputeHistogram covers that area tile by
 * tile, using the histogram window's own raster, and fills a block of counts for classes 0 to 17.
 * Drawing is a second path: the backdrop with its bell curve comes first and the bars are laid
 * over it. The buffers and the view of the histogram window must therefore be set up before either
 * path runs.
 */
#include "mapview/Histogram.h"

#include "MapTestSupport.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/RecordListInsert.h"
#include "core/RecordQueue.h"
#include "mapview/ChartAxes.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

using namespace maptest;

namespace {

class HistogramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
        data->AlternativeValues[0].Source = 1; // ZSW: classes 1 to 16 for ZSW 0 to 15.9
        histogram(100, 60);
    }
    // The hooks live outside the fixture, while the step installed in SetUp was built from its
    // filter member.
    void TearDown() override { acquisitionHooks().reset(); }

    // The raster size is set first because the allocation and the view both depend on it. Tests
    // call this again to change the tile size: at 0.1 m per cell, 100 x 60 pixels make tiles of 10
    // m x 6 m.
    void histogram(int w, int h, double rotation = NorthUpRotation)
    {
        hist.WindowType = WindowTypes::Histogram;
        hist.HistogramKind = 0;
        hist.RasterWidth = w;
        hist.RasterHeight = h;
        GraphicWindowState other;
        AllocateWindowBuffers(hist, other);
        // The allocation leaves the pause at 1 until a view change, and the view is derived right
        // below.
        sharedRuntime().RenderPause.store(0);
        WindowView v;
        // The value axis ends at 50 percent, so a window 100 pixels high has 2 pixels per percent.
        v.HistogramRange = {0.0, 1.0, 0.0, 50.0, 0, 0};
        v.Rotation = rotation;
        DeriveWindowView(hist, v, kDisplayPixelsPerMetre);
    }

    // A map window of w x h pixels at 10 pixels per metre, centred on the test point.
    void partnerArea(int w, int h, double rotation = NorthUpRotation)
    {
        // The partner gets a view but no buffers, since it serves here just to mark out an area of
        // ground.
        partner.WindowType = WindowTypes::Passes;
        partner.RasterWidth = w;
        partner.RasterHeight = h;
        WindowView v;
        v.ZoomValue = 250;
        v.CentreLatitude = kLat0;
        v.CentreLongitude = kLon0;
        v.Rotation = rotation;
        DeriveWindowView(partner, v, kDisplayPixelsPerMetre);
    }

    POSITION insert(const MeasurementRecord& r)
    {
        RecordListEntry e{};
        e.Record = r;
        return InsertRecordSorted(*data, queue, e);
    }

    // Two rollers driving lanes over a field of about 60 m x 40 m, joined records every 0.3 m.
    void drive()
    {
        // Counts on through both rollers, so all 1440 records have their own second, from 10:00:00
        // to 10:23:59.
        int second = 0;
        for (int m = 1; m <= 2; ++m)
            for (int lane = 0; lane < 6; ++lane)
                for (int k = 0; k < 120; ++k) {
                    // Even lanes run north and odd lanes come back south, so a lane starts at the
                    // end where the previous one stopped. Lane 0 of roller 1 goes from -16 m to
                    // 19.7 m.
                    const double north = -18.0 + 0.3 * (lane % 2 ? 119 - k : k) + 2.0 * m;
                    const double east = -25.0 + 4.2 * lane + 1.7 * m + 0.3 * std::sin(k * 0.2);
                    MeasurementRecord r = recordAt(north, east, static_cast<uint8_t>(m));
                    r.Time = EncodeRecordTime(15, 6, 2024, 10, second / 60 % 60, second % 60, 0);
                    // Gives 0 to 169 in tenths, so values up to 16.9 that reach past the legend's
                    // end into class 17. In lane 0, k = 11 gives 77, which is 7.7 and class 8.
                    r.ZSW = static_cast<int16_t>((k * 7 + lane * 13) % 170);
                    r.Bandagenbreite = static_cast<int16_t>(1500 + 300 * m);
                    ++second;
                    insert(r);
                }
    }

    // hist lends its raster and view to the tiles, so ComputeHistogram has to put both back before
    // it returns. The block is new on each call and counts never add up across calls.
    HistogramBlock compute(const HistogramArea& area, HistogramTiling tiling = HistogramTiling::Indexed)
    {
        HistogramBlock block;
        ComputeHistogram(model, *data, hist, area, kDisplayPixelsPerMetre, block, tiling);
        return block;
    }

    std::unique_ptr<GlobalDataBlock> data = makeProject();
    FilterSettings filter;
    RecordQueue queue;
    CellModel model;
    GraphicWindowState hist;
    GraphicWindowState partner;
};

// Includes the outer classes 0 and 17, so the result must equal TotalCount.
int64_t sum(const HistogramBlock& b)
{
    int64_t n = 0;
    for (int64_t c : b.ClassCounts)
        n += c;
    return n;
}

} // namespace

TEST_F(HistogramTest, TilesReachedByTheIndexCountExactlyWhatEveryRecordPerTileCounts)
{
    drive();
    struct Case
    {
        const char* legend;
        double rotation;
        bool whole;
        int partnerW, partnerH;
    };
    const Case cases[] = {
        {"north up, whole data", NorthUpRotation, true, 0, 0},
        {"north up, partner area", NorthUpRotation, false, 300, 220},
        {"turned 0.3, whole data", 0.3, true, 0, 0},
        {"turned 2.0, partner area", 2.0, false, 450, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        histogram(100, 60, c.rotation);
        partnerArea(c.partnerW, c.partnerH, c.rotation);
        // For the whole data the partner is 0 x 0 pixels, so the area has to come from the records
        // themselves.
        const HistogramArea area = HistogramAreaOf(*data, partner, c.whole);
        const HistogramBlock indexed = compute(area);
        // Visiting every record for every tile cannot miss one, which makes this slower way the
        // yardstick for the index.
        const HistogramBlock everyRecord = compute(area, HistogramTiling::EveryRecordPerTile);
        EXPECT_EQ(indexed.ClassCounts, everyRecord.ClassCounts);
        EXPECT_EQ(indexed.TotalCount, everyRecord.TotalCount);
        EXPECT_EQ(indexed.TotalCount, sum(indexed));
        // Without a lower bound, two empty histograms would agree and the comparison would prove
        // nothing.
        EXPECT_GT(indexed.TotalCount, 10000);
        int classes = 0;
        for (int k = 1; k <= 17; ++k)
            classes += indexed.ClassCounts[static_cast<std::size_t>(k)] > 0;
        EXPECT_GE(classes, 16) << "the drive spreads over the classes";
        EXPECT_EQ(hist.RasterWidth, 100) << "raster restored";
        EXPECT_EQ(hist.View.HistogramRange[ChartRange::YMax], 50.0) << "view restored";
    }
}

TEST_F(HistogramTest, APartnerAreaSmallerThanATileIsOnePartialTileAtTenthMetreCells)
{
    MeasurementRecord r = recordAt(0.0, 0.0);
    r.Bandagenbreite = 10000; // a 10 m disc covers the whole 3 m x 2 m area
    r.ZSW = 55;               // 5.5: class 6
    insert(r);
    // 30 x 20 pixels at 10 per metre are 3 m x 2 m, well inside one 10 m x 6 m tile. Counting the
    // full tile would give 6000 cells instead of 600.
    partnerArea(30, 20);
    const HistogramBlock b = compute(HistogramAreaOf(*data, partner, false));
    EXPECT_EQ(b.TotalCount, 30 * 20);
    EXPECT_EQ(b.ClassCounts[6], 30 * 20);
}

TEST_F(HistogramTest, AnAreaOfWholeTilesSkipsTheEmptyLastRowAndColumn)
{
    histogram(100, 50); // tiles of 10 m x 5 m
    MeasurementRecord r = recordAt(0.0, 0.0);
    r.Bandagenbreite = 30000;
    insert(r);
    // The area is 20 m x 5 m and divides evenly by the tile size, so the partial column and row at
    // the end have no extent. The 30 m disc reaches the corners, about 10.3 m away, so every one
    // of the 10000 cells counts once.
    partnerArea(200, 50); // exactly two tiles across, one down
    const HistogramBlock b = compute(HistogramAreaOf(*data, partner, false));
    EXPECT_EQ(b.TotalCount, 200 * 50);
}

TEST_F(HistogramTest, RecordsTheFilterHidesAreNotCounted)
{
    MeasurementRecord r = recordAt(0.0, 0.0);
    r.Bandagenbreite = 10000;
    r.Schicht = 0; // not the current layer: hidden without the filter
    insert(r);
    partnerArea(30, 20);
    // The same disc on a visible layer fills 600 cells of this area.
    EXPECT_EQ(compute(HistogramAreaOf(*data, partner, false)).TotalCount, 0);
}

TEST_F(HistogramTest, NoRecordsGiveNoAreaAndEveryBarAtZeroPercent)
{
    const HistogramArea whole = HistogramAreaOf(*data, partner, true);
    EXPECT_EQ(whole.Width, 0.0);
    // The area has no width and the total stays 0, so neither the tiling nor the later percentages
    // may divide by them.
    HistogramBlock b = compute(whole);
    b.ReferenceValue = 8.0;
    EXPECT_EQ(b.TotalCount, 0);
    EXPECT_EQ(sum(b), 0);

    const LegendPalette& legend = data->LegendPalettes[10];
    DrawHistogramBackdrop(hist, legend, b.ReferenceValue);
    // QImage::copy makes a deep copy, so drawing the bars afterwards does not change this picture.
    const QImage backdrop = hist.MemoryBitmap.copy(0, 0, 100, 60);
    DrawHistogram(hist, legend, b);
    const QImage bars = hist.MemoryBitmap.copy(0, 0, 100, 60);
    // The bottom row, next to the zero line, is left out of the comparison.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 59; ++y)
            ASSERT_EQ(bars.pixel(x, y), backdrop.pixel(x, y)) << x << "," << y;
}

TEST_F(HistogramTest, BarsStandInTheirClassColoursOverHalfSlotsAtTheEdges)
{
    // The 340 pixels span 17 class distances of 20 pixels. Class 0 is centred on the left edge and
    // class 17 on the right one, which is why half of each is visible.
    histogram(340, 100); // slots of 10 pixels; 2 pixels per percent
    HistogramBlock b;
    b.ClassCounts[0] = 10;
    b.ClassCounts[1] = 50;
    b.ClassCounts[17] = 40;
    // Bar heights are shares of this total, so it must match the counts entered by hand: 10 + 50 +
    // 40.
    b.TotalCount = 100;
    const LegendPalette& legend = data->LegendPalettes[10];
    // A reference of 0 keeps the curve flat; a grey bell would spoil the checks for white
    // background below.
    DrawHistogramBackdrop(hist, legend, 0.0);
    DrawHistogram(hist, legend, b);
    // The mask drops the alpha byte, which an RGB32 image reports as 0xFF.
    auto colourAt = [&](int x, int y) { return hist.MemoryBitmap.pixel(x, y) & 0xFFFFFFu; };
    // Class 1 centred at 20 with half width 5: 50 % reaches y 0.
    EXPECT_EQ(colourAt(20, 2), pixelOf(kSeriesD, 1));
    EXPECT_EQ(colourAt(16, 99), pixelOf(kSeriesD, 1));
    // Class 0 is a half bar from 0 to 5, 10 %: from y 80 down.
    EXPECT_EQ(colourAt(2, 90), pixelOf(kSeriesD, 0));
    EXPECT_EQ(colourAt(2, 70), 0xFFFFFFu);
    // Class 17 from 335 to the right edge, 40 %: from y 20 down.
    EXPECT_EQ(colourAt(338, 30), pixelOf(kSeriesD, 17));
    // Empty classes stay background.
    EXPECT_EQ(colourAt(100, 50), 0xFFFFFFu);
}

TEST_F(HistogramTest, TheBellCurveCentresOnTheReferenceAndPeaksNearSixPercent)
{
    histogram(340, 100);                                    // 2 pixels per percent
    const LegendPalette& legend = data->LegendPalettes[10]; // 0 to 16: the axis runs from -0.5 to 16.5
    DrawHistogramBackdrop(hist, legend, 8.0);
    // One class is 20 pixels wide and the axis starts at -0.5, so the value 8 lies at 8.5 * 20 =
    // 170, the middle of the window.
    const int x = static_cast<int>((8.0 + 0.5) * 340 / 17.0);
    const uint32_t grey = 0xEBEBEBu;
    EXPECT_EQ(hist.MemoryBitmap.pixel(x, ChartValueToPixel(hist, 5.5)) & 0xFFFFFFu, grey);
    EXPECT_EQ(hist.MemoryBitmap.pixel(x, ChartValueToPixel(hist, 6.5)) & 0xFFFFFFu, 0xFFFFFFu);
    // Pixel 5 stands for -0.25, far enough from 8 for the curve to stay below 1 percent.
    EXPECT_EQ(hist.MemoryBitmap.pixel(5, ChartValueToPixel(hist, 1.0)) & 0xFFFFFFu, 0xFFFFFFu) << "tail";
    // The background pixels keep the curve for the bars.
    EXPECT_EQ(DibPixel(hist, x, ChartValueToPixel(hist, 5.5)), grey);

    DrawHistogramBackdrop(hist, legend, 0.0); // flat on the zero line
    for (int px = 0; px < 340; px += 17)
        for (int y = 0; y < 98; ++y)
            ASSERT_EQ(hist.MemoryBitmap.pixel(px, y) & 0xFFFFFFu, 0xFFFFFFu) << px << "," << y;
}

TEST_F(HistogramTest, AReferenceOrLegendThatIsNoNumberLeavesTheCurveFlatOnTheZeroLine)
{
    // Values of a damaged project file: the curve would reach the top edge at every pixel and fill the
    // whole window grey.
    histogram(340, 100);
    // Ordered comparisons with NaN are false, so a range check alone can let it through; infinity
    // is tried as a separate case.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* legend;
        double reference;
        float min;
        float max;
    } cases[] = {
        {"reference no number", nan, 0.0f, 16.0f},
        {"reference infinite", inf, 0.0f, 16.0f},
        {"legend minimum no number", 8.0, fnan, 16.0f},
        {"legend maximum no number", 8.0, 0.0f, fnan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Works on a copy, so the broken limits of one case do not reach the project data or the
        // next case.
        LegendPalette legend = data->LegendPalettes[10];
        legend.MinValue = c.min;
        legend.MaxValue = c.max;
        DrawHistogramBackdrop(hist, legend, c.reference);
        // The line itself and the row above it are excluded; anything grey higher up means the
        // curve has left zero.
        const int zero = ChartValueToPixel(hist, 0.0);
        for (int px = 0; px < 340; px += 17)
            for (int y = 0; y < zero - 1; ++y)
                ASSERT_EQ(hist.MemoryBitmap.pixel(px, y) & 0xFFFFFFu, 0xFFFFFFu) << px << "," << y;
    }
}

TEST_F(HistogramTest, TheBackdropEmptiesTheCellLayers)
{
    // A histogram window holds at least 2000 x 2000 cells, so this marks far more than the visible
    // 100 x 60.
    for (Cell& c : hist.Cells)
        c.Layers[0] = 7u;
    DrawHistogramBackdrop(hist, data->LegendPalettes[10], 3.0);
    EXPECT_EQ(CellLayer(hist, 0, 50, 30), 0u);
}

TEST(HistogramStepTest, ReferenceStepsByHalvesAndClassCentres)
{
    struct Case
    {
        double mu;
        int code;
        double expected;
    };
    // The legend runs from 0 to 16 with classes 1 wide. A page goes to the centre of the
    // neighbouring class: 7.5 lies in class 8 and moves to 8.5, the centre of class 9. Far outside
    // values land in the nearest class on the way back, 100 at 16.5 and -5 at 0.5. A line moves by
    // 0.5. Results below 0 stop at 0, as 0.3 does, and codes 5 and 8 change nothing.
    const Case cases[] = {
        {7.5, HistogramScroll::PageRight, 8.5},
        {8.5, HistogramScroll::PageLeft, 7.5},
        {100.0, HistogramScroll::PageLeft, 16.5},
        {0.3, HistogramScroll::LineLeft, 0.0},
        {2.0, HistogramScroll::LineRight, 2.5},
        {2.0, HistogramScroll::LineLeft, 1.5},
        {-5.0, HistogramScroll::PageRight, 0.5},
        {0.4, HistogramScroll::PageLeft, 0.0},
        {3.3, 5, 3.3},
        {3.3, 8, 3.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mu << " code " << c.code);
        EXPECT_DOUBLE_EQ(StepHistogramReference(c.mu, c.code, 0.0, 16.0), c.expected);
    }
    EXPECT_DOUBLE_EQ(StepHistogramReference(4.0, HistogramScroll::PageRight, 5.0, 5.0), 4.0)
        << "a legend without classes keeps the value";
}

TEST_F(HistogramTest, AWindowWiderThanTwoThousandPixelsCountsTheSameGround)
{
    drive();
    GraphicWindowState none;
    const HistogramArea whole = HistogramAreaOf(*data, none, true);
    const int64_t small = compute(whole).TotalCount;
    // 2400 x 2100 pixels cover 240 m x 210 m, against the 10 m x 6 m tiles of the first count.
    histogram(2400, 2100); // one tile holds the whole drive
    // The window needs 5040000 cells; if they could not be had, the count below would say nothing
    // about the tiling.
    ASSERT_TRUE(CellsUsable(hist));
    const int64_t large = compute(whole).TotalCount;
    // The tolerance is 1 percent of this count, so two zeros would pass.
    ASSERT_GT(small, 0);
    EXPECT_NEAR(static_cast<double>(large), static_cast<double>(small), 0.01 * static_cast<double>(small))
        << "only the pixel rounding at tile edges may differ";
}
