/*
 * Tests how new measuring points get their values from the project settings, from a measurement
 * record or from both, and how the passes under a cell are grouped and looked up. project() and
 * record() disagree on machine and layer on purpose, so each expected number shows which of the
 * two it came from. The remaining tests build their own pass lists and window state and need
 * neither.
 */
#include "analysis/MeasuringPointCreation.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MeasuringPointCreation;

namespace {

std::unique_ptr<GlobalDataBlock> project()
{
    auto d = std::make_unique<GlobalDataBlock>();
    d->LayerCount = 4;
    // This is wider than the 16 bits of a roller value, so 0x12345 arrives in the point as 0x2345.
    d->Layers[3].Thickness = 0x12345;
    // A point stores this in tenths without rounding up: 84.07 becomes 840, where rounding would
    // give 841.
    d->Layers[3].DegreeAfterPaver = 84.07;
    d->Layers[1].Thickness = 120;
    d->MachineCount = 3;
    d->Machines[2].DrumDiameter = 1500;
    d->Machines[2].AxleLoad = 70000;
    // Layer 3 and machine 1 are current here, while record() names layer 1 and machine 2.
    d->SettingSlots.setInt(ProjectSettings::CurrentLayer, 3);
    d->SettingSlots.setInt(ProjectSettings::CurrentMachine, 1);
    d->AlternativeValues[0].Source = 1;  // ZSW
    d->AlternativeValues[1].Source = 6;  // drum width
    d->AlternativeValues[2].Source = 11; // none
    // With twelve points present, the next one is named MP13.
    d->MeasuringPoints.replace(QList<MeasuringPoint>(12));
    return d;
}

MeasurementRecord record()
{
    MeasurementRecord r{};
    // The digits read as year, month, day, hour, minute and second, here 7 May 2024, 12:03:09,
    // followed by two more digits.
    r.Time = 2024050712030900LL;
    r.Altitude = 301.5f;
    r.Maschine = 2;
    r.Schicht = 1;
    r.Temperatur = -5;
    r.Geschwindigkeit = 36;
    r.Frequenz = 300;
    r.Amplitude = 80;
    r.ZSW = 523;
    r.RMV = 41;
    r.Bandagenbreite = 2130;
    // The status word holds 5 from bit 5 upwards and has bit 8 set. ContextPoint turns these into
    // 5 at roller index 5 and direction 2 at index 7.
    r.DatenStatus = static_cast<uint16_t>((5 << 5) | 0x100);
    return r;
}

} // namespace

TEST(MeasuringPointCreationTest, TheManualEntryStartsFromTheCurrentMachineAndLayer)
{
    const auto d = project();
    const MeasuringPoint p = ManualEntryPoint(*d, 45000.5);
    EXPECT_EQ(p.Name, QStringLiteral("MP13"));
    EXPECT_EQ(p.CalibrationPoint, 0);
    EXPECT_EQ(p.Active, 1);
    EXPECT_EQ(p.BackColour, 0x00FFFFFFu);
    EXPECT_EQ(p.Machine, 1);
    EXPECT_EQ(p.Time, 45000.5);
    // Only direction 1, the layer thickness, the layer and the paver degree are filled in; a
    // manual entry has no pass to take measured values from.
    const std::array<int16_t, 21> roller = {0,      0, 0, 0, 0, 0,   0, 1, 0, 0, 0,
                                            0x2345, 3, 0, 0, 0, 840, 0, 0, 0, 0};
    EXPECT_EQ(p.RollerValues, roller);
}

TEST(MeasuringPointCreationTest, AContextPointTakesThePassUnderTheCellOrTheDefaults)
{
    const auto d = project();
    const MeasuringPoint empty = ContextPoint(*d, 50.5, 11.5, 45000.25, nullptr);
    EXPECT_EQ(empty.Latitude, 50.5);
    EXPECT_EQ(empty.Longitude, 11.5);
    EXPECT_EQ(empty.Time, 45000.25);
    EXPECT_EQ(empty.Active, 0);
    EXPECT_EQ(empty.Altitude, 0.0);
    EXPECT_EQ(empty.RollerValues[7], 0) << "direction 0 without a pass";
    EXPECT_EQ(empty.RollerValues[12], 3);

    const MeasurementRecord r = record();
    const MeasuringPoint p = ContextPoint(*d, 50.5, 11.5, 45000.25, &r);
    EXPECT_EQ(p.Altitude, 301.5);
    EXPECT_EQ(p.Machine, 2);
    EXPECT_NEAR(p.Time, platform::OleDateTime(2024, 5, 7, 12, 3, 9).days(), 1e-9);
    // The pass supplies its own layer 1 and that layer's thickness 120, and machine 2 its drum
    // diameter 1500. The axle load wraps to 70000 - 65536 = 4464.
    const std::array<int16_t, 21> roller = {0,   0, -5,   36,   300,  5,   80, 2, 523, 41, 0,
                                            120, 1, 2130, 1500, 4464, 840, 0,  0, 0,   0};
    EXPECT_EQ(p.RollerValues, roller)
        << "axle load 70000 keeps its low 16 bits; the paver degree is the current layer's";
}

