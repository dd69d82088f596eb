// Framing and parsing of the meter's measurement sentences.
// Budget: at least 1000 times the line rate of 115200 baud (11520 bytes/s with
// 8N1), that is sentences per second >= 1000 x 11520 / sentence length; the
// counter LineRateMultiple reports the factor reached.
#include "acquisition/ReceiverStatus.h"
#include "acquisition/SentenceFraming.h"
#include "acquisition/SerialReceiver.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdio>
#include <memory>

namespace {

// Both benchmarks build one block of sentences in memory before timing starts and replay it from
// its first byte in each iteration. The first only cuts the block into fields, the second also
// hands each sentence to a SerialReceiver, so the gap between them is the cost of the receiver. A
// pass ends at the first result that is not Ok, normally the end of the block.
constexpr double kLineBytesPerSecond = 115200.0 / 10.0;

QByteArray framed(const QByteArray& body)
{
    // The sum covers the body alone, without the '$' and the '*'. The tail is five characters and
    // a terminator, so it fits the eight bytes.
    const uint8_t sum = SentenceChecksum(body.constData(), static_cast<int>(body.size()));
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return '$' + body + tail;
}

/** n measurement sentences of a roller moving 30 cm north per sentence, 0.1 s apart, after a machine
 * sentence. */
QByteArray stream(int n)
{
    QByteArray out = framed("MASCH,HD+ 90 VV,123,2000,5200,4800,1210,1190,0,0,0,V1.07,0,0,TXT,0");
    for (int i = 0; i < n; ++i) {
        // Sentence 9999 gives 99990 hundredths, so 999 seconds, written as 101639.90. The hour
        // starts at 10 and does not wrap at midnight, which n = 10000 stays far away from.
        const int centis = i * 10;
        const int seconds = centis / 100;
        char body[400];
        std::snprintf(
            body, sizeof body,
            "MDAT,%02d%02d%02d.%02d,010324,11.0000100,11.0000200,%.7f,%.7f,4,5,300.50,301.25,300,310,80,85,"
            "523,530,410,415,1,2,1450,1460,2130,2140,36,1,123,55,120,30,1500,0",
            10 + seconds / 3600, seconds / 60 % 60, seconds % 60, centis % 100, 50.0 + i * 2.7e-6,
            50.00001 + i * 2.7e-6);
        out += framed(body);
    }
    return out;
}

void BM_SentenceFraming_Mdat(benchmark::State& state)
{
    const QByteArray bytes = stream(static_cast<int>(state.range(0)));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    int64_t sentences = 0;
    for (auto _ : state) {
        int pos = 0;
        SentenceBuffer b;
        while (ReadSentenceFromMemory(data, static_cast<int>(bytes.size()), pos, b) == FrameResult::Ok) {
            benchmark::DoNotOptimize(b.Fields[32]);
            ++sentences;
        }
    }
    state.SetItemsProcessed(sentences);
    state.SetBytesProcessed(state.iterations() * bytes.size());
    // kIsRate divides the value by the measured seconds, which turns line seconds' worth of bytes
    // into a multiple: 115.2 million bytes per second show as 10000. The bytes are taken from the
    // block's size, so the figure presumes that each pass reads to the end.
    state.counters["LineRateMultiple"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bytes.size()) / kLineBytesPerSecond,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SentenceFraming_Mdat)->Arg(10000);

/** Framing plus the whole receiver step: plausibility, records of both drums, status texts and, with
 *  recording on, the storage conditions and the queue. */
void BM_MeterSentences_FrameAndParse(benchmark::State& state)
{
    const bool recording = state.range(1) != 0;
    const QByteArray bytes = stream(static_cast<int>(state.range(0)));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto block = std::make_unique<GlobalDataBlock>();
    block->SettingSlots.applyProjectDefaults();
    block->MachineCount = 3;
    // Drum names and vehicle type repeat the 123 and HD+ 90 VV that stream() writes; change them
    // together.
    block->Machines[1].DrumName = QStringLiteral("123F");
    block->Machines[2].DrumName = QStringLiteral("123R");
    block->Machines[1].VehicleType = block->Machines[2].VehicleType = QStringLiteral("HD+ 90 VV");
    RecordQueue queue;
    StatusBlock status;
    // These flags are shared by the whole process, so they are set before the sentences run and
    // put back to 0 after the loop, or the next benchmark would inherit them.
    sharedRuntime().Online = 1;
    sharedRuntime().Recording = recording ? 1 : 0;
    SerialReceiver receiver(*block, queue, status);

    int64_t sentences = 0;
    for (auto _ : state) {
        // Each pass replays the same times and positions. Without this reset the first sentence
        // would meet a newest record about 1000 seconds later and 3 km further north, left by the
        // pass before. The clean-up stays out of the measured time.
        state.PauseTiming();
        queue.clear();
        for (auto& row : block->MachineRows)
            row.NewestRecord = MeasurementRecord{};
        state.ResumeTiming();
        int pos = 0;
        SentenceBuffer b;
        while (ReadSentenceFromMemory(data, static_cast<int>(bytes.size()), pos, b) == FrameResult::Ok) {
            receiver.handleSentence(b);
            ++sentences;
        }
    }
    // The queue is emptied before each pass, so this count is that of the last pass alone.
    if (recording && queue.count() < state.range(0))
        state.SkipWithError("the sentences did not all become records");
    sharedRuntime().Online = 0;
    sharedRuntime().Recording = 0;
    state.SetItemsProcessed(sentences);
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["LineRateMultiple"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bytes.size()) / kLineBytesPerSecond,
                           benchmark::Counter::kIsRate);
}
// The second argument is the recording flag; the runs differ in nothing else.
BENCHMARK(BM_MeterSentences_FrameAndParse)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
