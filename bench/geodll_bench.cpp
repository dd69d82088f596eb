// Coordinate transformations per second through the geodetic library's
// export, beside the same transformation as a bare PROJ call.
// Budget: the library stays within 1.5x of bare PROJ.
#include "platform/DorvHome.h"
#include "platform/geodll/GeoDll32.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <dlfcn.h>
#include <proj.h>

namespace {

// Sends the same cycling points through the library's coordtrans function and through PROJ, in
// pairs of benchmarks that share a target or source system. The function pointer and the PROJ
// operations are made on first use, before the timed loop, and kept in static variables, so
// loading and setup stay out of the figures. If either cannot be had, the benchmark is skipped
// with an error.
constexpr uint16_t Geo = GEODLL_GEOGRAPHIC_SYSTEM;
constexpr uint16_t Wgs84 = GEODLL_GEOGRAPHIC_DATUM;

GeoDllCoordTransFunction coordTrans()
{
    // The lookup runs once; a failure is kept as null for the rest of the process. RTLD_NOW
    // resolves the symbols while loading, not during the first timed calls.
    static GeoDllCoordTransFunction function = [] {
        const QString path = platform::programFolder() + QStringLiteral("/libGeoDll32.so");
        void* lib = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<GeoDllCoordTransFunction>(::dlsym(lib, "coordtrans")) : nullptr;
    }();
    return function;
}

// A normalised transformation as the library makes it; kept for the process.
PJ* bareProj(const char* from, const char* to)
{
    static PJ_CONTEXT* context = proj_context_create();
    PJ* op = proj_create_crs_to_crs(context, from, to, nullptr);
    if (!op)
        return nullptr;
    // EPSG:4326 puts latitude first; normalising makes it longitude, then latitude, the order in
    // which the callers pass their points. The result is a new object, so the one it was made from
    // is freed here. It can be null, which callers check.
    PJ* normalised = proj_normalize_for_visualization(context, op);
    proj_destroy(op);
    return normalised;
}

// Longitudes run from 7.00 to 8.98. As 100 and 97 share no factor, a pair of longitude and
// latitude returns only after 9700 points; i = 250 gives 8.00 and 50.12.
double lonOf(int64_t i)
{
    return 7.0 + static_cast<double>(i % 100) * 0.02;
}

double latOf(int64_t i)
{
    return 49.0 + static_cast<double>(i % 97) * 0.02;
}

void libraryForward(benchmark::State& state, uint16_t system, uint16_t datum)
{
    const GeoDllCoordTransFunction transform = coordTrans();
    if (!transform) {
        state.SkipWithError("libGeoDll32.so not loaded");
        return;
    }
    double x = 0.0;
    double y = 0.0;
    int64_t i = 0;
    for (auto _ : state) {
        char* text = nullptr;
        benchmark::DoNotOptimize(
            transform(lonOf(i), latOf(i), nullptr, Geo, Wgs84, &x, &y, &text, system, datum, 0));
        benchmark::DoNotOptimize(x);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void projForward(benchmark::State& state, const char* target)
{
    static PJ* const gk = bareProj("EPSG:4326", "EPSG:31467");
    static PJ* const utm = bareProj("EPSG:4326", "EPSG:25832");
    // A target other than EPSG:31467 gets the UTM operation, so a further target needs its own
    // static and its own case here.
    PJ* const op = std::string_view(target) == "EPSG:31467" ? gk : utm;
    if (!op) {
        state.SkipWithError("PROJ transformation not made");
        return;
    }
    int64_t i = 0;
    for (auto _ : state) {
        const PJ_COORD out = proj_trans(op, PJ_FWD, proj_coord(lonOf(i), latOf(i), 0, 0));
        benchmark::DoNotOptimize(out.xy.x);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GeoDll_ToGaussKrueger(benchmark::State& state)
{
    // The comparison holds only while this system and datum mean the same target as the EPSG code
    // in the PROJ benchmark that follows.
    libraryForward(state, 2003, 12);
}
BENCHMARK(BM_GeoDll_ToGaussKrueger);

void BM_Proj_ToGaussKrueger(benchmark::State& state)
{
    projForward(state, "EPSG:31467");
}
BENCHMARK(BM_Proj_ToGaussKrueger);

void BM_GeoDll_ToUtm(benchmark::State& state)
{
    libraryForward(state, 1032, 11);
}
BENCHMARK(BM_GeoDll_ToUtm);

void BM_Proj_ToUtm(benchmark::State& state)
{
    projForward(state, "EPSG:25832");
}
BENCHMARK(BM_Proj_ToUtm);

void BM_GeoDll_FromUtm(benchmark::State& state)
{
    const GeoDllCoordTransFunction transform = coordTrans();
    if (!transform) {
        state.SkipWithError("libGeoDll32.so not loaded");
        return;
    }
    double lon = 0.0;
    double lat = 0.0;
    int64_t i = 0;
    for (auto _ : state) {
        // The source pair now comes first and the geographic one last, so the results are
        // longitude and latitude. Eastings run from 450000 to 549000 and northings from 5500000 to
        // 5596000; BM_Proj_FromUtm uses the same formula, and both must change together.
        benchmark::DoNotOptimize(transform(450000.0 + static_cast<double>(i % 100) * 1000.0,
                                           5500000.0 + static_cast<double>(i % 97) * 1000.0, nullptr, 1032,
                                           11, &lon, &lat, nullptr, Geo, Wgs84, 0));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeoDll_FromUtm);

void BM_Proj_FromUtm(benchmark::State& state)
{
    // The way back is an operation of its own with the systems swapped, so it too runs with
    // PJ_FWD.
    static PJ* const op = bareProj("EPSG:25832", "EPSG:4326");
    if (!op) {
        state.SkipWithError("PROJ transformation not made");
        return;
    }
    int64_t i = 0;
    for (auto _ : state) {
        const PJ_COORD out = proj_trans(op, PJ_FWD,
                                        proj_coord(450000.0 + static_cast<double>(i % 100) * 1000.0,
                                                   5500000.0 + static_cast<double>(i % 97) * 1000.0, 0, 0));
        benchmark::DoNotOptimize(out.xy.x);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Proj_FromUtm);

} // namespace

BENCHMARK_MAIN();
