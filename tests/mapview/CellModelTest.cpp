/*
 * Paints made-up roller records into a 200 by 200 cell window and checks the value layers and the
 * pixels that come out. A test opens a window of one type with window(), appends records to the
 * project data, paints them through PaintRecord or the MapBereich calls, and reads cells back with
 * l() and dib(). The fixture members are shared state, so order counts: HistogramKind and palettes
 * must be set before window(), and a record must be appended before it is painted. Whether a
 * record joins its predecessor depends on what was appended earlier, so tests steer this with
 * machine numbers and far-off records.
 */
#include "mapview/CellModel.h"

#include "MapTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <bit>
#include <stdexcept>

using namespace maptest;

namespace {

class CellModelTest : public testing::Test
{
protected:
    void SetUp() override { data = makeProject(); }

    // A histogram takes the palette of the end value that HistogramKind selects. The kind is
    // clamped to 0 to 9 for this lookup alone, so 12 uses the palette of kind 9 and -1 that of
    // kind 0, while s.HistogramKind keeps its raw value. The class colours are taken from the
    // palette at this moment, so a test that changes a palette does so before calling window().
    void window(int type)
    {
        setupWindow(s, 200, 200, type);
        const int legend = type == WindowTypes::Histogram
                               ? WindowTypes::FirstEndValue + std::clamp(s.HistogramKind, 0, 9)
                               : type;
        s.ClassColours = ClassColoursFromLegend(data->LegendPalettes[static_cast<std::size_t>(legend)]);
    }
    // Appending puts the record in the list without painting it. Some tests rely on that to create
    // a neighbour that changes how other records link, or a successor for a take-back.
    POSITION add(const MeasurementRecord& r) { return append(*data, filter, r); }
    int paint(POSITION p) { return model.PaintRecord(s, *data, p); }
    // Expects a return of 1, which means the record was accepted, not that cells were filled: the
    // void content window also returns 1 and stays empty.
    POSITION paintAt(double north, double east, uint8_t machine = 1)
    {
        const POSITION p = add(recordAt(north, east, machine));
        EXPECT_EQ(paint(p), 1);
        return p;
    }
    // Layer 0 holds the position of the last record on the cell, with 0 for an empty cell, and
    // layer 1 the record before it. Layers 2 and 3 depend on the window type: layer 2 is the pass
    // count, a pixel colour, a raw value, float bits or a packed word, and layer 3 is the previous
    // value where the type keeps one.
    uint32_t l(int k, int x, int y) const { return CellLayer(s, k, x, y); }
    // The pixel as the window shows it: pending pixels are brought up to date before a blit.
    uint32_t dib(int x, int y)
    {
        SettlePendingPixels(s);
        return DibPixel(s, x, y);
    }
    // Cells of the disc of a record at the centre (a 2 m drum at 10 pixels per metre).
    int discCells()
    {
        // One left and one right bound per window row. A row's cells run from left up to but not
        // including right, and the rows from Top up to but not including Bottom. A row the disc
        // misses may have right below left, so its count is floored at 0, and the subtraction is
        // done in 64 bits so that extreme bounds cannot overflow.
        std::vector<int32_t> left(200), right(200);
        const CellArea a = GetLeftKreisIndex({110, 100}, {90, 100}, left, right, 200, 200);
        int n = 0;
        for (int y = a.Top; y < a.Bottom; ++y)
            n += static_cast<int>(std::max<int64_t>(0, int64_t(right[static_cast<std::size_t>(y)]) -
                                                           left[static_cast<std::size_t>(y)]));
        return n;
    }

    // Counts the disc's cells in the rows from and to, both inclusive, cut to the rows the disc
    // really has. The joined-record test uses it to find the overlap of disc and quadrilateral.
    int discCellsInRows(int from, int to)
    {
        std::vector<int32_t> left(200), right(200);
        const CellArea a = GetLeftKreisIndex({110, 100}, {90, 100}, left, right, 200, 200);
        int n = 0;
        for (int y = std::max(a.Top, from); y <= std::min(a.Bottom - 1, to); ++y)
            n += static_cast<int>(std::max<int64_t>(0, int64_t(right[static_cast<std::size_t>(y)]) -
                                                           left[static_cast<std::size_t>(y)]));
        return n;
    }

