/*
 * Checks how a print request becomes a list of pages, on an A4 sheet measured in tenths of a
 * millimetre. The fixture holds the builder's input and a list of record positions that the
 * builder reads through a callback. A tile test sets the extent first, then asks for the grid,
 * places records in chosen tiles and builds the list. The expected numbers, neighbours and bounds
 * follow from that grid. Chart pages, the single window page and the cache key are checked without
 * records.
 */
#include "export/PrintPageList.h"

#include "core/WindowTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// 1 printer unit = 0.1 mm; an A4 sheet's printable area.
constexpr double kUnitsPerMetre = 10000.0;
const PaperRect kPrintable{0, 0, 2100, 2970};
constexpr double kLatitude = 52.0;

/** Positions of records, handed to the builder as the record list would be. */
struct Positions
{
    std::vector<std::pair<double, double>> points; //!< longitude, latitude

    // The callback points to this object and reads points only when it is called. SetUp can
    // therefore hand it out before a record exists, and later additions or a clear() are seen. The
    // object has to stay in place while the callback is in use.
    auto source() const
    {
        return [this](const std::function<void(double, double)>& f) {
            for (const auto& [lon, lat] : points)
                f(lon, lat);
        };
    }
};

class PrintPageListTest : public ::testing::Test
{
protected:
    PageListInput in;
    Positions records;

    void SetUp() override
    {
        // Range 2 asks for tiles over the whole extent, 1 for the current window alone.
        in.Range = 2;
        in.WindowType = WindowTypes::Passes;
        in.PrintScale = 1000;
        in.ForEachRecordPosition = records.source();
    }

    //! An extent of `east` x `north` metres with its south-west corner at (8°E, 52°N).
    void extent(double east, double north)
    {
        // A degree of longitude is shorter than one of latitude by the cosine of the latitude,
        // about 0.616 at 52°, so the eastward metres are divided by it.
        const double c = std::cos(kLatitude * RadiansPerDegree);
        in.MinLatitude = kLatitude;
        in.MaxLatitude = kLatitude + north * DegreesLatitudePerMetre;
        in.MinLongitude = 8.0;
        in.MaxLongitude = 8.0 + east * DegreesLatitudePerMetre / c;
    }

    //! A record in the middle of tile t (from 1) of the grid.
    void recordInTile(const TileGrid& g, int t)
    {
        // Tiles count row by row from the north-west. With 3 columns, tile 5 gives column 1 and
        // row 1, the middle of the southern row. Latitude falls as the row rises, hence the minus
        // below.
        const int col = (t - 1) % static_cast<int>(g.Columns);
        const int row = (t - 1) / static_cast<int>(g.Columns);
        records.points.emplace_back(g.West + (col + 0.5) * g.TileWidth, g.North - (row + 0.5) * g.TileHeight);
    }

    TileGrid grid() const
    {
        // These margins in centimetres have to match those the builder applies to map pages,
        // otherwise records placed by this grid land in other tiles. Call it after extent().
        return MakeTileGrid(in, kUnitsPerMetre, InsetArea(kPrintable, kUnitsPerMetre, 2.5, 0.5, 0.5, 4.5));
    }
};

TEST_F(PrintPageListTest, PaperLengthsRoundHalfAwayAndInsetThePrintableArea)
{
    EXPECT_EQ(PaperLength(10000.0, 2.5), 250);
    EXPECT_EQ(PaperLength(11811.0236, 0.5), 59);  // 300 dpi: 59.055
    EXPECT_EQ(PaperLength(47244.0945, 0.4), 189); // 1200 dpi, 4 mm: 188.98
    EXPECT_EQ(PaperLength(100.0, -0.5), -1);      // -0.5 away from zero
    // The insets are left, top, right and bottom: 0 + 250, 0 + 50, 2100 - 50 and 2970 - 450.
    EXPECT_EQ(InsetArea(kPrintable, kUnitsPerMetre, 2.5, 0.5, 0.5, 4.5), (PaperRect{250, 50, 2050, 2520}));
    EXPECT_NEAR(UnitsPerMetreFromDpi(1200), 47244.094, 0.001);
}

