/*
 * Converts save records to and from frames of one type byte, a 16-bit little-endian length and
 * that many data bytes, and handles the fields inside the data. The builder appends fields at the
 * end of a record while the cursor takes them from the front. Fields carry no tag or type, so both
 * sides must use the same order and widths. Texts are 16-bit units closed by a zero unit, and data
 * that ends early reads as zeros or empty texts.
 */
#include "core/SaveRecord.h"

#include "platform/LittleEndian.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Changes offset and out only on Complete, so after NeedMore the caller can add bytes and retry
// from the same offset. The view points into the buffer and lasts no longer than its bytes. With
// 10 bytes, offset 4 and a stated length of 5, only 3 bytes follow the 3-byte header, hence
// NeedMore.
FrameStatus ParseSaveRecord(std::span<const unsigned char> buffer, std::size_t& offset, SaveRecordView& out)
{
    // The offset is compared first because the subtraction is unsigned: an offset past the end
    // would wrap to a huge remainder and pass.
    if (offset > buffer.size() || buffer.size() - offset < SaveRecord::FrameHeaderSize)
        return FrameStatus::NeedMore;
    const unsigned char* p = buffer.data() + offset;
    const uint16_t length = le::load<uint16_t>(p + 1);
    if (buffer.size() - offset - SaveRecord::FrameHeaderSize < length)
        return FrameStatus::NeedMore;
    out.type = p[0];
    out.length = length;
    out.data = p + SaveRecord::FrameHeaderSize;
    offset += SaveRecord::FrameHeaderSize + length;
    return FrameStatus::Complete;
}

// The caller provides room for the header plus record.Length bytes.
void EncodeSaveRecordFrame(const SaveRecord& record, unsigned char* out)
{
    out[0] = record.Type;
    le::store<uint16_t>(out + 1, record.Length);
    if (record.Length > 0)
        std::memcpy(out + SaveRecord::FrameHeaderSize, record.Data.data(), record.Length);
}

// --- builder -------------------------------------------------------------------------------------

SaveRecordBuilder::SaveRecordBuilder(SaveRecord& record, uint8_t type) : mRecord(record)
{
    mRecord.Type = type;
    mRecord.Length = 0;
}

// The most characters each of several strings may have so that all fit beside fixedBytes of other
// fields. A share of 101 bytes gives 101 / 2 - 1 = 49 characters, which take 98 bytes plus 2 for
// the terminator.
int SaveRecordBuilder::stringCap(int strings, int fixedBytes)
{
    if (strings <= 0)
        return 0;
    const int perString = (SaveRecord::MaxLength - fixedBytes) / strings;
    return std::max(0, perString / 2 - 1);
}

unsigned char* SaveRecordBuilder::grow(std::size_t n)
{
    const std::size_t at = mRecord.Length;
    // Callers cap their strings, so this only guards against a wrong cap.
    if (at + n > static_cast<std::size_t>(SaveRecord::MaxLength))
        throw std::length_error("save record longer than its length field allows");
    // The check above runs first, so a throw leaves the record unchanged and the cast cannot cut
    // the length. The data pointer is fetched afterwards because resizing may move the bytes.
    mRecord.setLength(static_cast<uint16_t>(at + n));
    return mRecord.Data.data() + at;
}

void SaveRecordBuilder::putString(const QString& text, int maxChars)
{
    // Readers end a text at its first NUL: anything written after one would shift every later field.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype length = nul < 0 ? text.size() : nul;
    const qsizetype chars = std::min<qsizetype>(length, std::max(0, maxChars));
    // The terminator is written even for an empty text or a cap of 0, so the next field is still
    // found. "abc" with a cap of 2 takes 2 * 2 + 2 = 6 bytes.
    unsigned char* p = grow(static_cast<std::size_t>(chars) * 2 + 2);
    const ushort* units = text.utf16();
    for (qsizetype i = 0; i < chars; ++i, p += 2)
        le::store<uint16_t>(p, static_cast<uint16_t>(units[i]));
    p[0] = 0;
    p[1] = 0;
}

