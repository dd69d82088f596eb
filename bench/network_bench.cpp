// Catching up a partner's records over loopback: PC A (127.0.0.2) holds
// 100,000 or 1,000,000 records of one drum; a fresh PC B (127.0.0.3) starts
// with none and asks until it holds the newest. Items per second are records
// per second (wall time). Arguments: the request interval in milliseconds
// (200 is the program's, with its 100 ms timer tick; 1 shows what the codec,
// the answer collection and the sockets allow when the interval does not
// limit) and the record count. Budget: the catch-up is linear, so 1,000,000
// records at 1 ms run at least as fast per record as 100,000. B takes the
// records off its queue on a thread of its own, as its render thread does
// (the queue holds only a bounded backlog of a partner's records); taking
// them is all that thread does here, so the time is the network's.
#include "acquisition/CommunicationThread.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace {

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
    constexpr int perDay = 18 * 36000; // 06:00 to 24:00, ten records a second
    const int d = i % perDay;
    r.Time = EncodeRecordTime(1 + i / perDay, 3, 2024, 6 + d / 36000, d / 600 % 60, d / 10 % 60, d % 10 * 10);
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
    const int records = static_cast<int>(state.range(1));
    sharedRuntime().Recording = 1;
    auto a = std::make_unique<Pc>(interval);
    for (int i = 0; i < records; ++i) {
        RecordListEntry e{};
        e.Record = recordAt(i);
        InsertRecordSorted(a->Data, a->Queue, e);
    }
    const PackedTime newest = recordAt(records - 1).Time;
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
        std::atomic<bool> draining{true};
        std::atomic<int> taken{0};
        std::thread drain([&] {
            MeasurementRecord r{};
            while (draining.load() || !b->Queue.isEmpty()) {
                if (b->Queue.takeHead(r))
                    taken.fetch_add(1, std::memory_order_relaxed);
                else
                    QThread::usleep(100);
            }
        });
        QElapsedTimer t;
        t.start();
        while (b->Queue.newestRecord(b->Data, 1).Time != newest && t.elapsed() < 600000)
            QThread::msleep(1);
        draining = false;
        drain.join();
        if (taken.load() != records) {
            state.SkipWithError("PC B did not receive every record");
            break;
        }
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
    sharedRuntime().Recording = 0;
}
BENCHMARK(BM_PeerCatchUp_Loopback)
    ->Args({1, 100000})
    ->Args({1, 1000000})
    ->Args({200, 100000})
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
