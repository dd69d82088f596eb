/*
 * Paints a georeferenced bitmap into a window's pixel buffer by walking the buffer and looking up
 * the matching block of bitmap pixels. Only three window corners go through the world transform;
 * the other positions follow by linear steps, one per column and one per row, so rotation needs no
 * extra code. The column offsets are computed once and shared by all rows. Since pixels already
 * painted are skipped, maps drawn earlier stay on top of later ones.
 */
#include "planning/MapRendering.h"

#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "planning/MapBitmap.h"
#include "planning/MapGeoreference.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The window's corners in the bitmap, held far wider than window pixels are: zoomed far out they lie beyond
// 2^24 bitmap pixels, and holding them there would squeeze the map towards the window's middle.
constexpr double kCornerLimit = 1099511627776.0; // 2^40

struct Corner
{
    int64_t X = 0;
    int64_t Y = 0;
};

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast
// because converting a double outside the int64_t range is undefined.
int64_t roundCorner(double v)
{
    const double r = std::trunc(v >= 0.0 ? v + 0.5 : v - 0.5);
    return static_cast<int64_t>(std::clamp(r, -kCornerLimit, kCornerLimit));
}

// Rounded as `MapToBitmapPixel` rounds, and like it a corner too far for a number lies beyond every bitmap.
Corner bitmapCornerOf(const GraphicWindowState& s, int x, int y, const MapGeoreference& geo)
{
    const auto [latitude, longitude] = PixelToWorld(s, x, y);
    const QPointF p = MapToBitmapPoint(longitude, latitude, geo);
    // NaN would pass through std::clamp and has no integer value, so it is caught before
    // roundCorner sees it.
    if (std::isnan(p.x()) || std::isnan(p.y()))
        return {roundCorner(kCornerLimit), roundCorner(kCornerLimit)};
    return {roundCorner(p.x()), roundCorner(p.y())};
}

} // namespace

void RenderBackgroundMap(GraphicWindowState& s, const MapBitmap& bitmap, const MapGeoreference& geo)
{
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    if (w <= 0 || h <= 0 || bitmap.isNull() ||
        s.DibPixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return;
    // Row 0 of the DIB is the window's bottom line, hence the start at y = h - 1.
    const Corner p0 = bitmapCornerOf(s, 0, h - 1, geo);
    const Corner p1 = bitmapCornerOf(s, w - 1, h - 1, geo);
    const Corner p2 = bitmapCornerOf(s, w - 1, 0, geo);
    const double columnStepX = static_cast<double>(p1.X - p0.X) / w;
    const double columnStepY = static_cast<double>(p1.Y - p0.Y) / w;
    const double rowStepX = static_cast<double>(p2.X - p1.X) / h;
    const double rowStepY = static_cast<double>(p2.Y - p1.Y) / h;
    const BlockSampler sample = SamplerFor(bitmap.BitCount);

    std::vector<int64_t> offsetX(static_cast<std::size_t>(w));
    std::vector<int64_t> offsetY(static_cast<std::size_t>(w));
    double ax = 0.0;
    double ay = 0.0;
    for (int i = 0; i < w; ++i) {
        offsetX[static_cast<std::size_t>(i)] = static_cast<int64_t>(ax);
        offsetY[static_cast<std::size_t>(i)] = static_cast<int64_t>(ay);
        ax += columnStepX;
        ay += columnStepY;
    }
    // The larger of both axes counts, because in a rotated window a row can run along the bitmap's
    // Y. Rounding up keeps neighbouring blocks in a row free of gaps: 2500 bitmap pixels over w =
    // 1000 give b = 3 and half = 1.
    const int64_t span = std::max(std::abs(p1.X - p0.X), std::abs(p1.Y - p0.Y));
    const int64_t b = (span + w - 1) / w;
    const int64_t half = b / 2;
    const int64_t mapW = bitmap.Width;
    const int64_t mapH = bitmap.Height;

    double fx = static_cast<double>(p0.X);
    double fy = static_cast<double>(p0.Y);
    for (int j = 0; j < h; ++j, fx += rowStepX, fy += rowStepY) {
        const int64_t bx = static_cast<int64_t>(fx) - half;
        const int64_t by = static_cast<int64_t>(fy) - half;
        uint32_t* row = s.DibPixels.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(w);
        for (int i = 0; i < w; ++i) {
            if (row[i] < WhitePixel)
                continue; // painted before: a map never covers it
            const int64_t x = bx + offsetX[static_cast<std::size_t>(i)];
            const int64_t y = by + offsetY[static_cast<std::size_t>(i)];
            if (x >= mapW || x + b < 0 || y >= mapH || y + b < 0)
                continue;
            // With x = -2 and b = 3 the block covers -2 to 1, and only columns 0 and 1 are
            // sampled.
            row[i] = sample(bitmap, std::max<int64_t>(x, 0), std::min(x + b, mapW - 1),
                            std::max<int64_t>(y, 0), std::min(y + b, mapH - 1));
        }
    }
}
