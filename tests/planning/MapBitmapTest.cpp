/*
 * Exercises the reading of uncompressed BMP maps, from the header checks to the colour of a block
 * of pixels. Small files are built in memory, damaged through putU32 and putU16 at known header
 * offsets, and handed to the byte parser, the file reader, the import step or the fuzz entry, with
 * the verdict given as a BitmapCheck. An accepted bitmap then goes to a sampler chosen by bit
 * depth. The last test applies random damage of the same kind to files of six depths.
 */
#include "planning/MapBitmap.h"

#include "BitmapTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <random>

using namespace bitmaptest;

namespace {

// Colours are 0xRRGGBB with the top byte zero, the form used both for the palettes passed in and
// for the sampler results.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// The valid file that the header cases start from. At the default size a row takes 3 x 3 = 9
// bytes, padded to 12, so two rows make 24 pixel bytes after 54 header bytes, 78 in all. The sizes
// and offsets in the cases are chosen against these numbers.
QByteArray rgb24(int w = 3, int h = 2)
{
    return makeBmp(w, h, 24, {}, [](int x, int y) { return x == 1 && y == 1 ? kRed : kWhite; });
}

struct HeaderCase
{
    const char* legend;
    // Edits a valid file in place or replaces it whole. Fields it leaves alone stay consistent, so
    // the verdict can be traced to the change.
    std::function<void(QByteArray&)> change;
    BitmapCheck expected;
};

} // namespace

