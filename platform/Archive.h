#pragma once

#include <QByteArray>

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

private:
    QByteArray* mOut = nullptr;
    QByteArrayView mIn;
    qsizetype mPos = 0;
    bool mFailed = false;
};

} // namespace platform
