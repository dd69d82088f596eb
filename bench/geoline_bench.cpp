// The design height of records driving along geolines: the render thread's
// cached form, which compares only the neighbours of the station found for
// the machine's previous record, beside the full scan the point information
// makes, over the same records and geolines.
// Geolines: three parallel lines 1 km long with stations every 20 m, densified
// to 2 m (about 500 stations each); records: one machine driving the middle
// line in 0.3 m steps, all joined after the first.
#include "core/MeasurementRecord.h"
#include "core/WindowTransform.h"
#include "planning/DesignHeight.h"
#include "planning/Geoline.h"
#include "planning/GeolineSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Lat0 = 50.0;
constexpr double Lon0 = 11.0;

double lonAt(double east)
{
    return Lon0 + east / (std::cos(Lat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
}

double latAt(double north)
{
    return Lat0 + north / MetresPerDegreeLatitude;
}

GeolineDescription line(double east)
{
    QString text;
    for (int i = 0; i <= 50; ++i)
        text += QStringLiteral("S%1 %2 %3 %4\n")
                    .arg(i)
                    .arg(lonAt(east), 0, 'f', 12)
                    .arg(latAt(20.0 * i), 0, 'f', 12)
                    .arg(100.0 + 0.01 * i);
    GeolineLabelMetrics metrics;
    metrics.LineHeight = 12;
    metrics.Width = [](const QString& s) { return 6 * static_cast<int>(s.size()); };
    GeolineTransform identity;
    identity.Available = [] { return true; };
    identity.ToGeographic = [](double e, double n, const KSN&, double& lon, double& lat) {
        lon = e;
        lat = n;
        return true;
    };
    GeolineDescription d;
    ReadGeolineStations(text, d, metrics);
    UpdateGeolinePositions(d, identity);
    DensifyGeoline(d);
    AddGeolineSidePoints(d);
    UpdateGeolinePositions(d, identity);
    return d;
}

const GeolineSnapshot& geolines()
{
    static const GeolineSnapshot s = [] {
        GeolineSnapshot g;
        for (double east : {-10.0, 0.0, 10.0})
            g.Lines.push_back(line(east));
        return g;
    }();
    return s;
}

std::vector<MeasurementRecord> track()
{
    std::vector<MeasurementRecord> out;
    for (int k = 0; k < 3300; ++k) {
        MeasurementRecord r{};
        r.Longitude = lonAt(1.5);
        r.Latitude = latAt(0.3 * k);
        r.Maschine = 1;
        r.DatenStatus = k == 0 ? 0 : static_cast<uint16_t>(2u << RecordStatus::JoinShift);
        out.push_back(r);
    }
    return out;
}

void BM_DesignHeight_Cached(benchmark::State& state)
{
    const GeolineSnapshot& g = geolines();
    const std::vector<MeasurementRecord> records = track();
    DesignHeightCache cache;
    for (auto _ : state)
        for (const MeasurementRecord& r : records)
            benchmark::DoNotOptimize(DesignHeightAt(g, r, 2, cache));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_DesignHeight_Cached);

void BM_DesignHeight_FullScan(benchmark::State& state)
{
    const GeolineSnapshot& g = geolines();
    const std::vector<MeasurementRecord> records = track();
    for (auto _ : state)
        for (const MeasurementRecord& r : records)
            benchmark::DoNotOptimize(DesignHeightAt(g, r.Longitude, r.Latitude));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_DesignHeight_FullScan);

} // namespace

BENCHMARK_MAIN();