// Some cases also fix the order of the checks: an offset of 0x7FFFFFFF puts offset plus image size
// past the end too, yet BadOffset is expected and not ImageSizeMismatch.
TEST(MapBitmapTest, HeadersAreCheckedAgainstTheFileBeforeAnyPixelIsRead)
{
    // In the wrapping case 0xFFFFFFF0 + 54 comes to 38 in 32 bits, which would look as if it lay
    // inside the 78-byte file, so the check must not rest on a 32-bit sum.
    const std::vector<HeaderCase> cases = {
        {"consistent 24-bit file", [](QByteArray&) {}, BitmapCheck::Accepted},
        {"image size 0 stands for the rest of the file", [](QByteArray& b) { putU32(b, kImageSize, 0); },
         BitmapCheck::Accepted},
        {"colour table longer than the depth needs (entries beyond it unused)",
         [](QByteArray& b) {
             // Replaces the 24-bit file, because that depth has no colour table to lengthen.
             b = makeBmp(3, 2, 1, {0, 0xFFFFFF, 0x00FF00, 0x0000FF}, [](int, int) { return 1u; });
         },
         BitmapCheck::Accepted},
        {"shorter than the headers", [](QByteArray& b) { b.truncate(53); }, BitmapCheck::TooShort},
        {"empty", [](QByteArray& b) { b.clear(); }, BitmapCheck::TooShort},
        {"not BM", [](QByteArray& b) { b[1] = 'A'; }, BitmapCheck::NotBitmap},
        {"truncated: rows cut off", [](QByteArray& b) { b.chop(4); }, BitmapCheck::FileSizeMismatch},
        {"truncated with the sizes adjusted: rows promised beyond the data",
         [](QByteArray& b) {
             // Drops one 12-byte row and corrects both size fields. 54 + 12 = 66 then agrees with
             // the file, so only the two rows promised by the height, 24 bytes, reveal that data
             // is absent.
             b.chop(12);
             putU32(b, kFileSize, static_cast<uint32_t>(b.size()));
             putU32(b, kImageSize, 12);
         },
         BitmapCheck::RowsBeyondData},
        {"file size field too large", [](QByteArray& b) { putU32(b, kFileSize, 0xFFFFFFFFu); },
         BitmapCheck::FileSizeMismatch},
        {"OS/2 info header", [](QByteArray& b) { putU32(b, kInfoSize, 12); }, BitmapCheck::InfoHeaderSize},
        {"version 5 info header", [](QByteArray& b) { putU32(b, kInfoSize, 124); },
         BitmapCheck::InfoHeaderSize},
        {"RLE compressed", [](QByteArray& b) { putU32(b, kCompression, 1); }, BitmapCheck::Compressed},
        {"bit fields", [](QByteArray& b) { putU32(b, kCompression, 3); }, BitmapCheck::Compressed},
        {"image size + offset beyond the file", [](QByteArray& b) { putU32(b, kImageSize, 1000); },
         BitmapCheck::ImageSizeMismatch},
        {"image size wraps with the offset", [](QByteArray& b) { putU32(b, kImageSize, 0xFFFFFFF0u); },
         BitmapCheck::ImageSizeMismatch},
        {"offset inside the headers", [](QByteArray& b) { putU32(b, kOffset, 20); }, BitmapCheck::BadOffset},
        {"offset past the end", [](QByteArray& b) { putU32(b, kOffset, 0x7FFFFFFF); },
         BitmapCheck::BadOffset},
        {"width 0", [](QByteArray& b) { putU32(b, kWidth, 0); }, BitmapCheck::BadDimensions},
        {"negative width", [](QByteArray& b) { putU32(b, kWidth, static_cast<uint32_t>(-3)); },
         BitmapCheck::BadDimensions},
        {"negative height (top-down rows)",
         [](QByteArray& b) { putU32(b, kHeight, static_cast<uint32_t>(-2)); }, BitmapCheck::BadDimensions},
        {"bit count 0", [](QByteArray& b) { putU16(b, kBitCount, 0); }, BitmapCheck::BadBitCount},
        {"bit count 2", [](QByteArray& b) { putU16(b, kBitCount, 2); }, BitmapCheck::BadBitCount},
        {"bit count 64", [](QByteArray& b) { putU16(b, kBitCount, 64); }, BitmapCheck::BadBitCount},
        {"huge width: one row beyond the file", [](QByteArray& b) { putU32(b, kWidth, 0x7FFFFFFF); },
         BitmapCheck::RowsBeyondData},
        {"huge height: rows beyond the file", [](QByteArray& b) { putU32(b, kHeight, 0x7FFFFFFF); },
         BitmapCheck::RowsBeyondData},
        {"width x height x depth overflows 32 bits",
         [](QByteArray& b) {
             // 0x10000 x 0x10001 pixels of 4 bytes are 17,180,131,328 bytes. The pixel count alone
             // would wrap to 65,536 in 32 bits, so the product needs a wider type before it is
             // compared with the file.
             putU32(b, kWidth, 0x10000);
             putU32(b, kHeight, 0x10001);
             putU16(b, kBitCount, 32);
         },
         BitmapCheck::RowsBeyondData},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.legend);
        // Rebuilt for each case, so no change carries over into the next one.
        QByteArray file = rgb24();
        c.change(file);
        MapBitmap bitmap;
        bitmap.Width = 99; // untouched unless accepted
        EXPECT_EQ(ParseMapBitmap(file, bitmap), c.expected);
        if (c.expected == BitmapCheck::Accepted)
            EXPECT_FALSE(bitmap.isNull());
        else
            EXPECT_EQ(bitmap.Width, 99);
    }
}

TEST(MapBitmapTest, FilesTooLargeToHoldAreRefused)
{
    QByteArray file = rgb24();
    BitmapLayout layout;
    // Only the 54 header bytes are passed and the file size is a plain number, so the limit is
    // tested without allocating that much. The size field in the header still says 78, so TooLarge
    // has to come ahead of FileSizeMismatch.
    const std::span<const unsigned char> headers(reinterpret_cast<const unsigned char*>(file.constData()),
                                                 54);
    EXPECT_EQ(CheckBitmapHeaders(headers, MapBitmapFormat::MaxFileSize + 1, layout), BitmapCheck::TooLarge);
}

