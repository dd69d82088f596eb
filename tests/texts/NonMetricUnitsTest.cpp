/*
 * Checks how a conversion factor is read from the start of a unit text. LeadingNumber takes the
 * number in front, and UnitFactorOfRow accepts it only when it is finite and above zero. The last
 * test reads the loaded dictionary rows under a changed process locale.
 */
#include "texts/NonMetricUnits.h"

#include "texts/Dictionary.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

TEST(NonMetricUnitsTest, LeadingNumberReadsAsScanfDoesInTheCLocale)
{
    const struct
    {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"1.00000000 Meter", 1.0},
        {"  \t0.30479999 Meter", 0.30479999},
        {"1852.00000 Meter", 1852.0},
        {"+2.5x", 2.5},
        {"-3e2m", -300.0},
        {"0,3048 Meter", 0.0}, // a decimal comma ends the number
        {".5", 0.5},
        {"Meter", std::nullopt},
        {"", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.expected);
    }
    // An overflowing number still counts as read, but its value is NaN. NaN never equals itself,
    // so this case cannot stand in the table above.
    EXPECT_TRUE(std::isnan(*LeadingNumber(QStringLiteral("1e999 Meter"))));
}

TEST(NonMetricUnitsTest, OnlyFiniteFactorsAboveZeroCount)
{
    // "0,3048 Meter" fails here because reading stops at the comma and leaves 0, which is not
    // above zero.
    for (const char* bad :
         {"0,3048 Meter", "0 Meter", "-1 Meter", "inf Meter", "nan", "1e999", "Meter", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(UnitFactorOfRow(QString::fromUtf8(bad)));
    }
    EXPECT_EQ(UnitFactorOfRow(QStringLiteral("1609.34000 Meter = 1 Landmeile")), 1609.34);
}

TEST(NonMetricUnitsTest, GermanRowsGiveTheirFactorsWhateverTheProcessLocale)
{
    LoadDictionary({});
    const double expected[NonMetricUnits::RowCount] = {1.0,        0.30479999, 0.91440276, 0.30480061,
                                                       0.91440183, 0.31384999, 1852.0,     1609.34};
    // A decimal comma in the process locale (where one is installed) must not change how the rows read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (int row = 0; row < NonMetricUnits::RowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(UnitFactorOfRow(appTexts().current(NonMetricUnits::FirstRowEntry + row)), expected[row]);
    }
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, "C");
}
