// Calls of the compaction model per second: the bare export, the program's
// binding (with its lock) and a call that appends a log line. Their inputs
// repeat as one drum's records do (a few classes, degrees from a narrow
// range), so the library answers most from its memo; the call with new
// inputs every time computes each one.
#include "mapview/ModelBinding.h"
#include "platform/DorvHome.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

using Entry = int32_t (*)(int32_t*);

// Loads a copy of the library in its own folder, with `ini` as its settings file.
Entry loadCopy(QTemporaryDir& folder, const QByteArray& ini)
{
    const QString copy = folder.filePath(QStringLiteral("libkvmod.so"));
    QFile::copy(platform::programFolder() + QStringLiteral("/libkvmod.so"), copy);
    QFile settings(folder.filePath(QStringLiteral("kvmod.ini")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(ini);
    settings.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    void* lib = ::dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    QDir::setCurrent(previous);
    return lib ? reinterpret_cast<Entry>(::dlsym(lib, "DLLModell_stdcall")) : nullptr;
}

// Inputs as one drum's records bring them: a few classes, degrees from a narrow range.
void fillRepeating(ModelRecord& record, int64_t i)
{
    record = ModelBinding::TestRecord();
    record[ModelRecord::VerdIn] = 800 + static_cast<int32_t>(i % 150);
    record[ModelRecord::Temp] = 200 + static_cast<int32_t>(i % 1300);
}

// A degree never one the memo holds.
void fillNew(ModelRecord& record, int64_t i)
{
    record = ModelBinding::TestRecord();
    record[ModelRecord::VerdIn] = 800 + static_cast<int32_t>(i % 1000003);
}

// Calls of `entry`, the record filled by `fill` before each.
void callEach(benchmark::State& state, Entry entry, void (*fill)(ModelRecord&, int64_t))
{
    if (!entry) {
        state.SkipWithError("libkvmod.so not loaded");
        return;
    }
    ModelRecord record;
    int64_t i = 0;
    for (auto _ : state) {
        fill(record, i++);
        entry(record.Fields);
        benchmark::DoNotOptimize(record.Fields[ModelRecord::VerdOut]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Model_Call(benchmark::State& state)
{
    static QTemporaryDir folder;
    static const Entry entry = loadCopy(folder, "[config]\nlogging=0\n");
    callEach(state, entry, fillRepeating);
}
BENCHMARK(BM_Model_Call);

void BM_Model_CallNewInputs(benchmark::State& state)
{
    static QTemporaryDir folder;
    static const Entry entry = loadCopy(folder, "[config]\nlogging=0\n");
    callEach(state, entry, fillNew);
}
BENCHMARK(BM_Model_CallNewInputs);

void BM_Model_CallWithLog(benchmark::State& state)
{
    static QTemporaryDir folder;
    static const Entry entry = loadCopy(folder, "[config]\nlogging=1\n");
    callEach(state, entry, fillRepeating);
}
BENCHMARK(BM_Model_CallWithLog);

void BM_ModelBinding_CallModel(benchmark::State& state)
{
    static QTemporaryDir folder;
    static const bool copied = QFile::copy(platform::programFolder() + QStringLiteral("/libkvmod.so"),
                                           folder.filePath(QStringLiteral("libkvmod.so")));
    static ModelBinding binding([](const QString&) {});
    static const auto result = binding.LoadModelLibrary(folder.path());
    if (!copied || result.State != ModelBinding::Status::Loaded) {
        state.SkipWithError("libkvmod.so not bound");
        return;
    }
    ModelRecord record;
    int64_t i = 0;
    for (auto _ : state) {
        fillRepeating(record, i++);
        benchmark::DoNotOptimize(binding.CallModel(&record));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModelBinding_CallModel);

} // namespace

BENCHMARK_MAIN();
