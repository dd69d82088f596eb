/*
 * Checks how a record becomes a painted area in a map window. Appending links a record to its
 * predecessor on the same machine; an isolated record gives a disc, a joined one the quadrilateral
 * between its own drum line and the predecessor's. Either shape is written into two row buffers,
 * one span per pixel row with the right limit excluded, and a CellArea gives the bounds. The tests
 * go from lines, quadrilaterals and discs up to linking and whole fill areas, partly against a
 * reference walk kept in the test.
 */
#include "mapview/Footprint.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

using namespace maptest;

namespace {

// One left and one right limit per pixel row. The start value 7 marks a row as untouched, which
// differs from the emptied state that reset sets.
struct Rows
{
    explicit Rows(int h) : left(static_cast<std::size_t>(h), 7), right(static_cast<std::size_t>(h), 7) {}
    std::vector<int32_t> left;
    std::vector<int32_t> right;
    void reset(int top, int bottom)
    {
        for (int y = top; y < bottom; ++y) {
            // An emptied row has crossed limits, so the first pixel plotted wins both the min and
            // the max: pixel 4 gives 4 and 5.
            left[static_cast<std::size_t>(y)] = INT32_MAX;
            right[static_cast<std::size_t>(y)] = INT32_MIN;
        }
    }
    std::pair<int, int> at(int y) const
    {
        return {left[static_cast<std::size_t>(y)], right[static_cast<std::size_t>(y)]};
    }
};

class FootprintTest : public testing::Test
{
protected:
    void SetUp() override { data = makeProject(); }
    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;

    RecordListEntry linkOf(POSITION p) const { return entryAt(*data, p); }
};

} // namespace

TEST_F(FootprintTest, LinesPlotEveryPixelIncludingBothEnds)
{
    Rows rows(20);
    rows.reset(0, 20);
    GetLinienIndex(QPoint(9, 5), QPoint(2, 5), rows.left, rows.right, 20);
    EXPECT_EQ(rows.at(5), std::make_pair(2, 10)) << "a flat line fills its row, both ends included";

    rows.reset(0, 20);
    GetLinienIndex(QPoint(4, 2), QPoint(4, 6), rows.left, rows.right, 20);
    for (int y = 2; y <= 6; ++y)
        EXPECT_EQ(rows.at(y), std::make_pair(4, 5)) << y;
    EXPECT_EQ(rows.at(7), std::make_pair(INT32_MAX, INT32_MIN));

    rows.reset(0, 20);
    GetLinienIndex(QPoint(0, -3), QPoint(2, 25), rows.left, rows.right, 20);
    // The line is 28 rows tall and 2 columns wide: x becomes 1 at y = 4 and 2 at y = 18, so the
    // span of row 19 ends at 3.
    EXPECT_EQ(rows.at(0).first, 0);
    EXPECT_EQ(rows.at(19).second, 3) << "rows outside are skipped, x is not clipped";
}

TEST_F(FootprintTest, LinesMatchAPlainPixelByPixelWalk)
{
    // The walk as a reference: every pixel plotted on its own.
    auto reference = [](QPoint p, QPoint q, Rows& rows, int h) {
        // Walking towards rising x makes both directions of a line give the same pixels.
        if (q.x() < p.x())
            std::swap(p, q);
        const int dx = q.x() - p.x(), dy = q.y() - p.y(), a = std::abs(dy),
                  step = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
        // The error starts at half the longer side, which centres the steps: from (0, 0) to (4, 2)
        // the walk plots (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
        int e1 = a / 2, e2 = dx / 2, x = p.x(), y = p.y();
        auto plot = [&](int px, int py) {
            if (py < 0 || py >= h)
                return;
            rows.left[static_cast<std::size_t>(py)] = std::min(rows.left[static_cast<std::size_t>(py)], px);
            rows.right[static_cast<std::size_t>(py)] =
                std::max(rows.right[static_cast<std::size_t>(py)], px + 1);
        };
        plot(x, y);
        // Steep lines advance one row per step and the others one column, so no row or column is
        // left out; with dx equal to a, each step moves both ways.
        if (dx < a) {
            for (int i = 0; i < a; ++i) {
                e1 += dx;
                if (e1 >= a) {
                    e1 -= a;
                    ++x;
                }
                y += step;
                plot(x, y);
            }
        } else {
            for (int i = 0; i < dx; ++i) {
                ++x;
                e2 += a;
                if (e2 >= dx) {
                    e2 -= dx;
                    y += step;
                }
                plot(x, y);
            }
        }
    };
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        // Unsigned arithmetic wraps with a defined result, and the fixed seed repeats the sequence
        // in each run. Values start at minus a quarter of the range: 40 gives -10 to 29, so lines
        // can also begin above row 0.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range)) - range / 4;
    };
    // Short lines of every slope, then long flat ones (runs of many pixels per row).
    for (int k = 0; k < 4000; ++k) {
        const int width = k < 2000 ? 80 : 600;
        const QPoint p(next(width), next(40)), q(next(width), next(40));
        Rows got(30), want(30);
        got.reset(0, 30);
        want.reset(0, 30);
        GetLinienIndex(p, q, got.left, got.right, 30);
        reference(p, q, want, 30);
        ASSERT_EQ(got.left, want.left) << p.x() << "," << p.y() << " - " << q.x() << "," << q.y();
        ASSERT_EQ(got.right, want.right) << p.x() << "," << p.y() << " - " << q.x() << "," << q.y();
    }
}

