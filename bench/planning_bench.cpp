// One million positions into project coordinates through the program's path
// (the project's coordinate system, its area check and correction, the
// binding's lock and the library's export on PROJ), beside the same pairs
// as bare PROJ calls, position by position.
// Budget: the program's path stays within 1.5x of bare PROJ on each pair.
#include "core/KSN.h"
#include "core/ProjectCoordinates.h"
#include "planning/GeoLibrary.h"
#include "platform/DorvHome.h"

#include <benchmark/benchmark.h>

#include <proj.h>

#include <memory>

namespace {

constexpr int64_t Positions = 1000000;

struct Pair
{
    uint16_t System;
    uint16_t Datum;
    const char* Epsg;  // the same system and datum for bare PROJ
    double Lon0, Lat0; // south-west corner of the positions, inside the system's area
};

constexpr Pair GaussKruegerDhdn{2003, 12, "EPSG:31467", 7.0, 48.0};
constexpr Pair UtmEtrs89{1032, 11, "EPSG:25832", 7.0, 48.0};
constexpr Pair BritishNationalGrid{3001, 17, "EPSG:27700", -3.0, 51.0};

double lonOf(const Pair& p, int64_t i)
{
    return p.Lon0 + static_cast<double>(i % 1000) * 0.003;
}

double latOf(const Pair& p, int64_t i)
{
    return p.Lat0 + static_cast<double>(i / 1000) * 0.003;
}

GeoLibrary* boundLibrary()
{
    static std::unique_ptr<GeoLibrary> library = [] {
        auto l = std::make_unique<GeoLibrary>();
        if (!l->Load(platform::programFolder()) || !l->SetCoordArea(0))
            l.reset();
        return l;
    }();
    return library.get();
}

void BM_ProgramPath(benchmark::State& state, const Pair& pair)
{
    GeoLibrary* library = boundLibrary();
    if (!library) {
        state.SkipWithError("libGeoDll32.so not loaded");
        return;
    }
    ProjectCoordinateSystem system;
    system.SetLibrary(library);
    KSN k;
    k.SystemNumber = pair.System;
    k.DatumNumber = pair.Datum;
    k.Decimals = 3;
    k.OffsetEast = 1000.0; // the correction is part of the path
    k.GeoArea = {pair.Lon0 - 1.0, pair.Lon0 + 4.0, pair.Lat0 - 1.0, pair.Lat0 + 4.0};
    system.SetProjectKSN(k);
    // The library makes its PROJ operations on first use; that is set-up, not transformation.
    double east = 0.0;
    double north = 0.0;
    QString text;
    system.TransformToProject(lonOf(pair, 0), latOf(pair, 0), east, north, text);
    for (auto _ : state) {
        int64_t transformed = 0;
        for (int64_t i = 0; i < Positions; ++i) {
            transformed += system.TransformToProject(lonOf(pair, i), latOf(pair, i), east, north, text);
            benchmark::DoNotOptimize(east);
            benchmark::DoNotOptimize(north);
        }
        if (transformed != Positions)
            state.SkipWithError("a position did not transform");
    }
    state.SetItemsProcessed(state.iterations() * Positions);
}

void BM_BareProj(benchmark::State& state, const Pair& pair)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* made = proj_create_crs_to_crs(context, "EPSG:4326", pair.Epsg, nullptr);
    PJ* op = made ? proj_normalize_for_visualization(context, made) : nullptr;
    if (made)
        proj_destroy(made);
    if (!op) {
        state.SkipWithError("PROJ transformation not made");
        proj_context_destroy(context);
        return;
    }
    for (auto _ : state) {
        for (int64_t i = 0; i < Positions; ++i) {
            const PJ_COORD out = proj_trans(op, PJ_FWD, proj_coord(lonOf(pair, i), latOf(pair, i), 0, 0));
            benchmark::DoNotOptimize(out.xy.x);
            benchmark::DoNotOptimize(out.xy.y);
        }
    }
    state.SetItemsProcessed(state.iterations() * Positions);
    proj_destroy(op);
    proj_context_destroy(context);
}

// Each pair twice, the program's path first; the ratio of the two is the figure the budget speaks of.
BENCHMARK_CAPTURE(BM_ProgramPath, GaussKruegerDhdn, GaussKruegerDhdn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BareProj, GaussKruegerDhdn, GaussKruegerDhdn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ProgramPath, UtmEtrs89, UtmEtrs89)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareProj, UtmEtrs89, UtmEtrs89)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProgramPath, BritishNationalGrid, BritishNationalGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BareProj, BritishNationalGrid, BritishNationalGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
