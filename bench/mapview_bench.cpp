// Painting a realistic drive into a map window: the cell model (one record after
// the other on one core, and in bands of rows on a crew of threads as a rebuild
// paints) beside the same footprints filled with QPainter into a QImage, the
// QPainter shapes made before the clock runs. Records per second count only the
// records that paint (inside the window); every benchmark says how many
// ("painting"). The compaction-degree window runs with the model library bound,
// as the program runs it. Each benchmark paints the drive once untimed first, as
// the running program paints every rebuild after its first. `--write-footprints
// FILE` writes the quads of the precomputed-shapes benchmark as WKT for the
// gdal_rasterize yardstick (bench/paint_yardsticks.sh) and exits. The pass
// window's cell walk alone, over the rows of the same footprints found before
// the clock runs, shows the most a cheaper footprint finding could give.
// Budgets: 2,000,000 records per second per window for the pass window, 1,000,000
// for the compaction degree; at least 2x QPainter on the same quads
// (1920 x 1080 window, zoom 250, 2 m drum, 0.25 m steps, lanes).
//
// The records at a point over the same drive (about 80 passes at every point
// of the field): the index beside the plain walk over every record, same
// points, same answers. Budget: at least 100 queries per second over
// 1,000,000 records.
#include "bench/BenchDrive.h"
#include "bench/BenchModel.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/CellModel.h"
#include "mapview/DisplayFilter.h"
#include "mapview/Footprint.h"
#include "mapview/PaintCrew.h"
#include "mapview/PassFill.h"
#include "mapview/RecordsAtPoint.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kDisplayPixelsPerMetre = 3779.5; // a 96 dpi display
using benchdrive::kLat0;
using benchdrive::kLon0;

// The drive of a million records, in the record list with its end values.
struct Drive
{
    Drive()
    {
        data = std::make_unique<GlobalDataBlock>();
        benchdrive::SetUpProject(*data);
        const FilterSettings filter;
        for (int i = 0; i < kRecords; ++i) {
            RecordListEntry e{};
            e.Record = benchdrive::DriveRecord(i);
            const POSITION p = data->RecordStore.Records.AddTail(e);
            data->RecordStore.Records.GetAt(p).MachinePosition = data->MachineRows[1].PositionList.AddTail(p);
            EndWerteUmrechnen(*data, filter, {&p, 1});
        }
    }
    std::unique_ptr<GlobalDataBlock> data;
};

Drive& drive()
{
    static Drive d;
    return d;
}

void setupWindow(GraphicWindowState& s, const GlobalDataBlock& data, int type)
{
    s.WindowType = type;
    s.RasterWidth = kWidth;
    s.RasterHeight = kHeight;
    GraphicWindowState unused;
    AllocateWindowBuffers(s, unused);
    sharedRuntime().RenderPause.store(0);
    WindowView v;
    v.ZoomValue = 250;
    v.CentreLatitude = kLat0;
    v.CentreLongitude = kLon0;
    v.Rotation = NorthUpRotation + 0.3;
    DeriveWindowView(s, v, kDisplayPixelsPerMetre);
    s.ClassColours = ClassColoursFromLegend(data.LegendPalettes[static_cast<std::size_t>(type)]);
}

void clearWindow(GraphicWindowState& s)
{
    ClearCells(s, s.Cells.size());
    s.CoveredCells = 0;
    s.PassSum = 0;
}

/** One untimed pass of `paintAll` into the cleared window (the running program paints every rebuild after
 * its first with its threads, batches and allocator arenas grown), then the timed passes, each into a
 * cleared window. Returns the records the timed passes painted. */
template <typename PaintAll>
int64_t timedPasses(benchmark::State& state, GraphicWindowState& s, PaintAll&& paintAll)
{
    clearWindow(s);
    paintAll();
    int64_t painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearWindow(s);
        state.ResumeTiming();
        painted += paintAll();
    }
    return painted;
}

void report(benchmark::State& state, const GraphicWindowState& s, int64_t painted)
{
    state.SetItemsProcessed(painted);
    state.counters["painting"] = double(painted) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["mean_passes"] = s.CoveredCells ? double(s.PassSum) / s.CoveredCells : 0.0;
}

