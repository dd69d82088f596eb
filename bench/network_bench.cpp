// Catching up a partner's records over loopback: PC A (127.0.0.2) holds
// 100,000 records of one drum; a fresh PC B (127.0.0.3) starts with none and
// asks until it holds the newest. Items per second are records per second.
// Argument: the request interval in milliseconds (200 is the program's, with
// its 100 ms timer tick; 1 shows what the codec, the answer walk and the
// sockets allow when the interval does not limit).
#include "acquisition/CommunicationThread.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace {

constexpr int kRecords = 100000;
constexpr uint16_t kPort = 61965;
const QStringList kSite = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};

PeerNetworkOptions optionsFor(int intervalMs)
{
    PeerNetworkOptions o;
    o.Port = kPort;
    o.TickMs = intervalMs >= 100 ? 100 : 1;
    o.RequestIntervalMs = intervalMs;
    o.ConnectRetryMs = 10;
    return o;
}

MeasurementRecord recordAt(int i)
{
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(1, 3, 2024, 6 + i / 36000, i / 600 % 60, i / 10 % 60, i % 10 * 10);
    r.Latitude = 50.0 + i * 1e-6;
    r.Longitude = 11.0;
    r.DatenStatus = 0xFF24;
    r.Maschine = 1;
    r.Schicht = 1;
    return r;
}

struct Pc
{
    explicit Pc(int intervalMs) : Thread(optionsFor(intervalMs), Data, Queue)
    {
        Data.MachineCount = 2;
        Data.Machines[0].DrumName = QStringLiteral("unbekannt");
        Data.Machines[1].DrumName = QStringLiteral("123F");
    }
    GlobalDataBlock Data;
    RecordQueue Queue;
    CCommunicationThread Thread;
};

bool startControl(Pc& pc)
{
    if (!pc.Thread.start())
        return false;
    const int handled = pc.Thread.controlCommandsHandled();
    pc.Thread.postStartControl(kSite);
    QElapsedTimer t;
    t.start();
    while (pc.Thread.controlCommandsHandled() == handled && t.elapsed() < 10000)
        QThread::msleep(1);
    return !pc.Thread.ownIp().isEmpty();
}

void BM_PeerCatchUp_Loopback(benchmark::State& state)
{
    const int interval = static_cast<int>(state.range(0));
    sharedRuntime().Recording = 1;
    auto a = std::make_unique<Pc>(interval);
    for (int i = 0; i < kRecords; ++i) {
        RecordListEntry e{};
        e.Record = recordAt(i);
        InsertRecordSorted(a->Data, a->Queue, e);
    }
    const PackedTime newest = recordAt(kRecords - 1).Time;
    if (!startControl(*a)) {
        state.SkipWithError("PC A could not listen on 127.0.0.2");
        return;
    }
    for (auto _ : state) {
        auto b = std::make_unique<Pc>(interval);
        if (!startControl(*b)) {
            state.SkipWithError("PC B could not listen on 127.0.0.3");
            break;
        }
        QElapsedTimer t;
        t.start();
        while (b->Queue.newestRecord(b->Data, 1).Time != newest && t.elapsed() < 600000)
            QThread::msleep(1);
        if (b->Queue.count() != kRecords) {
            state.SkipWithError("PC B did not receive every record");
            break;
        }
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    sharedRuntime().Recording = 0;
}
BENCHMARK(BM_PeerCatchUp_Loopback)
    ->Arg(1)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
