/*
 * Turns a measurement record's stored integers into scaled channel values, calibrated end values,
 * legend classes and cooling forecasts, and compares them with figures worked out by hand. The
 * fixture supplies one record and a data block with the default end-value table, two layers and
 * twenty palettes. Most tests change one field or setting and then call the conversion functions
 * on that shared pair. The last test needs no fixture, because the cooling formula takes only its
 * parameters, a temperature and the elapsed seconds.
 */
#include "acquisition/RecordChannels.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "platform/OleDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

class RecordChannelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = std::make_unique<GlobalDataBlock>();
        data->AlternativeValues = DefaultAlternativeValues();
        data->LayerCount = 2;
        // Each palette gets its index as first value and the same bounds 0 and 160, so the class
        // numbers expected below come out 10 units wide.
        for (int i = 0; i < 20; ++i)
            data->LegendPalettes[static_cast<std::size_t>(i)] = {i, 0.0f, 160.0f, 0.0f, {}, {}};
        record.Time = EncodeRecordTime(1, 5, 2024, 12, 0, 0, 0);
        // With two layers the valid indices are 0 and 1, so 1 is the last usable one.
        record.Schicht = 1;
    }

    //! Local "now" that lies `seconds` after the record's meter time, with the clock offset of the settings.
    double nowAfter(double seconds) const
    {
        // The offset is read from the settings at each call, so a test must set it before it asks
        // for a time. Times count in days, hence the division by 86400.
        const double offset = data->SettingSlots.doubleAt(ProjectSettings::MeterClockOffset);
        return RecordTime(record.Time).days() + offset + seconds / 86400.0;
    }

    std::unique_ptr<GlobalDataBlock> data;
    MeasurementRecord record{};
};

} // namespace