// One record after the other on one core, as a live record paints.
void BM_CellModel_PaintDrive(benchmark::State& state)
{
    Drive& d = drive();
    GraphicWindowState s;
    const int type = static_cast<int>(state.range(0));
    setupWindow(s, *d.data, type);
    CellModel model;
    if (!benchdrive::SetUpModel(model, type)) {
        state.SkipWithError("libkvmod.so not bound");
        return;
    }
    auto paintAll = [&] {
        int64_t n = 0;
        const auto& records = d.data->RecordStore.Records;
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const POSITION at = p;
            records.GetNext(p);
            n += model.PaintRecord(s, *d.data, at);
        }
        SettlePendingPixels(s); // the picture as the window shows it
        return n;
    };
    const int64_t painted = timedPasses(state, s, paintAll);
    report(state, s, painted);
}
BENCHMARK(BM_CellModel_PaintDrive)
    ->Arg(WindowTypes::Passes)
    ->Arg(WindowTypes::Zsw)
    ->Arg(WindowTypes::CompactionDegree)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// As a rebuild paints: batches sized as the render thread sizes them (8192 records at first, then fitted to
// the time of the last), their areas found in parts and painted in bands of rows on a crew of `threads`
// (the caller counted), the wall time. A degree window is painted in one band, its chain starting while the
// crew finds the rest of the batch.
void BM_CellModel_PaintDriveInBands(benchmark::State& state)
{
    Drive& d = drive();
    GraphicWindowState s;
    const int type = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    setupWindow(s, *d.data, type);
    CellModel model;
    if (!benchdrive::SetUpModel(model, type)) {
        state.SkipWithError("libkvmod.so not bound");
        return;
    }
    std::vector<POSITION> all;
    all.reserve(kRecords);
    const auto& records = d.data->RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0; records.GetNext(p))
        all.push_back(p);
    PaintCrew crew(threads - 1);
    crew.start();
    PaintBatch batch;
    WalkBatchSize batchSize;
    auto paintAll = [&] {
        int64_t n = 0;
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t count = std::min(batchSize.next(), all.size() - at);
            const auto start = std::chrono::steady_clock::now();
            const auto positions = std::span<const POSITION>(all).subspan(at, count);
            // As the render thread paints a lone window: a degree window's chain starts while the crew finds
            // the rest of the batch.
            if (!batch.paintChain(model, s, *d.data, positions, crew)) {
                batch.prepare(model, s, *d.data, positions, &crew);
                const int bands =
                    batch.setBands(threads > 1 ? std::clamp(s.RasterHeight / 16, 1, 4 * threads) : 1, &crew);
                crew.run(bands, [&](int b) { batch.paintBand(b, bands); });
            }
            n += batch.finish();
            batchSize.fit(count, std::chrono::steady_clock::now() - start, crew.threads());
            at += count;
        }
        SettlePendingPixels(s); // the picture as the window shows it
        return n;
    };
    const int64_t painted = timedPasses(state, s, paintAll);
    crew.stopAndWait();
    report(state, s, painted);
}
BENCHMARK(BM_CellModel_PaintDriveInBands)
    ->Args({WindowTypes::Passes, 1})
    ->Args({WindowTypes::Passes, 4})
    ->Args({WindowTypes::Passes, 8})
    ->Args({WindowTypes::CompactionDegree, 1})
    ->Args({WindowTypes::CompactionDegree, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same footprints filled with QPainter: per record the same drum lines,
// then the quadrilateral (or the disc of an isolated record) as a polygon.
struct QPainterShape
{
    QPolygon Quad;
    QRect Disc;
};

QPainterShape shapeOf(const GraphicWindowState& s, const GlobalDataBlock& data, const RecordListEntry& r)
{
    QPainterShape shape;
    const DrumLine now = GetSenkrechte(s, r);
    const POSITION prev = PreviousRecordPosition(data, r);
    if (LinkBits(r.Record) != LinkKind::Isolated && prev != 0) {
        const DrumLine before = GetSenkrechte(s, data.RecordStore.Records.GetAt(prev));
        shape.Quad = QPolygon({now.A, now.B, before.B, before.A});
    } else {
        const QPoint c = (now.A + now.B) / 2;
        const int radius =
            static_cast<int>(std::lround(std::hypot(now.B.x() - now.A.x(), now.B.y() - now.A.y()) / 2));
        shape.Disc = QRect(c.x() - radius, c.y() - radius, 2 * radius + 1, 2 * radius + 1);
    }
    return shape;
}

void fill(QPainter& painter, const QPainterShape& shape, uint32_t colour)
{
    painter.setBrush(QColor::fromRgb(colour));
    if (shape.Quad.isEmpty())
        painter.drawEllipse(shape.Disc);
    else
        painter.drawPolygon(shape.Quad);
}

bool inside(const GraphicWindowState& s, const RecordListEntry& r)
{
    const double latitude = r.Record.Latitude;
    const double longitude = r.Record.Longitude;
    return latitude > s.View.LatitudeMin && latitude < s.View.LatitudeMax &&
           longitude > s.View.LongitudeMin && longitude < s.View.LongitudeMax;
}

void BM_QPainter_FillDrive(benchmark::State& state)
{
    Drive& d = drive();
    GraphicWindowState s;
    setupWindow(s, *d.data, WindowTypes::Passes);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const auto& records = d.data->RecordStore.Records;
    auto paintAll = [&] {
        int64_t n = 0;
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const RecordListEntry& r = records.GetNext(p);
            if (inside(s, r)) {
                fill(painter, shapeOf(s, *d.data, r), 0xFF000000u | s.ClassColours[1 + r.Record.ZSW % 16]);
                ++n;
            }
        }
        return n;
    };
    paintAll(); // the same warm-up pass as the cell model's
    int64_t painted = 0;
    for (auto _ : state)
        painted += paintAll();
    benchmark::DoNotOptimize(image.constBits());
    report(state, s, painted);
}
BENCHMARK(BM_QPainter_FillDrive)->Unit(benchmark::kMillisecond)->Iterations(3);

using Shapes = std::vector<std::pair<QPainterShape, uint32_t>>;

/** The footprints of the records inside the pass window that reach its pixels, with their colours (memory
 * reserved first): the records the cell model counts as painting. */
Shapes precomputedShapes(GraphicWindowState& s)
{
    Drive& d = drive();
    setupWindow(s, *d.data, WindowTypes::Passes);
    Shapes shapes;
    shapes.reserve(kRecords);
    const QRect window(0, 0, kWidth, kHeight);
    const auto& records = d.data->RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0;) {
        const RecordListEntry& r = records.GetNext(p);
        if (!inside(s, r))
            continue;
        QPainterShape shape = shapeOf(s, *d.data, r);
        if (window.intersects(shape.Quad.isEmpty() ? shape.Disc : shape.Quad.boundingRect()))
            shapes.emplace_back(std::move(shape), 0xFF000000u | s.ClassColours[1 + r.Record.ZSW % 16]);
    }
    return shapes;
}

