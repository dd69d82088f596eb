/*
 * Moves numbers and strings between memory and a compact little-endian byte format. One object
 * either appends to a buffer or reads through a view, and the number calls come down to writeBytes
 * and readBytes, which check the direction. Reading moves a shared position forward. The first
 * failed read sets a flag that makes later reads fail too, so a caller may check once after a run
 * of reads.
 */
#include "platform/Archive.h"

#include "platform/TextFiles.h"

#include <cstring>

namespace platform {

void Archive::writeBytes(const void* data, std::size_t size)
{
    // On a loading archive this does nothing and sets no failure flag.
    if (mOut && size > 0)
        mOut->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

bool Archive::readBytes(void* data, std::size_t size)
{
    // The size is checked before copying, so a short read changes neither the target nor the
    // position. The cast to unsigned works because mPos never passes the end, which keeps
    // remaining() from going negative.
    if (mOut || mFailed || static_cast<std::size_t>(remaining()) < size) {
        mFailed = true;
        return false;
    }
    if (size > 0)
        std::memcpy(data, mIn.data() + mPos, size);
    mPos += static_cast<qsizetype>(size);
    return true;
}

void Archive::writeU16(uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    writeBytes(b, 2);
}

void Archive::writeU32(uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    writeBytes(b, 4);
}

bool Archive::readU16(uint16_t& v)
{
    unsigned char b[2];
    if (!readBytes(b, 2))
        return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool Archive::readU32(uint32_t& v)
{
    unsigned char b[4];
    if (!readBytes(b, 4))
        return false;
    // The casts come before the shifts: a byte promoted to int and shifted by 24 could reach the
    // sign bit.
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// A value equal to a marker takes the next wider form, so a count of 65535 is not mistaken for
// one. 70000 is stored as FF FF 70 11 01 00.
void Archive::writeCount(uint64_t count)
{
    if (count < 0xFFFF) {
        writeU16(static_cast<uint16_t>(count));
        return;
    }
    writeU16(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        writeU32(static_cast<uint32_t>(count));
        return;
    }
    writeU32(0xFFFFFFFFu);
    writeU32(static_cast<uint32_t>(count));
    writeU32(static_cast<uint32_t>(count >> 32));
}

// The result is set only on success; a failure part way leaves it unchanged.
bool Archive::readCount(uint64_t& count)
{
    uint16_t w = 0;
    if (!readU16(w))
        return false;
    if (w != 0xFFFF) {
        count = w;
        return true;
    }
    uint32_t d = 0;
    if (!readU32(d))
        return false;
    if (d != 0xFFFFFFFFu) {
        count = d;
        return true;
    }
    uint32_t lo = 0, hi = 0;
    if (!readU32(lo) || !readU32(hi))
        return false;
    count = (static_cast<uint64_t>(hi) << 32) | lo;
    return true;
}

bool Archive::readU8(uint8_t& v)
{
    return readBytes(&v, 1);
}

bool Archive::skip(std::size_t size)
{
    if (mOut || mFailed || static_cast<std::size_t>(remaining()) < size) {
        mFailed = true;
        return false;
    }
    mPos += static_cast<qsizetype>(size);
    return true;
}

void Archive::writeString(QStringView text)
{
    const auto length = static_cast<uint64_t>(text.size());
    // "AB" is stored as FF FE FF 02 41 00 42 00; for 300 characters the length bytes are FF 2C 01.
    const unsigned char mark[3] = {0xFF, 0xFE, 0xFF};
    writeBytes(mark, 3);
    if (length < 0xFF) {
        const auto b = static_cast<unsigned char>(length);
        writeBytes(&b, 1);
    } else {
        const unsigned char wide = 0xFF;
        writeBytes(&wide, 1);
        if (length < 0xFFFE) {
            writeU16(static_cast<uint16_t>(length));
        } else {
            writeU16(0xFFFF);
            writeU32(static_cast<uint32_t>(length));
        }
    }
    const QByteArray units = toUtf16Le(text);
    writeBytes(units.constData(), static_cast<std::size_t>(units.size()));
}

Archive::StringRead Archive::readString(QString& out, uint32_t maxChars)
{
    const auto shortRead = [&] {
        mFailed = true;
        return StringRead::Short;
    };
    const auto tooLong = [&] {
        mFailed = true;
        return StringRead::TooLong;
    };
    if (mOut || mFailed)
        return shortRead();

    bool wide = false;
    uint64_t length = 0;
    uint8_t b = 0;
    if (!readU8(b))
        return shortRead();
    if (b < 0xFF) {
        length = b;
    } else {
        uint16_t w = 0;
        if (!readU16(w))
            return shortRead();
        // Set when the single byte after the wide mark already gives the length; otherwise w holds
        // a 16-bit value still to be judged below.
        bool known = false;
        if (w == 0xFFFE) {
            // The wide mark: the length starts over with one byte.
            wide = true;
            if (!readU8(b))
                return shortRead();
            if (b < 0xFF) {
                length = b;
                known = true;
            } else if (!readU16(w)) {
                return shortRead();
            }
        }
        if (!known) {
            if (w < 0xFFFE) {
                length = w;
            } else {
                uint32_t d = 0;
                if (!readU32(d))
                    return shortRead();
                if (d == 0xFFFFFFFFu)
                    return tooLong(); // the 64-bit form: far beyond any limit
                length = d;
            }
        }
    }
    if (length > maxChars)
        return tooLong();

    // A wide character takes two bytes. The bytes must be present before the call to sliced, which
    // requires a range inside the view.
    const std::size_t bytes = static_cast<std::size_t>(length) * (wide ? 2u : 1u);
    if (static_cast<std::size_t>(remaining()) < bytes)
        return shortRead();
    const QByteArrayView chars = mIn.sliced(mPos, static_cast<qsizetype>(bytes));
    mPos += static_cast<qsizetype>(bytes);
    out = wide ? fromUtf16Le(chars) : fromWindows1252(chars);
    return StringRead::Ok;
}

} // namespace platform