    std::unique_ptr<GlobalDataBlock> data;
    GraphicWindowState s;
    CellModel model;
    FilterSettings filter;
};

} // namespace

TEST_F(CellModelTest, IsolatedRecordPaintsItsDisc)
{
    window(WindowTypes::Passes);
    const POSITION p = paintAt(0, 0);
    const uint32_t one = pixelOf(kSeriesA, 1);
    // The disc has a radius of 10 cells around (100, 100) and its edge is outside. (104, 91) lies
    // inside because 4² + 9² = 97 is below 100; in the list further down (95, 91) gives 106 and
    // (90, 100) exactly 100, so both stay empty.
    for (const QPoint c :
         {QPoint(100, 100), QPoint(91, 100), QPoint(109, 100), QPoint(100, 91), QPoint(104, 91)}) {
        SCOPED_TRACE(testing::Message() << c.x() << ", " << c.y());
        EXPECT_EQ(l(0, c.x(), c.y()), p);
        EXPECT_EQ(l(1, c.x(), c.y()), 0u);
        EXPECT_EQ(l(2, c.x(), c.y()), 1u);
        EXPECT_EQ(dib(c.x(), c.y()), one);
    }
    for (const QPoint c :
         {QPoint(90, 100), QPoint(110, 100), QPoint(100, 90), QPoint(95, 91), QPoint(92, 92)}) {
        SCOPED_TRACE(testing::Message() << c.x() << ", " << c.y());
        EXPECT_EQ(l(0, c.x(), c.y()), 0u);
        EXPECT_EQ(dib(c.x(), c.y()), WhitePixel);
    }
    const int n = discCells();
    // A circle of radius 10 has an area of about 314, so this lower bound keeps the equalities
    // below from passing on an almost empty disc.
    EXPECT_GT(n, 250);
    EXPECT_EQ(paintedCells(s), n);
    EXPECT_EQ(s.CoveredCells.load(), n);
    EXPECT_EQ(s.PassSum.load(), n);
}

TEST_F(CellModelTest, JoinedRecordPaintsTheQuadrilateralAndTheUnionHasOnePass)
{
    window(WindowTypes::Passes);
    const POSITION p0 = paintAt(0, 0);
    const POSITION p1 = paintAt(1.0, 0);
    ASSERT_EQ(LinkBits(entryAt(*data, p1).Record), 1);

    // The quadrilateral: rows 90 to 100, columns 90 to 110.
    for (int y = 90; y <= 100; ++y)
        for (int x = 90; x <= 110; ++x)
            ASSERT_EQ(l(0, x, y), p1) << x << ", " << y;
    // The new record lies 10 cells north, at row 90, and rows grow southwards. Its quadrilateral
    // ends at the old drum line in row 100, so row 105 still belongs to the first disc.
    EXPECT_EQ(l(0, 100, 105), p0) << "the disc's rear half stays";
    // In the overlap the joined record replaced the disc's pass.
    EXPECT_EQ(l(2, 100, 95), 1u);
    // Joining replaces the disc's pass instead of stacking on it, so no earlier record is kept for
    // the cell.
    EXPECT_EQ(l(1, 100, 95), 0u);

    const int union_ = paintedCells(s);
    // Unlike the disc, the quadrilateral includes its edges: 21 columns by 11 rows make 231 cells.
    // The disc's cells in rows 90 to 100 lie within it and are subtracted so that they count once.
    EXPECT_EQ(union_, discCells() + 21 * 11 - discCellsInRows(90, 100));
    EXPECT_EQ(s.CoveredCells.load(), union_);
    EXPECT_EQ(s.PassSum.load(), union_);
    for (int y = 80; y < 120; ++y) {
        for (int x = 80; x < 120; ++x) {
            if (l(0, x, y) != 0) {
                ASSERT_EQ(l(2, x, y), 1u) << x << ", " << y;
            }
        }
    }
}