// QPainter's best case: the shapes are made before the clock runs.
void BM_QPainter_FillPrecomputedShapes(benchmark::State& state)
{
    GraphicWindowState s;
    const Shapes shapes = precomputedShapes(s);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    auto paintAll = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        for (const auto& [shape, colour] : shapes)
            fill(painter, shape, colour);
        return int64_t{0};
    };
    paintAll(); // the same warm-up pass as the cell model's
    for (auto _ : state)
        paintAll();
    benchmark::DoNotOptimize(image.constBits());
    report(state, s, state.iterations() * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_QPainter_FillPrecomputedShapes)->Unit(benchmark::kMillisecond)->Iterations(3);

// QPainter's best case on a crew, like with like for the cell model in bands: the same bands of rows on
// `threads` threads, each filling (with its own painter) the shapes that reach its rows into those rows of
// one image; which shapes reach which band is found before the clock runs.
void BM_QPainter_FillPrecomputedShapesInBands(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    GraphicWindowState s;
    const Shapes shapes = precomputedShapes(s);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int bands = threads > 1 ? std::clamp(kHeight / 16, 1, 4 * threads) : 1;
    auto bandTop = [bands](int b) { return static_cast<int>(int64_t{kHeight} * b / bands); };
    std::vector<std::vector<const Shapes::value_type*>> reaching(static_cast<std::size_t>(bands));
    for (const auto& shape : shapes) {
        const QRect r = shape.first.Quad.isEmpty() ? shape.first.Disc : shape.first.Quad.boundingRect();
        for (int b = 0; b < bands; ++b) {
            if (r.bottom() >= bandTop(b) && r.top() < bandTop(b + 1))
                reaching[static_cast<std::size_t>(b)].push_back(&shape);
        }
    }
    PaintCrew crew(threads - 1);
    crew.start();
    auto paintBand = [&](int b) {
        const int top = bandTop(b);
        QImage rows(bits + top * stride, kWidth, bandTop(b + 1) - top, stride, QImage::Format_RGB32);
        rows.fill(Qt::white);
        QPainter painter(&rows);
        painter.setPen(Qt::NoPen);
        painter.translate(0, -top);
        for (const auto* shape : reaching[static_cast<std::size_t>(b)])
            fill(painter, shape->first, shape->second);
    };
    auto paintAll = [&] { crew.run(bands, paintBand); };
    paintAll(); // the same warm-up pass as the cell model's
    QImage whole(kWidth, kHeight, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        painter.setPen(Qt::NoPen);
        for (const auto& [shape, colour] : shapes)
            fill(painter, shape, colour);
    }
    if (image != whole) {
        crew.stopAndWait();
        state.SkipWithError("the bands paint another picture than one painter");
        return;
    }
    for (auto _ : state)
        paintAll();
    crew.stopAndWait();
    benchmark::DoNotOptimize(image.constBits());
    report(state, s, state.iterations() * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_QPainter_FillPrecomputedShapesInBands)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// --- what the walk alone costs --------------------------------------------------------------------

/** The row bounds of every painting record's fill area (as the cell model finds them), clipped to the
 * raster, in list order: record k spans rows Top[k] to Top[k + 1]'s first row index (`First`). */
struct FillRows
{
    std::vector<int32_t> Top;    //!< first row of record k
    std::vector<uint32_t> First; //!< index of record k's first row in Left/Right; one more entry at the end
    std::vector<int32_t> Left;
    std::vector<int32_t> Right;
};

FillRows fillRows()
{
    Drive& d = drive();
    GraphicWindowState s;
    setupWindow(s, *d.data, WindowTypes::Passes);
    FillRows rows;
    rows.Top.reserve(kRecords);
    rows.First.reserve(kRecords + 1);
    const auto& records = d.data->RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0;) {
        const RecordListEntry& r = records.GetNext(p);
        if (!inside(s, r))
            continue;
        const CellArea area = RasteriseShape(s, FillShape(s, *d.data, r));
        if (!(area.Bottom > area.Top))
            continue;
        rows.Top.push_back(area.Top);
        rows.First.push_back(static_cast<uint32_t>(rows.Left.size()));
        for (int y = area.Top; y < area.Bottom; ++y) {
            rows.Left.push_back(std::clamp(s.RowLeft[static_cast<std::size_t>(y)], 0, kWidth));
            rows.Right.push_back(std::clamp(s.RowRight[static_cast<std::size_t>(y)], 0, kWidth));
        }
    }
    rows.First.push_back(static_cast<uint32_t>(rows.Left.size()));
    return rows;
}