TEST_F(PrintPageListTest, AGridOfTwoByThreeWithAnEmptyTileKeepsItsNumber)
{
    // Tiles are 180 m x 247 m of ground at 1:1000: 450 m x 400 m needs 3 columns and 2 rows.
    extent(450.0, 400.0);
    const TileGrid g = grid();
    ASSERT_EQ(g.Rows, 2);
    ASSERT_EQ(g.Columns, 3);
    for (int t : {1, 3, 4, 5, 6})
        recordInTile(g, t);

    const std::vector<PrintPageEntry> pages = BuildPrintPageList(in, kUnitsPerMetre, kPrintable);
    ASSERT_EQ(pages.size(), 5u);
    const int expected[] = {1, 3, 4, 5, 6};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].PageNumber, expected[i]);
        EXPECT_EQ(pages[i].PageCount, 6);
        EXPECT_EQ(pages[i].Kind, WindowTypes::Passes);
        EXPECT_EQ(pages[i].Scale, 1000);
        EXPECT_EQ(pages[i].UnitsPerMetre, kUnitsPerMetre);
        EXPECT_EQ(pages[i].Content, (PaperRect{250, 50, 2050, 2520}));
    }
    // The north-west tile points east to the empty tile 2 and south to 4.
    EXPECT_EQ(pages[0].EastPage, 2);
    EXPECT_EQ(pages[0].SouthPage, 4);
    EXPECT_EQ(pages[0].WestPage, 0);
    EXPECT_EQ(pages[0].NorthPage, 0);
    // The middle tile of the south row has neighbours on three sides.
    EXPECT_EQ(pages[3].NorthPage, 2);
    EXPECT_EQ(pages[3].WestPage, 4);
    EXPECT_EQ(pages[3].EastPage, 6);
    EXPECT_EQ(pages[3].SouthPage, 0);
    // The south-east tile has no south and no east neighbour.
    EXPECT_EQ(pages[4].SouthPage, 0);
    EXPECT_EQ(pages[4].EastPage, 0);
    // Tiles run west to east, then north to south, and join without gaps.
    EXPECT_DOUBLE_EQ(pages[1].WestBound, pages[0].EastBound + g.TileWidth);
    // The list skips tile 2, so pages[2] is tile 4, straight below tile 1, and the two share this
    // latitude.
    EXPECT_DOUBLE_EQ(pages[2].NorthBound, pages[0].SouthBound);
    // The grid is centred on the extent: 3 x 180 m exceed the 450 m by 90 m, about 45 m on either
    // side.
    EXPECT_NEAR((pages[0].WestBound + pages[4].EastBound) / 2.0, (in.MinLongitude + in.MaxLongitude) / 2.0,
                1e-12);
    EXPECT_NEAR((pages[0].NorthBound + pages[4].SouthBound) / 2.0, (in.MinLatitude + in.MaxLatitude) / 2.0,
                1e-12);
}

