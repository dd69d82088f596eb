// Writing and reading a project file of 1,000,000 measurement records, beside a plain write and read of the
// same bytes in the same run. Budget: the codec stays within 2x of the plain I/O.
#include "core/GlobalDataBlock.h"
#include "project/ProjectFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <memory>

namespace {

// Four benchmarks share one lazily built fixture, which fills a data block with synthetic records,
// writes it once as a project file and keeps that file's bytes in memory. The write pair saves the
// block through the codec and the kept bytes through plain file calls; the read pair reads the
// same project file, decoded in one and raw in the other. All four report the same record and byte
// totals per iteration, so their rates compare directly.
constexpr int RecordCount = 1000000;
constexpr qint64 Chunk = 1 << 20;

struct Fixture
{
    Fixture()
    {
        data = std::make_unique<GlobalDataBlock>();
        data->LayerCount = 2;
        data->MachineCount = 2;
        data->Machines[1].DrumName = QStringLiteral("H1F");
        for (int i = 0; i < 20; ++i)
            data->LegendPalettes[static_cast<std::size_t>(i)].WindowType = i;
        for (int i = 0; i < RecordCount; ++i) {
            MeasurementRecord r{};
            // Counts up by one per record, so the times are unique and already ascending, from
            // 20240501000000 to 20240501999999.
            r.Time = 20240501000000LL + i;
            r.Latitude = 50.0 + i * 1e-7;
            r.Longitude = 8.0 + i * 1e-7;
            r.Maschine = 1;
            r.Schicht = 1;
            // Cycles through 0 to 999, which keeps the value inside int16_t for every i.
            r.ZSW = static_cast<int16_t>(i % 1000);
            data->RecordStore.Records.AddTail(RecordListEntry{r, 0.0f, 0});
        }
        projectPath = dir.filePath(QStringLiteral("bench.xqvx"));
        plainPath = dir.filePath(QStringLiteral("plain.bin"));
        // There is no benchmark state to report an error to here, and without the file no figure
        // would mean anything.
        if (WriteProject(*data, projectPath, true, true) != ProjectWriteResult::Written)
            std::abort();
        QFile f(projectPath);
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        bytes = f.readAll();
    }

    QTemporaryDir dir;
    std::unique_ptr<GlobalDataBlock> data;
    QString projectPath;
    QString plainPath;
    QByteArray bytes;
};

Fixture& fixture()
{
    // Built on the first call, which each benchmark makes before its timed loop, so the set-up is
    // not measured.
    static Fixture f;
    return f;
}

void BM_ProjectFile_Write(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto result = WriteProject(*f.data, f.projectPath, true, true);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The same bytes written in the same chunks and synced, as the project writer does.
void BM_PlainFile_Write(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile out(f.plainPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            state.SkipWithError("cannot write");
        // The last chunk is cut to what remains of the bytes.
        for (qint64 at = 0; at < f.bytes.size(); at += Chunk)
            out.write(f.bytes.constData() + at, std::min(Chunk, f.bytes.size() - at));
        // QFile may still hold data in its own buffer; fdatasync only reaches what the kernel
        // already has.
        out.flush();
        ::fdatasync(out.handle());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_ProjectFile_Read(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        ProjectFileCodec::Content content;
        int64_t sum = 0;
        // Summing a field makes the callback touch every decoded record.
        ReadProjectFile(f.projectPath, content, [&sum](std::span<const MeasurementRecord> batch) {
            for (const MeasurementRecord& r : batch)
                sum += r.ZSW;
        });
        benchmark::DoNotOptimize(sum);
        if (content.RecordCount != RecordCount)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_PlainFile_Read(benchmark::State& state)
{
    Fixture& f = fixture();
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (auto _ : state) {
        QFile in(f.projectPath);
        // Unbuffered, so QFile adds no buffer of its own between the kernel and this one.
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            state.SkipWithError("cannot read");
        qint64 total = 0;
        for (qint64 r; (r = in.read(buffer.data(), Chunk)) > 0;)
            total += r;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

} // namespace

// Benchmarks run in the order registered, each codec one directly before its plain counterpart.
BENCHMARK(BM_ProjectFile_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFile_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectFile_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFile_Read)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