TEST(MeasuringPointCreationTest, TheLastMeasurementReplacesTheReceiversValues)
{
    const auto d = project();
    MeasuringPoint p;
    p.Latitude = 1.0;
    // The nines make it visible that all three values checked below are written, also the one
    // whose source yields nothing and which becomes 0.
    p.ReferenceValues.fill(9.0);
    p.RollerValues[14] = 1200;
    const MeasurementRecord r = record();
    TakeLastMeasurement(p, *d, r);
    EXPECT_EQ(p.CalibrationPoint, 1);
    EXPECT_EQ(p.Latitude, 1.0) << "the position stays";
    // ZSW 523 is taken in tenths as 52.3, and the drum width 2130 in thousandths as 2.13.
    EXPECT_NEAR(p.ReferenceValues[0], 52.3, 1e-4);
    EXPECT_NEAR(p.ReferenceValues[1], 2.13, 1e-4);
    EXPECT_EQ(p.ReferenceValues[2], 0.0) << "a source that gives no value";
    EXPECT_EQ(p.Machine, 2);
    EXPECT_EQ(p.RollerValues[14], 1200) << "the machine sentence's value stays";
    EXPECT_EQ(p.RollerValues[11], 120);
    EXPECT_EQ(p.RollerValues[12], 1);
    EXPECT_EQ(p.RollerValues[7], 2);
}

TEST(MeasuringPointCreationTest, PassesGroupIntoRunsOfOneLayer)
{
    struct Case
    {
        const char* legend;
        std::vector<int> layers; // newest first
        int current;
        std::vector<int> runs;
        int selected;
    };
    // When several runs lie on the current layer the oldest is selected: for 3 3 1 3 that is index
    // 2, not 0. Without a match the selection falls back to the newest run, index 0, and -1 means
    // there are no runs.
    const Case cases[] = {
        {"3 3 1 3 on layer 3", {3, 3, 1, 3}, 3, {3, 1, 3}, 2},
        {"no run on the current layer", {2, 1}, 3, {2, 1}, 0},
        {"layer 0 at the newest end starts none", {0, 0, 2}, 2, {2}, 0},
        {"layer 0 after another layer starts one", {2, 0}, 2, {2, 0}, 0},
        {"no passes", {}, 1, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        std::vector<std::pair<POSITION, int>> passes;
        for (std::size_t i = 0; i < c.layers.size(); ++i)
            passes.emplace_back(static_cast<POSITION>(i + 10), c.layers[i]);
        const LayerRuns runs = GroupPassesByLayer(passes, c.current);
        EXPECT_EQ(runs.Layers, c.runs);
        EXPECT_EQ(runs.Selected, c.selected);
        EXPECT_EQ(runs.Positions.size(), runs.Layers.size());
    }
    {
        // Each run is represented by its newest pass.
        const LayerRuns runs = GroupPassesByLayer({{10, 0}, {11, 0}, {12, 2}, {13, 2}, {14, 1}}, 1);
        // The passes at 10 and 11 are on layer 0 at the newest end and are skipped; 12 stands for
        // the run 12, 13, and 14 for itself.
        EXPECT_EQ(runs.Positions, (std::vector<POSITION>{12, 14}));
    }
}

TEST(MeasuringPointCreationTest, ACellGivesItsLastPassOnlyInsideAMapWindow)
{
    GraphicWindowState s;
    s.RasterWidth = 4;
    s.RasterHeight = 3;
    s.CellCount = 12;
    s.Cells.assign(12, Cell{});
    s.Cells[LayerIndex(s, 2, 1)].layer(0) = 77;
    EXPECT_EQ(CellRecord(s, 2, 1), 77u);
    EXPECT_EQ(CellRecord(s, 1, 1), 0u);
    EXPECT_EQ(CellRecord(s, 4, 1), 0u);
    EXPECT_EQ(CellRecord(s, -1, 0), 0u);
    // The raster still holds 77 at this cell, so the 0 comes from the window type alone.
    s.WindowType = WindowTypes::Histogram;
    EXPECT_EQ(CellRecord(s, 2, 1), 0u);
    // Back to a map window, so that the short cell count is the only reason left for a 0.
    s.WindowType = WindowTypes::Passes;
    s.CellCount = 5; // arrays not grown to the raster yet
    EXPECT_EQ(CellRecord(s, 2, 1), 0u);
}