TEST_F(RecordChannelsTest, ChannelsAreTheStoredValuesTimesTheirScale)
{
    // Every field holds a value of its own, so a channel that reads the wrong field shows.
    record.Geschwindigkeit = 45;
    record.ZSW = 799;
    record.RMV = -12;
    record.Frequenz = 301;
    record.Amplitude = 85;
    record.Temperatur = 1453;
    record.Bandagenbreite = 2130;
    record.Texturtiefe = 77;
    record.Texturtaldurchmesser = 512;
    record.AkustischeDaempfung = -345;
    record.AkustischeFrequenz = 1234;
    // The scales differ: 2130 becomes 2.13 by a thousandth, 85 becomes 0.85 by a hundredth, 45
    // becomes 4.5 by a tenth.
    const float expected[] = {4.5f, 79.9f, -1.2f, 30.1f, 0.85f, 145.3f, 2.13f, 0.77f, 5.12f, -3.45f, 12.34f};
    for (int channel = 0; channel < 11; ++channel) {
        float v = -1;
        ASSERT_TRUE(ChannelValue(record, channel, v)) << channel;
        EXPECT_FLOAT_EQ(v, expected[channel]) << "channel " << channel;
    }
    // Starts at -1 so that the 0 checked after the failed call proves that the function wrote it.
    float v = -1;
    EXPECT_FALSE(ChannelValue(record, 11, v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(ChannelValue(record, -1, v));
    EXPECT_FLOAT_EQ(SpeedValue(record), 4.5f);
    EXPECT_FLOAT_EQ(ZswValue(record), 79.9f);
    EXPECT_FLOAT_EQ(RmvValue(record), -1.2f);
    EXPECT_FLOAT_EQ(AmplitudeValue(record), 0.85f);
}

TEST_F(RecordChannelsTest, ZswClassesFollowTheLegendOfTheZswWindow)
{
    struct Row
    {
        int16_t zsw;
        // Class 0 holds values below the scale. From 0 upwards the class is the number of full
        // tens plus one: 79.9 gives 7 + 1 = 8 and 80.0 gives 9.
        int cls;
    } rows[] = {{799, 8}, {800, 9}, {1600, 17}, {-1, 0}, {0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.zsw);
        record.ZSW = r.zsw;
        EXPECT_EQ(ZswClass(*data, record), r.cls);
    }
}

TEST_F(RecordChannelsTest, EndValuesPassTheLayersLineAndALayerOutsideTheTableIsInvalid)
{
    record.ZSW = 500; // 50.0
    data->Layers[1].Slope[0] = 2.0;
    data->Layers[1].Offset[0] = -5.0;
    float v = 0;
    // Entry 0 of the table reads the ZSW channel, then the line of layer 1 applies: 50.0 * 2 - 5 =
    // 95.
    EXPECT_TRUE(CalibratedValue(*data, record, 0, v, 0.0));
    EXPECT_FLOAT_EQ(v, 95.0f);
    // Window type 10 shows end value 0 and type 11 end value 1. 95 has nine full tens, so it falls
    // into class 10.
    EXPECT_EQ(ValueClass(*data, record, 10), 10);
    GraphicWindowState window;
    window.WindowType = 10;
    EXPECT_FLOAT_EQ(WindowKindValue(*data, record, window), 95.0f);
    window.HistogramKind = 0;
    EXPECT_EQ(SelectorClass(*data, record, window), 10);

    // Index 2 equals the layer count, the first one outside. The value is reset to 0 and the class
    // is 0, not the 95 left over from before.
    record.Schicht = 2;
    EXPECT_FALSE(CalibratedValue(*data, record, 0, v, 0.0));
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(ValueClass(*data, record, 10), 0);
    EXPECT_EQ(SelectorClass(*data, record, 0), 0);

    // A source channel beyond 10 is invalid too.
    record.Schicht = 1;
    data->AlternativeValues[1].Source = 11;
    EXPECT_FALSE(CalibratedValue(*data, record, 1, v, 0.0));
    EXPECT_EQ(ValueClass(*data, record, 11), 0);
    EXPECT_EQ(ValueClass(*data, record, 9), 0) << "not an end-value window";
}

TEST_F(RecordChannelsTest, TheTemperaturePrognosisCoolsTowardsTheApproachValue)
{
    record.Temperatur = 1500;                                                    // 150.0 degrees
    data->SettingSlots.setDouble(ProjectSettings::MeterClockOffset, 1.0 / 24.0); // PC one hour ahead
    const int prognosis = 5; // V1 200, V2 100, A 16, T 1800
    float v = 0;
    ASSERT_TRUE(CalibratedValue(*data, record, prognosis, v, nowAfter(0)));
    EXPECT_NEAR(v, 150.0f, 1e-3);
    ASSERT_TRUE(CalibratedValue(*data, record, prognosis, v, nowAfter(1800)));
    // After one full duration the distance to A has shrunk by (100 - 16) / (200 - 16) = 84 / 184,
    // so the starting distance 150 - 16 = 134 becomes about 61.17.
    EXPECT_NEAR(v, 16.0 + 134.0 * 84.0 / 184.0, 1e-3);
    EXPECT_NEAR(v, 77.17, 0.01);
    ASSERT_TRUE(CalibratedValue(*data, record, 4, v, nowAfter(1800)));
    EXPECT_FLOAT_EQ(v, 150.0f) << "the plain temperature does not cool";

    // A surface already colder than A is not cooled further; the result is A itself.
    record.Temperatur = 100; // 10 degrees, below A
    ASSERT_TRUE(CalibratedValue(*data, record, prognosis, v, nowAfter(60)));
    EXPECT_FLOAT_EQ(v, 16.0f);
}

TEST(RecordChannelsPrognosisTest, DegenerateParametersHaveDefinedResults)
{
    constexpr float nanf = std::numeric_limits<float>::quiet_NaN();
    constexpr float inff = std::numeric_limits<float>::infinity();
    AlternativeValue e;
    e.Prognosis = 1;
    struct Row
    {
        const char* legend;
        float v1, v2, a, t;
        // The value is the measured temperature and the seconds are the time since it was
        // measured.
        double value, seconds, expected;
    } rows[] = {
        {"V1 = V2 keeps the value", 100, 100, 16, 1800, 150, 3600, 150},
        {"V2 = A gives A", 200, 16, 16, 1800, 150, 10, 16},
        {"V1 < V2 gives A", 100, 200, 16, 1800, 150, 10, 16},
        {"V2 < A gives A", 200, 10, 16, 1800, 150, 10, 16},
        {"value at A gives A", 200, 100, 16, 1800, 16, 0, 16},
        {"zero duration gives A", 200, 100, 16, 0, 150, 0, 16},
        {"read at once keeps the value", 200, 100, 16, 1800, 150, 0, 150},
        {"V1 no number gives A", nanf, 100, 16, 1800, 150, 10, 16},
        {"V2 no number gives A", 200, nanf, 16, 1800, 150, 10, 16},
        {"duration no number gives A", 200, 100, 16, nanf, 150, 10, 16},
        {"infinite V1 gives A", inff, 100, 16, 1800, 150, 10, 16},
        {"infinite V1 read at once gives A", inff, 100, 16, 1800, 150, 0, 16},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.legend);
        e.ChangeFrom = r.v1;
        e.ChangeTo = r.v2;
        e.Approach = r.a;
        e.Duration = r.t;
        const double got = CoolingPrognosis(e, r.value, r.seconds);
        // Checked apart from the expected value, since a zero duration or an infinite V1 could
        // otherwise carry NaN or infinity into the result.
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_NEAR(got, r.expected, 1e-9);
    }
}