TEST_F(PrintPageListTest, TheInformationAndCalibrationPagesComeFirst)
{
    extent(450.0, 400.0);
    const TileGrid g = grid();
    for (int t : {1, 3, 4, 5, 6})
        recordInTile(g, t);
    in.ProjectInformation = true;
    in.CalibrationLayers = {1};       // of three layers, only layer 1 has usable points
    in.CalibrationEndValues = {3, 7}; // end values whose source is ZSW

    // One layer with two end values gives two calibration pages. With the information page, three
    // pages precede the tiles: tile 1 becomes page 4, the empty tile 2 page 5, and the count is 3
    // + 6 = 9 for 8 listed pages.
    const std::vector<PrintPageEntry> pages = BuildPrintPageList(in, kUnitsPerMetre, kPrintable);
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(pages[0].Kind, PrintKind::ProjectInformation);
    EXPECT_EQ(pages[0].PageNumber, 1);
    EXPECT_EQ(pages[1].Kind, PrintKind::Calibration);
    EXPECT_EQ(pages[1].PageNumber, 2);
    EXPECT_EQ(pages[1].Layer, 1);
    EXPECT_EQ(pages[1].EndValue, 3);
    EXPECT_EQ(pages[2].PageNumber, 3);
    EXPECT_EQ(pages[2].EndValue, 7);
    EXPECT_EQ(pages[3].PageNumber, 4); // the first tile
    EXPECT_EQ(pages[3].EastPage, 5);
    for (const PrintPageEntry& p : pages) {
        EXPECT_EQ(p.PageCount, 9);
        EXPECT_EQ(p.Content, (PaperRect{250, 50, 2050, 2520}));
    }
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(pages[i].NorthPage + pages[i].SouthPage + pages[i].WestPage + pages[i].EastPage, 0);
        EXPECT_EQ(pages[i].Scale, 1000);
    }
    EXPECT_EQ(pages[3].Layer, 0);
    EXPECT_EQ(pages[3].EndValue, 0);
}

TEST_F(PrintPageListTest, ProjectsOfOneSheetAndWithoutRecords)
{
    // Fits one sheet: one tile without neighbours.
    extent(100.0, 100.0);
    recordInTile(grid(), 1);
    std::vector<PrintPageEntry> pages = BuildPrintPageList(in, kUnitsPerMetre, kPrintable);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].PageNumber, 1);
    EXPECT_EQ(pages[0].PageCount, 1);
    EXPECT_EQ(pages[0].NorthPage + pages[0].SouthPage + pages[0].WestPage + pages[0].EastPage, 0);

    // No records: all bounds 0, one grid tile that is not printed, but counted.
    records.points.clear();
    in.MinLatitude = in.MaxLatitude = in.MinLongitude = in.MaxLongitude = 0.0;
    EXPECT_TRUE(BuildPrintPageList(in, kUnitsPerMetre, kPrintable).empty());
    in.ProjectInformation = true;
    pages = BuildPrintPageList(in, kUnitsPerMetre, kPrintable);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Kind, PrintKind::ProjectInformation);
    EXPECT_EQ(pages[0].PageCount, 2);
}

TEST_F(PrintPageListTest, ARecordOnASharedEdgeMakesBothTilesPages)
{
    extent(450.0, 400.0);
    const TileGrid g = grid();
    // A quarter of a tile below the north edge keeps the point clear of the second row, so just
    // the two tiles beside the edge can claim it.
    records.points.emplace_back(g.West + g.TileWidth, g.North - 0.25 * g.TileHeight); // edge of tiles 1 and 2
    const std::vector<PrintPageEntry> pages = BuildPrintPageList(in, kUnitsPerMetre, kPrintable);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].PageNumber, 1);
    EXPECT_EQ(pages[1].PageNumber, 2);
}

TEST_F(PrintPageListTest, AGridBeyondTheLimitMakesNoTiles)
{
    in.PrintScale = 1; // 0.18 m x 0.247 m of ground per sheet
    extent(1000.0, 1000.0);
    // With a record in place, the empty list comes from the limit and not from missing records.
    // The grid would have about 5556 columns and 4049 rows, some 22 million tiles.
    recordInTile(grid(), 1);
    EXPECT_GT(grid().tiles(), MaxPrintTiles);
    EXPECT_TRUE(BuildPrintPageList(in, kUnitsPerMetre, kPrintable).empty());
}

