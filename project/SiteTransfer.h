#pragma once

#include "core/WorkerThread.h"
#include "project/DataFolders.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

/** \file
 * Import and backup of whole job sites: what a folder must hold to count as
 * a job site, which entries make a tree unfit to be copied, the names of the
 * copies, and a copy that runs beside the GUI thread with its progress.
 * Paths use "/"; folder paths end with "/".
 */

namespace SiteTransfer {
//! The sub-folders every job site holds, in the order they are tested.
inline const QStringList RequiredFolders = {QStringLiteral("Settings"),          QStringLiteral("Dictionary"),
                                            QStringLiteral("PlaningData/Lines"), QStringLiteral("PlaningData/Maps"),
                                            QStringLiteral("Calibration"),       QStringLiteral("Export"),
                                            QStringLiteral("Project")};
} // namespace SiteTransfer

/** \brief Why a folder tree may not be copied as a job site. */
struct SiteTreeCheck
{
    //! What the tree is checked for.
    enum class Use
    {
        Import, //!< a folder from anywhere: it must hold the job site's sub-folders and only folders and files
        Backup  //!< the open job site: links and special files are left out of the copy, as it leaves them
    };
    enum class Problem
    {
        None,
        MissingFolder, //!< a required sub-folder is missing (or is no real folder)
        Link,          //!< a symbolic link: never followed, so its target would be lost or loop
        SpecialFile,   //!< a pipe, device or socket: reading it could block or never end
        Unreadable,    //!< a folder or file that cannot be read
        TargetInside   //!< the copy would land inside the tree it copies
    };
    Problem problem = Problem::None;
    QString entry;   //!< the entry concerned (full path)
    int64_t files = 0;
    int64_t bytes = 0; //!< of the regular files, for the progress of the copy

    bool ok() const { return problem == Problem::None; }
};

/** \brief Checks a tree before it is copied to `target`: that the target lies outside it, for an import the
 * required sub-folders, then every entry below it, without following links; counts its files and bytes.
 *
 * The first problem found is reported; nothing is changed on disk.
 */
SiteTreeCheck CheckSiteTree(const QString& folder, const QString& target, SiteTreeCheck::Use use);

/** \brief The last folder name of a path ("/a/b/Site/" gives "Site"). */
QString LastFolderName(const QString& folder);

/** \brief The import target below `targetRoot`: the folder's name without the characters no job-site name
 * holds (`SanitizeFileName`), or that name with _1, _2, ... when a folder of that name exists; empty when
 * nothing is left of the name.
 */
QString ImportTarget(const QString& targetRoot, const QString& folderName);

/** \brief The backup target below `chosenFolder`: name followed by "(DD.MM.YYYY hh-mm-ss)" of `now`. */
QString BackupTarget(const QString& chosenFolder, const QString& siteName, const QDateTime& now);

/** \brief Where the folder browser of import and backup starts: the first medium mounted for the user (below
 * `mediaRoots`, sorted by name), else the user's home folder.
 */
QString TransferStartFolder(const QStringList& mediaRoots);
/** \brief As above with "/media/<user>" and "/run/media/<user>". */
QString TransferStartFolder();

/** \brief Copies a job site's tree into `target`, which must not exist, by way of a hidden folder beside it
 * (`.partial-copy/<name>` in the target's parent) that becomes `target` only once every file arrived.
 *
 * A copy cut off by a power loss or a killed program so never stands under
 * the target's name as if it were whole; what such a copy left is never
 * removed or reused. `progress` as for `CopyFolderTree`. False on any
 * failure or stop, which leaves no target and nothing beside it.
 */
bool CopySiteTree(const QString& source, const QString& target, const CopyProgress& progress);

/** \brief One tree copy on a worker thread, with its progress in bytes and a stop that takes the copy back.
 *
 * The GUI thread starts it, reads `bytesDone` while it runs (any thread may),
 * may ask it to stop, and reads `succeeded` after `finished`. A failed or
 * stopped copy leaves no target behind (`CopyFolderTree`). Destroying it
 * stops and joins the thread.
 */
class SiteCopyJob
{
public:
    SiteCopyJob() = default;
    SiteCopyJob(const SiteCopyJob&) = delete;
    SiteCopyJob& operator=(const SiteCopyJob&) = delete;

    /** \brief Starts copying `source` into `target`; false when a copy was started before. */
    bool start(const QString& source, const QString& target);
    void requestStop() { mWorker.requestStop(); }
    bool finished() const { return mFinished.load(); }
    bool succeeded() const { return mSucceeded.load(); }
    int64_t bytesDone() const { return mBytes.load(); }

private:
    std::atomic<int64_t> mBytes{0};
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mSucceeded{false};
    WorkerThread mWorker; // last: the thread ends before the members it uses
};
