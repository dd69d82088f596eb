#pragma once

#include <QString>

struct FilterSettings;
struct GlobalDataBlock;

/** \file
 * The project identifier `ProjectKey` and the project information file
 * `<site>/Project/<section>.inf`. GUI thread.
 */

namespace ProjectKeyDefaults {
//! Registry value that holds the customer tag hashed into every project identifier.
inline constexpr char16_t TagValue[] =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel GmbH Kirnstadt\\Dorv PC Software\\Schluessel\\ProjectKeyTag";
//! The tag when the setting is absent.
inline constexpr char16_t Tag[] = u"DORV-Kunde-01";
} // namespace ProjectKeyDefaults

/** \brief The MD5 digest of the text's UTF-16LE code units (no mark, no terminator) as 32 upper-case
 * hexadecimal digits, digest byte 0 first. */
QString Md5Hex(const QString& text);

/** \brief Reads the customer tag from its setting now (default "DORV-Kunde-01"). */
QString ReadProjectKeyTag();

/** \brief The customer tag, read from its setting once per run. The tag is never written to a log. */
QString ProjectKeyTag();

/** \brief The identifier of a section: MD5 of "folder name,section,tag", each part escaped.
 *
 * The folder name is the job-site folder's last part.
 */
QString ComputeProjectKey(const QString& siteFolder, const QString& section, const QString& tag);

/** \brief The identifier of the block's open section with the setting's tag. */
QString ComputeProjectKey(const GlobalDataBlock& block);

/** \brief `<site>/Project/<section>.inf`; empty without a job site. */
QString ProjectInfoPath(const GlobalDataBlock& block);

/** \brief The text of the information file (without byte-order mark) as the block stands now. */
QString ProjectInfoText(const GlobalDataBlock& block);

/** \brief Writes the block's information file and resets the display filter's time range and direction.
 *
 * Nothing happens without a job site. The filter (when given) gets the span
 * of the records, or 100 days before to 10 days after now when there are
 * none, and both driving directions. The file is UTF-16LE with a mark,
 * written whole; a file that cannot be written is left as it was. Returns
 * whether it was written.
 */
bool WriteProjectInfo(const GlobalDataBlock& block, FilterSettings* filter);
