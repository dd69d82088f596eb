/*
 * Checks how unit names and abbreviations are cut out of the dictionary's unit entries and how the
 * four unit choices turn into flags and display texts. The tests pass their own TextTable to the
 * functions, so they can change entries without touching the shared texts.
 */
#include "texts/UnitChoice.h"

#include "texts/Dictionary.h"

#include <gtest/gtest.h>

namespace {

TextTable germanTable()
{
    TextTable t;
    ApplyDictionaryText({}, t);
    return t;
}

// Reloads the shared texts before and after each test, so that no test depends on what another one
// loaded.
class UnitChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadDictionary({}); }
    void TearDown() override { LoadDictionary({}); }
};

} // namespace

TEST_F(UnitChoiceTest, GetEinheitTextTakesOnePieceOfAUnitEntry)
{
    const TextTable t = germanTable();
    // Items count from 1, and item 0 stands for the whole list. The flag chooses the part behind
    // the '|' instead of the names before it. An item past the end gives an empty text.
    const struct
    {
        int n, item;
        bool abbreviations;
        const char* expected;
    } cases[] = {
        {7, 2, true, "m"},
        {8, 3, true, "in"},
        {7, 4, true, ""},
        {7, 0, false, "Kilometer,Meter,Millimeter"},
        {7, 0, true, "km,m,mm"},
        {11, 1, true, "°C"},
        {12, 1, false, "Grad Fahrenheit"},
        {0, 1, true, ""}, // no '|': no abbreviations
        {0, 0, false, "Einheitenauswahl"},
        {15, 0, false, ""}, // outside the section
        {-1, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.item << "/" << c.abbreviations);
        EXPECT_EQ(GetEinheitText(t, c.n, c.item, c.abbreviations), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(GetEinheitAuswahlText(t, 7), QStringLiteral("Kilometer,Meter,Millimeter (km,m,mm)"));
    TextTable odd = t;
    // Index 510 is unit entry 7. Pieces are not trimmed: "km, m," splits into "km", " m" and an
    // empty third piece.
    odd[510] = QStringLiteral("Kilometre, metre|km, m,");
    EXPECT_EQ(GetEinheitText(odd, 7, 2, true), QStringLiteral(" m"));
    EXPECT_EQ(GetEinheitText(odd, 7, 3, true), QString());
    // Without a '|' the abbreviations are empty, but the brackets around them stay.
    odd[511] = QStringLiteral("miles");
    EXPECT_EQ(GetEinheitAuswahlText(odd, 8), QStringLiteral("miles ()"));
}

TEST_F(UnitChoiceTest, ChoicesAreClampedAndPickTheMetricOrUsAbbreviations)
{
    const TextTable t = germanTable();
    const UnitState metric = DeriveUnitState({0, 0, 0, 0}, t);
    EXPECT_EQ(metric.Texts.LargeLength, QStringLiteral("km"));
    EXPECT_EQ(metric.Texts.MediumLength, QStringLiteral("m"));
    EXPECT_EQ(metric.Texts.SmallLength, QStringLiteral("mm"));
    EXPECT_EQ(metric.Texts.Speed, QStringLiteral("km/h"));
    EXPECT_EQ(metric.Texts.Temperature, QStringLiteral("°C"));
    EXPECT_EQ(metric.Texts.Weight, QStringLiteral("kg"));

    // Choices outside 0 and 1 are clamped: 2 and 7 become 1, and -1 becomes 0. Weight therefore
    // stays at kg while the others turn to US units, and the one length flag switches all three
    // length texts.
    const UnitState us = DeriveUnitState({2, 1, 7, -1}, t);
    EXPECT_EQ(int(us.Flags.Length), 1);
    EXPECT_EQ(int(us.Flags.Speed), 1);
    EXPECT_EQ(int(us.Flags.Temperature), 1);
    EXPECT_EQ(int(us.Flags.Weight), 0);
    EXPECT_EQ(us.Texts.LargeLength, QStringLiteral("mile"));
    EXPECT_EQ(us.Texts.MediumLength, QStringLiteral("ft"));
    EXPECT_EQ(us.Texts.SmallLength, QStringLiteral("in"));
    EXPECT_EQ(us.Texts.Speed, QStringLiteral("mph"));
    EXPECT_EQ(us.Texts.Temperature, QStringLiteral("°F"));
    EXPECT_EQ(us.Texts.Weight, QStringLiteral("kg"));
}