/** Walks every record's rows of `rows` over cells of `cells` (kWidth x kHeight, row-major), calling
 * `cell(c, own, prev)` per cell with the record's number and its predecessor's, the cells of the record
 * `ahead` records later asked for first. */
// Walks the painting records in order, asking for the cells of the record `ahead` first:
// record(k, own, prev) with own = k + 2 and prev = own - 1 (each record joined to the one before).
template <typename CellT, typename Fn> void walkFillRecords(const FillRows& rows, CellT* cells, Fn&& record)
{
    constexpr std::size_t ahead = 4;
    constexpr int perLine = static_cast<int>(64 / sizeof(CellT));
    const std::size_t n = rows.Top.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k + ahead < n) {
            const std::size_t a = k + ahead;
            for (uint32_t i = rows.First[a]; i < rows.First[a + 1]; ++i) {
                const int y = rows.Top[a] + static_cast<int>(i - rows.First[a]);
                for (int x = rows.Left[i]; x < rows.Right[i]; x += perLine)
                    __builtin_prefetch(cells + static_cast<std::size_t>(y) * kWidth + x, 1);
            }
        }
        const auto own = static_cast<uint32_t>(k + 2);
        record(k, own, own - 1);
    }
}

template <typename CellT, typename Fn> void walkFillRows(const FillRows& rows, CellT* cells, Fn&& cell)
{
    walkFillRecords(rows, cells, [&](std::size_t k, uint32_t own, uint32_t prev) {
        for (uint32_t i = rows.First[k]; i < rows.First[k + 1]; ++i) {
            const int y = rows.Top[k] + static_cast<int>(i - rows.First[k]);
            CellT* c = cells + static_cast<std::size_t>(y) * kWidth;
            for (int x = rows.Left[i]; x < rows.Right[i]; ++x)
                cell(c[x], own, prev);
        }
    });
}

