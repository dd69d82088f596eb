// The histogram window's count over a square kilometre: 200,000 records of
// one roller on 200 lanes of 1 km, 5 m apart, one record per metre, counted
// in 0.1 m cells over the whole record extent with a window of 1000 x 700
// pixels (165 tiles). Compares the program's tiling, which brings each record
// only to the tiles it can reach, with painting every record into every tile
// as the plain algorithm does; both count exactly the same cells. The same
// count for an end value with a prognosis shows the cost of cooling.
// Budget: the program's tiling within 2 s.
#include "acquisition/AcquisitionHooks.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/CellModel.h"
#include "mapview/DisplayFilter.h"
#include "mapview/Histogram.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <memory>

namespace {

constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;
constexpr int kLanes = 200;
constexpr int kPerLane = 1000;

/** The project with its records inserted the program's way, and a histogram window. */
struct SquareKilometre
{
    SquareKilometre()
    {
        data = std::make_unique<GlobalDataBlock>();
        data->LayerCount = 2;
        data->MachineCount.store(2);
        data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        data->AlternativeValues[0].Source = 1; // ZSW
        LegendPalette& legend = data->LegendPalettes[10];
        legend.WindowType = 10;
        legend.MinValue = 0.0f;
        legend.MaxValue = 16.0f;
        acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
        const double m = std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude;
        int second = 0;
        for (int lane = 0; lane < kLanes; ++lane)
            for (int k = 0; k < kPerLane; ++k) {
                const double north = -500.0 + (lane % 2 == 0 ? k : kPerLane - 1 - k);
                const double east = -500.0 + 5.0 * lane;
                RecordListEntry e{};
                MeasurementRecord& r = e.Record;
                r.Time = EncodeRecordTime(15, 6, 2024, 6 + second / 3600, second / 60 % 60, second % 60, 0);
                r.Latitude = kLat0 + north * DegreesLatitudePerMetre;
                r.Longitude = kLon0 + east / m;
                r.Maschine = 1;
                r.Schicht = 1;
                r.Bandagenbreite = 2130;
                r.ZSW = static_cast<int16_t>((k * 7 + lane * 3) % 170);
                ++second;
                InsertRecordSorted(*data, queue, e);
            }
        hist.WindowType = WindowTypes::Histogram;
        hist.RasterWidth = 1000;
        hist.RasterHeight = 700;
        GraphicWindowState other;
        AllocateWindowBuffers(hist, other);
        sharedRuntime().RenderPause = 0;
        WindowView v;
        v.Rotation = NorthUpRotation;
        v.HistogramRange = {0.0, 1.0, 0.0, 50.0, 0.0, 0.0};
        DeriveWindowView(hist, v, 3780.0);
        GraphicWindowState none;
        area = HistogramAreaOf(*data, none, true);
    }
    ~SquareKilometre() { acquisitionHooks().reset(); }

    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;
    RecordQueue queue;
    CellModel model;
    GraphicWindowState hist;
    HistogramArea area;
};

SquareKilometre& project()
{
    static SquareKilometre p;
    return p;
}

void run(benchmark::State& state, HistogramTiling tiling)
{
    SquareKilometre& p = project();
    HistogramBlock block;
    for (auto _ : state) {
        ComputeHistogram(p.model, *p.data, p.hist, p.area, 3780.0, block, tiling);
        benchmark::DoNotOptimize(block.TotalCount);
    }
    state.SetItemsProcessed(state.iterations() * kLanes * kPerLane);
    state.counters["cells"] = static_cast<double>(block.TotalCount);
    state.counters["area_m2"] = p.area.Width * p.area.Height;
}

// The program's tiling. Budget: 2 s.
void BM_Histogram_SquareKilometre_Indexed(benchmark::State& state)
{
    run(state, HistogramTiling::Indexed);
}
BENCHMARK(BM_Histogram_SquareKilometre_Indexed)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program's tiling for an end value that cools with time: the clock is read once per count.
void BM_Histogram_SquareKilometre_IndexedWithPrognosis(benchmark::State& state)
{
    AlternativeValue& endValue = project().data->AlternativeValues[0];
    endValue.Prognosis = 1;
    run(state, HistogramTiling::Indexed);
    endValue.Prognosis = 0;
}
BENCHMARK(BM_Histogram_SquareKilometre_IndexedWithPrognosis)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every record painted into every tile, for comparison.
void BM_Histogram_SquareKilometre_EveryRecordPerTile(benchmark::State& state)
{
    run(state, HistogramTiling::EveryRecordPerTile);
}
BENCHMARK(BM_Histogram_SquareKilometre_EveryRecordPerTile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
