/*
 * Checks what the reset to a new project's defaults clears, sets and leaves alone in the
 * program-wide data block. The first test fills that block and the window state with other values
 * and replaces two hooks, so that it can also look at the half-finished reset from inside. Two
 * short tests cover a changed layer text and a missing tile size. The last one lets a second
 * thread copy layer names while the test's own thread resets and edits the layer table.
 */
#include "project/ProjectDefaults.h"

#include "ProjectCommandFixtures.h"

#include "project/LayerTableEditor.h"
#include "texts/TextTable.h"

#include <QSet>

#include <atomic>
#include <functional>
#include <thread>

using namespace projecttest;

class ProjectDefaultsTest : public ProjectCommandTest
{
};

TEST_F(ProjectDefaultsTest, TheResetGivesAProjectWithoutJobSiteInTheStepsOrder)
{
    GlobalDataBlock& g = globalData();
    // Each value set here differs from its default, so a field the reset passes over fails a check
    // further down. The section name and the tile size 77 serve the opposite purpose: they must
    // come through unchanged.
    g.SiteFolder = QStringLiteral("/somewhere/Site");
    g.SectionName = QStringLiteral("Abschnitt-07");
    g.ProjectComment = QStringLiteral("alt");
    g.ReceiverMachine = QStringLiteral("H1");
    g.PrintFooterLines[1] = QStringLiteral("Fuß");
    g.AlternativeValues[8].Name = QStringLiteral("X");
    g.MeasuringPoints.append(MeasuringPoint{});
    g.SettingSlots.setInt(ProjectSettings::UnitChoice + 2, 1);
    g.SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    g.SettingSlots.setInt(ProjectSettings::IcTileSize, 77);
    sharedRuntime().ActiveWindow = 1;
    windowState(0).WindowType = 3;
    windowState(1).WindowType = 3;
    {
        // The braces release the lock before the reset starts; the ReadCoordinateSystem hook takes
        // the same lock through listedTimes().
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.Records.AddTail(RecordListEntry{recordAt(1, 0, 0), 0.0f, 0});
        g.RecordStore.ExtentValid = 1;
        g.RecordStore.MaxLatitude = 50.0;
    }
    g.MachineRows[1].NewestRecord = recordAt(1, 0, 0);
    g.MachineCount = 4;
    // The settings files are read after the start-up slots, the coordinate system last.
    QStringList order;
    projectCommandHooks().LoadSettings = [&] {
        order.append(QStringLiteral("LoadSettings"));
        // At this moment the start-up slots are set but the table holds only the default layer;
        // the working layer, which makes the final count 2, must come after this hook.
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::ZoomSynchron), 1);
        EXPECT_EQ(g.LayerCount, 0 + 1) << "the layers come after the settings";
    };
    projectCommandHooks().ReadCoordinateSystem = [&] {
        order.append(QStringLiteral("ReadCoordinateSystem"));
        // One record was put in the list above, so an empty list here proves that the reset drops
        // the records before it reads the coordinate system.
        EXPECT_EQ(listedTimes().size(), 0u);
    };

    ResetProjectDefaults(g, projectCommandHooks());

    EXPECT_EQ(order, (QStringList{QStringLiteral("LoadSettings"), QStringLiteral("ReadCoordinateSystem")}));
    EXPECT_TRUE(g.SiteFolder.isEmpty());
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-07")) << "the section name stays";
    EXPECT_TRUE(g.ProjectComment.isEmpty());
    EXPECT_EQ(g.ProjectVersion, QStringLiteral("2.0"));
    EXPECT_TRUE(g.ReceiverMachine.isEmpty());
    EXPECT_TRUE(g.PrintFooterLines[1].isEmpty());
    EXPECT_EQ(g.AlternativeValues, DefaultAlternativeValues());
    EXPECT_TRUE(g.AlternativeValues[8].Name.isEmpty());
    EXPECT_EQ(sharedRuntime().ActiveWindow.load(), 0);
    EXPECT_EQ(windowState(0).WindowType, 0);
    EXPECT_EQ(windowState(1).WindowType, 5);
    EXPECT_EQ(
        std::memcmp(g.LegendPalettes.data(), DefaultLegendPalettes().data(), sizeof(LegendPalette) * 20), 0);

    const ProjectSettings& s = g.SettingSlots;
    for (int slot = ProjectSettings::UnitChoice; slot < ProjectSettings::UnitChoice + 4; ++slot)
        EXPECT_EQ(s.intAt(slot), 0);
    EXPECT_EQ(s.floatAt(ProjectSettings::MinPathDifference), 250.0f);
    EXPECT_EQ(s.floatAt(ProjectSettings::PriorityStartDegree), 84.0f);
    EXPECT_EQ(s.floatAt(ProjectSettings::StorageCondition8), 0.35f);
    EXPECT_EQ(s.intAt(ProjectSettings::IcTileSize), 77) << "the tile size is not a default";
    EXPECT_EQ(s.intAt(ProjectSettings::AsphaltProject), 0);
    EXPECT_EQ(s.intAt(ProjectSettings::IcExportVibrationOnly), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::JumpModeColour), 255);
    EXPECT_EQ(s.intAt(ProjectSettings::SplitScreen), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::CurrentLayer), 1);

    EXPECT_TRUE(g.MeasuringPoints.isEmpty());
    ASSERT_EQ(g.LayerCount, 2);
    EXPECT_EQ(g.Layers[0], DefaultLayerEntry());
    EXPECT_EQ(g.Layers[1].Name, QStringLiteral("Schicht 1"));
    EXPECT_EQ(g.Layers[1].Thickness, 100);
    EXPECT_EQ(g.Layers[1].DegreeAfterPaver, 84.0);
    EXPECT_EQ(g.MachineCount.load(), 1);
    EXPECT_EQ(g.Machines[0].DrumName, QStringLiteral("unbekannt"));
    EXPECT_EQ(g.Machines[0].VehicleType, QStringLiteral("default"));
    // Row 1 lies past the new machine count of 1 and must be emptied all the same.
    EXPECT_EQ(int64_t(g.MachineRows[1].NewestRecord.Time), 0);
    EXPECT_EQ(g.RecordStore.ExtentValid, 0);
    EXPECT_EQ(g.RecordStore.MaxLatitude, 0.0);
}

