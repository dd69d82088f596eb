// The render pipeline with its thread: the latency of one live record from
// the queue to the painted bitmap, and the rebuild of both windows from the
// first of 1,000,000 records after a view change.
// Budgets: a live record is painted into both bitmaps within 20 ms (median);
// a full rebuild runs at the cell model's speed plus one copy per window.
#include "bench/BenchDrive.h"
#include "bench/BenchModel.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/DisplayFilter.h"
#include "mapview/MapRenderer.h"
#include "mapview/RenderThread.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 960; // each window of a split 1920 x 1080 screen
constexpr int kHeight = 1000;
constexpr double kDisplayPixelsPerMetre = 3780.0;

using benchdrive::DriveRecord;
using benchdrive::kLat0;
using benchdrive::kLon0;

/** A project, two windows, a queue and a running render thread; the canvas hook counts what is shown. */
struct Pipeline
{
    //! `rightType`: the right window's type; a compaction-degree window calls the bound model library.
    explicit Pipeline(int rightType = WindowTypes::Zsw)
    {
        data = std::make_unique<GlobalDataBlock>();
        benchdrive::SetUpProject(*data);
        data->SettingSlots.setInt(ProjectSettings::SplitScreen, 1);
        acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
        left.WindowType = WindowTypes::Passes;
        right.WindowType = rightType;
        for (GraphicWindowState* s : {&left, &right}) {
            s->RasterWidth = kWidth;
            s->RasterHeight = kHeight;
        }
        AllocateWindowBuffers(left, right);
        renderer = std::make_unique<MapRenderer>(*data, left, right);
        renderer->setDisplayPixelsPerMetre(kDisplayPixelsPerMetre);
        modelBound = benchdrive::SetUpModel(renderer->model(), rightType);
        renderer->hooks().PaintGrafikNew = [this](int w) { shown[static_cast<std::size_t>(w)].fetch_add(1); };
        sharedRuntime().ThreadsRun = 1;
        thread = std::make_unique<RenderThread>(
            queue,
            [this](const MeasurementRecord& r) {
                RecordListEntry e{};
                e.Record = r;
                return InsertRecordSorted(*data, queue, e);
            },
            *renderer);
        thread->start();
        setViews(500); // the whole drive inside both windows
    }
    ~Pipeline()
    {
        thread.reset();
        sharedRuntime().ThreadsRun = 0;
        acquisitionHooks().reset();
    }

    //! `turned`: the right window's map turned a little against the left one's, so the two do not share
    //! their footprints.
    void setViews(int zoom, bool turned = false)
    {
        for (int w = 0; w < 2; ++w) {
            WindowView v;
            v.ZoomValue = zoom;
            v.CentreLatitude = kLat0;
            v.CentreLongitude = kLon0;
            v.Rotation = NorthUpRotation + 0.3 + (turned && w == 1 ? 0.1 : 0.0);
            renderer->SetWindowView(w, v, 1, 0);
        }
    }

    int count() const
    {
        std::lock_guard g(data->RecordStore.Lock);
        return data->RecordStore.Records.GetCount();
    }

    bool caughtUp() const
    {
        const int n = count();
        return queue.count() == 0 && sharedRuntime().PaintedCount[0].load() == n &&
               sharedRuntime().PaintedCount[1].load() == n;
    }

    //! Waits for a condition; false after 60 s.
    template <typename Pred> static bool spin(Pred done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;
    GraphicWindowState left;
    GraphicWindowState right;
    RecordQueue queue;
    std::unique_ptr<MapRenderer> renderer;
    bool modelBound = false;
    std::unique_ptr<RenderThread> thread;
    std::array<std::atomic<int64_t>, 2> shown{};
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Budget: median under 20 ms from PutRecord until both windows' bitmaps hold the record.
void BM_Render_LiveRecordLatency(benchmark::State& state)
{
    Pipeline p;
    const int preload = static_cast<int>(state.range(0));
    for (int i = 0; i < preload; ++i)
        p.queue.PutRecord(*p.data, DriveRecord(i));
    if (!Pipeline::spin([&] { return p.count() == preload && p.caughtUp(); })) {
        state.SkipWithError("the preload was not painted");
        return;
    }

    std::mt19937 random(7);
    std::vector<double> latencies;
    int next = preload;
    for (auto _ : state) {
        const std::array<int64_t, 2> before = {p.shown[0].load(), p.shown[1].load()};
        const auto t0 = std::chrono::steady_clock::now();
        p.queue.PutRecord(*p.data, DriveRecord(next++));
        if (!Pipeline::spin([&] { return p.shown[0].load() > before[0] && p.shown[1].load() > before[1]; })) {
            state.SkipWithError("a live record was not shown");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
        // Records arrive at any moment of the thread's idle cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 12000));
    }
    state.counters["median_ms"] = median(latencies);
    state.counters["max_ms"] =
        latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
}
BENCHMARK(BM_Render_LiveRecordLatency)
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// Both windows rebuilt from the first of 1,000,000 records after a view change, until both are shown: with
// the same view in both (zoom kept in step, the windows share the footprints) and with the right one turned;
// passes beside ZSW, and passes beside the compaction degree with the model library bound (its walk chains
// through the model, in one band).
void BM_Render_FullRebuildBothWindows(benchmark::State& state)
{
    Pipeline p(static_cast<int>(state.range(2)));
    if (!p.modelBound) {
        state.SkipWithError("libkvmod.so not bound");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const bool turned = state.range(1) != 0;
    sharedRuntime().RenderPause = 1;
    for (int i = 0; i < n; ++i)
        p.queue.PutRecord(*p.data, DriveRecord(i));
    if (!Pipeline::spin([&] { return p.count() == n; })) {
        state.SkipWithError("the records were not inserted");
        return;
    }
    int zoom = 500;
    for (auto _ : state) {
        const std::array<int64_t, 2> before = {p.shown[0].load(), p.shown[1].load()};
        zoom = zoom == 500 ? 510 : 500;
        p.setViews(zoom, turned);
        if (!Pipeline::spin([&] {
                return p.caughtUp() && p.shown[0].load() > before[0] && p.shown[1].load() > before[1];
            })) {
            state.SkipWithError("the rebuild did not finish");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(n));
    state.counters["restarts_left"] = static_cast<double>(p.renderer->stats().Restarts[0].load());
}
BENCHMARK(BM_Render_FullRebuildBothWindows)
    ->Args({1000000, 0, WindowTypes::Zsw})
    ->Args({1000000, 1, WindowTypes::Zsw})
    ->Args({1000000, 0, WindowTypes::CompactionDegree})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the background builder draws text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
