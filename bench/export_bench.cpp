// The IC cell evaluation and the KML export of 1,000,000 records: records per second and peak memory.
//
// The records are two rollers driving 50 lanes of 100 m (2 m apart, a record every 0.25 m, joined footprints
// of 2.13 m drums) over and over, 25 coverages each: one 1000 x 800 block of 300-mm cells holds the area, so
// every benchmark walks the million records once. "peak_heap_MB" is the most memory held through operator
// new during one iteration above what was held before it (the record snapshot, the cell list and the block
// raster; Qt's own string buffers are not counted); "max_rss_MB" is the process's peak resident size so far,
// so run one benchmark per process (--benchmark_filter) to read it for that benchmark alone.
#include "core/GlobalDataBlock.h"
#include "core/WindowTransform.h"
#include "export/CellEvaluation.h"
#include "export/ExportProgress.h"
#include "export/KmlExport.h"
#include "export/RecordSnapshot.h"
#include "mapview/Footprint.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};

void noteAlloc(void* p)
{
    if (!p)
        return;
    const int64_t now = gHeld.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                        static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw std::bad_alloc();
    noteAlloc(p);
    return p;
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    if (p)
        gHeld.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

constexpr int RecordCount = 1000000;

struct Fixture
{
    Fixture()
    {
        data = std::make_unique<GlobalDataBlock>();
        GlobalDataBlock& g = *data;
        g.SiteFolder = dir.path() + QStringLiteral("/Baustelle");
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.MachineCount = 3;
        g.LayerCount = 2;
        g.SettingSlots.setInt(ProjectSettings::IcTileSize, 300);
        const double metresPerDegreeLongitude = std::cos(50.0 * RadiansPerDegree) * MetresPerDegreeLatitude;
        for (int i = 0; i < RecordCount; ++i) {
            const int machine = 1 + i % 2;
            const int k = i / 2;             // the machine's own record number
            const int lane = (k / 400) % 50; // 400 records per 100-m lane
            const int along = k % 400;
            RecordListEntry e{};
            MeasurementRecord& r = e.Record;
            r.Time = 20210305070000LL + k;
            r.Latitude = 50.0 + (lane % 2 == 0 ? along : 399 - along) * 0.25 * DegreesLatitudePerMetre;
            r.Longitude = 8.0 + (lane * 2.0 + machine * 0.5) / metresPerDegreeLongitude;
            r.DatenStatus =
                static_cast<uint16_t>((1 << RecordStatus::CompactionModeShift) | RecordStatus::Shown |
                                      (along == 0 ? 0 : LinkKind::Joined << RecordStatus::JoinShift));
            r.Maschine = static_cast<uint8_t>(machine);
            r.Schicht = 1;
            r.Bandagenbreite = 2130;
            r.ZSW = static_cast<int16_t>(k % 900);
            e.Heading = lane % 2 == 0 ? 1.5707964f : -1.5707964f;
            MachineRow& row = g.MachineRows[machine];
            const POSITION pos = g.RecordStore.Records.AddTail(e);
            e.MachinePosition = row.PositionList.AddTail(pos);
            g.RecordStore.Records.SetAt(pos, e);
            g.RecordStore.widenExtent(r.Latitude, r.Longitude);
        }
        snapshot = RecordSnapshot::take(g);
    }

    QTemporaryDir dir;
    std::unique_ptr<GlobalDataBlock> data;
    RecordSnapshot snapshot;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void report(benchmark::State& state, int64_t peakBytes)
{
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * RecordCount, benchmark::Counter::kIsRate);
    state.counters["peak_heap_MB"] = static_cast<double>(peakBytes) / (1024.0 * 1024.0);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/** One evaluation of machine 1 in layer 1 over the snapshot (the list is made and freed inside). */
void evaluate(benchmark::State& state, CellListKind kind)
{
    Fixture& f = fixture();
    CellEvaluationInput in = EvaluationInputFrom(*f.data, f.snapshot);
    in.RasterWidth = 1000;
    in.RasterHeight = 800;
    ExportProgress silent;
    int64_t peak = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        const int64_t before = gHeld.load();
        gPeak = before;
        CellPointList list;
        list.startRun();
        EvaluateCells(in, kind, 1, 1, list, silent);
        entries = list.count();
        benchmark::DoNotOptimize(list.at(0));
        list.release();
        peak = std::max(peak, gPeak.load() - before);
    }
    state.counters["entries"] = static_cast<double>(entries);
    report(state, peak);
}

void BM_IcEvaluation_AllPasses(benchmark::State& state)
{
    evaluate(state, CellListKind::AllPasses);
}
BENCHMARK(BM_IcEvaluation_AllPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IcEvaluation_Proof(benchmark::State& state)
{
    evaluate(state, CellListKind::Proof);
}
BENCHMARK(BM_IcEvaluation_Proof)->Unit(benchmark::kMillisecond)->Iterations(3);

/** The whole KML export: snapshot of the list, cell evaluation and the written document. */
void BM_KmlExport(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString file = f.dir.path() + QStringLiteral("/bench.kml");
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = gHeld.load();
        gPeak = before;
        if (!KmlExport::ExportProject(*f.data, file))
            state.SkipWithError("the KML file was not written");
        peak = std::max(peak, gPeak.load() - before);
    }
    report(state, peak);
}
BENCHMARK(BM_KmlExport)->Unit(benchmark::kMillisecond)->Iterations(3);

/** The copy of the record list the exports work on, taken in chunks under the list's lock. */
void BM_RecordSnapshot(benchmark::State& state)
{
    Fixture& f = fixture();
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = gHeld.load();
        gPeak = before;
        const RecordSnapshot s = RecordSnapshot::take(*f.data);
        benchmark::DoNotOptimize(s.count());
        peak = std::max(peak, gPeak.load() - before);
    }
    report(state, peak);
}
BENCHMARK(BM_RecordSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