// The pass window's cell walk alone, on the same rows, found before the clock runs: what the cell model's
// layout costs beside smaller cells. 0: the window's cells and walk (four layers, 16 bytes; owner, previous
// owner and pass count read and written, a take-back of the predecessor's pass); 1: 8-byte cells that keep no
// previous owner (what a take-back needs, so not the window's result); 2: a 4-byte pixel set per cell, as
// QPainter's spans write. Records per second of the painting records.
void BM_Walk_PassRowsAlone(benchmark::State& state)
{
    const FillRows rows = fillRows();
    const int kind = static_cast<int>(state.range(0));
    const std::size_t size = static_cast<std::size_t>(kWidth) * kHeight;
    std::vector<Cell> cells16(kind == 0 ? size : 0);
    std::vector<uint64_t> cells8(kind == 1 ? size : 0);
    std::vector<uint32_t> pixels(kind == 2 ? size : 0);
    int64_t covered = 0;
    auto walkAll = [&] {
        switch (kind) {
        case 0: {
            // The window's own walk (two cells at a time where the processor allows), with the same
            // prefetch of the records ahead as the others.
            PassFillCounts counts;
            walkFillRecords(rows, cells16.data(), [&](std::size_t k, uint32_t own, uint32_t prev) {
                const uint32_t first = rows.First[k];
                const CellRows area{rows.Left.data() + first, rows.Right.data() + first, rows.Top[k]};
                const int to = rows.Top[k] + static_cast<int>(rows.First[k + 1] - first);
                AddPassToRows(cells16.data(), kWidth, area, rows.Top[k], to, own, prev, counts);
            });
            covered += counts.Covered;
            break;
        }
        case 1:
            walkFillRows(rows, cells8.data(), [&](uint64_t& c, uint32_t own, uint32_t prev) {
                const auto owner = static_cast<uint32_t>(c);
                const auto count = static_cast<uint32_t>(c >> 32);
                const uint32_t removed = owner == prev && count > 0 ? 1u : 0u;
                const uint32_t before = count - removed;
                covered += before == 0 && !removed ? 1 : 0;
                c = own | (uint64_t{before + 1} << 32);
            });
            break;
        default:
            walkFillRows(rows, pixels.data(), [](uint32_t& p, uint32_t own, uint32_t) { p = own; });
            break;
        }
    };
    auto clearAll = [&] {
        std::fill(cells16.begin(), cells16.end(), Cell{});
        std::fill(cells8.begin(), cells8.end(), 0);
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
    };
    clearAll();
    walkAll(); // the same warm-up pass as the cell model's
    for (auto _ : state) {
        state.PauseTiming();
        clearAll();
        state.ResumeTiming();
        walkAll();
    }
    benchmark::DoNotOptimize(covered);
    // The mean pass count of the covered cells, as the cell model's benchmarks report it: the same work.
    int64_t coveredCells = 0;
    int64_t passSum = 0;
    auto count = [&](uint32_t passes) {
        coveredCells += passes > 0 ? 1 : 0;
        passSum += passes;
    };
    for (const Cell& c : cells16)
        count(c.Layers[2]);
    for (const uint64_t c : cells8)
        count(static_cast<uint32_t>(c >> 32));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.Top.size()));
    state.counters["painting"] = static_cast<double>(rows.Top.size());
    state.counters["mean_passes"] = coveredCells ? double(passSum) / double(coveredCells) : 0.0;
}
BENCHMARK(BM_Walk_PassRowsAlone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- records at a point ---------------------------------------------------------------------------

const PointQueryFrame kPointFrame{800, 600, NorthUpRotation, kDisplayPixelsPerMetre};

/** A point of the driven field, drawn from a fixed series. */
std::pair<double, double> fieldPoint(std::mt19937& random)
{
    std::uniform_real_distribution<double> north(-49.0, 49.0);
    std::uniform_real_distribution<double> east(-26.0, 24.0);
    const double cosLat = std::cos(kLat0 * RadiansPerDegree);
    return {kLon0 + east(random) / (cosLat * MetresPerDegreeLatitude),
            kLat0 + north(random) * DegreesLatitudePerMetre};
}

void BM_RecordsAtPoint_Index(benchmark::State& state)
{
    Drive& d = drive();
    PointRecordIndex index;
    index.recordsAtPoint(*d.data, kPointFrame, kLon0, kLat0, -1); // built before the clock runs
    std::mt19937 random(7);
    std::size_t passes = 0;
    for (auto _ : state) {
        const auto [lon, lat] = fieldPoint(random);
        passes += index.recordsAtPoint(*d.data, kPointFrame, lon, lat, -1).size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["passes"] = double(passes) / double(state.iterations());
}
BENCHMARK(BM_RecordsAtPoint_Index)->Unit(benchmark::kMillisecond);

void BM_RecordsAtPoint_Scan(benchmark::State& state)
{
    Drive& d = drive();
    std::mt19937 random(7);
    std::size_t passes = 0;
    for (auto _ : state) {
        const auto [lon, lat] = fieldPoint(random);
        passes += RecordsAtPointScan(*d.data, kPointFrame, lon, lat, -1).size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["passes"] = double(passes) / double(state.iterations());
}
BENCHMARK(BM_RecordsAtPoint_Scan)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first query after a load or a deletion builds the index over every record.
void BM_RecordsAtPoint_BuildIndex(benchmark::State& state)
{
    Drive& d = drive();
    for (auto _ : state) {
        PointRecordIndex index;
        benchmark::DoNotOptimize(index.recordsAtPoint(*d.data, kPointFrame, kLon0, kLat0, -1));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsAtPoint_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

/** Writes the precomputed shapes as WKT polygons in pixel coordinates (a disc as a 16-gon); false on error.
 */
bool writeFootprints(const char* path)
{
    GraphicWindowState s;
    const Shapes shapes = precomputedShapes(s);
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out, "id,WKT\n");
    int id = 0;
    for (const auto& [shape, colour] : shapes) {
        QPolygonF ring;
        if (shape.Quad.isEmpty()) {
            const QRectF disc = shape.Disc;
            for (int k = 0; k < 16; ++k) {
                const double a = k * 2.0 * M_PI / 16.0;
                ring << disc.center() +
                            QPointF(disc.width() / 2 * std::cos(a), disc.height() / 2 * std::sin(a));
            }
        } else {
            for (const QPoint& q : shape.Quad)
                ring << QPointF(q);
        }
        std::fprintf(out, "%d,\"POLYGON((", ++id);
        for (int k = 0; k <= ring.size(); ++k) {
            const QPointF& q = ring[k % ring.size()];
            std::fprintf(out, "%s%.1f %.1f", k ? "," : "", q.x(), double(kHeight) - q.y());
        }
        std::fprintf(out, "))\"\n");
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-footprints") == 0)
        return writeFootprints(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
