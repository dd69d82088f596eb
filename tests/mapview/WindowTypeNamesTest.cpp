/*
 * Checks how a window type's caption is built, with or without its unit. Fixed types take the text
 * passed in and split it at the bar, while types from 10 on take name and unit from the end
 * values.
 */
#include "mapview/WindowTypeNames.h"

#include "core/AlternativeValue.h"

#include <gtest/gtest.h>

TEST(WindowTypeNamesTest, FixedTypesSplitNameAndUnitAtTheBar)
{
    std::array<AlternativeValue, 10> values{};
    const QString passes = QStringLiteral("Überfahrten|(Male)");
    EXPECT_EQ(WindowTypeName(0, true, passes, values), QStringLiteral("Überfahrten (Male)"));
    EXPECT_EQ(WindowTypeName(0, false, passes, values), QStringLiteral("Überfahrten"));
    const QString priority = QStringLiteral("Bearbeitungspriorität");
    EXPECT_EQ(WindowTypeName(7, true, priority, values), priority);
    // Without a bar there is no unit to drop, so the flag changes nothing.
    EXPECT_EQ(WindowTypeName(7, false, priority, values), priority);
}

TEST(WindowTypeNamesTest, EndValueTypesTakeTheirNameAndUnitAndOtherTypesNothing)
{
    std::array<AlternativeValue, 10> values{};
    values[2].Name = QStringLiteral("EVg");
    values[2].Unit = QStringLiteral("MN/m²");
    // Type 12 reads slot 12 - 10 = 2; types 20 and -1 have no slot and give an empty string.
    EXPECT_EQ(WindowTypeName(12, true, QString(), values), QStringLiteral("EVg (MN/m²)"));
    EXPECT_EQ(WindowTypeName(12, false, QString(), values), QStringLiteral("EVg"));
    EXPECT_EQ(WindowTypeName(20, true, QStringLiteral("x|y"), values), QString());
    EXPECT_EQ(WindowTypeName(-1, false, QStringLiteral("x|y"), values), QString());
}