TEST_F(PrintPageListTest, ChartWindowsPrintOneChartPageWhateverTheRange)
{
    // Differs from the print scale 1000, so the scale expected below shows that a chart page takes
    // the window's zoom.
    in.View.ZoomValue = 500;
    in.View.SectionRange = {-5.0, 120.0, 10.0, 90.0, 0.0, 0.0};
    in.View.HistogramRange = {0.0, 32.0, 0.0, 40.0, 0.0, 0.0};
    in.ProjectInformation = true;
    in.CalibrationLayers = {2};
    in.CalibrationEndValues = {0};
    for (int range : {1, 2}) {
        for (int type : {WindowTypes::SectionChart, WindowTypes::Histogram}) {
            SCOPED_TRACE(testing::Message() << "range " << range << " type " << type);
            in.Range = range;
            in.WindowType = type;
            const std::vector<PrintPageEntry> pages = BuildPrintPageList(in, kUnitsPerMetre, kPrintable);
            ASSERT_EQ(pages.size(), 3u);
            const PrintPageEntry& chart = pages[2];
            EXPECT_EQ(chart.Kind, type);
            EXPECT_EQ(chart.PageNumber, 3);
            EXPECT_EQ(chart.PageCount, 3);
            EXPECT_EQ(chart.Scale, 500);
            const int bottom = type == WindowTypes::Histogram ? 540 : 620;
            // Wider margins than on a map page: 5.5 cm on the left, and 5.4 cm (histogram) or 6.2
            // cm (section) at the bottom, which ends the area at 2430 or 2350.
            EXPECT_EQ(chart.Content, (PaperRect{550, 50, 2050, 2970 - bottom}));
            const auto& r = type == WindowTypes::Histogram ? in.View.HistogramRange : in.View.SectionRange;
            // The bounds carry the chart's axis ranges instead of coordinates: the first pair of
            // values across, the second pair upwards.
            EXPECT_EQ(chart.WestBound, r[0]);
            EXPECT_EQ(chart.EastBound, r[1]);
            EXPECT_EQ(chart.SouthBound, r[2]);
            EXPECT_EQ(chart.NorthBound, r[3]);
        }
    }
}

TEST_F(PrintPageListTest, TheCurrentWindowIsOnePageAroundItsCentreAtThePrintScale)
{
    in.Range = 1;
    in.WindowType = WindowTypes::Zsw;
    // Unlike the print scale 1000, so the two can be told apart: the ground area follows this
    // zoom, 0.18 m x 2000 = 360 m across, while Scale reports 1000.
    in.View.ZoomValue = 2000;
    in.View.CentreLongitude = 8.5;
    in.View.CentreLatitude = kLatitude;
    in.View.CosCentreLatitude = std::cos(kLatitude * RadiansPerDegree);
    const std::vector<PrintPageEntry> pages = BuildPrintPageList(in, kUnitsPerMetre, kPrintable);
    ASSERT_EQ(pages.size(), 1u);
    const PrintPageEntry& p = pages[0];
    EXPECT_EQ(p.Kind, WindowTypes::Zsw);
    EXPECT_EQ(p.PageNumber, 1);
    EXPECT_EQ(p.PageCount, 1);
    EXPECT_EQ(p.Scale, 1000);
    // 0.247 m of paper at the window's 1:2000 are 494 m of ground.
    EXPECT_NEAR((p.NorthBound - p.SouthBound) / DegreesLatitudePerMetre, 494.0, 1e-6);
    EXPECT_NEAR((p.EastBound - p.WestBound) * in.View.CosCentreLatitude / DegreesLatitudePerMetre, 360.0,
                1e-6);
    EXPECT_DOUBLE_EQ((p.WestBound + p.EastBound) / 2.0, 8.5);
}

TEST_F(PrintPageListTest, TheCacheKeyChangesWithResolutionAndPrintableSize)
{
    const PrintCacheKey a = MakePrintCacheKey(11811.0236, kPrintable);
    // The key holds whole units per metre: 11811.0236 and 11811.4 both come to 11811, so a tiny
    // difference in resolution keeps the key.
    EXPECT_EQ(a, MakePrintCacheKey(11811.4, kPrintable));
    EXPECT_NE(a, MakePrintCacheKey(23622.0472, kPrintable));
    EXPECT_NE(a, MakePrintCacheKey(11811.0236, PaperRect{0, 0, 2100, 2900}));
    EXPECT_EQ(a.UnitsPerMetre, 11811);
}

} // namespace
