/*
 * Keeps legend colours in two forms: the fixed 160-byte palette of a window type, and named text
 * files of 20 colour pairs. A name becomes a path, the path becomes bytes, and ParsePaletteFile
 * alone decides whether those bytes are a palette. ListPalettes puts each candidate through that
 * same parser, so a listed name is one that could be read at that moment. FormatPaletteFile is the
 * parser's inverse, and the fuzz entry point checks that the two agree.
 */
#include "core/LegendPalette.h"

#include "core/SaveRecord.h"
#include "core/TextHelpers.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

int LegendPalette::classOf(double value) const
{
    // The scale itself has 16 classes; the one before it and the one after it make up the 18
    // entries of the colour arrays.
    return ValueToClassIndex(MinValue, MaxValue, 16, value);
}

void LegendPalette::ToSaveRecord(SaveRecord& record) const
{
    SaveRecordBuilder b(record, SaveType);
    b.putI32(WindowType);
    b.putF32(MinValue);
    b.putF32(MaxValue);
    b.putF32(ReferenceValue);
    for (uint32_t c : BackColor)
        b.putU32(c);
    for (uint32_t c : TextColor)
        b.putU32(c);
}

bool LegendPalette::FromSaveRecord(std::span<const unsigned char> data)
{
    // Set before the length check, so a record of the wrong size leaves a palette that readers
    // ignore. The range and colours then keep their previous values.
    WindowType = -1;
    if (data.size() != static_cast<std::size_t>(Size))
        return false;
    SaveRecordCursor c(data);
    WindowType = c.i32();
    MinValue = c.f32();
    MaxValue = c.f32();
    ReferenceValue = c.f32();
    for (uint32_t& v : BackColor)
        v = c.u32();
    for (uint32_t& v : TextColor)
        v = c.u32();
    // An unknown type marks the palette unusable only after the range and colours have been taken
    // over.
    if (WindowType < 0 || WindowType >= Count)
        WindowType = -1;
    return WindowType != -1;
}

bool LegendPalette::FromSaveRecord(const SaveRecord& record)
{
    return FromSaveRecord(record.bytes());
}

std::array<LegendPalette, LegendPalette::Count> DefaultLegendPalettes()
{
    using Series = std::array<uint32_t, LegendPalette::ClassCount>;
    // Background colours per class, 0x00BBGGRR, class 0 first.
    static constexpr Series seriesA = {0xFFFFFF, 0x3A35DE, 0x3A54E2, 0x396FE6, 0x3588EB, 0x2E9EF0,
                                       0x20B4F6, 0x00C8FB, 0x00DAFF, 0x00EDFF, 0x00D7E0, 0x0AC1B9,
                                       0x25AD93, 0x319969, 0x37863A, 0x397500, 0x3A6600, 0x323232};
    static constexpr Series seriesB = {0xFFFFFF, 0xE9DDFA, 0xDBCBF7, 0xCBB8F5, 0xBBA3F2, 0xAB8DEF,
                                       0x9A76EB, 0x8B5DE9, 0x7D41E6, 0x7013E4, 0x7049C9, 0x6E60AC,
                                       0x686D8D, 0x5E726A, 0x527141, 0x466D00, 0x3A6600, 0x323232};
    // Only classes 1 to 4 have colours of their own; class 0 and classes 5 to 17 share one.
    static constexpr Series seriesC = {0x646464, 0x006400, 0x00FF00, 0x00FFFF, 0x0000FF, 0x646464,
                                       0x646464, 0x646464, 0x646464, 0x646464, 0x646464, 0x646464,
                                       0x646464, 0x646464, 0x646464, 0x646464, 0x646464, 0x646464};
    static constexpr Series seriesD = {0xFFFFFF, 0xB4710A, 0xAD824E, 0xA19374, 0x93A495, 0x7DB5B4,
                                       0x61C7D1, 0x33D9EC, 0x00EDFF, 0x00DAFF, 0x00C8FB, 0x20B4F6,
                                       0x2E9EF0, 0x3588EB, 0x396FE6, 0x3A54E2, 0x3A35DE, 0x323232};
    struct Row
    {
        float min, max, reference;
        const Series* back;
    };
    // The index is the window type. A minimum above the maximum makes a falling scale, as in row
    // 3, which runs from 100 down to 0. The series are static, which lets their addresses stand in
    // a constexpr table.
    static constexpr std::array<Row, 10> rows = {{{1.0f, 17.0f, -1.0f, &seriesA},
                                                  {0.0f, 16.0f, -1.0f, &seriesB},
                                                  {85.0f, 101.0f, -1.0f, &seriesB},
                                                  {100.0f, 0.0f, -1.0f, &seriesB},
                                                  {-16.0f, 16.0f, -100.0f, &seriesB},
                                                  {-100.0f, 1700.0f, -2000.0f, &seriesB},
                                                  {-7.0f, 9.0f, -10.0f, &seriesB},
                                                  {0.0f, 16.0f, -1.0f, &seriesC},
                                                  {-1.0f, -17.0f, 0.0f, &seriesA},
                                                  {0.0f, 16.0f, -1.0f, &seriesB}}};
    static constexpr Row endValueRow = {0.0f, 16.0f, -1.0f, &seriesD};

    std::array<LegendPalette, LegendPalette::Count> palettes{};
    for (int i = 0; i < LegendPalette::Count; ++i) {
        // Types 10 to 19 lie past the ten rows and share endValueRow.
        const Row& row = i < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(i)] : endValueRow;
        LegendPalette& p = palettes[static_cast<std::size_t>(i)];
        p.WindowType = i;
        p.MinValue = row.min;
        p.MaxValue = row.max;
        p.ReferenceValue = row.reference;
        std::copy(row.back->begin(), row.back->end(), p.BackColor);
        std::fill(std::begin(p.TextColor), std::end(p.TextColor), 0u);
    }
    return palettes;
}