TEST_F(CellModelTest, JoinedChainReplacesPassesAndAnotherDriveAddsThem)
{
    window(WindowTypes::Passes);
    paintAt(0, 0);
    paintAt(1.0, 0);
    const POSITION p2 = paintAt(2.0, 0);
    // LinkBits is 0 for an isolated record, 1 for the first one joined to it and 2 for the next in
    // the chain.
    ASSERT_EQ(LinkBits(entryAt(*data, p2).Record), 2);
    EXPECT_EQ(l(2, 100, 90), 1u) << "the shared drum line of two quadrilaterals has one pass";
    EXPECT_EQ(l(0, 100, 90), p2);
    const int covered = s.CoveredCells.load();
    EXPECT_EQ(s.PassSum.load(), covered);

    // A second roller over the start adds a pass.
    paintAt(0, 0, 2);
    // The second roller's disc falls wholly on cells that are already covered. CoveredCells
    // therefore stays as it was, while PassSum grows by one for each cell of the disc.
    EXPECT_EQ(l(2, 100, 100), 2u);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesA, 2));
    EXPECT_EQ(s.CoveredCells.load(), covered);
    EXPECT_EQ(s.PassSum.load(), covered + discCells());
}

TEST_F(CellModelTest, IsolatedRecordAddsAPassOverItsOwnMachinesCells)
{
    window(WindowTypes::Passes);
    paintAt(0, 0);
    paintAt(1.0, 0);
    const POSITION back = paintAt(0, 0); // a reversal: isolated although near
    ASSERT_EQ(LinkBits(entryAt(*data, back).Record), 0);
    EXPECT_EQ(l(2, 100, 100), 2u);
    EXPECT_EQ(l(2, 100, 95), 2u);
    EXPECT_EQ(l(0, 100, 95), back);
    // An added pass keeps the earlier record in layer 1, in contrast to a join, which leaves that
    // layer at 0.
    EXPECT_NE(l(1, 100, 95), 0u);
}

TEST_F(CellModelTest, ErasePartOfAJoinTakesTheDiscBackAheadOfTheDrumLine)
{
    window(WindowTypes::Passes);
    paintAt(0, 0);
    const POSITION p1 = paintAt(0.5, 0); // 5 pixels: the disc reaches beyond the new drum line
    ASSERT_EQ(LinkBits(entryAt(*data, p1).Record), 1);
    // The new drum line is at row 95, but the first disc reaches up to row 91. The join has to
    // empty rows 91 to 94 again, or the map would show compaction ahead of the drum. The emptied
    // cell takes the colour of class 0, not white.
    EXPECT_EQ(l(0, 100, 92), 0u) << "ahead of the drum line the disc is gone";
    EXPECT_EQ(l(2, 100, 92), 0u);
    EXPECT_EQ(dib(100, 92), pixelOf(kSeriesA, 0));
    EXPECT_EQ(l(0, 100, 96), p1);
    EXPECT_EQ(l(2, 100, 96), 1u);
    EXPECT_EQ(s.PassSum.load(), s.CoveredCells.load());
    EXPECT_EQ(s.CoveredCells.load(), paintedCells(s));
}

TEST_F(CellModelTest, PassClassesWithAndWithoutHalving)
{
    struct Case
    {
        int passes;
        bool halve;
        int expectedClass;
    };
    // Without halving the class is the pass count, capped at 17. With halving it is half the count
    // rounded up, under the same cap: 3 passes give 2, 32 give 16, and both 33 and 40 give 17.
    const Case cases[] = {{1, false, 1}, {2, false, 2}, {17, false, 17}, {18, false, 17}, {1, true, 1},
                          {2, true, 1},  {3, true, 2},  {32, true, 16},  {33, true, 17},  {40, true, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passes << (c.halve ? " halved" : ""));
        data = makeProject();
        window(WindowTypes::Passes);
        for (int k = 0; k < c.passes; ++k) {
            // Halving is switched on just for the last paint. The layer must still hold the full
            // count, which shows that the setting affects the choice of colour and not the stored
            // passes.
            data->SettingSlots.setInt(ProjectSettings::HalvePassCount, c.halve && k + 1 == c.passes ? 1 : 0);
            paintAt(0, 0);
            add(recordAt(0, 8.0)); // far away: the next record at the centre is isolated again
        }
        EXPECT_EQ(l(2, 100, 100), static_cast<uint32_t>(c.passes));
        EXPECT_EQ(dib(100, 100), pixelOf(kSeriesA, c.expectedClass));
        EXPECT_EQ(s.PassSum.load(), c.passes * discCells());
    }
}

