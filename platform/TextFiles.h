#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <limits>

class QFile;

namespace platform {

/** \brief Windows-1252 bytes of a text; characters the code page cannot hold become '?'. */
QByteArray toWindows1252(QStringView text);
/** \brief Text of Windows-1252 bytes; the five unassigned bytes map to the same code point. */
QString fromWindows1252(QByteArrayView bytes);

/** \brief Appends a text as Windows-1252 bytes, written in chunks of 1024; false when a write failed.
 *
 * No line end, terminator or byte-order mark is added; nothing is written
 * for an empty text.
 */
bool writeText8(QIODevice& file, QStringView text);

/** \brief UTF-16LE code units of a text, without byte-order mark or terminator. */
QByteArray toUtf16Le(QStringView text);
/** \brief Text of UTF-16LE bytes; an odd last byte is ignored. */
QString fromUtf16Le(QByteArrayView bytes);

/** \brief Decodes a settings or dictionary text file: UTF-16LE when it starts with FF FE, else Windows-1252.
 */
QString decodeTextFile(QByteArrayView bytes);

/** \brief Opens `path` for reading only when it is a regular file (after following links).
 *
 * A FIFO, socket, device or folder is refused without blocking, so a name
 * that points at one cannot hang a reader. False (the file closed) when it
 * cannot be opened or is no regular file. `extra` adds open flags such as
 * `QIODevice::Unbuffered`.
 */
bool openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode extra = {});

/** \brief Opens `path` for writing, created when missing and emptied, only when it is a regular file.
 *
 * As `openRegularFile`: a FIFO, socket, device or folder in its place is
 * refused without blocking and left as it is. False (the file closed) when
 * it cannot be opened or is no regular file.
 */
bool openRegularFileToWrite(QFile& file, const QString& path);

/** \brief Opens `path` for appending, created when missing and never emptied, only when it is a regular
 * file; as `openRegularFileToWrite` otherwise. */
bool openRegularFileToAppend(QFile& file, const QString& path);

/** \brief Largest settings-like text file read whole: settings, descriptions, the registry store.
 *
 * Real ones hold a few KB; anything near this is damaged or no such file.
 */
inline constexpr qint64 MaxSettingsFileBytes = qint64{16} << 20;
/** \brief Largest line or table text file read whole: a geoline of hundreds of thousands of points. */
inline constexpr qint64 MaxLineFileBytes = qint64{256} << 20;

/** \brief Reads a whole regular file, at most as many bytes as it had when it was opened.
 *
 * False with an empty result when it cannot be opened, is no regular file,
 * is larger than `maxBytes` or a read failed. The default bound keeps a
 * file of gigabytes (or one that claims to be) from being taken into memory.
 */
bool readWholeFile(const QString& path, QByteArray& out, qint64 maxBytes = MaxLineFileBytes);

/** \brief Writes a file atomically (temporary file, sync, rename); false on any failure, the old file kept.
 */
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace platform