TEST_F(FootprintTest, QuadrilateralsMatchTheirFourEdgesWalkedIntoEmptiedRows)
{
    // Parallelograms (drum lines alike at both ends) take a shorter way than other quadrilaterals: both must
    // give the rows of the four edges walked into emptied rows, whatever the rows held before.
    uint32_t seed = 987654;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range)) - range / 4;
    };
    constexpr int kWidth = 120, kHeight = 40;
    for (int k = 0; k < 6000; ++k) {
        // Starting rows run from -10 to 29, and the drum line and the move can each add up to 22,
        // so shapes can cross the upper and the lower edge of the 40 rows.
        const QPoint p1(next(kWidth), next(kHeight)), p2 = p1 + QPoint(next(30), next(30));
        const QPoint move(next(60), next(30));
        // Two in three a parallelogram, the rest any quadrilateral.
        const QPoint p4 = p1 + move;
        // Adding the same move to p1 and p2 makes opposite sides equal and keeps p1, p2, p3, p4 in
        // order round the outline.
        const QPoint p3 = k % 3 != 0 ? p2 + move : QPoint(next(kWidth), next(kHeight));
        Rows got(kHeight), want(kHeight);
        for (int y = 0; y < kHeight; ++y) {
            // Arbitrary old limits: a row that is not emptied before the edges are entered would
            // keep them and differ from the reference.
            got.left[static_cast<std::size_t>(y)] = next(kWidth);
            got.right[static_cast<std::size_t>(y)] = next(kWidth);
        }
        const CellArea a = GetLeftViereckIndex(p1, p2, p3, p4, got.left, got.right, kWidth, kHeight);
        const int top = std::max(std::min({p1.y(), p2.y(), p3.y(), p4.y()}), 0);
        const int bottom = std::min(std::max({p1.y(), p2.y(), p3.y(), p4.y()}) + 1, kHeight);
        if (a.isEmpty())
            continue;
        EXPECT_EQ(a.Top, top);
        EXPECT_EQ(a.Bottom, bottom);
        want.reset(top, bottom);
        for (const auto& [from, to] : {std::pair{p1, p2}, {p2, p3}, {p3, p4}, {p4, p1}})
            GetLinienIndex(from, to, want.left, want.right, kHeight);
        for (int y = top; y < bottom; ++y)
            ASSERT_EQ(got.at(y), want.at(y))
                << "row " << y << " of " << p1.x() << "," << p1.y() << " " << p2.x() << "," << p2.y() << " "
                << p3.x() << "," << p3.y() << " " << p4.x() << "," << p4.y();
    }
}

