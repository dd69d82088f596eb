#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QIODevice;

/** \brief One unit of a project file: a type byte, a 16-bit little-endian length and that many data bytes.
 *
 * One object is reused for many records: `Data` grows and never shrinks, so
 * it may be longer than `Length`; everything that decodes goes by `Length`
 * (`bytes()`), never by the array's size. On disk a record takes 3 + Length
 * bytes, unaligned.
 */
struct SaveRecord
{
    static constexpr int FrameHeaderSize = 3;
    static constexpr int MaxLength = 0xFFFF;

    uint8_t Type = 0;
    uint16_t Length = 0;
    std::vector<unsigned char> Data;

    //! The record's data as far as its length says.
    std::span<const unsigned char> bytes() const { return {Data.data(), Length}; }
    //! Sets the length and grows the data array to hold it.
    void setLength(uint16_t length)
    {
        Length = length;
        if (Data.size() < length)
            Data.resize(length);
    }
};

/** \brief A record framed inside a byte buffer; `data` points into that buffer and holds `length` bytes. */
struct SaveRecordView
{
    uint8_t type = 0;
    uint16_t length = 0;
    const unsigned char* data = nullptr;

    std::span<const unsigned char> bytes() const { return {data, length}; }
};

/** \brief Result of framing one record out of a buffer. */
enum class FrameStatus
{
    Complete, //!< a whole record was framed and the offset moved past it
    NeedMore  //!< the buffer ends inside the record (or is empty); the offset is unchanged
};

/** \brief Frames the record that starts at `offset` in `buffer`.
 *
 * Pure function over bytes: nothing is copied; on `Complete` the view points
 * into `buffer` and `offset` moves to the next record.
 */
FrameStatus ParseSaveRecord(std::span<const unsigned char> buffer, std::size_t& offset, SaveRecordView& out);

/** \brief Writes the 3 + length bytes of a record's frame to `out` (which must hold them). */
void EncodeSaveRecordFrame(const SaveRecord& record, unsigned char* out);

/** \brief Builds the data of one record little-endian, field after field.
 *
 * The builder sets the record's type and length; strings longer than the
 * caller's cap are cut so that a record always fits its 16-bit length.
 */
class SaveRecordBuilder
{
public:
    SaveRecordBuilder(SaveRecord& record, uint8_t type);

    /** \brief Largest character count per string so that `strings` strings and `fixedBytes` fit in one
     * record. */
    static int stringCap(int strings, int fixedBytes);

    //! UTF-16LE code units and one NUL unit; at most `maxChars` characters are written, and none from the
    //! text's first NUL on (a reader ends the text there).
    void putString(const QString& text, int maxChars);
    void putU8(uint8_t v);
    void putI16(int16_t v);
    void putI32(int32_t v);
    void putU32(uint32_t v);
    void putF32(float v);
    void putF64(double v);
    void putBytes(const unsigned char* p, std::size_t n);

private:
    unsigned char* grow(std::size_t n);

    SaveRecord& mRecord;
};

/** \brief Reads the fields of one record's data in order, never past its end.
 *
 * Numbers are read only after `has(n)` said they are there; `takeString`
 * stops at the first NUL unit or at the end of the data.
 */
class SaveRecordCursor
{
public:
    explicit SaveRecordCursor(std::span<const unsigned char> data) : mData(data) {}

    std::size_t offset() const { return mOffset; }
    std::size_t remaining() const { return mData.size() - mOffset; }
    bool has(std::size_t n) const { return remaining() >= n; }

    /** \brief The units up to the next NUL (which is skipped), or to the end (an odd last byte is dropped).
     */
    QString takeString();

    uint8_t u8();
    int16_t i16();
    int32_t i32();
    uint32_t u32();
    float f32();
    double f64();

private:
    template <typename V> V take();

    std::span<const unsigned char> mData;
    std::size_t mOffset = 0;
};

/** \brief Sets the record's length to 2 x characters + 2 and fills its data with the text and a NUL; the
 * caller sets the type.
 *
 * A text too long for one record is cut to 32766 characters.
 */
void StringToSaveRecord(SaveRecord& record, const QString& text);

/** \brief The characters from the start of the record's data up to the first NUL, within its length. */
QString StringFromSaveRecord(const SaveRecord& record);
QString StringFromSaveRecord(std::span<const unsigned char> data);

/** \brief Reads one record: type, length, data; false when any of them comes short (what was read is lost).
 */
bool ReadSaveRecord(QIODevice& file, SaveRecord& record);

/** \brief Writes a record's frame in one call; false when the device took fewer bytes. */
bool WriteSaveRecord(QIODevice& file, const SaveRecord& record);
