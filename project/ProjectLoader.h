#pragma once

#include "project/ProjectCommandHooks.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

struct GlobalDataBlock;

/** \brief Which kind of block a project is loaded into.
 *
 * The program's global block gets the job site's folder tree and settings
 * files, and its records pass the insertion checks; a temporary block (the
 * new-project command's template) takes every record as it is.
 */
enum class LoadTarget
{
    Global,
    Temporary
};

/** \brief How a load ended. */
enum class LoadStatus
{
    Loaded,    //!< the file was read (a short tail is cut off)
    Recording, //!< refused while recording; nothing changed
    Cancelled, //!< the open dialog was cancelled; nothing changed
    BadName,   //!< the job site or section is no usable name; nothing changed
    Unreadable //!< the file could not be opened or read: the block holds the defaults and no job site
};

/** \brief What one load found and did. */
struct LoadStatistics
{
    int64_t RecordsRead = 0;     //!< measurement records in the file
    int64_t Inserted = 0;        //!< records now in the record list
    int64_t NotNewer = 0;        //!< dropped: not newer than their machine's newest record
    int64_t WithoutPosition = 0; //!< dropped: a machine's first record at latitude or longitude 0
    int64_t Refused = 0;         //!< refused by the list insert (no time, position out of range)
    int64_t Outliers = 0;        //!< removed as jumps of 100 km/h or more
    int64_t MachinesMerged = 0;  //!< machine entries that matched a drum already in the table
    int64_t TableOverflow = 0;   //!< machine entries beyond the table's 255 entries
    int64_t BytesRead = 0;       //!< bytes read from the file, every pass counted
    double ReadSeconds = 0.0;    //!< time spent in the file's reads
    bool TruncatedTail = false;  //!< the file ended inside a record
    bool Damaged =
        false; //!< more than a cut-off last record was left unread, or the first record was no header
    int64_t PointsLeftOut = 0; //!< measuring points of the file beyond the most a project holds
    int64_t LayersLeftOut = 0; //!< layer entries of the file beyond the layer table
    QString DamagedCopy;       //!< where the original was kept before a rewrite that would lose part of it
    QStringList OutlierTexts; //!< one report text per outlier, in order
};

/** \brief The outcome of `LoadProjectFile`. */
struct LoadOutcome
{
    LoadStatus Status = LoadStatus::Cancelled;
    LoadStatistics Statistics;

    bool loaded() const { return Status == LoadStatus::Loaded; }
};

/** \brief Speed from which a position step counts as an outlier while loading, km/h. */
inline constexpr double OutlierSpeedKmh = 100.0;

/** \brief The outlier report of a job site's section: `<site>/ErrorData/<section>.txt`. */
QString OutlierReportPath(const QString& siteFolder, const QString& section);

/** \brief The text written for one outlier (and shown when the project asks for it).
 *
 * `row` is the record's place in time order, `count` the outliers of this
 * load so far including this one; numbers in the C locale.
 */
QString OutlierText(uint32_t row, double longitude, double latitude, double speedKmh, uint32_t count);

/** \brief Reads a section's project file into a block.
 *
 * Rebuilds the block's tables from their defaults and the file: comment,
 * version, footer lines, end values, palettes and settings slots 0 to 13
 * keep their values where the file has no record for them; machine entries
 * merge by drum name; layers refresh their calibration from the job site's
 * ".clb" file; the measurement records are put in time order (equal times
 * keep their file order) and inserted. For `LoadTarget::Global` the job
 * site's tree and settings files come first and each record must be newer
 * than its machine's newest, a machine's first record needs a position,
 * and a step of 100 km/h or more is removed, counted, appended to the
 * outlier report and, with `ShowOutlierMessage`, shown. The record list is
 * held locked while it is rebuilt, so the render thread cannot insert in
 * between. Records whose machine or layer index lies beyond the tables are
 * kept (they are never shown). Planning data are loaded at the end.
 *
 * A file that cannot be opened or read leaves the block with the defaults
 * and without a job site (so that no save overwrites it) and is reported
 * through `hooks.ShowMessage`. A damaged file (one that leaves more than a
 * cut-off last record unread, or whose first record is no header) loaded
 * into the global block is
 * copied beside itself as "<name>.damaged-<date and time>" first, since the
 * open command rewrites the file with what could be read; the user is told
 * where the original is. So is a file written elsewhere that holds more
 * measuring points than a project takes. When that copy fails the file is
 * treated as unreadable. GUI thread, refused while recording.
 */
LoadOutcome LoadProjectFile(GlobalDataBlock& block, const SectionChoice& choice, LoadTarget target,
                            const ProjectCommandHooks& hooks);

/** \brief Loads a project into a block: with `namesGiven` the block's own job site and section, else what
 * the open dialog (`hooks.ChooseSection`) chooses.
 *
 * The global block (`globalData()`) is loaded as `LoadTarget::Global`, any
 * other as `LoadTarget::Temporary`. True when the file was read; false
 * (nothing changed) while recording, when the dialog is cancelled, or when
 * the file was unreadable. GUI thread.
 */
bool LoadProject(GlobalDataBlock& block, bool namesGiven, const ProjectCommandHooks& hooks);

/** \brief Loads arbitrary bytes as a section's project file of a job site under the home folder into a fresh
 *  block, as opening a project does; for fuzzing. Needs recording off. Returns 0.
 */
int FuzzProjectLoad(const uint8_t* data, std::size_t size);
