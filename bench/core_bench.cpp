// Appending and walking the record list beside a std::vector doing the same.
// Budget: the list stays within 3x of the vector.
#include "core/MeasurementRecord.h"
#include "core/MyListForData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Fills a new container with n records and then sums their latitudes, once with MyListForData and
// once with std::vector as the yardstick. Each record is made from its index alone, so both sides
// store the same data and pay the same for making it. The containers are created and freed inside
// the timed loop, so allocation and release count on both sides.
RecordListEntry entry(int64_t i)
{
    RecordListEntry e{};
    e.Record.Time = 20240301102030LL + i;
    e.Record.Latitude = 50.0 + i * 1e-7;
    return e;
}

void BM_RecordList_AppendAndWalk(benchmark::State& state)
{
    const auto n = state.range(0);
    for (auto _ : state) {
        MyListForData<RecordListEntry> list(10000);
        for (int64_t i = 0; i < n; ++i)
            list.AddTail(entry(i));
        double sum = 0.0;
        for (POSITION p = list.GetHeadPosition(); p != 0;)
            sum += list.GetNext(p).Record.Latitude;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecordList_AppendAndWalk)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Vector_AppendAndWalk(benchmark::State& state)
{
    const auto n = state.range(0);
    for (auto _ : state) {
        // Nothing is reserved, so the vector's regrowth is part of its time.
        std::vector<RecordListEntry> list;
        for (int64_t i = 0; i < n; ++i)
            list.push_back(entry(i));
        double sum = 0.0;
        for (const RecordListEntry& e : list)
            sum += e.Record.Latitude;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Vector_AppendAndWalk)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