TEST_F(CellModelTest, ZswWindowColoursByClassOrJump)
{
    window(WindowTypes::Zsw);
    MeasurementRecord r = recordAt(0, 0);
    // ZSW is stored in tenths. The range 0 to 16 has 16 classes of width 1, and a value on a
    // boundary belongs to the upper one: 8.0 gives 1 + 8 = 9, while 7.9 gives 8.
    r.ZSW = 80; // 8.0: class 9 of 0 to 16
    const POSITION p = add(r);
    ASSERT_EQ(paint(p), 1);
    const uint32_t nine = pixelOf(kSeriesB, 9);
    // In this window layer 2 stores the finished pixel colour, not the measured value or a pass
    // count.
    EXPECT_EQ(l(2, 100, 100), nine);
    EXPECT_EQ(dib(100, 100), nine);

    r = recordAt(0, 0, 2);
    r.ZSW = 79; // 7.9: class 8
    ASSERT_EQ(paint(add(r)), 1);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesB, 8));
    EXPECT_EQ(l(3, 100, 100), nine) << "the previous colour";

    data->SettingSlots.setInt(ProjectSettings::JumpModeColourOn, 1);
    data->SettingSlots.setRaw(ProjectSettings::JumpModeColour, 0x00ABCDEF);
    // A third machine number keeps this record isolated, so it paints the disc over the centre
    // again.
    r = recordAt(0, 0, 0);
    r.QlmStatus = 0x2;
    ASSERT_EQ(paint(add(r)), 1);
    EXPECT_EQ(dib(100, 100), 0x00ABCDEFu) << "the jump colour is a pixel value as it stands";
}

TEST_F(CellModelTest, DegreeWindowChainsTheFallbackFromThePaverDegree)
{
    window(WindowTypes::CompactionDegree);
    paintAt(0, 0);
    // Degrees are kept in tenths of a percent in the low 16 bits, with the pass count above them.
    // With no model to call, the fallback adds a tenth of the gap to 1030: 840 + 190 / 10 = 859.
    EXPECT_EQ(l(2, 100, 100) & 0xFFFFu, 859u) << "84.0 % closes a tenth of its gap to 103.0 %";
    EXPECT_EQ(l(2, 100, 100) >> 16, 1u);
    // On the first pass the previous value is the paver's degree, which is where the chain of
    // fallbacks starts.
    EXPECT_EQ(l(3, 100, 100) & 0xFFFFu, 840u);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesB, 1)) << "85.9 % in 85 to 101";
    const int32_t* f = model.ModelInput.Fields;
    EXPECT_EQ(f[ModelRecord::VerdIn], 840);
    EXPECT_EQ(f[ModelRecord::Ue], 1);
    EXPECT_EQ(f[ModelRecord::PaverDegree], 840);
    EXPECT_EQ(f[ModelRecord::Temp], 1400);
    EXPECT_EQ(f[ModelRecord::Vost], 1);
    EXPECT_EQ(f[ModelRecord::Thickness], 100);
    EXPECT_EQ(f[ModelRecord::Resistance], 50);
    EXPECT_EQ(model.MeanPassesX100, 100);

    paintAt(0, 0, 2);
    // The second pass starts from the first result, not from the paver: 859 + 171 / 10 = 876 after
    // the fraction is dropped. That is 87.6 %, the third class of width 1 above 85.
    EXPECT_EQ(l(2, 100, 100) & 0xFFFFu, 876u);
    EXPECT_EQ(l(2, 100, 100) >> 16, 2u);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesB, 3));
    EXPECT_EQ(model.ModelInput.Fields[ModelRecord::Ue], 2);
}