TEST(MapBitmapTest, RowsArePaddedToFourBytes)
{
    struct Row
    {
        int width;
        uint16_t bits;
        int64_t rowBytes;
        // Whole pixels that fit into the padded row, never fewer than the width. Five pixels of 24
        // bits take 15 bytes, padded to 16, and 128 / 24 rounds down to 5; 33 pixels of 1 bit need
        // 8 bytes, which hold 64.
        int64_t rowPixels;
    };
    // A 24-bit bitmap 3 pixels wide has 12-byte rows (9 rounded up) and 4 row pixels.
    for (const Row r : {Row{3, 24, 12, 4}, Row{5, 24, 16, 5}, Row{1, 1, 4, 32}, Row{33, 1, 8, 64},
                        Row{3, 4, 4, 8}, Row{5, 8, 8, 8}, Row{3, 16, 8, 4}, Row{2, 32, 8, 2}}) {
        SCOPED_TRACE(testing::Message() << r.width << " pixels of " << r.bits << " bits");
        // Depths up to 8 bits store palette indices and so get a table; the deeper ones hold the
        // colour itself.
        const QByteArray file = makeBmp(
            r.width, 2, r.bits, r.bits <= 8 ? std::vector<uint32_t>{0, kWhite} : std::vector<uint32_t>{},
            [](int, int) { return 0u; });
        MapBitmap b;
        ASSERT_EQ(ParseMapBitmap(file, b), BitmapCheck::Accepted);
        EXPECT_EQ(b.RowBytes, r.rowBytes);
        EXPECT_EQ(b.RowPixels, r.rowPixels);
        // The padding is kept in Pixels: two rows of RowBytes each.
        EXPECT_EQ(b.Pixels.size(), static_cast<std::size_t>(r.rowBytes * 2));
    }
}

TEST(MapBitmapTest, FileReaderMatchesTheByteParserAndRefusesWhatItRefuses)
{
    TempHome home;
    const QByteArray good =
        makeBmp(7, 5, 8, {kRed, kGreen, kBlue}, [](int x, int y) { return (x + y) % 3u; });
    const QString path = home.file(QStringLiteral("good.hlk"));
    ASSERT_TRUE(writeFile(path, good));
    MapBitmap fromFile;
    MapBitmap fromBytes;
    ASSERT_EQ(ReadMapBitmap(path, fromFile), BitmapCheck::Accepted);
    ASSERT_EQ(ParseMapBitmap(good, fromBytes), BitmapCheck::Accepted);
    EXPECT_EQ(fromFile.Pixels, fromBytes.Pixels);
    EXPECT_EQ(fromFile.Palette, fromBytes.Palette);
    // The palette keeps the three supplied entries and is not filled up to the 256 that an 8-bit
    // index can address.
    EXPECT_EQ(fromFile.Palette.size(), 3u);
    EXPECT_EQ(CheckMapBitmapFile(path), BitmapCheck::Accepted);

    QByteArray cut = good;
    // One byte less than the size field states is enough for a refusal, and CheckMapBitmapFile has
    // to give the same verdict as the reader.
    cut.chop(1);
    ASSERT_TRUE(writeFile(path, cut));
    EXPECT_EQ(ReadMapBitmap(path, fromFile), BitmapCheck::FileSizeMismatch);
    EXPECT_EQ(CheckMapBitmapFile(path), BitmapCheck::FileSizeMismatch);
    EXPECT_EQ(ReadMapBitmap(home.file(QStringLiteral("missing.hlk")), fromFile), BitmapCheck::Unreadable);
    EXPECT_EQ(ReadMapBitmap(home.path(), fromFile), BitmapCheck::Unreadable); // a folder
}