TEST_F(ProjectDefaultsTest, TheFirstWorkingLayerTakesItsNameFromTheCurrentLanguage)
{
    {
        AppTexts& t = appTexts();
        std::lock_guard lock(t.lock);
        // resetProgramState() does not touch the texts; SetUp calls LoadDictionary() before each
        // test instead.
        t.CurrentTexts[74] = QStringLiteral("Layer 1");
    }
    ResetProjectDefaults(globalData(), projectCommandHooks());
    EXPECT_EQ(globalData().Layers[1].Name, QStringLiteral("Layer 1"));
}

TEST_F(ProjectDefaultsTest, AProgramWithoutATileSizeGivesNewJobSitesTheDefault)
{
    // A stored 0 counts as no tile size and becomes 300, whereas the 77 of the first test was
    // kept.
    globalData().SettingSlots.setInt(ProjectSettings::IcTileSize, 0);
    ResetProjectDefaults(globalData(), projectCommandHooks());
    EXPECT_EQ(globalData().SettingSlots.intAt(ProjectSettings::IcTileSize), 300);
}

// The render thread names each record's layer in the online export while the GUI thread changes the table:
// with the layer dialog, the reset of a new project, the reset after a failed load. A name it copies is
// always one the table has had, never one being assigned.
TEST_F(ProjectDefaultsTest, ALayerNameCopiedOnAnotherThreadIsWholeWhileTheTableIsChanged)
{
    GlobalDataBlock& g = globalData();
    ResetProjectDefaults(g, projectCommandHooks());
    LayerTableEditor dialog(g);
    // Names built with arg() own reference-counted heap memory, unlike a plain QStringLiteral, so
    // a copy racing with an assignment would touch memory that can be freed.
    ASSERT_TRUE(dialog.insert(QStringLiteral("Binder %1").arg(2)));
    // Entry 0 of the dialog is layer 1 of the table, because the default layer is not counted: the
    // new name is expected at LayerNameAt(g, 1).
    dialog.select(0);
    ASSERT_TRUE(dialog.rename(QStringLiteral("Deckschicht %1").arg(1)));
    // The empty name belongs here because ResetLayerTable() leaves only the default layer, so
    // layers 1 and 2 are past the end for a while.
    const QSet<QString> names{QString(), QStringLiteral("default"), g.Layers[1].Name,
                              QStringLiteral("Deckschicht 1"), QStringLiteral("Binder 2")};
    const std::vector<std::pair<const char*, std::function<void()>>> writers{
        {"the reset of a new project", [&] { ResetProjectDefaults(g, projectCommandHooks()); }},
        {"the reset after a failed load", [&] { ResetLayerTable(g); }},
        {"the layer dialog", [&] { LayerTableEditor(g).apply(g); }},
    };
    for (const auto& [what, change] : writers) {
        std::atomic<bool> done{false};
        std::atomic<int> strange{0};
        std::thread render([&] {
            while (!done.load())
                for (int layer = 0; layer < 3; ++layer)
                    strange.fetch_add(names.contains(LayerNameAt(g, layer)) ? 0 : 1);
        });
        for (int round = 0; round < 200; ++round) {
            // Puts the three-layer table back in each round, so that the change after it has names
            // to replace or remove.
            dialog.apply(g);
            change();
        }
        // Must come before the join, as the other thread loops until it sees the flag.
        done.store(true);
        render.join();
        EXPECT_EQ(strange.load(), 0) << what;
    }
    dialog.apply(g);
    EXPECT_EQ(LayerNameAt(g, 1), QStringLiteral("Deckschicht 1"));
    EXPECT_EQ(LayerNameAt(g, 2), QStringLiteral("Binder 2"));
    EXPECT_EQ(LayerNameAt(g, 3), QString()) << "past the table";
    EXPECT_EQ(LayerNameAt(g, -1), QString());
}