TEST_F(CellModelTest, APaverDegreeFromAFileThatIsNoNumberOrHugeIsClampedBeforeItBecomesAnInteger)
{
    const struct
    {
        const char* legend;
        double degree;
        int32_t expected;
    } rows[] = {{"NaN", std::nan(""), 0},
                {"huge", 1e300, std::numeric_limits<int32_t>::max()},
                {"hugely negative", -1e300, std::numeric_limits<int32_t>::min()}};
    window(WindowTypes::CompactionDegree);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.legend);
        for (LayerEntry& layer : data->Layers)
            layer.DegreeAfterPaver = row.degree;
        paintAt(0, 0);
        EXPECT_EQ(model.ModelInput.Fields[ModelRecord::PaverDegree], row.expected);
    }
}

TEST_F(CellModelTest, DegreeWindowTakesTheModelsResultCappedAt103Percent)
{
    struct Case
    {
        const char* legend;
        int result;
        int returned; // the binding's verdict: 0 computed, else failed
        uint32_t degree;
        int colourClass;
    };
    // The computed 0 must not be mistaken for a missing result. 2000 is held at 1030, which lies
    // above the legend's top and so gets class 17. Both failures ignore the offered 950 and give
    // the 859 of the fallback.
    const Case cases[] = {
        {"a computed 0 gives 0", 0, 0, 0, 0},       {"above 103 % is capped", 2000, 0, 1030, 17},
        {"a computed 95.0 %", 950, 0, 950, 11},     {"a failed call falls back", 950, 16, 859, 1},
        {"no library falls back", 950, -1, 859, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        data = makeProject();
        window(WindowTypes::CompactionDegree);
        model.CallModel = [&c](ModelRecord& m) {
            m.Fields[ModelRecord::VerdOut] = c.returned != 0 ? m.Fields[ModelRecord::VerdIn] : c.result;
            // The error field is 16 even in the cases that succeed, so the test fails if the model
            // judges a call by this field instead of by the returned value.
            m.Fields[ModelRecord::Fehlernr] = 16; // the library's count after an earlier failure
            m.Fields[ModelRecord::Version] = 200;
            return c.returned;
        };
        paintAt(0, 0);
        EXPECT_EQ(l(2, 100, 100) & 0xFFFFu, c.degree);
        EXPECT_EQ(dib(100, 100), pixelOf(kSeriesB, c.colourClass));
    }
}

TEST_F(CellModelTest, PriorityCellThatReachedClassTwoKeepsItsColour)
{
    data->SettingSlots.setFloat(ProjectSettings::PriorityStartDegree, 84.0f);
    window(WindowTypes::Priority);
    paintAt(0, 0); // no model: 85.9 % at 140 C on the first pass
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesC, 4));
    // The layer word packs three things: the degree in the low 16 bits, a flag in bit 16 that the
    // cell has reached class 2, and the pass count from bit 17 up.
    EXPECT_EQ(l(2, 100, 100) >> 17, 1u) << "pass count in bits 17 and up";
    EXPECT_EQ(l(2, 100, 100) & 0x10000u, 0u);

    int result = 990;
    // Captures result by reference, so the later change to 500 takes effect without installing a
    // new callback.
    model.CallModel = [&result](ModelRecord& m) {
        m.Fields[ModelRecord::VerdOut] = result;
        m.Fields[ModelRecord::Fehlernr] = 0;
        return 0;
    };
    MeasurementRecord hot = recordAt(0, 0, 2);
    hot.Temperatur = 1700;
    ASSERT_EQ(paint(add(hot)), 1);
    // The expected class is also asked for directly, with temperature in tenths, pass count and
    // degree, to show that the inputs really lead to class 2.
    EXPECT_EQ(model.PriorityClass(1700, 2, 990), 2);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesC, 2));
    EXPECT_NE(l(2, 100, 100) & 0x10000u, 0u);

    result = 500;
    ASSERT_EQ(paint(add(recordAt(0, 0, 0))), 1);
    // On its own the third pass would be class 4. The flag in bit 16 holds the colour at class 2,
    // while the degree and the pass count in the same word still move on.
    EXPECT_EQ(model.PriorityClass(1400, 3, 500), 4);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesC, 2)) << "class 2 stays";
    EXPECT_EQ(l(2, 100, 100) & 0xFFFFu, 500u);
    EXPECT_EQ(l(2, 100, 100) >> 17, 3u);
}

