// Drawing one background map into a window's background: a 1200 x 700 window
// over a 4000 x 3000 map, zoomed so that one window pixel covers 1, 4 or 16
// bitmap pixels. A dense picture (an aerial photo: no white) stops each
// block at its first pixel; a sparse plan (thin lines on white) has to visit
// whole blocks, which is the dearest case. Both are drawn into a white
// window, as after the background builder's whitening.
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "planning/MapBitmap.h"
#include "planning/MapGeoreference.h"
#include "planning/MapRendering.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int MapWidth = 4000;
constexpr int MapHeight = 3000;
constexpr int WindowWidth = 1200;
constexpr int WindowHeight = 700;

MapBitmap makeMap(bool dense)
{
    MapBitmap b;
    b.Width = MapWidth;
    b.Height = MapHeight;
    b.BitCount = 24;
    b.RowBytes = (MapWidth * 3 + 3) / 4 * 4;
    b.RowPixels = b.RowBytes * 8 / 24;
    b.Pixels.assign(static_cast<std::size_t>(b.RowBytes) * MapHeight, 0xFF);
    for (int y = 0; y < MapHeight; ++y)
        for (int x = 0; x < MapWidth; ++x) {
            unsigned char* p = b.Pixels.data() + static_cast<std::size_t>(y) * b.RowBytes + 3 * x;
            if (dense) {
                p[0] = static_cast<unsigned char>(x * 7 + y);
                p[1] = static_cast<unsigned char>(y * 3);
                p[2] = static_cast<unsigned char>(120 + (x ^ y) % 100);
            } else if (x % 200 == 0 || y % 200 == 0) {
                p[0] = p[1] = p[2] = 0x40;
            }
        }
    return b;
}

const MapBitmap& map(bool dense)
{
    static const MapBitmap denseMap = makeMap(true);
    static const MapBitmap sparseMap = makeMap(false);
    return dense ? denseMap : sparseMap;
}

// Bitmap pixels per window pixel given by state.range(0); the map's middle under the window's centre.
void BM_RenderBackgroundMap(benchmark::State& state, bool dense)
{
    const int ratio = static_cast<int>(state.range(0));
    MapGeoreference geo;
    geo.BaseX = MapWidth / 2;
    geo.BaseY = MapHeight / 2;
    geo.PixelsPerMetre = 10.0;
    auto s = std::make_unique<GraphicWindowState>();
    s->RasterWidth = WindowWidth;
    s->RasterHeight = WindowHeight;
    s->DibPixels.assign(static_cast<std::size_t>(WindowWidth) * WindowHeight, WhitePixel);
    WindowView v;
    v.CentreLongitude = geo.BaseLongitude;
    v.CentreLatitude = geo.BaseLatitude;
    v.Rotation = NorthUpRotation;
    // Window pixels per metre = display pixels per metre / zoom = 10 / ratio.
    v.ZoomValue = 1000;
    DeriveWindowView(*s, v, 10000.0 / ratio);
    for (auto _ : state) {
        std::fill(s->DibPixels.begin(), s->DibPixels.end(), WhitePixel);
        RenderBackgroundMap(*s, map(dense), geo);
        benchmark::DoNotOptimize(s->DibPixels.data());
    }
    state.SetItemsProcessed(state.iterations() * WindowWidth * WindowHeight);
}

} // namespace

BENCHMARK_CAPTURE(BM_RenderBackgroundMap, DensePhoto, true)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderBackgroundMap, SparsePlan, false)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
