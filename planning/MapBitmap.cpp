/*
 * Turns uncompressed BMP data into a `MapBitmap` and searches blocks of its pixels for the first
 * colour that is not white. `CheckBitmapHeaders` is the gate: parsing from memory, reading from
 * disk, checking a file and preparing an import all pass through it, and the layout it derives
 * tells the loaders how many palette and row bytes to take. The samplers then rely on that layout,
 * so a bitmap has to be accepted before one is picked with `SamplerFor` and run on it.
 */
#include "planning/MapBitmap.h"

#include "platform/LittleEndian.h"
#include "platform/TextFiles.h"

#include <QFile>

#include <algorithm>

namespace {

// Serves both as the background colour and as the mask that cuts a value down to its 24 colour
// bits.
constexpr uint32_t kWhite = 0x00FFFFFFu;

// Offsets of the fields in the 54 header bytes.
constexpr int kType = 0;
constexpr int kFileSize = 2;
constexpr int kReserved = 6; // two 16-bit words
constexpr int kOffset = 10;
constexpr int kInfoSize = 14;
constexpr int kWidth = 18;
constexpr int kHeight = 22;
constexpr int kBitCount = 28;
constexpr int kCompression = 30;
constexpr int kImageSize = 34;

// The same depths have a case in `SamplerFor`; a depth added here alone would load but sample as
// white throughout.
bool knownBitCount(uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

uint32_t paletteColour(const MapBitmap& b, uint32_t index)
{
    // A file may carry fewer table entries than its depth can address, so an index past the table
    // reads as white, that is, as background.
    return index < b.Palette.size() ? b.Palette[index] : kWhite;
}

// The rows of a block, each handed with its first byte; stops at the first non-white colour.
template <typename PixelAt>
uint32_t sampleRows(const MapBitmap& b, int64_t x0, int64_t x1, int64_t y0, int64_t y1, PixelAt pixelAt)
{
    // Both ends are inclusive and nothing is clipped: the caller keeps x within the row and y
    // within 0 to Height - 1. Row 0 is the first row stored, which is the bottom one of the image,
    // since only positive heights are accepted.
    for (int64_t y = y0; y <= y1; ++y) {
        const unsigned char* row = b.Pixels.data() + y * b.RowBytes;
        for (int64_t x = x0; x <= x1; ++x) {
            // The mask drops the fourth byte of 32-bit pixels, so white counts as white whatever
            // that byte holds.
            const uint32_t c = pixelAt(row, x, y) & kWhite;
            if (c != kWhite)
                return c;
        }
    }
    return kWhite;
}

BitmapCheck fillBitmap(const BitmapLayout& layout, QByteArrayView palette, QByteArrayView rows,
                       MapBitmap& out)
{
    // Built aside and moved to `out` at the very end, so a failure leaves the caller's bitmap as
    // it was.
    MapBitmap b;
    b.Width = layout.Width;
    b.Height = layout.Height;
    b.BitCount = layout.BitCount;
    b.RowBytes = layout.RowBytes;
    b.RowPixels = layout.RowPixels;
    b.Palette.resize(static_cast<std::size_t>(layout.PaletteEntries));
    // The palette's length is not checked here: both callers make sure that it holds 4 bytes per
    // entry.
    for (std::size_t i = 0; i < b.Palette.size(); ++i)
        b.Palette[i] =
            le::load<uint32_t>(reinterpret_cast<const unsigned char*>(palette.data()) + 4 * i) & kWhite;
    const int64_t bytes = layout.RowBytes * layout.Height;
    if (rows.size() < bytes)
        return BitmapCheck::RowsBeyondData;
    b.Pixels.assign(reinterpret_cast<const unsigned char*>(rows.data()),
                    reinterpret_cast<const unsigned char*>(rows.data()) + bytes);
    out = std::move(b);
    return BitmapCheck::Accepted;
}

} // namespace

BitmapCheck CheckBitmapHeaders(std::span<const unsigned char> h, int64_t fileLength, BitmapLayout& layout)
{
    using namespace MapBitmapFormat;
    // This has to come first, because the field reads below index the header bytes without further
    // checks.
    if (h.size() < static_cast<std::size_t>(HeadersSize) || fileLength < HeadersSize)
        return BitmapCheck::TooShort;
    if (fileLength > MaxFileSize)
        return BitmapCheck::TooLarge;
    if (h[kType] != 'B' || h[kType + 1] != 'M')
        return BitmapCheck::NotBitmap;
    if (static_cast<int64_t>(le::load<uint32_t>(&h[kFileSize])) != fileLength)
        return BitmapCheck::FileSizeMismatch;
    if (le::load<uint32_t>(&h[kInfoSize]) != static_cast<uint32_t>(InfoHeaderSize))
        return BitmapCheck::InfoHeaderSize;
    if (le::load<uint32_t>(&h[kCompression]) != 0)
        return BitmapCheck::Compressed;
    // Read unsigned and widened to 64 bits, so a large value stays positive and fails the range
    // test instead of wrapping.
    const int64_t offset = le::load<uint32_t>(&h[kOffset]);
    if (offset < HeadersSize || offset > fileLength)
        return BitmapCheck::BadOffset;
    // Uncompressed bitmaps may leave this field at 0; the image then runs from the offset to the
    // end of the file.
    int64_t imageSize = le::load<uint32_t>(&h[kImageSize]);
    if (imageSize == 0)
        imageSize = fileLength - offset;
    if (imageSize + offset != fileLength)
        return BitmapCheck::ImageSizeMismatch;
    const int32_t width = le::load<int32_t>(&h[kWidth]);
    const int32_t height = le::load<int32_t>(&h[kHeight]);
    // A negative height, which in BMP means rows stored from the top, is refused along with zero.
    if (width <= 0 || height <= 0)
        return BitmapCheck::BadDimensions;
    const uint16_t bits = le::load<uint16_t>(&h[kBitCount]);
    if (!knownBitCount(bits))
        return BitmapCheck::BadBitCount;
    // Below 2^31 * 32 bits: no wrap; one row alone beyond the data ends the check before the product.
    const int64_t rowBytes = (int64_t{width} * bits + 31) / 32 * 4;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    if (rowBytes > imageSize || rowBytes * height > imageSize)
        return BitmapCheck::RowsBeyondData;

    // Filled only once every check has passed; on a refusal the caller's layout is unchanged.
    layout.Width = width;
    layout.Height = height;
    layout.BitCount = bits;
    layout.PixelOffset = offset;
    layout.ImageSize = imageSize;
    layout.RowBytes = rowBytes;
    // Counts the padding too: 10 pixels at 1 bit take a 4-byte row, which has room for 32.
    layout.RowPixels = rowBytes * 8 / bits;
    const int64_t tableEntries = bits <= 8 ? int64_t{1} << bits : 0;
    // The table is whatever fits between headers and pixels, capped by the depth: at 8 bits an
    // offset of 1078 gives (1078 - 54) / 4 = 256 entries, an offset of 118 only 16.
    layout.PaletteEntries = static_cast<int32_t>(std::min((offset - HeadersSize) / 4, tableEntries));
    return BitmapCheck::Accepted;
}

BitmapCheck ParseMapBitmap(QByteArrayView file, MapBitmap& out)
{
    BitmapLayout layout;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const BitmapCheck check =
        CheckBitmapHeaders({bytes, static_cast<std::size_t>(file.size())}, file.size(), layout);
    if (check != BitmapCheck::Accepted)
        return check;
    // Both slices stay inside the file: the table ends at or before the pixel offset, and the
    // offset is at most the file's length.
    return fillBitmap(layout, file.sliced(MapBitmapFormat::HeadersSize, int64_t{layout.PaletteEntries} * 4),
                      file.sliced(layout.PixelOffset), out);
}

BitmapCheck ReadMapBitmap(const QString& path, MapBitmap& out)
{
    QFile f;
    if (!platform::openRegularFile(f, path))
        return BitmapCheck::Unreadable;
    const int64_t length = f.size();
    const QByteArray headers = f.read(MapBitmapFormat::HeadersSize);
    BitmapLayout layout;
    const BitmapCheck check = CheckBitmapHeaders({reinterpret_cast<const unsigned char*>(headers.constData()),
                                                  static_cast<std::size_t>(headers.size())},
                                                 length, layout);
    if (check != BitmapCheck::Accepted)
        return check;
    // Only now, with every size known to fit into the file, is anything allocated.
    const QByteArray palette = f.read(int64_t{layout.PaletteEntries} * 4);
    // The pixels need not follow the table directly, so the position is set explicitly.
    if (!f.seek(layout.PixelOffset))
        return BitmapCheck::Unreadable;
    const QByteArray rows = f.read(layout.RowBytes * layout.Height);
    // Must precede `fillBitmap`, which would read past the end of a short palette.
    if (palette.size() != int64_t{layout.PaletteEntries} * 4)
        return BitmapCheck::Unreadable;
    const BitmapCheck filled = fillBitmap(layout, palette, rows, out);
    // The headers already showed that the rows fit the file's length, so missing bytes here mean
    // that the read itself fell short.
    return filled == BitmapCheck::RowsBeyondData ? BitmapCheck::Unreadable : filled;
}

BitmapCheck CheckMapBitmapFile(const QString& path)
{
    QFile f;
    if (!platform::openRegularFile(f, path))
        return BitmapCheck::Unreadable;
    const QByteArray headers = f.read(MapBitmapFormat::HeadersSize);
    BitmapLayout layout;
    // Judges the headers against the file's length only; palette and pixels are not read.
    return CheckBitmapHeaders({reinterpret_cast<const unsigned char*>(headers.constData()),
                               static_cast<std::size_t>(headers.size())},
                              f.size(), layout);
}

BitmapCheck PrepareImportedBitmap(QByteArray& file)
{
    if (file.size() < MapBitmapFormat::HeadersSize)
        return BitmapCheck::TooShort;
    // The changes go into a copy of the headers, so a refused file keeps its bytes.
    QByteArray copy = file.first(MapBitmapFormat::HeadersSize);
    auto* h = reinterpret_cast<unsigned char*>(copy.data());
    if (le::load<uint32_t>(&h[kImageSize]) == 0) {
        const int64_t offset = le::load<uint32_t>(&h[kOffset]);
        // An offset past the end would make the difference negative; the field then stays 0 and
        // the check below refuses the file.
        if (offset <= file.size())
            le::store<uint32_t>(&h[kImageSize], static_cast<uint32_t>(file.size() - offset));
    }
    BitmapLayout layout;
    const BitmapCheck check =
        CheckBitmapHeaders({h, static_cast<std::size_t>(copy.size())}, file.size(), layout);
    if (check != BitmapCheck::Accepted)
        return check;
    le::store<uint32_t>(&h[kReserved], 0);
    // Replaces 54 bytes by 54, so the file size stored in the headers still holds.
    file.replace(0, copy.size(), copy);
    return BitmapCheck::Accepted;
}

// --- Samplers ------------------------------------------------------------------------------------

uint32_t SampleBlock1Bpp(const MapBitmap& b, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
    return sampleRows(b, x0, x1, y0, y1, [&b](const unsigned char* row, int64_t x, int64_t) {
        return paletteColour(b, (row[x / 8] >> (7 - x % 8)) & 1u);
    });
}

uint32_t SampleBlock4Bpp(const MapBitmap& b, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    return sampleRows(b, x0, x1, y0, y1, [&b](const unsigned char* row, int64_t x, int64_t) {
        // Two pixels per byte, the left one in the high half: x = 5 is the low half of byte 2.
        const unsigned char byte = row[x / 2];
        return paletteColour(b, x % 2 == 0 ? byte >> 4 : byte & 0x0Fu);
    });
}

uint32_t SampleBlock8Bpp(const MapBitmap& b, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    return sampleRows(b, x0, x1, y0, y1, [&b](const unsigned char* row, int64_t x, int64_t) {
        return paletteColour(b, row[x]);
    });
}

uint32_t SampleBlock16Bpp(const MapBitmap& b, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    return sampleRows(b, x0, x1, y0, y1, [](const unsigned char* row, int64_t x, int64_t) {
        // Five bits per channel, top bit ignored. Repeating the high bits in the low ones maps 31
        // to 248 + 7 = 255; with the shift alone white would become 248 and count as a colour.
        const uint16_t v = le::load<uint16_t>(row + 2 * x);
        const auto widen = [](uint32_t five) { return (five << 3) | (five >> 2); };
        return (widen((v >> 10) & 31u) << 16) | (widen((v >> 5) & 31u) << 8) | widen(v & 31u);
    });
}

uint32_t SampleBlock24Bpp(const MapBitmap& b, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    return sampleRows(b, x0, x1, y0, y1, [](const unsigned char* row, int64_t x, int64_t) {
        // The bytes are stored blue, green, red.
        const unsigned char* p = row + 3 * x;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    });
}

uint32_t SampleBlock32Bpp(const MapBitmap& b, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    return sampleRows(b, x0, x1, y0, y1, [](const unsigned char* row, int64_t x, int64_t) {
        return le::load<uint32_t>(row + 4 * x);
    });
}

uint32_t SampleBlockOther(const MapBitmap&, int64_t, int64_t, int64_t, int64_t)
{
    return kWhite;
}

BlockSampler SamplerFor(uint16_t bitCount)
{
    switch (bitCount) {
    case 1:
        return SampleBlock1Bpp;
    case 4:
        return SampleBlock4Bpp;
    case 8:
        return SampleBlock8Bpp;
    case 16:
        return SampleBlock16Bpp;
    case 24:
        return SampleBlock24Bpp;
    case 32:
        return SampleBlock32Bpp;
    default:
        return SampleBlockOther;
    }
}

int FuzzMapBitmap(const uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    uint32_t sink = 0;
    MapBitmap bitmap;
    if (ParseMapBitmap(bytes, bitmap) == BitmapCheck::Accepted) {
        // Corners and the whole bitmap, so a sanitizer sees any read past the rows or the table.
        const BlockSampler sample = SamplerFor(bitmap.BitCount);
        const int64_t w = bitmap.Width - 1;
        const int64_t h = bitmap.Height - 1;
        // The block ends are inclusive, hence the last column and row rather than width and
        // height.
        sink ^= sample(bitmap, 0, 0, 0, 0) ^ sample(bitmap, w, w, h, h) ^ sample(bitmap, 0, w, 0, h);
    }
    QByteArray copy = bytes.toByteArray();
    if (PrepareImportedBitmap(copy) == BitmapCheck::Accepted) {
        MapBitmap imported;
        if (ParseMapBitmap(copy, imported) != BitmapCheck::Accepted)
            return 1; // a prepared import must load
    }
    // Samples have at most 24 bits, so this comparison cannot hold; it merely puts the sampled
    // values to use.
    return sink == 0xFFFFFFFFu ? 1 : 0;
}