TEST_F(FootprintTest, QuadrilateralOutsideTheWindowIsEmptyAndLeavesTheRows)
{
    struct Case
    {
        const char* legend;
        QPoint p[4];
    };
    const Case cases[] = {
        {"left", {{-30, 2}, {-10, 2}, {-10, 8}, {-30, 8}}},
        {"right", {{50, 2}, {60, 2}, {60, 8}, {50, 8}}},
        {"above", {{2, -9}, {8, -9}, {8, -1}, {2, -1}}},
        {"below", {{2, 20}, {8, 20}, {8, 25}, {2, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        Rows rows(20);
        const CellArea a = GetLeftViereckIndex(c.p[0], c.p[1], c.p[2], c.p[3], rows.left, rows.right, 40, 20);
        EXPECT_TRUE(a.isEmpty());
        EXPECT_EQ(a, CellArea{});
        for (int y = 0; y < 20; ++y)
            EXPECT_EQ(rows.at(y), std::make_pair(7, 7));
    }
}

TEST_F(FootprintTest, QuadrilateralCoversItsBoundary)
{
    Rows rows(30);
    const CellArea a =
        GetLeftViereckIndex({10, 5}, {20, 5}, {20, 12}, {10, 12}, rows.left, rows.right, 40, 30);
    // Left, top, right, bottom: columns 10 to 20 and rows 5 to 12 are covered, so the excluded
    // limits are 21 and 13.
    EXPECT_EQ(a, (CellArea{10, 5, 21, 13}));
    for (int y = 5; y <= 12; ++y)
        EXPECT_EQ(rows.at(y), std::make_pair(10, 21));

    // A tilted one: each row spans from the left edge to the right edge.
    const CellArea t =
        GetLeftViereckIndex({10, 0}, {20, 10}, {10, 20}, {0, 10}, rows.left, rows.right, 40, 30);
    EXPECT_EQ(t, (CellArea{0, 0, 21, 21}));
    EXPECT_EQ(rows.at(0), std::make_pair(10, 11));
    EXPECT_EQ(rows.at(10), std::make_pair(0, 21));
    EXPECT_EQ(rows.at(15), std::make_pair(5, 16));
}

TEST_F(FootprintTest, DiscsOfRadiusOneAndTwo)
{
    Rows rows(30);
    CellArea a = GetLeftKreisIndex({10, 10}, {11, 10}, rows.left, rows.right, 40, 30);
    EXPECT_EQ(a, (CellArea{9, 9, 12, 12}));
    EXPECT_EQ(rows.at(10), std::make_pair(10, 11)) << "radius 1 covers the centre pixel alone";
    EXPECT_EQ(rows.at(9), std::make_pair(INT32_MAX, INT32_MIN));
    EXPECT_EQ(rows.at(11), std::make_pair(INT32_MAX, INT32_MIN));

    a = GetLeftKreisIndex({8, 10}, {12, 10}, rows.left, rows.right, 40, 30);
    // The bounds are the centre plus and minus the radius, one pixel more on each side than is
    // painted: radius 2 gives columns 8 to 12, while the spans cover 9 to 11.
    EXPECT_EQ(a, (CellArea{8, 8, 13, 13}));
    for (int y = 9; y <= 11; ++y)
        EXPECT_EQ(rows.at(y), std::make_pair(9, 12)) << y;
    EXPECT_EQ(rows.at(8), std::make_pair(INT32_MAX, INT32_MIN));
    EXPECT_EQ(rows.at(12), std::make_pair(INT32_MAX, INT32_MIN));
}

TEST_F(FootprintTest, LargeDiscIsSymmetricAndSpansTheDrumLine)
{
    Rows rows(60);
    const CellArea a = GetLeftKreisIndex({40, 30}, {20, 30}, rows.left, rows.right, 60, 60);
    EXPECT_EQ(a, (CellArea{20, 20, 41, 41}));
    EXPECT_EQ(rows.at(30), std::make_pair(21, 40)) << "the widest row reaches radius - 1 either side";
    // The spans checked fit dx * dx + dy * dy < 100: nine rows from the centre leaves 19, so dx
    // reaches 4; in the centre row dx reaches 9, and ten rows away nothing is left.
    EXPECT_EQ(rows.at(21), std::make_pair(30 - 4, 30 + 5));
    EXPECT_EQ(rows.at(20), std::make_pair(INT32_MAX, INT32_MIN));
    EXPECT_EQ(rows.at(40), std::make_pair(INT32_MAX, INT32_MIN));
    for (int d = 1; d < 10; ++d) {
        SCOPED_TRACE(d);
        const auto up = rows.at(30 - d);
        const auto down = rows.at(30 + d);
        EXPECT_EQ(up, down);
        EXPECT_EQ(30 - up.first, up.second - 1 - 30) << "each row is centred";
        EXPECT_LE(up.first, 30 - 4);
    }
}

TEST_F(FootprintTest, DrumLineIsAtLeastTenPixelsAndLiesAcrossTheHeading)
{
    GraphicWindowState s;
    setupWindow(s, 200, 200, WindowTypes::Passes);
    RecordListEntry e{};
    e.Record = recordAt(0, 0);
    e.Heading = IsolatedHeading;
    DrumLine d = GetSenkrechte(s, e);
    // The line is 20 pixels long and centred on the record at (100, 100), with A on the right of
    // the direction of travel.
    EXPECT_EQ(d.A, QPoint(110, 100)) << "a 2 m drum at 10 pixels per metre, travelling north";
    EXPECT_EQ(d.B, QPoint(90, 100));

    e.Record.Bandagenbreite = 0;
    e.Heading = 0.0f; // travelling east: the drum line runs north, A on the south side
    d = GetSenkrechte(s, e);
    // A width of 0 falls back to the minimum of 10 pixels, 5 on either side; y grows downwards, so
    // 105 is the south end.
    EXPECT_EQ(d.A, QPoint(100, 105));
    EXPECT_EQ(d.B, QPoint(100, 95));

    // The erase rectangle lies ahead: east of a drum line travelling east.
    const CellArea erase = GetBereichZumLoeschen(s, e);
    // The area reaches 5 pixels ahead of the line, columns 100 to 105, over the line's own rows 95
    // to 105.
    EXPECT_EQ(erase, (CellArea{100, 95, 106, 106}));
}

TEST_F(FootprintTest, LinkBitsFollowDistanceAndTurn)
{
    struct Case
    {
        const char* legend;
        double n1, e1, n2, e2; // second and third record, metres from the first at (0, 0)
        // Expected link bits: 0 for isolated, 1 for joined to an isolated predecessor, 2 for
        // joined to one that was itself joined.
        int link2, link3;
    };
    const double a59 = 59.0 * std::numbers::pi / 180, a61 = 61.0 * std::numbers::pi / 180;
    const Case cases[] = {
        {"close steps join", 1.0, 0.0, 2.0, 0.0, 1, 2},
        {"4.99 m joins", 4.99, 0.0, 9.98, 0.0, 1, 2},
        {"5.01 m is isolated", 5.01, 0.0, 10.02, 0.0, 0, 0},
        {"a turn of 59 degrees keeps the join", 1.0, 0.0, 1.0 + std::cos(a59), std::sin(a59), 1, 2},
        {"a turn of 61 degrees isolates", 1.0, 0.0, 1.0 + std::cos(a61), std::sin(a61), 1, 0},
        {"a reversal isolates", 1.0, 0.0, 0.0, 0.0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        data = makeProject();
        const POSITION p0 = append(*data, filter, recordAt(0, 0));
        const POSITION p1 = append(*data, filter, recordAt(c.n1, c.e1));
        const POSITION p2 = append(*data, filter, recordAt(c.n2, c.e2));
        EXPECT_EQ(LinkBits(entryAt(*data, p0).Record), 0);
        // The predecessor of the second record is isolated and has no track to turn from, so the
        // distance alone decides here; the turn matters from the third record on.
        EXPECT_EQ(LinkBits(entryAt(*data, p1).Record), c.link2);
        EXPECT_EQ(LinkBits(entryAt(*data, p2).Record), c.link3);
    }
}

TEST_F(FootprintTest, ZeroStepJoinsAnIsolatedPredecessorOnly)
{
    const POSITION p0 = append(*data, filter, recordAt(0, 0));
    const POSITION p1 = append(*data, filter, recordAt(0, 0));
    EXPECT_EQ(LinkBits(entryAt(*data, p1).Record), 1);
    EXPECT_FLOAT_EQ(float(entryAt(*data, p1).Heading), 0.0f) << "the bearing of a zero step is pi/2";
    const POSITION p2 = append(*data, filter, recordAt(0, 0));
    EXPECT_EQ(LinkBits(entryAt(*data, p2).Record), 0) << "a zero step leaves the turn undefined";
    EXPECT_EQ(LinkBits(entryAt(*data, p0).Record), 0);
}

TEST_F(FootprintTest, IsolatedPredecessorTurnsToTheJoiningRecord)
{
    const POSITION p0 = append(*data, filter, recordAt(0, 0));
    EXPECT_FLOAT_EQ(float(entryAt(*data, p0).Heading), IsolatedHeading);
    const POSITION p1 = append(*data, filter, recordAt(0, 1.0)); // one metre east
    // A heading is the bearing from north less a quarter turn, so travelling east gives 0. The
    // isolated predecessor takes the same heading, which means that appending a record can change
    // an entry already stored.
    const float heading = entryAt(*data, p1).Heading;
    EXPECT_NEAR(heading, 0.0f, 1e-6f) << "bearing east minus a quarter turn";
    EXPECT_FLOAT_EQ(float(entryAt(*data, p0).Heading), heading);

    // Another machine's records never join this one's.
    const POSITION other = append(*data, filter, recordAt(0, 0.5, 2));
    EXPECT_EQ(LinkBits(entryAt(*data, other).Record), 0);
}

TEST_F(FootprintTest, FillAreaOfAJoinedRecordIsTheQuadrilateralBetweenDrumLines)
{
    GraphicWindowState s;
    setupWindow(s, 200, 200, WindowTypes::Passes);
    const POSITION p0 = append(*data, filter, recordAt(0, 0));
    const POSITION p1 = append(*data, filter, recordAt(1.0, 0));
    const CellArea disc = GetBereichZumAusfuellen(s, *data, entryAt(*data, p0));
    EXPECT_EQ(disc, (CellArea{90, 90, 111, 111}));
    const CellArea quad = GetBereichZumAusfuellen(s, *data, entryAt(*data, p1));
    // One metre north is 10 pixels up, so the two drum lines lie in rows 90 and 100, both
    // included, and the bottom limit is 101.
    EXPECT_EQ(quad, (CellArea{90, 90, 111, 101}));
    for (int y = 90; y <= 100; ++y)
        EXPECT_EQ(s.RowLeft[static_cast<std::size_t>(y)], 90);

    // A joined record whose machine node is stale paints nothing.
    RecordListEntry stale = entryAt(*data, p1);
    // Only the copy is changed. The predecessor's drum line is found through the machine node, so
    // without a matching node there is no second side for a quadrilateral.
    stale.MachinePosition = 999;
    EXPECT_TRUE(GetBereichZumAusfuellen(s, *data, stale).isEmpty());
}

TEST_F(FootprintTest, DrumLinesOfAGentleCurveAreTheOnesEachRecordGivesAlone)
{
    // Headings drifting by a fraction of a pixel per record, drum widths changing now and then: the lines a
    // fill shape reuses from record to record are the ones worked out afresh.
    for (const double rotation : {NorthUpRotation, NorthUpRotation + 0.3, 2.0}) {
        SCOPED_TRACE(rotation);
        data = makeProject();
        GraphicWindowState s;
        setupWindow(s, 400, 400, WindowTypes::Passes, 250, rotation);
        POSITION before = 0;
        for (int i = 0; i < 600; ++i) {
            // Steps of 0.25 m on a circle of 10 m radius turn by 0.025 radians each, far too
            // little to isolate a record; 600 of them make about 15 radians, more than two full
            // rounds, so the drum line sweeps through all directions.
            const double angle = i * 0.25 / 10.0;
            MeasurementRecord r = recordAt(10.0 * std::sin(angle), 10.0 - 10.0 * std::cos(angle));
            // The first 100 of each 150 records share one width, and the next 50 change it from
            // record to record, so a reused line has to depend on the width as well as on the
            // heading.
            r.Bandagenbreite = static_cast<int16_t>(i % 150 < 100 ? 2000 : 1370 + i % 7);
            const POSITION p = append(*data, filter, r);
            const FootprintShape shape = FillShape(s, *data, entryAt(*data, p));
            const DrumLine now = GetSenkrechte(s, entryAt(*data, p));
            ASSERT_EQ(shape.corners[0], now.A) << i;
            ASSERT_EQ(shape.corners[1], now.B) << i;
            // The first record has no predecessor and gives no quadrilateral, so before is not
            // read while it is still 0.
            if (shape.kind == FootprintShape::Kind::Quad) {
                // Read after the append, because joining may have turned an isolated predecessor.
                const DrumLine prev = GetSenkrechte(s, entryAt(*data, before));
                // B comes before A so that the corners go round the outline; the other order would
                // make two sides cross.
                ASSERT_EQ(shape.corners[2], prev.B) << i;
                ASSERT_EQ(shape.corners[3], prev.A) << i;
            }
            before = p;
        }
    }
}
