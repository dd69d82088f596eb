#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct SaveRecord;

/** \brief A project-format file held open for appending save records (the open section's file, the
 * rejected-records file).
 *
 * Opening first cuts a partial record off the end (left by a power loss or
 * a killed process), so every record appended after it is framed again;
 * the cut bytes are kept at the end of `CutTailPath`, since damage in the
 * middle of a file looks the same and has records behind it. When they
 * cannot be kept, a tail of a measurement record's size or more is not cut
 * and the open fails.
 * Each record is written whole in one call under the file's one lock and
 * reaches the system at once; a write that fails or comes short is cut off
 * again, so the file never holds a torn record. While the file is open a
 * small thread syncs it to the disk at least once a second when something
 * was written, and closing syncs it a last time.
 *
 * Any thread may append; open and close belong to the GUI thread.
 */
/** \brief Where opening an append file keeps the bytes it cut off: the file's absolute path with ".tail". */
QString CutTailPath(const QString& path);

class AppendFile
{
public:
    enum class OpenMode
    {
        MustExist,      //!< the section's project file: written whole before recording starts
        CreateIfMissing //!< the rejected-records file
    };

    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    /** \brief Opens `path` for appending and positions at the end of its last complete record; false on
     * failure. */
    bool open(const QString& path, OpenMode mode);
    /** \brief Syncs and closes; nothing when closed. */
    void close();
    bool isOpen() const;
    /** \brief Absolute path of the open file; empty when closed. */
    QString path() const;
    /** \brief Bytes of complete records in the file (the append position); 0 when closed. */
    int64_t size() const;
    /** \brief Bytes cut off the end when the file was opened. */
    int64_t tailCut() const;

    /** \brief Appends one record whole; false when the file is closed or the write failed (nothing of it
     * stays). */
    bool append(const SaveRecord& record);
    /** \brief Appends an already framed record (3 + length bytes). */
    bool appendFrame(const unsigned char* frame, std::size_t size);

    /** \brief The system's error number of the last append that failed (0: none yet). */
    int lastError() const;

    /** \brief Syncs the file's data to the disk now; false when closed or the sync failed. */
    bool sync();

    /** \brief How long written data may stay unsynced; one second unless a test asks otherwise. */
    void setSyncInterval(std::chrono::milliseconds interval);

private:
    void syncLoop();
    void stopSyncThread();

    mutable std::mutex mLock; //!< the file's one lock: held for a whole record, open and close
    int mFd = -1;
    QString mPath;
    int64_t mEnd = 0;
    int64_t mTailCut = 0;
    int mLastError = 0;
    bool mDirty = false;

    std::chrono::milliseconds mSyncInterval{1000};
    std::thread mSyncThread;
    std::condition_variable mSyncWake;
    bool mSyncStop = false;
};

/** \brief The program's one `OpenProjectFile`: the open section's project file, open exactly while recording.
 */
AppendFile& openProjectFile();
/** \brief The program's one `RejectedRecordsFile`: the job site's rejected-records file, open exactly while
 * recording. */
AppendFile& rejectedRecordsFile();

/** \brief Length of the complete records at the start of a project-format file; -1 when it cannot be read. */
int64_t CompleteRecordBytes(const QString& path);
