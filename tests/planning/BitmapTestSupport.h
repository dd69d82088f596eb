#pragma once

// Synthetic background maps for the tests: BMP files made byte by byte, a
// map window state without a canvas, and positions in metres around a
// centre.
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "planning/MapGeoreference.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bitmaptest {

constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;

inline void putU16(QByteArray& b, int at, uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
inline void putU32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline uint32_t getU32(const QByteArray& b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Header offsets.
constexpr int kFileSize = 2;
constexpr int kReserved = 6;
constexpr int kOffset = 10;
constexpr int kInfoSize = 14;
constexpr int kWidth = 18;
constexpr int kHeight = 22;
constexpr int kBitCount = 28;
constexpr int kCompression = 30;
constexpr int kImageSize = 34;

/** A BMP file: `value(x, y)` (y from the bottom row) is a colour-table index for 1 to 8 bits, the 16-bit
 * word for 16 bits and 0x00RRGGBB for 24 and 32 bits. */
inline QByteArray makeBmp(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
                          const std::function<uint32_t(int, int)>& value)
{
    const int rowBytes = (width * bits + 31) / 32 * 4;
    const int offset = 54 + 4 * static_cast<int>(palette.size());
    QByteArray b(offset + rowBytes * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    putU32(b, kFileSize, static_cast<uint32_t>(b.size()));
    putU16(b, kReserved, 0x1234);
    putU16(b, kReserved + 2, 0x5678);
    putU32(b, kOffset, static_cast<uint32_t>(offset));
    putU32(b, kInfoSize, 40);
    putU32(b, kWidth, static_cast<uint32_t>(width));
    putU32(b, kHeight, static_cast<uint32_t>(height));
    putU16(b, 26, 1);
    putU16(b, kBitCount, bits);
    putU32(b, kImageSize, static_cast<uint32_t>(rowBytes * height));
    putU32(b, 46, static_cast<uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i)
        putU32(b, 54 + 4 * static_cast<int>(i), palette[i]);
    for (int y = 0; y < height; ++y) {
        const int row = offset + y * rowBytes;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (bits) {
            case 1:
                if (v & 1u)
                    b[row + x / 8] = static_cast<char>(b[row + x / 8] | (0x80 >> (x % 8)));
                break;
            case 4:
                b[row + x / 2] = static_cast<char>(b[row + x / 2] | (x % 2 == 0 ? (v & 15u) << 4 : v & 15u));
                break;
            case 8:
                b[row + x] = static_cast<char>(v);
                break;
            case 16:
                putU16(b, row + 2 * x, static_cast<uint16_t>(v));
                break;
            case 24:
                b[row + 3 * x] = static_cast<char>(v & 0xFF);
                b[row + 3 * x + 1] = static_cast<char>((v >> 8) & 0xFF);
                b[row + 3 * x + 2] = static_cast<char>((v >> 16) & 0xFF);
                break;
            default:
                putU32(b, row + 4 * x, v);
                break;
            }
        }
    }
    return b;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/** A position `north` and `east` metres from (kLat0, kLon0): (longitude, latitude). */
inline std::pair<double, double> at(double north, double east)
{
    return {kLon0 + east / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude),
            kLat0 + north * DegreesLatitudePerMetre};
}

/** A map window of w x h cells, white, looking at `north`/`east` metres from the test centre. */
struct TestWindow
{
    std::unique_ptr<GraphicWindowState> State = std::make_unique<GraphicWindowState>();

    TestWindow(int w, int h, int zoom, double north, double east, double rotation = NorthUpRotation,
               double displayPixelsPerMetre = 1000.0)
    {
        GraphicWindowState& s = *State;
        s.WindowType = WindowTypes::Passes;
        s.RasterWidth = w;
        s.RasterHeight = h;
        s.DibPixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), WhitePixel);
        WindowView v;
        v.ZoomValue = zoom;
        std::tie(v.CentreLongitude, v.CentreLatitude) = at(north, east);
        v.Rotation = rotation;
        DeriveWindowView(s, v, displayPixelsPerMetre);
    }
    //! The colour of cell (x, y), y from the top.
    uint32_t pixel(int x, int y) const { return DibPixel(*State, x, y); }
    int painted() const
    {
        int n = 0;
        for (uint32_t p : State->DibPixels)
            n += p != WhitePixel;
        return n;
    }
};

/** A georeference with the reference pixel (0, 0) at the test centre. */
inline MapGeoreference geoAtCentre(double pixelsPerMetre, double angle = 0.0)
{
    MapGeoreference g;
    g.BaseX = 0;
    g.BaseY = 0;
    std::tie(g.BaseLongitude, g.BaseLatitude) = at(0.0, 0.0);
    g.Angle = angle;
    g.PixelsPerMetre = pixelsPerMetre;
    return g;
}

} // namespace bitmaptest
