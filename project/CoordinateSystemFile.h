#pragma once

#include "core/KSN.h"

#include <QString>

/** \brief The job site's coordinate-system settings file, "CoordinateSystem.txt" in its Settings folder.
 *
 * The file holds a byte-order mark and one "KSN;" line in UTF-16LE; it is
 * rewritten whole on every save (atomically: the old file stays when the
 * new one cannot be written). GUI thread.
 */
namespace CoordinateSystemFile {

inline constexpr char16_t FileName[] = u"CoordinateSystem.txt";

/** \brief The file's path; empty without a job site. */
QString Path(const QString& siteFolder);

/** \brief The project's block from the job site's file, persistent part only.
 *
 * The project defaults, replaced whole by the file's line when all eleven
 * values convert; a missing, unreadable, non-text or malformed file (also
 * no job site) leaves the defaults and is no error. The file may be UTF-16
 * with its mark or 8-bit text.
 */
KSN Read(const QString& siteFolder);

/** \brief Writes the block's line; false (nothing written) without a job site or when it cannot be written.
 */
bool Write(const QString& siteFolder, const KSN& ksn);

} // namespace CoordinateSystemFile
