#pragma once

// A render pipeline on a project of its own: two small windows, a record
// queue, the insert step as processing, and a renderer whose canvas hook
// counts the repaints it asks for.
#include "MapTestSupport.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/RecordListInsert.h"
#include "core/RecordQueue.h"
#include "mapview/MapRenderer.h"
#include "mapview/RenderThread.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace rendertest {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

template <typename Pred> bool waitFor(Pred done, int limitMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/** Passes of every cell (layer L2 of a passes window), in raster order. */
inline std::vector<uint32_t> passLayer(const GraphicWindowState& s)
{
    const std::size_t n = static_cast<std::size_t>(s.RasterWidth) * static_cast<std::size_t>(s.RasterHeight);
    std::vector<uint32_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = s.Cells[i].Layers[2];
    return out;
}

/** Non-white pixels of the memory bitmap. */
inline int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0x00FFFFFFu) != 0x00FFFFFFu;
    return n;
}

class RenderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SharedRuntimeState& rt = sharedRuntime();
        rt.ThreadsRun = 1;
        rt.RenderPause = 0;
        rt.RedrawRequest[0] = 0;
        rt.RedrawRequest[1] = 0;
        rt.DrawingLock = 0;
        rt.Printing = 0;
        rt.RecolourStop = 0;
        maptest::setupWindow(left, kWidth, kHeight, WindowTypes::Passes);
        maptest::setupWindow(right, kWidth, kHeight, WindowTypes::Zsw);
        for (GraphicWindowState* s : {&left, &right})
            s->ClassColours =
                ClassColoursFromLegend(data->LegendPalettes[static_cast<std::size_t>(s->WindowType)]);
        renderer = std::make_unique<MapRenderer>(*data, left, right);
        renderer->setDisplayPixelsPerMetre(maptest::kDisplayPixelsPerMetre);
        renderer->hooks().PaintGrafikNew = [this](int w) { shown[static_cast<std::size_t>(w)].fetch_add(1); };
        acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
        processed = 0;
        data->SettingSlots.setInt(ProjectSettings::SplitScreen, 1);
    }

    void TearDown() override
    {
        thread.reset();
        SharedRuntimeState& rt = sharedRuntime();
        rt.ThreadsRun = 0;
        rt.RenderPause = 0;
        rt.RedrawRequest[0] = 0;
        rt.RedrawRequest[1] = 0;
        rt.DrawingLock = 0;
        data->RecordStore.ReplayActive = 0;
        acquisitionHooks().reset();
        std::lock_guard g(data->RecordStore.Lock);
        data->RecordStore.Records.RemoveAll();
        for (MachineRow& row : data->MachineRows) {
            row.PositionList.RemoveAll();
            row.LastInsertedNode = 0;
        }
    }

    POSITION process(const MeasurementRecord& r)
    {
        processed.fetch_add(1);
        RecordListEntry e{};
        e.Record = r;
        return InsertRecordSorted(*data, queue, e);
    }

    void start()
    {
        thread = std::make_unique<RenderThread>(
            queue, [this](const MeasurementRecord& r) { return process(r); }, *renderer);
        ASSERT_TRUE(thread->start());
    }

    //! Starts the thread and pauses it once it has cleared the pause at its start.
    void startPaused()
    {
        // The pause is the last thing the thread clears at its start: seeing it clear means a pause set now
        // stays set (its painted counts are cleared before it, and a pause set in between would be lost).
        sharedRuntime().RenderPause = 1;
        start();
        ASSERT_TRUE(waitFor([] { return sharedRuntime().RenderPause.load() == 0; }));
        sharedRuntime().RenderPause = 1;
    }

    int recordCount() const
    {
        std::lock_guard g(data->RecordStore.Lock);
        return data->RecordStore.Records.GetCount();
    }

    //! True once both windows have walked every record and nothing waits in the queue or for a rebuild.
    bool caughtUp() const
    {
        const SharedRuntimeState& rt = sharedRuntime();
        // A pending request leaves the count of the old view standing until the thread takes it; the
        // request is read first, as the thread marks the restart before it clears the request.
        if (rt.RedrawRequest[0].load() != 0 || rt.RedrawRequest[1].load() != 0)
            return false;
        const int n = recordCount();
        return queue.count() == 0 && rt.PaintedCount[0].load() == n && rt.PaintedCount[1].load() == n;
    }

    //! A record of machine m, `second` seconds into the drive, `north` metres north of the centre.
    static MeasurementRecord driveRecord(int second, double north, double east = 0.0, uint8_t m = 1)
    {
        MeasurementRecord r = maptest::recordAt(north, east, m);
        r.Time = EncodeRecordTime(15, 6, 2024, 10 + second / 3600, (second / 60) % 60, second % 60, 0);
        return r;
    }

    void put(const MeasurementRecord& r) { ASSERT_TRUE(queue.PutRecord(*data, r)); }

    //! Gives both windows their own view again: the program's redraw of both.
    void redrawBoth()
    {
        for (int w = 0; w < 2; ++w)
            ASSERT_TRUE(renderer->SetWindowView(w, renderer->state(w).View, 1, 0));
    }

    std::unique_ptr<GlobalDataBlock> data = maptest::makeProject();
    GraphicWindowState left;
    GraphicWindowState right;
    FilterSettings filter;
    RecordQueue queue;
    std::unique_ptr<MapRenderer> renderer;
    std::unique_ptr<RenderThread> thread;
    std::array<std::atomic<int>, 2> shown{};
    std::atomic<int> processed{0};
};

} // namespace rendertest
