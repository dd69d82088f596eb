#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/** \file
 * The working folders, the job-site folder tree and the folder and file
 * operations that the import, backup and new-project commands use. Paths use
 * "/" as separator; every folder path these functions hand out ends with "/".
 * GUI thread.
 */

namespace DataFolders {
//! Registry value that asks for the one-time copy of the data folders from the program folder ("1").
inline constexpr char16_t RewriteValue[] =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel GmbH Kirnstadt\\Dorv PC Software\\Schluessel\\Rewrite";
//! The seven working folders: profile value names in section "Settings", in set-up order.
inline const QStringList WorkingFolderKeys = {QStringLiteral("Project"),     QStringLiteral("Lines"),
                                              QStringLiteral("Maps"),        QStringLiteral("PrintView"),
                                              QStringLiteral("Calibration"), QStringLiteral("Dictionary"),
                                              QStringLiteral("OnlineExport")};
//! Name of the template job site in the "Project" working folder.
inline constexpr char16_t TemplateSite[] = u"Default Project";
//! Most names `IsFolderUsable` tries before it gives up.
inline constexpr int UsableProbeLimit = 256;
} // namespace DataFolders

/** \brief The public data root: the folder "Public" below the program's home folder, with "/"; empty when
 * it cannot be written (paths then are relative to the current folder). Creates it when missing.
 */
QString PublicDataRoot();

/** \brief The program's folder with a trailing "/": where the shipped data folders lie. */
QString ProgramDataFolder();

/** \brief Sets up the data folders: the one-time copy that "Rewrite" asks for, then the seven working
 * folders.
 *
 * With "Rewrite" = "1" the six shipped folders are copied from the program
 * folder to the public root, after `confirm` answered true when the marker
 * "DorvXqvData/RewriteAck.txt" exists (no `confirm` counts as No); "Rewrite"
 * is then "0" in every case. Failures are silent; a folder that cannot be
 * made keeps its profile value unwritten.
 */
void SetupDataFolders(const QString& publicRoot, const QString& programFolder,
                      const std::function<bool(const QString& text, const QString& caption)>& confirm);
/** \brief As above with `PublicDataRoot()` and `ProgramDataFolder()`. */
void SetupDataFolders(const std::function<bool(const QString& text, const QString& caption)>& confirm);

/** \brief Sets up one working folder: a profile value that is empty becomes root + sub-folder, first filled
 * from the program folder's copy when it does not exist yet; the folder is created and the value written
 * with its trailing "/".
 */
void SetupDataFolder(const QString& section, const QString& key, const QString& subFolder,
                     const QString& root, const QString& programFolder);

/** \brief Makes a folder with all its missing parents; returns it with a trailing "/", or empty on failure
 * (and for an empty path). */
QString CreatePathLevels(const QString& path);

/** \brief True when a file can be created in the folder (a probe file is made and removed again).
 *
 * Tries at most `DataFolders::UsableProbeLimit` free probe names.
 */
bool IsFolderUsable(const QString& folder);

/** \brief Copies one file whole, inside a 120-second watchdog budget.
 *
 * The copy goes to a temporary file beside the target that is renamed over
 * it only after every byte arrived, so a failed copy leaves the target as it
 * was (or absent). False when the source cannot be read or anything fails.
 */
bool CopyOneFile(const QString& source, const QString& target);

/** \brief Copies a folder with everything in it into `target` (created when missing).
 *
 * Symbolic links are neither followed nor copied; a target inside the
 * source is not copied into itself; a target equal to the source is
 * refused. Files of the same name are replaced. On the first failure the
 * copy stops, removes the files and folders it created and returns false.
 */
bool CopyFolderTree(const QString& source, const QString& target);

/** \brief Hears the bytes of each block a copy wrote; returning false stops the copy. */
using CopyProgress = std::function<bool(qint64 bytes)>;

/** \brief As above, telling `progress` (when set) about every block; a stop counts as a failure, so what
 * was copied is removed again. Any thread, one copy per call.
 */
bool CopyFolderTree(const QString& source, const QString& target, const CopyProgress& progress);

/** \brief Makes sure a job site's folders and its eight files exist; existing files stay untouched.
 *
 * Nothing for an empty job-site folder. Failures are silent.
 */
void EnsureDataTree(const QString& siteFolder);

/** \brief A name made fit to be a file or folder name: separators \ / and the characters " : * ? < > |
 * and control characters are removed; "." and ".." (after removal) give the empty text.
 */
QString SanitizeFileName(const QString& text);

/** \brief The longest file or folder name, in bytes, that the file system of `folder` (or of its nearest
 * existing parent) takes; 255 when it does not say. */
qsizetype NameLimitIn(const QString& folder);

/** \brief True when the text is a usable file name as it stands (not empty, unchanged by
 * `SanitizeFileName`). */
bool IsPlainFileName(const QString& text);
