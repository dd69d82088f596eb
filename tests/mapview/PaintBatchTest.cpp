/*
 * Paints the same records into separate windows, one by one through CellModel and in batches
 * through PaintBatch on a crew of threads, and demands identical cells, pixels and counts. The
 * fixture builds the project and the record list once per test; each run then gets fresh windows
 * and models with equal settings, so a difference can only come from the way of painting. A batch
 * goes through prepare, setBands, paintBand for each band and finish, in that order, or through
 * paintChain and finish.
 */
#include "mapview/CellModel.h"

#include "MapTestSupport.h"
#include "mapview/PaintCrew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

using namespace maptest;

namespace {

constexpr int kSize = 240;

class PaintBatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        data = makeProject();
        data->AlternativeValues[0].Source = 1; // end value 1 from ZSW
        data->Layers[1].DegreeAfterPaver = 84.0;
        data->SettingSlots.setInt(ProjectSettings::JumpModeColourOn, 1);
        data->SettingSlots.setRaw(ProjectSettings::JumpModeColour, 0x00010203);
        data->UnknownValueColour = 0x00A0B0C0;
        // Lanes driven forth and back by two machines, with gaps, turns, stops, jumps and hidden records.
        for (int lane = 0; lane < 6; ++lane) {
            // Neighbouring lanes are 1.4 m apart with a 2 m drum, so they overlap by 0.6 m and
            // cells collect passes of both machines. Odd lanes run backwards through 39 - i.
            for (int i = 0; i < 40; ++i) {
                const uint8_t m = lane % 2 == 0 ? 1 : 2;
                double north = (lane % 2 == 0 ? i : 39 - i) * 0.3 - 6.0;
                double east = lane * 1.4 - 4.0 + (i > 20 && i < 26 ? (i - 20) * 0.5 : 0.0);
                if (i == 30)
                    north += 6.0; // a jump of more than 5 m: isolated
                if (i == 12)
                    east -= 0.2;
                MeasurementRecord r = recordAt(north, east, m);
                // The remainders spread the values, 200 to 570 here, so that neighbouring records
                // differ and an exchanged painting order can show in the cells.
                r.ZSW = static_cast<int16_t>(200 + 37 * ((i + lane) % 11));
                r.Altitude = static_cast<float>(100 + 9 * ((i * 3 + lane) % 20));
                r.Temperatur = static_cast<int16_t>(900 + 40 * (i % 9));
                if ((i + lane) % 13 == 0)
                    r.QlmStatus = 0x2;
                if (i == 17 && lane == 3)
                    r.Schicht = 0; // not shown
                // The list keeps the order of appending, which both ways of painting must follow.
                // With six repeated records it holds 6 * 40 + 6 = 246 positions.
                positions.push_back(append(*data, filter, r));
                if (i == 8) // standing still for a record
                    positions.push_back(append(*data, filter, r));
            }
        }
    }

    void window(GraphicWindowState& s, int type)
    {
        // This comes first because it allocates and resets the buffers that the mask is written
        // into below.
        setupWindow(s, kSize, kSize, type, 250);
        s.ClassColours = ClassColoursFromLegend(data->LegendPalettes[static_cast<std::size_t>(type)]);
        // A few masked cells, as the background overlay leaves them.
        for (int x = 60; x < 140; ++x)
            s.CellMask[DibIndex(s, x, 118)] = 1;
        s.MaskCovers = true;
    }

    // Gives compared models the same fixed time and the same design heights. The step from 120 to
    // 140 at the centre latitude makes the relative altitude depend on where a record lies.
    static void modelHooks(CellModel& m)
    {
        m.FixedNowDays = 45000.0;
        m.DesignHeightAt = [](const GraphicWindowState&, const RecordListEntry& e) {
            return e.Record.Latitude > kLat0 ? 140.0 : 120.0;
        };
    }

    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;
    std::vector<POSITION> positions;
};

} // namespace