TEST(MapBitmapTest, EachDepthSamplesTheFirstNonWhitePixelOfItsBlock)
{
    struct Depth
    {
        uint16_t bits;
        std::vector<uint32_t> palette;
        // Raw value stored in the file, a palette index up to 8 bits. White is index 1 in the
        // 1-bit table but 0 in the 4-bit and 8-bit ones, so white has to be recognised by its
        // colour and not by its index.
        uint32_t white;
        uint32_t ink;
        // The sampler's result for ink. The 32-bit value 0xAA00FF00 loses its top byte, and the
        // 5-bit blue 0x1F widens to 0xFF.
        uint32_t inkColour;
    };
    // 16 bits: 5-5-5, so 0x7FFF is white and 0x001F pure blue.
    const std::vector<Depth> depths = {
        {1, {0x000000, kWhite}, 1, 0, 0x000000},
        {4, {kWhite, kRed, kGreen}, 0, 2, kGreen},
        {8, {kWhite, kBlue}, 0, 1, kBlue},
        {16, {}, 0x7FFF, 0x001F, kBlue},
        {24, {}, kWhite, kRed, kRed},
        {32, {}, 0xFFFFFFFF, 0xAA00FF00, kGreen},
    };
    for (const Depth& d : depths) {
        SCOPED_TRACE(testing::Message() << d.bits << " bits");
        // Ink at (5, 2) and (2, 3): row 2 is visited first, so (5, 2) wins although (2, 3) lies to its left.
        const QByteArray file = makeBmp(9, 6, d.bits, d.palette, [&d](int x, int y) {
            return (x == 5 && y == 2) || (x == 2 && y == 3) ? d.ink : d.white;
        });
        MapBitmap b;
        ASSERT_EQ(ParseMapBitmap(file, b), BitmapCheck::Accepted);
        const BlockSampler sample = SamplerFor(d.bits);
        // The bounds are first and last column, then first and last row, with both ends included:
        // 0, 8, 0, 5 is the whole 9 x 6 bitmap.
        EXPECT_EQ(sample(b, 0, 8, 0, 5), d.inkColour);
        // Columns 0 to 4 leave out (5, 2), so here the ink comes from (2, 3).
        EXPECT_EQ(sample(b, 0, 4, 0, 5), d.inkColour);
        EXPECT_EQ(sample(b, 0, 8, 0, 1), kWhite) << "an all-white block";
        EXPECT_EQ(sample(b, 5, 5, 2, 2), d.inkColour);
        EXPECT_EQ(sample(b, 6, 8, 0, 5), kWhite);
    }
}

TEST(MapBitmapTest, ColourIndicesBeyondTheSuppliedTableAreWhite)
{
    // Two entries supplied; index 7 of an 8-bit map and index 15 of a 4-bit map have none.
    for (uint16_t bits : {uint16_t{4}, uint16_t{8}}) {
        // Both values fit their depth, 15 being the largest 4-bit index, but lie past the two
        // entries supplied.
        const uint32_t beyond = bits == 4 ? 15u : 7u;
        const QByteArray file =
            makeBmp(4, 1, bits, {kRed, kBlue}, [beyond](int x, int) { return x == 0 ? beyond : 1u; });
        MapBitmap b;
        ASSERT_EQ(ParseMapBitmap(file, b), BitmapCheck::Accepted);
        EXPECT_EQ(SamplerFor(bits)(b, 0, 0, 0, 0), kWhite);
        // The index without an entry at x = 0 counts as white and is passed over, so the blue at x
        // = 1 is found.
        EXPECT_EQ(SamplerFor(bits)(b, 0, 3, 0, 0), kBlue);
    }
}

TEST(MapBitmapTest, ImportFillsTheImageSizeAndClearsTheReservedWords)
{
    QByteArray file = rgb24(5, 4);
    // Gives the import something to fill in: 5 pixels of 24 bits make 16-byte rows, so four rows
    // should bring the field back as 64.
    putU32(file, kImageSize, 0);
    const QByteArray before = file;
    ASSERT_EQ(PrepareImportedBitmap(file), BitmapCheck::Accepted);
    EXPECT_EQ(getU32(file, kImageSize), static_cast<uint32_t>(file.size() - 54));
    EXPECT_EQ(getU32(file, kReserved), 0u);
    EXPECT_EQ(file.mid(54), before.mid(54)) << "the pixels stay as they were";

    QByteArray refused = rgb24();
    putU32(refused, kCompression, 2);
    // The import edits the array in place, so a refusal must be shown to leave every byte as it
    // was.
    const QByteArray untouched = refused;
    EXPECT_EQ(PrepareImportedBitmap(refused), BitmapCheck::Compressed);
    EXPECT_EQ(refused, untouched);
}

