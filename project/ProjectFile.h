#pragma once

#include "core/SaveRecord.h"
#include "project/ProjectFileCodec.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFile;
struct GlobalDataBlock;
struct MachineEntry;
struct MeasurementRecord;
struct MeasuringPoint;

/** \brief What a file is: 0 cannot be opened, 1 anything else, 2 a binary project file, 3 UTF-16 text with FF
 * FE.
 *
 * A file under 2 bytes gives 1; a project file is one that starts with the
 * complete header record. The file is not kept open.
 */
int ProbeFileKind(const QString& path);

/** \brief Reads the save records of a file one after another, through a large buffer.
 *
 * A record cut short at the end ends the reading without an error;
 * `completeBytes()` then tells where the complete records end. The views
 * it returns stay valid until the next call of `next`.
 */
class ProjectFileReader
{
public:
    ProjectFileReader();
    ~ProjectFileReader();
    ProjectFileReader(const ProjectFileReader&) = delete;
    ProjectFileReader& operator=(const ProjectFileReader&) = delete;

    bool open(const QString& path);
    /** \brief The next complete record; false at the end, at a short tail or on a read error. */
    bool next(SaveRecordView& out);
    int64_t completeBytes() const { return mComplete; }
    /** \brief True when bytes after the last complete record were left unread (a record cut short). */
    bool truncatedTail() const { return mAtEnd && mFilled > mOffset; }
    bool readError() const { return mReadError; }

private:
    bool refill();

    std::unique_ptr<QFile> mFile;
    std::vector<unsigned char> mBuffer;
    std::size_t mFilled = 0;
    std::size_t mOffset = 0;
    int64_t mComplete = 0;
    bool mAtEnd = false;
    bool mReadError = false;
};

/** \brief Reads a whole project-format file by the reader rules into `content`.
 *
 * Measurement records go to `sink` when given, else into `content.Records`.
 * False when the file cannot be opened or a read failed; what was read
 * before stays in `content` either way.
 */
bool ReadProjectFile(const QString& path, ProjectFileCodec::Content& content,
                     ProjectFileCodec::ContentDecoder::RecordSink sink = {},
                     ProjectFileCodec::ContentDecoder::LayerHook layerHook = {});

/** \brief Outcome of a whole-file write. */
enum class ProjectWriteResult
{
    Written,
    EmptyPath,        //!< nothing to do
    OpenForAppending, //!< the file is open for appending (recording): refused, the project in memory keeps
                      //!< the change
    Failed            //!< the file could not be written; the old file is unchanged
};

/** \brief Writes a whole project file from a data block (comment, version, footers, end values, machines,
 * layers, palettes, measuring points, settings, records).
 *
 * Sets the block's version text to "2.0" first. The file is written beside
 * the target, synced and renamed over it, so a crash leaves the old or the
 * new file. The record list is walked under its lock. GUI thread.
 */
ProjectWriteResult WriteProject(GlobalDataBlock& data, const QString& path, bool withRecords,
                                bool withMachines);

/** \brief `<job-site folder>/Project/<section>.xqvx` of a data block; empty without a job site or section. */
QString ProjectFilePath(const GlobalDataBlock& data);
/** \brief `<job-site folder>/ErrorData/ErrorData.xqvx`; empty without a job site. */
QString RejectedRecordsFilePath(const GlobalDataBlock& data);

/** \brief The system's reason of the last `WriteProject` that failed (empty when it did not fail). GUI
 * thread.
 */
QString LastProjectWriteError();

/** \brief Hands a refused or failed save of `path` to the report hook (or, without one, the exception log).
 * Written and EmptyPath report nothing. GUI thread. */
void ReportSaveProblem(ProjectWriteResult result, const QString& path);

/** \brief Rewrites the open section's project file with records and machines inside a 120-second watchdog
 * budget.
 *
 * A refusal (the file is open for appending) or a failure goes to the
 * report hook once. GUI thread.
 */
ProjectWriteResult SaveProject(GlobalDataBlock& data);

/** \brief Hooks the project storage calls into what later parts of the program provide. */
struct ProjectStorageHooks
{
    //! Announces a time budget in seconds to the watchdog (0 ends it). Default: nothing.
    std::function<void(int seconds)> announceWatchdogBudget;
    /** \brief Tells the user that a save was refused or failed. Default: one line in the exception log.
     *
     * The view installs a message box here.
     */
    std::function<void(ProjectWriteResult result, const QString& path)> reportSaveProblem;
};
ProjectStorageHooks& projectStorageHooks();

// --- appending while recording -------------------------------------------------------------------

/** \brief Appends one whole save record to `OpenProjectFile` under its lock; false when it is closed or the
 * write failed.
 *
 * Every append to the section's file notes its outcome in `appendFailures()`,
 * so a full disk while recording is told to the user.
 *
 * Any thread: the render thread (measurements), the serial receiver
 * (machine entries) and the GUI thread (measuring points) all go through it.
 */
bool AppendSaveRecordToProjectFile(const SaveRecord& record);
/** \brief Appends a measurement record (type 17) to `OpenProjectFile`; false when closed or the write failed.
 */
bool AppendMeasurementToProjectFile(const MeasurementRecord& record);
/** \brief Appends a machine entry (type 7) to `OpenProjectFile`; false when closed or the write failed. */
bool AppendMachineEntryToProjectFile(const MachineEntry& entry);
/** \brief Appends a measuring point (type 15) to `OpenProjectFile`; false when closed or the write failed. */
bool AppendMeasuringPointToProjectFile(const MeasuringPoint& point);

/** \brief Appends a rejected measurement record (type 17) to `RejectedRecordsFile` when it is open.
 *
 * Returns false when the file is closed, a record would take it past `RejectedRecordsLimit()` or the write
 * failed. Serial receiver thread.
 */
bool WriteRejectedRecord(const MeasurementRecord& record);

/** \brief The bound of a rejected-records file in bytes: a recording run appends no record past it, and a
 * file that reached it is moved to "<name>.old" when recording starts. Sets a new bound (tests), returns the
 * one before. */
int64_t SetRejectedRecordsLimit(int64_t bytes);
/** \brief The bound of a rejected-records file in bytes (64 MiB unless set otherwise). */
int64_t RejectedRecordsLimit();
/** \brief True when a rejected-records file of `bytes` takes no further record within its bound. */
bool RejectedRecordsFull(int64_t bytes);
