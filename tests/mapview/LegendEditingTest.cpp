/*
 * Tests the texts and limits of a value legend. ValueLegendRows turns a minimum and a maximum into
 * 18 rows, with the decimals chosen from the class width, and ScaleLegendToData derives those
 * limits from the stored records. The scaling tests append records one after another to the same
 * project, so each expectation covers everything added before it.
 */
#include "mapview/LegendEditing.h"

#include "core/GlobalDataBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

class LegendEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = std::make_unique<GlobalDataBlock>();
        data->LayerCount = 2;
    }
    void add(int16_t zsw, float altitude = 0.0f, uint8_t layer = 1, int16_t temperature = 0)
    {
        MeasurementRecord r{};
        r.ZSW = zsw;
        r.Altitude = altitude;
        r.Schicht = layer;
        r.Temperatur = temperature;
        data->RecordStore.Records.AddTail(RecordListEntry{r, 0.0f, 0});
    }
    std::unique_ptr<GlobalDataBlock> data;
};

} // namespace

TEST_F(LegendEditingTest, RowsOfARisingAndAFallingRange)
{
    // The 16 inner rows share the range, here 1 each; rows 0 and 17 are the open ends. In a
    // falling legend row 0 lies above the start, so the two signs change places.
    const auto rising = ValueLegendRows(0.0, 16.0);
    EXPECT_EQ(rising[0], (LegendRowTexts{QStringLiteral("<"), QStringLiteral("... .. 0")}));
    EXPECT_EQ(rising[1], (LegendRowTexts{QStringLiteral("0"), QStringLiteral("0 .. 1")}));
    EXPECT_EQ(rising[16], (LegendRowTexts{QStringLiteral("15"), QStringLiteral("15 .. 16")}));
    EXPECT_EQ(rising[17], (LegendRowTexts{QStringLiteral(">"), QStringLiteral("16 .. ...")}));

    const auto falling = ValueLegendRows(16.0, 0.0);
    EXPECT_EQ(falling[0].Box, QStringLiteral(">"));
    EXPECT_EQ(falling[17].Box, QStringLiteral("<"));
    EXPECT_EQ(falling[1].Range, QStringLiteral("16 .. 15"));
    EXPECT_EQ(falling[16].Range, QStringLiteral("1 .. 0"));
}

TEST_F(LegendEditingTest, DecimalsFollowTheClassWidth)
{
    // The limits 0.01, 0.1 and 1 belong to the coarser side, the sign of the width is ignored, and
    // a width of 0 gets three decimals.
    const struct
    {
        double width;
        int decimals;
    } cases[] = {{0.0099, 3}, {0.01, 2}, {0.099, 2}, {0.1, 1}, {0.99, 1}, {1.0, 0}, {-0.05, 2}, {0.0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(LegendDecimals(c.width), c.decimals);
    }
    // 1.6 / 16 is a width of 0.1 and gives one decimal; the next two ranges are ten and a hundred
    // times narrower and give two and three.
    EXPECT_EQ(ValueLegendRows(0.0, 1.6)[2].Range, QStringLiteral("0.1 .. 0.2"));
    EXPECT_EQ(ValueLegendRows(0.0, 0.16)[2].Box, QStringLiteral("0.01"));
    EXPECT_EQ(ValueLegendRows(0.0, 0.016)[17].Range, QStringLiteral("0.016 .. ..."));
}

TEST_F(LegendEditingTest, ScalableTypes)
{
    for (int t = 0; t < 20; ++t) {
        SCOPED_TRACE(t);
        // Below 8, types 2, 3, 4, 6 and 7 are the ones refused.
        EXPECT_EQ(LegendScalable(t), t == 0 || t == 1 || t == 5 || t >= 8);
    }
}

TEST_F(LegendEditingTest, ScalingRoundsTheDataRangeOutwards)
{
    EXPECT_EQ(ScaleLegendToData(*data, 1), (LegendRange{0.0, 1.0})) << "no records";
    add(200);
    add(200);
    // A single value of 20.0 is widened by 1, otherwise all classes would have no width.
    EXPECT_EQ(ScaleLegendToData(*data, 1), (LegendRange{20.0, 21.0})) << "one value";
    add(123);
    add(478);
    // ZSW is in tenths: 12.3 goes down to 12 and 47.8 up to 48.
    EXPECT_EQ(ScaleLegendToData(*data, 1), (LegendRange{12.0, 48.0}));
}

TEST_F(LegendEditingTest, AltitudeAndEndValuesThroughTheLayerLine)
{
    add(0, -3.5f, 1, 1234);
    add(0, 12.25f, 1, 1500);
    add(0, std::numeric_limits<float>::quiet_NaN(), 1, 1500);
    // -3.5 goes down to -4 and 12.25 up to 13; the altitude that is no number is passed over.
    EXPECT_EQ(ScaleLegendToData(*data, 5), (LegendRange{-4.0, 13.0}));

    // End value 2 reads temperature (channel 5, 0.1) through layer 1's line 2 x + 1.
    data->AlternativeValues[2].Source = 5;
    data->Layers[1].Slope[2] = 2.0;
    data->Layers[1].Offset[2] = 1.0;
    // 123.4 becomes 2 * 123.4 + 1 = 247.8, rounded down to 247. 150.0 becomes exactly 301 and is
    // not rounded further.
    EXPECT_EQ(ScaleLegendToData(*data, 12), (LegendRange{247.0, 301.0}));

    // A record on a layer that the table does not hold counts as 0.
    add(0, 0.0f, 7, 1500);
    // The 0 is taken as the final value and does not go through the line, which would have made it
    // 1.
    EXPECT_EQ(ScaleLegendToData(*data, 12), (LegendRange{0.0, 301.0}));
}