TEST_F(CellModelTest, PriorityWindowClassesCellsByTheTableOfTheProfile)
{
    // The temporary home must exist before the table is saved, as the table goes to the user's
    // profile.
    TempHome home;
    PriorityTable table = PriorityTable::defaults();
    table.ClassLimits = {1000, 2000, 3000}; // no product of the default factors reaches 1000: class 1
    ASSERT_TRUE(table.save());
    // The fixture's model was already constructed before the table was saved, so the test needs
    // one created afterwards.
    CellModel fromProfile;
    data->SettingSlots.setFloat(ProjectSettings::PriorityStartDegree, 84.0f);
    window(WindowTypes::Priority);
    const POSITION p = add(recordAt(0, 0)); // by the defaults class 4 (see above)
    ASSERT_EQ(fromProfile.PaintRecord(s, *data, p), 1);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesC, 1));
}

TEST_F(CellModelTest, ChangeWindowShowsUnknownUntilThereIsAPreviousValue)
{
    window(WindowTypes::ZswChange);
    data->UnknownValueColour = 0x00808080;
    MeasurementRecord r = recordAt(0, 0);
    r.ZSW = 100;
    ASSERT_EQ(paint(add(r)), 1);
    EXPECT_EQ(dib(100, 100), 0x00808080u) << "one pass has no change";
    r = recordAt(0, 0, 2);
    r.ZSW = 110;
    ASSERT_EQ(paint(add(r)), 1);
    // A change of +10 % lies 26 above the lower end of -16, and each of the 16 classes is 2 wide:
    // 26 / 2 + 1 = 14.
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesB, 14)) << "+10 % in -16 to 16";
    EXPECT_EQ(l(2, 100, 100), 110u);
    EXPECT_EQ(l(3, 100, 100), 100u);

    // A new project and window drop the earlier values. The unknown colour belongs to the project
    // data and so must be set again.
    data = makeProject();
    window(WindowTypes::ZswChange);
    data->UnknownValueColour = 0x00808080;
    r = recordAt(0, 0);
    r.ZSW = 0;
    ASSERT_EQ(paint(add(r)), 1);
    r = recordAt(0, 0, 2);
    r.ZSW = -50;
    ASSERT_EQ(paint(add(r)), 1);
    // A relative change from 0 would divide by zero, so the cell shows the unknown colour although
    // it has a previous value.
    EXPECT_EQ(dib(100, 100), 0x00808080u) << "a previous ZSW of 0";
    EXPECT_EQ(l(2, 100, 100), static_cast<uint32_t>(-50)) << "sign-extended";
}

TEST_F(CellModelTest, AltitudeAndEndValueWindowsColourByTheirLegends)
{
    window(WindowTypes::Altitude);
    MeasurementRecord r = recordAt(0, 0);
    r.Altitude = 150.0f;
    ASSERT_EQ(paint(add(r)), 1);
    // This window keeps the float's bit pattern in the integer layer, so it must be read back with
    // bit_cast and not by a numeric conversion.
    EXPECT_EQ(std::bit_cast<float>(l(2, 100, 100)), 150.0f);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesB, 3));

    data = makeProject();
    window(WindowTypes::AltitudeRelative);
    // The relative altitude is the record's altitude minus the design height: 150 - 148 = 2. In
    // classes of width 1 from -7 that is 9 steps up, hence class 10.
    model.DesignHeightAt = [](const GraphicWindowState&, const RecordListEntry&) { return 148.0; };
    ASSERT_EQ(paint(add(r)), 1);
    EXPECT_EQ(std::bit_cast<float>(l(2, 100, 100)), 2.0f);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesB, 10)) << "2 m in -7 to 9";

    data = makeProject();
    window(WindowTypes::FirstEndValue);
    data->AlternativeValues[0].Source = 1; // ZSW
    data->Layers[1].Slope[0] = 2.0;
    data->Layers[1].Offset[0] = 1.0;
    r.ZSW = 40; // 4.0 * 2 + 1 = 9.0: class 10
    ASSERT_EQ(paint(add(r)), 1);
    EXPECT_EQ(dib(100, 100), pixelOf(kSeriesD, 10));
    data->SettingSlots.setInt(ProjectSettings::JumpModeColourOn, 1);
    data->SettingSlots.setRaw(ProjectSettings::JumpModeColour, 0x00010203);
    r = recordAt(0, 0, 2);
    r.QlmStatus = 0x2;
    ASSERT_EQ(paint(add(r)), 1);
    EXPECT_EQ(dib(100, 100), 0x00010203u) << "an end value from ZSW shows the jump colour";
}