TEST_F(PaintBatchTest, BatchesOnACrewGiveTheCellsPixelsAndCountsOfPaintingOneByOne)
{
    const int types[] = {WindowTypes::Passes,           WindowTypes::Zsw,       WindowTypes::CompactionDegree,
                         WindowTypes::VoidContent,      WindowTypes::ZswChange, WindowTypes::Altitude,
                         WindowTypes::AltitudeRelative, WindowTypes::Priority,  WindowTypes::FirstEndValue,
                         WindowTypes::FirstEndValue + 4};
    PaintCrew crew(3);
    ASSERT_TRUE(crew.start());
    for (const int type : types) {
        // Size 1 takes each record through a batch of its own, 7 splits the 246 positions into 35
        // full batches and a last one of 1, and the full size paints them all at once.
        for (const std::size_t batchSize : {std::size_t(1), std::size_t(7), positions.size()}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", batches of " << batchSize);
            GraphicWindowState direct;
            GraphicWindowState batched;
            window(direct, type);
            window(batched, type);
            // Each model lives through all batches of its run, so what it carries from one record
            // to the next must also survive the borders between batches.
            CellModel one;
            CellModel many;
            modelHooks(one);
            modelHooks(many);
            int paintedOne = 0;
            for (const POSITION p : positions)
                paintedOne += one.PaintRecord(direct, *data, p);

            int paintedMany = 0;
            PaintBatch batch;
            for (std::size_t from = 0; from < positions.size(); from += batchSize) {
                const auto part = std::span<const POSITION>(positions).subspan(
                    from, std::min(batchSize, positions.size() - from));
                batch.prepare(many, batched, *data, part, &crew);
                // 8 is the number asked for; the returned count is what run and paintBand must
                // share, so that the bands together cover the window.
                const int bands = batch.setBands(8, &crew);
                crew.run(bands, [&](int b) { batch.paintBand(b, bands); });
                paintedMany += batch.finish();
            }
            // Pixels may still be pending after painting, so both windows are settled before their
            // pictures are compared.
            SettlePendingPixels(direct);
            SettlePendingPixels(batched);
            if (type == WindowTypes::CompactionDegree || type == WindowTypes::Priority) {
                // A lone chain window starts its chain while the crew finds the rest of the batch.
                GraphicWindowState chained;
                window(chained, type);
                CellModel chain;
                modelHooks(chain);
                PaintBatch chainBatch;
                int paintedChain = 0;
                for (std::size_t from = 0; from < positions.size(); from += batchSize) {
                    const auto part = std::span<const POSITION>(positions).subspan(
                        from, std::min(batchSize, positions.size() - from));
                    // Takes the place of prepare, setBands and the band run; finish still closes
                    // each batch and returns its count.
                    ASSERT_TRUE(chainBatch.paintChain(chain, chained, *data, part, crew));
                    paintedChain += chainBatch.finish();
                }
                SettlePendingPixels(chained);
                EXPECT_EQ(paintedChain, paintedOne);
                EXPECT_TRUE(chained.Cells == direct.Cells);
                EXPECT_TRUE(chained.DibPixels == direct.DibPixels);
            }
            EXPECT_EQ(paintedMany, paintedOne);
            EXPECT_TRUE(batched.Cells == direct.Cells);
            EXPECT_TRUE(batched.DibPixels == direct.DibPixels);
            // The bands add to these totals from several threads, so equality also shows that no
            // contribution is lost or counted twice.
            EXPECT_EQ(batched.CoveredCells.load(), direct.CoveredCells.load());
            EXPECT_EQ(batched.PassSum.load(), direct.PassSum.load());
            // Guards against two empty windows passing as equal. Void content is left out of this
            // check but still has to match in all the comparisons above.
            if (type != WindowTypes::VoidContent) {
                EXPECT_GT(paintedCells(direct), 0);
            }
        }
    }
    crew.stopAndWait();
}
