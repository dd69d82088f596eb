/*
 * Checks the table of preset end values and the bytes that one end value is stored as. The first
 * test reads the table slot by slot; the second writes a value into a SaveRecord and reads it
 * back, so a changed preset or layout fails here.
 */
#include "core/AlternativeValue.h"

#include "core/SaveRecord.h"

#include <gtest/gtest.h>

TEST(AlternativeValueTest, TheResetTableHoldsTheSevenNamedEndValues)
{
    const auto v = DefaultAlternativeValues();
    EXPECT_EQ(v[0].Name, QStringLiteral("EV1"));
    EXPECT_EQ(v[0].Unit, QString::fromUtf16(u"MN/m²"));
    EXPECT_EQ(v[0].Source, 1);
    EXPECT_FALSE(v[0].offeredIn(true));
    EXPECT_TRUE(v[0].offeredIn(false));
    EXPECT_EQ(v[5].Name, QStringLiteral("Temperaturprognose"));
    EXPECT_EQ(v[5].Source, 5);
    EXPECT_EQ(v[5].Prognosis, 1);
    EXPECT_EQ(v[5].Duration, 1800.0f);
    EXPECT_EQ(v[6].Name, QStringLiteral("Frequenz"));
    EXPECT_TRUE(v[6].offeredIn(true) && v[6].offeredIn(false));
    for (int i = 7; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[static_cast<std::size_t>(i)], AlternativeValue{});
        EXPECT_FALSE(v[static_cast<std::size_t>(i)].offeredIn(true) ||
                     v[static_cast<std::size_t>(i)].offeredIn(false));
    }
}

TEST(AlternativeValueTest, AnEndValueRoundTripsInItsExactLayout)
{
    AlternativeValue v;
    v.Name = QStringLiteral("T");
    v.Unit = QStringLiteral("°C");
    v.Source = 5;
    v.Prognosis = 1;
    v.ChangeFrom = 180.0f;
    v.ChangeTo = 90.0f;
    v.Approach = 20.0f;
    v.Duration = 600.0f;
    v.Asphalt = 1;
    SaveRecord r;
    v.ToSaveRecord(r);
    // The 30 bytes are 6 for the three characters, 4 for the two zero terminators, and 20 for the
    // fixed part: Source and Prognosis at 10 and 11, four floats from 12 to 27, then the two bytes
    // at 28 and 29.
    ASSERT_EQ(r.Length, 2 * (1 + 2) + 24);
    const std::vector<unsigned char> head(r.Data.begin(), r.Data.begin() + 10);
    EXPECT_EQ(head, (std::vector<unsigned char>{'T', 0, 0, 0, 0xB0, 0, 'C', 0, 0, 0}));
    EXPECT_EQ(r.Data[10], 5);
    EXPECT_EQ(r.Data[11], 1);
    EXPECT_EQ(r.Data[28], 1);
    EXPECT_EQ(r.Data[29], 0);
    AlternativeValue back;
    back.FromSaveRecord(r);
    EXPECT_EQ(back, v);
}
