#include "project/BasicSettings.h"

#include "core/GlobalDataBlock.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

TEST(BasicSettingsTest, LengthsShowInMetresOrFeetAndAreStoredInMillimetres)
{
    const struct
    {
        uint8_t unit;
        double shownPath, storedPath;
        double shownTile;
        int32_t storedTile;
    } cases[] = {
        {0, 0.3, 300.0, 0.3, 300}, {1, 1.0, 304.8, 1.0, 305},   {0, 0.0, 0.0, 0.0, 1},
        {0, 0.25, 250.0, -2.0, 1}, {0, 0.1, 100.0, 0.0125, 13}, {1, 0.5, 152.4, 1e12, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.unit) << " " << c.shownPath << " " << c.shownTile);
        auto data = std::make_unique<GlobalDataBlock>();
        data->UnitFlags.Length = c.unit;
        BasicSettingsFields f;
        f.MinPathDifference = c.shownPath;
        f.IcTileSize = c.shownTile;
        StoreBasicSettings(*data, f);
        EXPECT_FLOAT_EQ(data->SettingSlots.floatAt(ProjectSettings::MinPathDifference),
                        static_cast<float>(c.storedPath));
        EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::IcTileSize), c.storedTile);
    }
    auto data = std::make_unique<GlobalDataBlock>();
    data->SettingSlots.setFloat(ProjectSettings::MinPathDifference, 250.0f);
    data->SettingSlots.setInt(ProjectSettings::IcTileSize, 300);
    EXPECT_DOUBLE_EQ(ReadBasicSettings(*data).MinPathDifference, 0.25);
    EXPECT_DOUBLE_EQ(ReadBasicSettings(*data).IcTileSize, 0.3);
    data->UnitFlags.Length = 1;
    EXPECT_DOUBLE_EQ(ReadBasicSettings(*data).IcTileSize, 300 / 304.8);
}

TEST(BasicSettingsTest, SwitchesCommentAndLocalTimeGoBothWays)
{
    auto data = std::make_unique<GlobalDataBlock>();
    BasicSettingsFields f;
    f.Asphalt = true;
    f.Comment = QStringLiteral("Zeile 1\r\nZeile 2");
    f.VibrationOnly = true;
    f.HalvePassCount = true;
    f.LocalTimeMode = 2;
    f.LocalTimeHours = -3.5;
    f.IcExportVibrationOnly = true;
    f.JumpModeColourOn = true;
    f.MarshallEnabled = true;
    f.IcTileSize = 0.3;
    StoreBasicSettings(*data, f);
    const ProjectSettings& s = data->SettingSlots;
    for (int slot : {ProjectSettings::AsphaltProject, ProjectSettings::VibrationOnly,
                     ProjectSettings::HalvePassCount, ProjectSettings::IcExportVibrationOnly,
                     ProjectSettings::JumpModeColourOn, ProjectSettings::MarshallEnabled})
        EXPECT_EQ(s.intAt(slot), 1) << slot;
    EXPECT_EQ(s.intAt(ProjectSettings::LocalTimeMode), 2);
    EXPECT_EQ(s.doubleAt(ProjectSettings::LocalTimeHours), -3.5);
    EXPECT_EQ(data->ProjectComment, f.Comment);
    const BasicSettingsFields back = ReadBasicSettings(*data);
    EXPECT_TRUE(back.Asphalt && back.VibrationOnly && back.HalvePassCount && back.IcExportVibrationOnly &&
                back.JumpModeColourOn && back.MarshallEnabled);
    EXPECT_EQ(back.LocalTimeHours, -3.5);
    EXPECT_EQ(back.Comment, f.Comment);
}
