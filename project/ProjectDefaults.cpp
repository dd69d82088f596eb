#include "project/ProjectDefaults.h"

#include "acquisition/SerialReceiver.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "project/ProjectCommandHooks.h"
#include "texts/TextTable.h"

#include <mutex>

namespace {
//! Text entry of the first working layer's name ("NEUE_SCHICHT:").
constexpr int NewLayerText = 74;
} // namespace

MachineEntry DefaultMachineEntry()
{
    MachineEntry e;
    e.VehicleType = QStringLiteral("default");
    e.DrumName = QStringLiteral("unbekannt");
    return e;
}

LayerEntry DefaultLayerEntry()
{
    LayerEntry e;
    e.Name = QStringLiteral("default");
    e.setNeutralCalibration();
    return e;
}

void ChangeMachineTable(GlobalDataBlock& block, const std::function<void()>& change)
{
    // The site network's client threads and the receiver read the program's table under the queue's lock
    // alone; it is taken inside the list's, as everywhere.
    std::unique_lock names(InsertListe().semaphore(), std::defer_lock);
    if (&block == &globalData() && !names.try_lock_for(RecordQueue::LockWait))
        WriteExceptLog("ChangeMachineTable-SemaphoreTimeout\r\n");
    change();
}

void ResetMachineTable(GlobalDataBlock& block)
{
    std::lock_guard records(block.RecordStore.Lock);
    ChangeMachineTable(block, [&block] {
        block.MachineCount.store(0);
        block.Machines[0] = DefaultMachineEntry();
        block.MachineCount.store(1);
    });
}

void ResetLayerTable(GlobalDataBlock& block)
{
    // The render thread copies layer names for the online export under the list's lock.
    std::lock_guard records(block.RecordStore.Lock);
    block.LayerCount = 0;
    block.Layers[0] = DefaultLayerEntry();
    block.LayerCount = 1;
}

void RemoveAllRecords(GlobalDataBlock& block)
{
    std::lock_guard records(block.RecordStore.Lock);
    RecordStore& store = block.RecordStore;
    store.ExtentValid = 0;
    store.MinLatitude = store.MaxLatitude = store.MinLongitude = store.MaxLongitude = 0.0;
    store.Records.RemoveAll();
    std::unique_lock newest(InsertListe().semaphore(), RecordQueue::LockWait);
    if (!newest.owns_lock())
        WriteExceptLog("RemoveAllRecords-SemaphoreTimeout\r\n");
    for (MachineRow& row : block.MachineRows) {
        // Without the queue's lock a producer may still read the old newest record; it is cleared anyway.
        row.NewestRecord = MeasurementRecord{};
        row.LastInsertedNode = 0;
        row.PositionList.RemoveAll();
    }
}

void RemoveAllRecords(GlobalDataBlock& block, const ProjectCommandHooks& hooks)
{
    if (&block == &globalData())
        hooks.emptyRecordList([&block] { RemoveAllRecords(block); });
    else
        RemoveAllRecords(block);
}

void ResetProjectDefaults(GlobalDataBlock& block, const ProjectCommandHooks& hooks)
{
    ProjectSettings& slots = block.SettingSlots;
    for (int slot = ProjectSettings::UnitChoice; slot < ProjectSettings::UnitChoice + 4; ++slot)
        slots.setInt(slot, 0);

    block.SiteFolder.clear();
    block.ProjectComment.clear();
    block.ProjectVersion = QStringLiteral("2.0");
    ForgetReceiverMachine(block); // the serial receiver reads it under its lock
    for (QString& line : block.PrintFooterLines)
        line.clear();

    block.AlternativeValues = DefaultAlternativeValues();
    sharedRuntime().ActiveWindow.store(0);
    block.LegendPalettes = DefaultLegendPalettes();
    windowState(0).WindowType = WindowTypes::Passes;
    windowState(1).WindowType = WindowTypes::Altitude;

    static constexpr float storage[9] = {5.0f, 250.0f, 0.0f, 50.0f, 0.0f, 500.0f, 0.0f, 84.0f, 0.35f};
    for (int i = 0; i < 9; ++i)
        slots.setFloat(i, storage[i]);
    slots.setDouble(ProjectSettings::MeterClockOffset, 0.0);
    slots.setInt(ProjectSettings::CurrentMachine, 0);
    slots.setInt(ProjectSettings::AsphaltProject, 0);
    slots.setInt(ProjectSettings::HalvePassCount, 0);
    slots.setInt(ProjectSettings::VibrationOnly, 0);
    slots.setInt(ProjectSettings::IcExportVibrationOnly, 1);
    slots.setInt(ProjectSettings::MarshallEnabled, 0);
    slots.setInt(ProjectSettings::JumpModeColourOn, 0);
    slots.setInt(ProjectSettings::JumpModeColour, 255);
    slots.setInt(ProjectSettings::SplitScreen, 1);
    slots.setInt(ProjectSettings::ZoomSynchron, 1);
    // The tile size is kept from the open project; a program that never had one gives new job sites the
    // default.
    if (slots.intAt(ProjectSettings::IcTileSize) < 1)
        slots.setInt(ProjectSettings::IcTileSize, ProjectSettings::DefaultIcTileSize);

    hooks.call(hooks.LoadSettings);

    block.MeasuringPoints.clear();

    LayerEntry first = DefaultLayerEntry();
    first.Name = appTexts().current(NewLayerText);
    {
        std::lock_guard records(block.RecordStore.Lock);
        ResetLayerTable(block);
        block.Layers[1] = std::move(first);
        block.LayerCount = 2;
    }
    slots.setInt(ProjectSettings::CurrentLayer, 1);

    ResetMachineTable(block);
    RemoveAllRecords(block, hooks);

    hooks.call(hooks.ReadCoordinateSystem);
}
