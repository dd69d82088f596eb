// Loading a project file of 1,000,000 measurement records into the program's block: read, sort by time,
// the insertion checks, the list insert and the display filter step of every record. Budget: at least
// 3,000,000 records per second. A plain read of the same file runs beside it in the same run.
#include "acquisition/AcquisitionHooks.h"
#include "core/GlobalDataBlock.h"
#include "mapview/DisplayFilter.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectLoader.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int RecordCount = 1000000;
constexpr qint64 Chunk = 1 << 20;

/** A roller with two drums driving at about 11 km/h, one record per drum every 0.1 s. */
MeasurementRecord drumRecord(int i)
{
    const int step = i / 2;
    const int centis = step * 10;
    MeasurementRecord r{};
    const int seconds = centis / 100;
    r.Time = EncodeRecordTime(1 + seconds / 86400, 5, 2024, seconds / 3600 % 24, seconds / 60 % 60,
                              seconds % 60, centis % 100);
    r.Latitude = 50.0 + step * 2.7e-6;
    r.Longitude = 8.0 + (i % 2) * 1.5e-5;
    r.DatenStatus = 1 << 5;
    r.Maschine = static_cast<uint8_t>(1 + i % 2);
    r.Schicht = 1;
    r.ZSW = static_cast<int16_t>(i % 1000);
    r.Bandagenbreite = 2130;
    return r;
}

struct Fixture
{
    explicit Fixture(bool twoPcs)
    {
        auto data = std::make_unique<GlobalDataBlock>();
        data->LayerCount = 2;
        data->Layers[1].Name = QStringLiteral("Schicht 1");
        data->MachineCount = 3;
        data->Machines[1].DrumName = QStringLiteral("H1F");
        data->Machines[2].DrumName = QStringLiteral("H1R");
        data->LegendPalettes = DefaultLegendPalettes();
        // Two PCs appending: the rear drum's records follow all of the front drum's, so the sort has work.
        for (int pass = 0; pass < (twoPcs ? 2 : 1); ++pass)
            for (int i = 0; i < RecordCount; ++i)
                if (!twoPcs || i % 2 == pass)
                    data->RecordStore.Records.AddTail(RecordListEntry{drumRecord(i), 0.0f, 0});
        site = dir.filePath(QStringLiteral("Site"));
        QDir().mkpath(site + QStringLiteral("/Project"));
        data->SiteFolder = site;
        data->SectionName = QStringLiteral("Abschnitt-01");
        path = ProjectFilePath(*data);
        if (WriteProject(*data, path, true, true) != ProjectWriteResult::Written)
            std::abort();
        bytes = QFile(path).size();
    }

    QTemporaryDir dir;
    QString site;
    QString path;
    qint64 bytes = 0;
};

Fixture& fixture(bool twoPcs)
{
    static Fixture inOrder(false);
    static Fixture shuffled(true);
    return twoPcs ? shuffled : inOrder;
}

void loadInto(benchmark::State& state, bool twoPcs, bool refilter)
{
    Fixture& f = fixture(twoPcs);
    GlobalDataBlock& g = globalData();
    FilterSettings filter;
    acquisitionHooks().setEndWerteUmrechnen(
        [&filter](GlobalDataBlock& data, POSITION pos) { EndWerteUmrechnen(data, filter, pos); });
    const ProjectCommandHooks hooks;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveAllRecords(g); // the records of the project loaded before
        state.ResumeTiming();
        const LoadOutcome outcome =
            LoadProjectFile(g, {f.site, QStringLiteral("Abschnitt-01")}, LoadTarget::Global, hooks);
        if (refilter)
            ApplyFilterToAll(g, filter);
        if (outcome.Statistics.Inserted != RecordCount)
            state.SkipWithError("records lost");
    }
    acquisitionHooks().reset();
    RemoveAllRecords(g);
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_ProjectLoad_InTimeOrder(benchmark::State& state)
{
    loadInto(state, false, false);
}

void BM_ProjectLoad_TwoPcsAppended(benchmark::State& state)
{
    loadInto(state, true, false);
}

// As the open command does: the load, then every record refiltered once more.
void BM_ProjectLoad_ThenRefilterAll(benchmark::State& state)
{
    loadInto(state, false, true);
}

void BM_PlainFile_Read(benchmark::State& state)
{
    Fixture& f = fixture(false);
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (auto _ : state) {
        QFile in(f.path);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            state.SkipWithError("cannot read");
        qint64 total = 0;
        for (qint64 r; (r = in.read(buffer.data(), Chunk)) > 0;)
            total += r;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

} // namespace

BENCHMARK(BM_PlainFile_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad_InTimeOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad_TwoPcsAppended)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad_ThenRefilterAll)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
