#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

/** \file
 * The bitmap of a background map: a BMP file (under the extension ".hlk")
 * with a 14-byte file header, a 40-byte info header, a colour table and
 * uncompressed bottom-up rows padded to 4 bytes. The files come from
 * outside, so every size in the headers is checked against the file's own
 * length before a single pixel is read; the buffers are never read outside
 * their size. Pure functions and plain data, any thread.
 */

namespace MapBitmapFormat {
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int HeadersSize = FileHeaderSize + InfoHeaderSize; //!< 54: where the colour table starts
constexpr int64_t MaxFileSize = int64_t{1} << 30;            //!< larger files are refused (1 GiB)
} // namespace MapBitmapFormat

/** \brief Whether a bitmap file was accepted, or why it was refused. */
enum class BitmapCheck
{
    Accepted,
    TooShort,          //!< shorter than the two headers
    TooLarge,          //!< longer than `MapBitmapFormat::MaxFileSize`
    NotBitmap,         //!< the type is not "BM"
    FileSizeMismatch,  //!< the file size in the header is not the file's length
    InfoHeaderSize,    //!< not a 40-byte info header (OS/2 and later header forms)
    Compressed,        //!< run-length or bit-field compression
    ImageSizeMismatch, //!< image size + pixel-data offset is not the file's length
    BadOffset,         //!< the pixel data starts inside the headers or past the end
    BadDimensions,     //!< a width or height of 0 or below (top-down rows included)
    BadBitCount,       //!< not 1, 4, 8, 16, 24 or 32 bits per pixel
    RowsBeyondData,    //!< the rows the sizes promise do not fit into the pixel data
    Unreadable         //!< the file could not be opened or read
};

/** \brief The layout of a bitmap file, as its checked headers give it. */
struct BitmapLayout
{
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 0;
    int64_t PixelOffset = 0;    //!< where the rows start in the file
    int64_t ImageSize = 0;      //!< bytes from the offset to the end (0 in the header means exactly that)
    int64_t RowBytes = 0;       //!< one row padded to a multiple of 4 bytes
    int64_t RowPixels = 0;      //!< padded row bytes * 8 / bits per pixel
    int32_t PaletteEntries = 0; //!< colour-table entries present between the headers and the rows
};

/** \brief Checks the two headers (the first 54 bytes of a file) against the file's length.
 *
 * A stored image size of 0 stands for file length - pixel-data offset. The
 * file is accepted when its type is "BM", the stored file size is its
 * length, the info header has 40 bytes, image size + offset is its length,
 * it is uncompressed, the offset lies between 54 and the end, width and
 * height are above 0, the bit count is 1, 4, 8, 16, 24 or 32, and the padded
 * rows fit into the image size. All arithmetic is 64-bit, so no product of
 * hostile sizes can wrap.
 */
BitmapCheck CheckBitmapHeaders(std::span<const unsigned char> headers, int64_t fileLength,
                               BitmapLayout& layout);

/** \brief A loaded map bitmap: its colour table and its rows as stored (bottom row first). */
struct MapBitmap
{
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 0;
    int64_t RowBytes = 0;
    int64_t RowPixels = 0;
    std::vector<uint32_t> Palette;     //!< the colour-table entries the file supplied, 0x00RRGGBB
    std::vector<unsigned char> Pixels; //!< RowBytes * Height bytes

    bool isNull() const { return Pixels.empty(); }
};

/** \brief Makes a bitmap of a whole file's bytes; `out` is changed only when the file is accepted. */
BitmapCheck ParseMapBitmap(QByteArrayView file, MapBitmap& out);

/** \brief Reads a bitmap file: the headers are checked against the file's length before its colour table
 * and rows are read. `out` is changed only when the file is accepted.
 */
BitmapCheck ReadMapBitmap(const QString& path, MapBitmap& out);

/** \brief Checks a bitmap file's headers against its length without reading its rows. */
BitmapCheck CheckMapBitmapFile(const QString& path);

/** \brief Makes the bytes of an imported BMP file into a map bitmap file, in place.
 *
 * A stored image size of 0 gets file length - offset written into the
 * header; the checks of `CheckBitmapHeaders` follow; an accepted file gets
 * the two reserved words of its file header cleared. A refused file is left
 * unchanged.
 */
BitmapCheck PrepareImportedBitmap(QByteArray& file);

/** \brief One colour for a block of bitmap pixels: the first whose low 24 bits are not white.
 *
 * The block's columns x0..x1 and rows y0..y1 (rows counted from the bottom,
 * both ends included) are visited row by row, each row from its first
 * column; 0x00FFFFFF when every pixel is white. The caller keeps the block
 * inside the bitmap. A colour-table index beyond the table the file supplied
 * counts as white.
 */
using BlockSampler = uint32_t (*)(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);

uint32_t SampleBlock1Bpp(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);
uint32_t SampleBlock4Bpp(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);
uint32_t SampleBlock8Bpp(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);
//! 16 bits: the 5-5-5 layout, each channel widened to 8 bits, so 0x7FFF gives white.
uint32_t SampleBlock16Bpp(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);
uint32_t SampleBlock24Bpp(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);
uint32_t SampleBlock32Bpp(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);
//! Any other depth: always white, so the map stays invisible.
uint32_t SampleBlockOther(const MapBitmap& bitmap, int64_t x0, int64_t x1, int64_t y0, int64_t y1);

/** \brief The sampler of a bit count. */
BlockSampler SamplerFor(uint16_t bitCount);

/** \brief Entry point a fuzzer can call unchanged: checks and parses arbitrary bytes as a map bitmap and as
 * an import, and samples every accepted bitmap; never fails.
 */
int FuzzMapBitmap(const uint8_t* data, std::size_t size);
