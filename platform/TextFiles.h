#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace platform {

/** \brief Windows-1252 bytes of a text; characters the code page cannot hold become '?'. */
QByteArray toWindows1252(QStringView text);
/** \brief Text of Windows-1252 bytes; the five unassigned bytes map to the same code point. */
QString fromWindows1252(QByteArrayView bytes);

/** \brief UTF-16LE code units of a text, without byte-order mark or terminator. */
QByteArray toUtf16Le(QStringView text);
/** \brief Text of UTF-16LE bytes; an odd last byte is ignored. */
QString fromUtf16Le(QByteArrayView bytes);

/** \brief Decodes a settings or dictionary text file: UTF-16LE when it starts with FF FE, else Windows-1252.
 */
QString decodeTextFile(QByteArrayView bytes);

/** \brief Reads a whole file; nullopt-like empty result and false when it cannot be opened. */
bool readWholeFile(const QString& path, QByteArray& out);

/** \brief Writes a file atomically (temporary file, sync, rename); false on any failure, the old file kept.
 */
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace platform
