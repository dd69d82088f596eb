// The display filter while the started program records a simulated roller from a pseudo-terminal: the
// period's end follows the recorded records, also the last ones, which the recording switch writes itself
// after it has cleared the recording flag.
#include "ViewTestSupport.h"

#include "app/CommandIds.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "project/ProjectFile.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <mutex>
#include <thread>

using namespace viewtest;

using DisplayFilterRecordingTest = MeterSectionTest;

TEST_F(DisplayFilterRecordingTest, TheLastRecordsOfARecordingStayInsideTheFilter)
{
    CDorvView* view = program->view();
    GlobalDataBlock& g = globalData();
    ASSERT_EQ(WriteProject(g, ProjectFilePath(g), true, true), ProjectWriteResult::Written);

    // The filter shows everything but a period that ended long before the roller's records: only the
    // recording lets them in, moving the period's end along.
    {
        std::lock_guard lock(g.RecordStore.Lock);
        FilterSettings& f = view->Filter;
        f.FilterActive = 1;
        f.LayerShown.assign(GlobalDataBlock::MaxLayers, 1);
        f.MachineShown.assign(GlobalDataBlock::MaxMachines, 1);
        f.VibrationShown = {1, 1, 1, 1};
        f.VibrationShownMode0 = 1;
        f.AltitudeFrom = f.TemperatureFrom = -1e30f;
        f.AltitudeTo = f.TemperatureTo = 1e30f;
        f.TimeFrom = platform::OleDateTime(1900, 1, 1, 0, 0, 0);
        f.TimeTo = platform::OleDateTime(1900, 1, 2, 0, 0, 0);
    }

    ASSERT_NO_FATAL_FAILURE(startRecording(3));

    // The render thread is kept from the list while records queue up, so the switch meets them queued and,
    // after its wait, writes them itself. Ten records are five sentences, 0.3 s of meter time apart: some
    // lie in a later second than the last record listed while recording.
    int listedBeforeTheStop = 0;
    {
        std::unique_lock lock(g.RecordStore.Lock);
        listedBeforeTheStop = g.RecordStore.Records.GetCount();
        QElapsedTimer waited;
        waited.start();
        while (InsertListe().count() < 10 && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(InsertListe().count(), 10) << "too few records queued";
        view->OnCommand(Cmd::ID_RECORDING);
        EXPECT_EQ(sharedRuntime().Recording.load(), 0);
    }
    view->OnCommand(Cmd::ID_ONLINE);
    feed->stop();
    ASSERT_TRUE(waitUntil([] { return InsertListe().pending() == 0; }, 10000));

    std::lock_guard lock(g.RecordStore.Lock);
    const auto& records = g.RecordStore.Records;
    EXPECT_GE(records.GetCount(), listedBeforeTheStop + 10) << "the queued records were not listed";
    int hidden = 0;
    for (POSITION p = records.GetHeadPosition(); p != 0;)
        if (!(records.GetNext(p).Record.DatenStatus & RecordStatus::Shown))
            ++hidden;
    EXPECT_EQ(hidden, 0) << "of " << records.GetCount() << " recorded records";
}
