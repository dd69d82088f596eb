#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

namespace platform {

/** \brief A byte archive in the classic desktop framework's form, storing into or loading from memory.
 *
 * Counts use the framework's short form: a 16-bit count below 0xFFFF, else
 * 0xFFFF and a 32-bit count (and 0xFFFFFFFF and a 64-bit count beyond). A
 * loading archive never reads past its end: a short read sets `failed()`
 * and fills nothing.
 */
class Archive
{
public:
    /** \brief Outcome of reading a string: read, cut short by the end of the data, or longer than allowed. */
    enum class StringRead
    {
        Ok,
        Short,
        TooLong
    };

    /** \brief An archive that appends to `out`. */
    explicit Archive(QByteArray& out) : mOut(&out) {}
    /** \brief An archive that reads `in` from its start; `in` must outlive the archive. */
    explicit Archive(QByteArrayView in) : mIn(in) {}

    bool isStoring() const { return mOut != nullptr; }
    bool isLoading() const { return mOut == nullptr; }
    bool failed() const { return mFailed; }
    qsizetype position() const { return mPos; }
    qsizetype remaining() const { return mIn.size() - mPos; }

    void writeCount(uint64_t count);
    bool readCount(uint64_t& count);
    void writeBytes(const void* data, std::size_t size);
    bool readBytes(void* data, std::size_t size);
    void writeU16(uint16_t v);
    void writeU32(uint32_t v);
    bool readU16(uint16_t& v);
    bool readU32(uint32_t& v);
    bool readU8(uint8_t& v);
    /** \brief Moves past `size` bytes without reading them; false (and failed) when fewer remain. */
    bool skip(std::size_t size);

    /** \brief Writes a string in the framework's wide form.
     *
     * 0xFF and the 16-bit mark 0xFFFE, then the length in UTF-16 code units
     * (one byte up to 254; else 0xFF and 16 bits below 0xFFFE; else 0xFF,
     * 0xFFFF and 32 bits), then the code units little-endian, no terminator.
     */
    void writeString(QStringView text);

    /** \brief Reads a string in either of the framework's forms, never more than `maxChars` characters.
     *
     * Without the 0xFF 0xFFFE mark the characters are one byte each
     * (Windows-1252). The length is checked against `maxChars` as soon as
     * it is known, before anything is allocated; a length field of the
     * 64-bit form counts as too long at once. `Short` and `TooLong` both
     * set `failed()` and leave `out` unchanged.
     */
    StringRead readString(QString& out, uint32_t maxChars);

private:
    QByteArray* mOut = nullptr;
    QByteArrayView mIn;
    qsizetype mPos = 0;
    bool mFailed = false;
};

} // namespace platform