TEST(MapBitmapTest, ThousandsOfMutatedFilesNeverCrashTheReader)
{
    const std::vector<QByteArray> bases = {
        makeBmp(13, 7, 1, {0, kWhite}, [](int x, int y) { return (x ^ y) & 1u; }),
        makeBmp(9, 5, 4, {kRed, kGreen, kBlue}, [](int x, int) { return x % 5u; }),
        makeBmp(11, 6, 8, {kRed, kWhite}, [](int x, int y) { return (x * y) % 3u; }),
        makeBmp(5, 5, 16, {}, [](int x, int) { return x * 0x1111u; }),
        makeBmp(6, 3, 24, {}, [](int x, int y) { return x * 0x102030u + y; }),
        makeBmp(4, 4, 32, {}, [](int x, int y) { return 0xFF000000u | (x << 8) | y; }),
    };
    // The fixed seed yields the same files on each run, so a failure can be repeated.
    std::mt19937 rng(20240517);
    // Gives an index from 0 to n - 1; an empty range gives 0 instead of a modulo by zero.
    const auto pick = [&rng](qsizetype n) {
        return n <= 0 ? qsizetype{0} : static_cast<qsizetype>(rng() % n);
    };
    constexpr int fields[] = {kFileSize, kOffset,   kInfoSize,    kWidth,
                              kHeight,   kBitCount, kCompression, kImageSize};
    static constexpr uint32_t hostile[] = {
        0,  1,          2,          4,          8,          16,         24,         32,
        54, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x00010000, 0x40000000, 0x0000FFFF};
    for (int i = 0; i < 8000; ++i) {
        // Starts from a fresh copy, so damage does not pile up over the rounds, while i modulo the
        // number of bases takes the depths in turn.
        QByteArray b = bases[static_cast<std::size_t>(i) % bases.size()];
        switch (rng() % 5) {
        case 0:
            // The + 1 allows any length from 0 up to the full size.
            b.truncate(pick(b.size() + 1));
            break;
        case 1:
            // One to six writes. Source and target positions are drawn separately, so a byte
            // usually lands in another place with one bit flipped.
            for (int k = 0, n = 1 + static_cast<int>(rng() % 6); k < n; ++k)
                b[pick(b.size())] = static_cast<char>(b[pick(b.size())] ^ (1 << (rng() % 8)));
            break;
        case 2: {
            const int at = fields[pick(std::size(fields))];
            const uint32_t v = rng() % 2 ? hostile[pick(std::size(hostile))] : static_cast<uint32_t>(rng());
            // The bit count is a 16-bit field, and a 4-byte write would spill into the field
            // behind it. Larger values are cut down, 0x00010000 to 0.
            if (at == kBitCount)
                putU16(b, at, static_cast<uint16_t>(v));
            else
                putU32(b, at, v);
            break;
        }
        case 3: // consistent sizes around hostile dimensions
            putU32(b, kWidth, hostile[pick(std::size(hostile))]);
            putU32(b, kHeight, hostile[pick(std::size(hostile))]);
            // With 0 standing for the rest of the file, the image size cannot be what gets the
            // file refused, so the dimensions are put to the test.
            putU32(b, kImageSize, 0);
            break;
        default:
            // Adds up to 63 trailing bytes and then corrects the file size field, so that the new
            // length alone is no mismatch.
            for (int k = 0, n = static_cast<int>(rng() % 64); k < n; ++k)
                b.append(static_cast<char>(rng()));
            putU32(b, kFileSize, static_cast<uint32_t>(b.size()));
            break;
        }
        ASSERT_EQ(FuzzMapBitmap(reinterpret_cast<const uint8_t*>(b.constData()),
                                static_cast<std::size_t>(b.size())),
                  0);
    }
}
