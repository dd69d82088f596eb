/*
 * Converts text between QString and Windows-1252 or UTF-16LE bytes, and opens, reads and replaces
 * files. The open functions share openRegular, which checks the opened descriptor itself, so the
 * path cannot change its target between check and use. readWholeFile builds on that and yields raw
 * bytes, which decodeTextFile can turn into text by their first two bytes.
 */
#include "platform/TextFiles.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Code points of the bytes 0x80 to 0x9F; the unassigned bytes map to themselves.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The table is searched backwards, from code point to byte: U+2122 sits at index 25 and gives
// 0x99. A character without a place in the code page becomes "?".
char encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QByteArray toWindows1252(QStringView text)
{
    QByteArray out;
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = encodeOne(text[i].unicode());
    return out;
}

// The exact inverse for bytes: every byte value has its own code point, so decoding and encoding
// again gives the same bytes.
QString fromWindows1252(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

// Encodes everything first, then writes in pieces: 2500 characters go out as 1024, 1024 and 452
// bytes. A short write counts as failure, and the pieces before it stay written.
bool writeText8(QIODevice& file, QStringView text)
{
    constexpr qsizetype chunk = 1024;
    const QByteArray bytes = toWindows1252(text);
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const qsizetype n = std::min(chunk, bytes.size() - at);
        if (file.write(bytes.constData() + at, n) != n)
            return false;
    }
    return true;
}

// Low byte first, without a byte order mark: U+20AC becomes AC 20. A caller that wants
// decodeTextFile to recognise the result has to put FF FE in front.
QByteArray toUtf16Le(QStringView text)
{
    QByteArray out;
    out.resize(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[2 * i] = static_cast<char>(c & 0xFF);
        out[2 * i + 1] = static_cast<char>(c >> 8);
    }
    return out;
}

// An odd last byte is dropped: 5 bytes give 2 units.
QString fromUtf16Le(QByteArrayView bytes)
{
    QString out;
    const qsizetype n = bytes.size() / 2;
    out.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Through unsigned char, as a signed char of 0x80 or more would spread its sign bits over
        // the other half.
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return out;
}

QString decodeTextFile(QByteArrayView bytes)
{
    // The mark itself is not part of the text: FF FE 41 00 decodes to "A".
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return fromUtf16Le(bytes.sliced(2));
    return fromWindows1252(bytes);
}

namespace {

// Opens without waiting (a FIFO without a partner answers at once), keeps the file only when it is regular,
// and hands it to `file` in `mode`. `empty` truncates, only once the file is known to be regular.
bool openRegular(QFile& file, const QString& path, int flags, bool empty, QIODevice::OpenMode mode)
{
    if (file.isOpen())
        file.close();
    if (path.isEmpty())
        return false;
    const int fd =
        ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // The order matters: truncation is reached after the type check has passed, which is why the
    // callers do not pass O_TRUNC to open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (empty && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // From here on `file` closes the descriptor; if this open fails, it is still ours to close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

bool openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode extra)
{
    return openRegular(file, path, O_RDONLY, false, QIODevice::ReadOnly | extra);
}

bool openRegularFileToWrite(QFile& file, const QString& path)
{
    return openRegular(file, path, O_WRONLY | O_CREAT, true, QIODevice::WriteOnly);
}

bool openRegularFileToAppend(QFile& file, const QString& path)
{
    // O_APPEND makes the kernel place each write at the current end, even when another process has
    // lengthened the file meanwhile.
    return openRegular(file, path, O_WRONLY | O_CREAT | O_APPEND, false,
                       QIODevice::WriteOnly | QIODevice::Append);
}

// Gives the whole content or, on false, an empty `out`. An empty file is a success, so the return
// value is what tells it from a failure.
bool readWholeFile(const QString& path, QByteArray& out, qint64 maxBytes)
{
    out.clear();
    QFile f;
    if (!openRegularFile(f, path))
        return false;
    const qint64 size = f.size();
    if (size <= 0)
        return true;
    // Checked before reading, so an oversized file is refused without allocating memory for it.
    if (size > maxBytes || size > std::numeric_limits<qsizetype>::max() / 2)
        return false;
    out = f.read(size);
    if (f.error() != QFileDevice::NoError) {
        out.clear();
        return false;
    }
    return true;
}

// QSaveFile writes to a temporary file and puts it in the place of `path` on commit, so until then
// the old content stays readable.
bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    // Unbuffered, so a write the disk cannot take fails here: a buffered rest that fails to reach the file
    // when it is committed goes unnoticed, and the short file would replace the old one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace platform
