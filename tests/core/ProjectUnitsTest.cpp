/*
 * Checks that unit flags and unit texts are derived from the choice stored in the setting slots
 * and from the current dictionary texts. The dictionary is shared by the tests, so it is loaded
 * again before and after each one.
 */
#include "core/ProjectUnits.h"

#include "core/GlobalDataBlock.h"
#include "texts/Dictionary.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

class ProjectUnitsTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadDictionary({}); }
    void TearDown() override { LoadDictionary({}); }
};

} // namespace

TEST_F(ProjectUnitsTest, SetEinheitenTexteRewritesTheDataBlockFromItsChoiceAndTheCurrentTexts)
{
    GlobalDataBlock data;
    for (int i = 0; i < 4; ++i)
        data.SettingSlots.setInt(ProjectSettings::UnitChoice + i, i == 0 ? 1 : 0);
    {
        std::lock_guard g(appTexts().lock);
        // Only the part after the pipe ends up as the speed unit.
        appTexts().CurrentTexts[512] = QStringLiteral("Kilometres per hour|kph");
    }
    SetEinheitenTexte(data);
    const UnitState s = ReadUnitState(data);
    EXPECT_EQ(int(s.Flags.Length), 1);
    EXPECT_EQ(s.Texts.SmallLength, QStringLiteral("in"));
    EXPECT_EQ(s.Texts.Speed, QStringLiteral("kph"));
    // The stored choice is not touched.
    data.SettingSlots.setInt(ProjectSettings::UnitChoice, 2);
    SetEinheitenTexte(data);
    EXPECT_EQ(data.SettingSlots.intAt(ProjectSettings::UnitChoice), 2);
    // The slot keeps 2 while the flag reads 1, so the flag cannot stand in for the stored choice.
    EXPECT_EQ(int(data.UnitFlags.Length), 1);
    EXPECT_EQ((UnitChoiceOf(data)), (UnitChoice{2, 0, 0, 0}));
}
