// Loading a project file of 1,000,000 measurement records into the program's block: read, sort by time,
// the insertion checks, the list insert and the display filter step of every record. A plain read of the
// same file runs beside it in the same run.
// The *_FreshProcess benchmarks run each load (or plain read) in a new process of this program, as the
// program loads a project after its start: the time is the wall time of the load inside the child, the
// counters its peak resident memory (peak_MB, the program's own libraries included; the plain read's child
// shows that base) and the child's whole life (process_ms). The file sits in the page cache in both.
// The load reads and checks the records on a thread of its own while the calling thread inserts them, so
// it keeps two cores busy; the plain read uses one.
// read_ms is the time the load spent in the file's reads (the plain read's child: its whole read) and
// read_passes how often the load read each byte.
// Budget: at least 6,000,000 records per second in a fresh process, peak at most 100 MB, the load's reads
// within 1.5x of the plain read.
#include "acquisition/AcquisitionHooks.h"
#include "core/GlobalDataBlock.h"
#include "mapview/DisplayFilter.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectLoader.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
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

// --- in a fresh process ----------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

/** The child's work: one load of the section in `site` (or a plain read of `path`); prints its seconds. */
int childMain(const char* what, const char* where)
{
    const auto t0 = Clock::now();
    int64_t count = 0;
    double readSeconds = 0.0;
    int64_t bytesRead = 0;
    if (std::strcmp(what, "read") == 0) {
        QFile in(QString::fromLocal8Bit(where));
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return 2;
        QByteArray buffer(Chunk, Qt::Uninitialized);
        for (qint64 r; (r = in.read(buffer.data(), Chunk)) > 0;)
            count += r;
        bytesRead = count;
        readSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    } else {
        GlobalDataBlock& g = globalData();
        FilterSettings filter;
        acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
        const LoadOutcome outcome =
            LoadProjectFile(g, {QString::fromLocal8Bit(where), QStringLiteral("Abschnitt-01")},
                            LoadTarget::Global, ProjectCommandHooks{});
        count = outcome.Statistics.Inserted;
        readSeconds = outcome.Statistics.ReadSeconds;
        bytesRead = outcome.Statistics.BytesRead;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The child's own peak: the high-water mark of its address space since the exec.
    long long peakKb = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %lld kB", &peakKb) == 1)
                break;
        std::fclose(status);
    }
    std::printf("%.9f %lld %lld %.9f %lld\n", seconds, static_cast<long long>(count), peakKb, readSeconds,
                static_cast<long long>(bytesRead));
    std::fflush(stdout);
    std::_Exit(0); // the measured work is done: no teardown of a million records
}

struct ChildRun
{
    double seconds = 0.0;  //!< the work inside the child
    double lifetime = 0.0; //!< spawn to exit
    double peakMB = 0.0;
    int64_t count = -1;
    double readSeconds = 0.0; //!< the file's reads inside the work
    int64_t bytesRead = 0;
};

ChildRun runChild(const char* what, const QString& where)
{
    ChildRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray place = QFile::encodeName(where);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {self.data(), const_cast<char*>("--child"), const_cast<char*>(what),
                               const_cast<char*>(place.constData()), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.lifetime = std::chrono::duration<double>(Clock::now() - t0).count();
    long long count = -1;
    long long peakKb = 0;
    long long bytesRead = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        std::sscanf(text.c_str(), "%lf %lld %lld %lf %lld", &run.seconds, &count, &peakKb, &run.readSeconds,
                    &bytesRead) == 5) {
        run.count = count;
        run.bytesRead = bytesRead;
    }
    run.peakMB = static_cast<double>(peakKb) / 1024.0;
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void freshProcess(benchmark::State& state, const char* what, int64_t expected)
{
    Fixture& f = fixture(false);
    const QString where = std::strcmp(what, "read") == 0 ? f.path : f.site;
    std::vector<double> peaks;
    std::vector<double> lifetimes;
    std::vector<double> reads;
    double passes = 0.0;
    for (auto _ : state) {
        const ChildRun run = runChild(what, where);
        if (run.count != expected) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peaks.push_back(run.peakMB);
        lifetimes.push_back(run.lifetime * 1000.0);
        reads.push_back(run.readSeconds * 1000.0);
        passes = double(run.bytesRead) / double(f.bytes);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["peak_MB"] = median(peaks);
    state.counters["process_ms"] = median(lifetimes);
    // The time spent reading the file (the load's own reads, or the whole plain read) and how often each
    // byte was read.
    state.counters["read_ms"] = median(reads);
    state.counters["read_passes"] = passes;
}

void BM_PlainFile_Read_FreshProcess(benchmark::State& state)
{
    freshProcess(state, "read", fixture(false).bytes);
}

void BM_ProjectLoad_FreshProcess(benchmark::State& state)
{
    freshProcess(state, "load", RecordCount);
}

} // namespace

BENCHMARK(BM_PlainFile_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad_InTimeOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad_TwoPcsAppended)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad_ThenRefilterAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFile_Read_FreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ProjectLoad_FreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