// --- palette files -------------------------------------------------------------------------------

QString PaletteFolder()
{
    return platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("Dictionary"));
}

QString PalettePath(const QString& name)
{
    // Nothing is put between folder and name, so the folder value must bring its own separator. An
    // empty folder gives a path relative to the working directory.
    return PaletteFolder() + name + QStringLiteral(".plt");
}

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// One "%u" of the C library: white space skipped, an optional '+', decimal digits; false when no digit
// comes or the number does not fit 32 bits.
bool scanUnsigned(QStringView text, qsizetype& at, uint32_t& out)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    if (at < text.size() && text[at] == u'+')
        ++at;
    uint64_t v = 0;
    const qsizetype start = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        v = v * 10 + static_cast<uint64_t>(text[at].unicode() - u'0');
        // Checked after every digit, so the 64-bit sum cannot overflow however long the number is.
        // 4294967295 passes and 4294967296 fails.
        if (v > std::numeric_limits<uint32_t>::max())
            return false;
        ++at;
    }
    if (at == start)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

} // namespace

bool ParsePaletteFile(const QByteArray& bytes, PaletteColours& colours)
{
    // The byte-order mark is required; text without it is refused before any colour is touched.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return false;
    const QString text = platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
    QStringView rest(text);
    int read = 0;
    for (int k = 0; k < 20; ++k) {
        const qsizetype semicolon = rest.indexOf(u';');
        // Minus one means no further entry and zero means an empty one; both end the reading.
        if (semicolon <= 0)
            break;
        const QStringView piece = rest.first(semicolon);
        rest = rest.sliced(semicolon + 1);
        uint32_t n[3];
        qsizetype at = 0;
        bool ok = scanUnsigned(piece, at, n[0]);
        for (int i = 1; ok && i < 3; ++i) {
            // The colon must follow the number directly, while white space after the colon is
            // skipped by scanUnsigned. Text between the third number and the semicolon is ignored.
            // "0:255:0;" gives entry 0 a red background and black text.
            ok = at < piece.size() && piece[at] == u':';
            ++at;
            ok = ok && scanUnsigned(piece, at, n[i]);
        }
        // Entries must come in order from 0, so a repeated or skipped index stops the loop. This
        // also makes `read` the count of unbroken entries from the start.
        if (!ok || n[0] != static_cast<uint32_t>(k))
            break;
        colours[static_cast<std::size_t>(k)] = {n[1], n[2]};
        ++read;
    }
    // A file with entries 0 to 18 only is accepted, and entry 19 gets background 0x0000FF with
    // text 0. With 18 entries or fewer the result is false.
    if (read == 19) {
        colours[19] = {0x0000FFu, 0u};
        read = 20;
    }
    return read == 20;
}

bool ReadPaletteFile(const QString& path, PaletteColours& colours)
{
    QFile f;
    if (!platform::openRegularFile(f, path))
        return false;
    // A palette file is a few hundred bytes; anything far beyond is no palette.
    constexpr qint64 Limit = 1 << 20;
    // A larger file is cut at the limit, not refused; the parser then judges the part that was
    // read.
    const QByteArray bytes = f.read(std::min(f.size(), Limit));
    return ParsePaletteFile(bytes, colours);
}

bool ReadPalette(const QString& name, PaletteColours& colours)
{
    return ReadPaletteFile(PalettePath(name), colours);
}

QStringList ListPalettes()
{
    const QString folder = PaletteFolder();
    // An empty folder means the working directory, in line with the paths PalettePath builds.
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QFileInfoList files = dir.entryInfoList(
        {QStringLiteral("*.plt")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    QStringList names;
    for (const QFileInfo& info : files) {
        // Cutting four characters below relies on this ending. The lower-case form is required
        // because PalettePath appends exactly that.
        if (!info.fileName().endsWith(QStringLiteral(".plt")))
            continue;
        // The colours are thrown away; the read only tests whether the file parses.
        PaletteColours scratch{};
        if (ReadPaletteFile(info.filePath(), scratch))
            names.append(info.fileName().chopped(4));
    }
    // Sorted again because the directory order includes the extension: "a-b.plt" comes before
    // "a.plt", but "a" comes before "a-b".
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray FormatPaletteFile(const PaletteColours& colours)
{
    QString text;
    for (int k = 0; k < 20; ++k) {
        const PaletteColourPair& c = colours[static_cast<std::size_t>(k)];
        // A white background with black text in class 0 is written as "0:16777215:0;".
        text += QString::number(k) + u':' + QString::number(c.Back) + u':' + QString::number(c.Text) + u';';
    }
    QByteArray bytes("\xFF\xFE", 2);
    bytes += platform::toUtf16Le(text);
    return bytes;
}

bool WritePaletteFile(const QString& path, const PaletteColours& colours)
{
    return platform::writeFileAtomically(path, FormatPaletteFile(colours));
}

int FuzzPaletteFile(const uint8_t* data, std::size_t size)
{
    PaletteColours colours{};
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!ParsePaletteFile(bytes, colours))
        return 0;
    PaletteColours again{};
    // A successful parse has set all 20 entries, so the comparison covers the whole palette. An
    // input of 19 entries comes back as 20 with the same colours.
    if (!ParsePaletteFile(FormatPaletteFile(colours), again) || again != colours)
        std::abort();
    return 0;
}
