// Reading and writing a whole dictionary (the German texts, 941 lines).
// A language change reads one file on the GUI thread; it should stay well
// below a frame of user waiting.
#include "texts/Dictionary.h"

#include <benchmark/benchmark.h>

namespace {

TextTable germanTable()
{
    TextTable t;
    ApplyDictionaryText({}, t);
    return t;
}

void BM_Dictionary_Parse(benchmark::State& state)
{
    const TextTable german = germanTable();
    const QByteArray bytes = DictionaryFileBytes(german, german);
    for (auto _ : state) {
        TextTable t;
        ApplyDictionaryText(DecodeDictionaryBytes(bytes), t);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Dictionary_Parse)->Unit(benchmark::kMicrosecond);

void BM_Dictionary_Format(benchmark::State& state)
{
    const TextTable german = germanTable();
    for (auto _ : state) {
        QByteArray bytes = DictionaryFileBytes(german, german);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Dictionary_Format)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
