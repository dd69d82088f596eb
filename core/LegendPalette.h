#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct SaveRecord;

#pragma pack(push, 1)
/** \brief The legend of one window type: 160 bytes, little-endian, the data of its save record (type 18).
 *
 * Colours are 0x00BBGGRR (red in the lowest byte). The range from
 * `MinValue` to `MaxValue` is split into 16 classes with one more class on
 * each side (`classOf`).
 */
struct LegendPalette
{
    static constexpr uint8_t SaveType = 18;
    static constexpr int Size = 160;
    static constexpr int Count = 20; //!< palettes per project, one per window type
    static constexpr int ClassCount = 18;

    int32_t WindowType;   //!< 0 to 19, equal to the palette's index; -1 marks a palette every reader ignores
    float MinValue;       //!< start of the class scale
    float MaxValue;       //!< end of the class scale; may be below MinValue
    float ReferenceValue; //!< where a histogram of this value kind starts from
    uint32_t BackColor[18]; //!< background colour of classes 0 to 17
    uint32_t TextColor[18]; //!< text colour of classes 0 to 17

    /** \brief Class 0 to 17 of a value: 0 before the scale, 1 to 16 inside, 17 from `MaxValue` on.
     *
     * A falling scale (`MaxValue` < `MinValue`) runs downwards; equal ends
     * put every value in class 0.
     */
    int classOf(double value) const;

    /** \brief Fills `record` as type 18 with the 160 bytes, the window type first. */
    void ToSaveRecord(SaveRecord& record) const;
    /** \brief Takes all 160 bytes when the length is 160, else sets `WindowType` -1; a type outside 0 to 19
     * becomes -1.
     *
     * Returns whether the palette is usable (WindowType 0 to 19).
     */
    bool FromSaveRecord(std::span<const unsigned char> data);
    bool FromSaveRecord(const SaveRecord& record);
};
#pragma pack(pop)

static_assert(sizeof(LegendPalette) == 160, "the palette is a file format");

/** \brief The 20 palettes of a reset project, palette i for window type i.
 *
 * Palettes 0 to 9 have their own ranges and one of three colour series;
 * 10 to 19 (the end values) share the range 0 to 16 and a fourth series.
 * Text colours are black throughout.
 */
std::array<LegendPalette, LegendPalette::Count> DefaultLegendPalettes();

/** \brief One entry of a palette file: a background and a text colour, 0x00BBGGRR. */
struct PaletteColourPair
{
    uint32_t Back = 0;
    uint32_t Text = 0;
    bool operator==(const PaletteColourPair&) const = default;
};

/** \brief The 20 entries of a palette file: classes 0 to 17, then the unknown-value and the jump colour. */
using PaletteColours = std::array<PaletteColourPair, 20>;

/** \brief The folder of the palette files: the profile value "Dictionary", ending with a separator (may be
 * empty). */
QString PaletteFolder();

/** \brief Path of a named palette in the palette folder ("%s%s.plt"). */
QString PalettePath(const QString& name);

/** \brief Parses a palette file's bytes (byte-order mark FF FE, then "%u:%u:%u;" entries 0 to 19).
 *
 * Entries before the point where parsing stopped are overwritten even when
 * the result is false. Exactly 19 entries read make entry 19 red on black.
 * True when 20 entries were read.
 */
bool ParsePaletteFile(const QByteArray& bytes, PaletteColours& colours);

/** \brief Reads a palette file by path; false when it cannot be opened or does not parse. GUI thread. */
bool ReadPaletteFile(const QString& path, PaletteColours& colours);

/** \brief Reads the palette of that name from the palette folder. GUI thread. */
bool ReadPalette(const QString& name, PaletteColours& colours);

/** \brief Names (file titles) of the readable palette files of the palette folder, sorted. GUI thread. */
QStringList ListPalettes();

/** \brief The bytes of a palette file: FF FE, then the 20 entries as UTF-16LE text. */
QByteArray FormatPaletteFile(const PaletteColours& colours);

/** \brief Writes a palette file whole (temporary file and rename); false when it cannot be written. GUI
 * thread. */
bool WritePaletteFile(const QString& path, const PaletteColours& colours);

/** \brief Parses arbitrary bytes as a palette file; a palette that reads is written and read again, and must
 *  come back the same (else the process aborts, so a fuzzer reports it). For fuzzing. Returns 0.
 */
int FuzzPaletteFile(const uint8_t* data, std::size_t size);
