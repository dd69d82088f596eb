#include "planning/MapRendering.h"

#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "planning/MapBitmap.h"
#include "planning/MapGeoreference.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QPoint bitmapPixelOf(const GraphicWindowState& s, int x, int y, const MapGeoreference& geo)
{
    const auto [latitude, longitude] = PixelToWorld(s, x, y);
    return MapToBitmapPixel(longitude, latitude, geo);
}

} // namespace

void RenderBackgroundMap(GraphicWindowState& s, const MapBitmap& bitmap, const MapGeoreference& geo)
{
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    if (w <= 0 || h <= 0 || bitmap.isNull() ||
        s.DibPixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return;
    const QPoint p0 = bitmapPixelOf(s, 0, h - 1, geo);
    const QPoint p1 = bitmapPixelOf(s, w - 1, h - 1, geo);
    const QPoint p2 = bitmapPixelOf(s, w - 1, 0, geo);
    const double columnStepX = static_cast<double>(p1.x() - p0.x()) / w;
    const double columnStepY = static_cast<double>(p1.y() - p0.y()) / w;
    const double rowStepX = static_cast<double>(p2.x() - p1.x()) / h;
    const double rowStepY = static_cast<double>(p2.y() - p1.y()) / h;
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
    const int64_t span = std::max(std::abs(int64_t{p1.x()} - p0.x()), std::abs(int64_t{p1.y()} - p0.y()));
    const int64_t b = (span + w - 1) / w;
    const int64_t half = b / 2;
    const int64_t mapW = bitmap.Width;
    const int64_t mapH = bitmap.Height;

    double fx = p0.x();
    double fy = p0.y();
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
            row[i] = sample(bitmap, std::max<int64_t>(x, 0), std::min(x + b, mapW - 1),
                            std::max<int64_t>(y, 0), std::min(y + b, mapH - 1));
        }
    }
}