void SaveRecordBuilder::putU8(uint8_t v)
{
    *grow(1) = v;
}
void SaveRecordBuilder::putI16(int16_t v)
{
    le::store(grow(2), v);
}
void SaveRecordBuilder::putI32(int32_t v)
{
    le::store(grow(4), v);
}
void SaveRecordBuilder::putU32(uint32_t v)
{
    le::store(grow(4), v);
}
void SaveRecordBuilder::putF32(float v)
{
    le::store(grow(4), v);
}
void SaveRecordBuilder::putF64(double v)
{
    le::store(grow(8), v);
}
// No count is stored with the bytes, so the reader must know n from elsewhere.
void SaveRecordBuilder::putBytes(const unsigned char* p, std::size_t n)
{
    if (n > 0)
        std::memcpy(grow(n), p, n);
}

// --- cursor --------------------------------------------------------------------------------------

QString SaveRecordCursor::takeString()
{
    const unsigned char* start = mData.data() + mOffset;
    const std::size_t units = remaining() / 2;
    std::size_t n = 0;
    // Only a unit with both bytes zero ends the text: 41 00 is a letter although its high byte is
    // zero.
    while (n < units && (start[2 * n] | start[2 * n + 1]) != 0)
        ++n;
    QString text(static_cast<qsizetype>(n), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(le::load<uint16_t>(start + 2 * i));
    // The bytes 41 00 42 00 00 00 give n = 2 of 3 units and advance by 6. Without a terminator the
    // rest is used up, including an odd last byte.
    if (n < units)
        mOffset += 2 * n + 2; // the NUL
    else
        mOffset = mData.size();
    return text;
}

template <typename V> V SaveRecordCursor::take()
{
    // A field cut short yields zero and moves the cursor to the end. With 3 bytes left, i32()
    // returns 0, and a following u8() also returns 0 instead of a byte from the broken field.
    if (!has(sizeof(V))) {
        mOffset = mData.size();
        return V{};
    }
    const V v = le::load<V>(mData.data() + mOffset);
    mOffset += sizeof(V);
    return v;
}

uint8_t SaveRecordCursor::u8()
{
    return take<uint8_t>();
}
int16_t SaveRecordCursor::i16()
{
    return take<int16_t>();
}
int32_t SaveRecordCursor::i32()
{
    return take<int32_t>();
}
uint32_t SaveRecordCursor::u32()
{
    return take<uint32_t>();
}
float SaveRecordCursor::f32()
{
    return take<float>();
}
double SaveRecordCursor::f64()
{
    return take<double>();
}

// --- strings and device framing ------------------------------------------------------------------

void StringToSaveRecord(SaveRecord& record, const QString& text)
{
    // The builder resets the length, so the text replaces the old data while the type is kept.
    const uint8_t type = record.Type;
    SaveRecordBuilder b(record, type);
    b.putString(text, SaveRecordBuilder::stringCap(1, 0));
}

QString StringFromSaveRecord(std::span<const unsigned char> data)
{
    SaveRecordCursor c(data);
    return c.takeString();
}

QString StringFromSaveRecord(const SaveRecord& record)
{
    return StringFromSaveRecord(record.bytes());
}

// False means the end of the file as well as a record cut short. In the latter case type and
// length may already be overwritten, so use the record only after true.
bool ReadSaveRecord(QIODevice& file, SaveRecord& record)
{
    unsigned char head[SaveRecord::FrameHeaderSize];
    if (file.read(reinterpret_cast<char*>(head), 1) != 1)
        return false;
    if (file.read(reinterpret_cast<char*>(head + 1), 2) != 2)
        return false;
    record.Type = head[0];
    record.setLength(le::load<uint16_t>(head + 1));
    if (record.Length == 0)
        return true;
    return file.read(reinterpret_cast<char*>(record.Data.data()), record.Length) == record.Length;
}

// False may leave part of the frame in the file, since a short write is not undone.
bool WriteSaveRecord(QIODevice& file, const SaveRecord& record)
{
    std::vector<unsigned char> frame(SaveRecord::FrameHeaderSize + record.Length);
    EncodeSaveRecordFrame(record, frame.data());
    const auto size = static_cast<qint64>(frame.size());
    return file.write(reinterpret_cast<const char*>(frame.data()), size) == size;
}