TEST_F(CellModelTest, MaskedCellsGetValuesButKeepTheirPixel)
{
    window(WindowTypes::Passes);
    // The mask is per cell and is set after window() and before painting. The neighbour at (101,
    // 100) has no mask and takes its colour, so the mask acts on single pixels.
    s.CellMask[DibIndex(s, 100, 100)] = 1;
    s.DibPixels[DibIndex(s, 100, 100)] = 0x00112233;
    paintAt(0, 0);
    EXPECT_EQ(l(2, 100, 100), 1u);
    EXPECT_EQ(dib(100, 100), 0x00112233u);
    EXPECT_EQ(dib(101, 100), pixelOf(kSeriesA, 1));
}

TEST_F(CellModelTest, VoidContentWindowStaysEmpty)
{
    window(WindowTypes::VoidContent);
    paintAt(0, 0);
    EXPECT_EQ(paintedCells(s), 0);
    EXPECT_EQ(dib(100, 100), WhitePixel);
}

TEST_F(CellModelTest, TakingBackTheOnlyRecordRestoresTheCell)
{
    struct Case
    {
        int type;
        uint32_t pixel;
    };
    data->LegendPalettes[0].BackColor[0] = 0x00EEEEEE;
    const Case cases[] = {
        {WindowTypes::Passes, 0x00EEEEEE}, // class colour 0
        {WindowTypes::Zsw, WhitePixel},      {WindowTypes::CompactionDegree, WhitePixel},
        {WindowTypes::Altitude, WhitePixel}, {WindowTypes::FirstEndValue + 3, WhitePixel},
        {WindowTypes::AltitudeRelative, WhitePixel}, {WindowTypes::Priority, WhitePixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The changed background is carried over to each new project before window() runs, as
        // window() derives the class colours from it.
        const uint32_t class0 = data->LegendPalettes[0].BackColor[0];
        data = makeProject();
        data->LegendPalettes[0].BackColor[0] = class0;
        window(c.type);
        const POSITION p0 = paintAt(0, 0);
        const CellArea a = GetBereichZumAusfuellen(s, *data, entryAt(*data, p0));
        const POSITION p1 = add(recordAt(20.0, 0)); // its predecessor is p0
        // The call is given the successor p1, which was never painted, and clears the cells of its
        // predecessor p0 within the given rows. In the passes window a cleared cell takes class
        // colour 0, in the other types listed it turns white.
        model.MapBereichLoeschen(s, *data, a.Top, a.Bottom, entryAt(*data, p1));
        EXPECT_EQ(paintedCells(s), 0);
        EXPECT_EQ(dib(100, 100), c.pixel);
        EXPECT_EQ(s.CoveredCells.load(), 0);
        EXPECT_EQ(s.PassSum.load(), 0);
    }
}

TEST_F(CellModelTest, HistogramCountsEachCellOnceForItsLastRecord)
{
    // Must be set before window(), which picks the legend by this kind.
    s.HistogramKind = 0;
    window(WindowTypes::Histogram);
    {
        // The histogram rasterises with a map view of its own (10 pixels per metre).
        GraphicWindowState map;
        setupWindow(map, 200, 200, WindowTypes::Passes);
        s.View = map.View;
    }
    data->AlternativeValues[0].Source = 1;
    MeasurementRecord r = recordAt(0, 0);
    r.ZSW = 50; // class 6
    const POSITION p0 = add(r);
    CellArea a = GetBereichZumAusfuellen(s, *data, entryAt(*data, p0));
    model.MapBereichAusfuellen(s, *data, a.Top, a.Bottom, entryAt(*data, p0));
    const HistogramCounts& counts = *model.ClassCounts[1];
    const int disc = discCells();
    EXPECT_EQ(counts[6], disc);

    r = recordAt(0, 0.5, 2);
    r.ZSW = 90; // class 10
    const POSITION p1 = add(r);
    a = GetBereichZumAusfuellen(s, *data, entryAt(*data, p1));
    model.MapBereichAusfuellen(s, *data, a.Top, a.Bottom, entryAt(*data, p1));
    EXPECT_EQ(counts[10], disc);
    // The second disc lies 5 cells to the east and overlaps the first. Cells it takes over move
    // from class 6 to class 10, so the two counts add up to the painted cells with none counted
    // twice.
    EXPECT_EQ(counts[6] + counts[10], paintedCells(s));
    EXPECT_LT(counts[6], disc);
    EXPECT_EQ(dib(100, 100), WhitePixel) << "a histogram only counts";
}

TEST_F(CellModelTest, HistogramCountsFollowTheCellsThroughATakeBackWhateverTheKind)
{
    // A kind from a settings file may name no end value: its cells then count in class 0, and a take-back
    // must take them out of it again.
    for (const int kind : {0, 12, -1}) {
        SCOPED_TRACE(kind);
        data = makeProject();
        data->AlternativeValues[0].Source = 1;
        s.HistogramKind = kind;
        window(WindowTypes::Histogram);
        {
            GraphicWindowState map;
            setupWindow(map, 200, 200, WindowTypes::Passes);
            s.View = map.View;
        }
        HistogramCounts counts{};
        HistogramCounts unused{};
        // Fresh counters for each kind keep one round's cells out of the next. The test's own
        // counters sit in the second slot, the one the map painting adds to.
        model.ClassCounts = {&unused, &counts};
        auto total = [&counts] {
            int64_t n = 0;
            for (const int64_t c : counts)
                n += c;
            return n;
        };
        const POSITION p0 = add(recordAt(0, 0));
        const CellArea a = GetBereichZumAusfuellen(s, *data, entryAt(*data, p0));
        model.MapBereichAusfuellen(s, *data, a.Top, a.Bottom, entryAt(*data, p0));
        EXPECT_EQ(total(), paintedCells(s));
        EXPECT_GT(total(), 0);

        // This record is only appended; the take-back below needs it as the successor that leads
        // to p0.
        const POSITION p1 = add(recordAt(20.0, 0)); // its predecessor is p0
        model.MapBereichLoeschen(s, *data, a.Top, a.Bottom, entryAt(*data, p1));
        EXPECT_EQ(paintedCells(s), 0);
        EXPECT_EQ(total(), 0);
    }
}

TEST_F(CellModelTest, PaintSkipsHiddenAndOutsideRecordsAndSurvivesAThrowingModel)
{
    window(WindowTypes::CompactionDegree);
    MeasurementRecord hidden = recordAt(0, 0);
    hidden.Schicht = 0; // not the current layer
    EXPECT_EQ(paint(add(hidden)), 0);
    // The window reaches 10 m north of its centre, and the record lies 30 m north.
    EXPECT_EQ(paint(add(recordAt(30.0, 0, 2))), 0) << "outside the window's bounds";
    model.CallModel = [](ModelRecord&) -> int { throw std::runtime_error("library fault"); };
    // The exception must not leave PaintRecord, and the record still counts as accepted.
    EXPECT_EQ(paint(add(recordAt(0, 0, 0))), 1);
    EXPECT_EQ(dib(100, 100), WhitePixel) << "the call ended before the colour";
}
