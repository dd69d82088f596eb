// Painting a realistic drive into a map window: the cell model beside the same
// footprints filled with QPainter into a QImage.
// Budget: at least 1,000,000 records per second per window on one core
// (1920 x 1080 window, zoom 250, 2 m drum, 0.25 m steps, lanes).
//
// The records at a point over the same drive (about 80 passes at every point
// of the field): the index beside the plain walk over every record, same
// points, same answers. Budget: at least 100 queries per second over
// 1,000,000 records.
#include "bench/BenchDrive.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/CellModel.h"
#include "mapview/DisplayFilter.h"
#include "mapview/Footprint.h"
#include "mapview/RecordsAtPoint.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <memory>
#include <random>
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
            EndWerteUmrechnen(*data, filter, p);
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

void BM_CellModel_PaintDrive(benchmark::State& state)
{
    Drive& d = drive();
    GraphicWindowState s;
    setupWindow(s, *d.data, static_cast<int>(state.range(0)));
    CellModel model;
    int64_t painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearCells(s, s.Cells.size());
        s.CoveredCells = 0;
        s.PassSum = 0;
        state.ResumeTiming();
        const auto& records = d.data->RecordStore.Records;
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const POSITION at = p;
            records.GetNext(p);
            painted += model.PaintRecord(s, *d.data, at);
        }
    }
    benchmark::DoNotOptimize(painted);
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["mean_passes"] = s.CoveredCells ? double(s.PassSum) / s.CoveredCells : 0.0;
    state.counters["cells_per_record"] = double(s.PassSum) / kRecords;
}
BENCHMARK(BM_CellModel_PaintDrive)
    ->Arg(WindowTypes::Passes)
    ->Arg(WindowTypes::Zsw)
    ->Arg(WindowTypes::CompactionDegree)
    ->Unit(benchmark::kMillisecond)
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
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const RecordListEntry& r = records.GetNext(p);
            if (inside(s, r))
                fill(painter, shapeOf(s, *d.data, r), 0xFF000000u | s.ClassColours[1 + r.Record.ZSW % 16]);
        }
    }
    benchmark::DoNotOptimize(image.constBits());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_QPainter_FillDrive)->Unit(benchmark::kMillisecond)->Iterations(3);

// QPainter's best case: the shapes are made before the clock runs.
void BM_QPainter_FillPrecomputedShapes(benchmark::State& state)
{
    Drive& d = drive();
    GraphicWindowState s;
    setupWindow(s, *d.data, WindowTypes::Passes);
    std::vector<std::pair<QPainterShape, uint32_t>> shapes;
    shapes.reserve(kRecords);
    const auto& records = d.data->RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0;) {
        const RecordListEntry& r = records.GetNext(p);
        if (inside(s, r))
            shapes.emplace_back(shapeOf(s, *d.data, r), 0xFF000000u | s.ClassColours[1 + r.Record.ZSW % 16]);
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        for (const auto& [shape, colour] : shapes)
            fill(painter, shape, colour);
    }
    benchmark::DoNotOptimize(image.constBits());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_QPainter_FillPrecomputedShapes)->Unit(benchmark::kMillisecond)->Iterations(3);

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

} // namespace

BENCHMARK_MAIN();
