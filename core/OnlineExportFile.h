#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <mutex>

class QFile;

/** \brief The rolling online-export file: UTF-16LE sentences without byte-order mark, with its row and second
 * counters.
 *
 * Owned by the main view. The render thread writes rows; the GUI thread
 * opens, rolls (every 600 s) and closes it. Every operation takes the
 * file's one lock; a caller that needs several steps as one (header,
 * sentence, row count, roll) holds `mutex()` around them, so a row lands
 * whole in one file. A new file never replaces an existing one: when the
 * time-stamped name is taken (two files within one second), "_2", "_3", ...
 * is put before ".txt". A file closed without rows is deleted.
 */
class OnlineExportFile
{
public:
    static constexpr int32_t MaxRows = 100;    //!< a file is rolled when its row count exceeds this
    static constexpr int32_t MaxSeconds = 600; //!< a file is rolled when its age exceeds this

    OnlineExportFile();
    ~OnlineExportFile();
    OnlineExportFile(const OnlineExportFile&) = delete;
    OnlineExportFile& operator=(const OnlineExportFile&) = delete;

    /** \brief The name a file opened at `time` gets: folder, job-site folder name, "_", section, "_OE_",
     * yyMMddhhmmss, ".txt".
     *
     * `folder` is the online-export folder (empty: the current directory); a
     * separator is added when it lacks one.
     */
    static QString FileNameFor(const QString& folder, const QString& siteFolder, const QString& sectionName,
                               const QDateTime& time);

    /** \brief Closes any open file and creates a new one; counters to 0. False (file stays closed) when it
     * cannot be created. */
    bool open(const QString& folder, const QString& siteFolder, const QString& sectionName,
              const QDateTime& time = QDateTime::currentDateTime());
    /** \brief Closes the file, deleting it when it holds no rows. */
    void close();
    /** \brief Closes the file (deleting it without rows) and opens the next one under the same naming. */
    bool roll(const QDateTime& time = QDateTime::currentDateTime());

    /** \brief One-second tick of the GUI timer: ages the open file and rolls it once it is older than 600 s.
     *
     * Returns true when the file was rolled.
     */
    bool tick(const QDateTime& time = QDateTime::currentDateTime());

    /** \brief Appends text as UTF-16LE and flushes; false when closed or when the write failed. */
    bool write(QStringView text);
    /** \brief Counts one data row; rolls the file once the count exceeds 100. Returns true when rolled. */
    bool countRow(const QDateTime& time = QDateTime::currentDateTime());

    bool isOpen() const;
    QString path() const;
    int32_t rows() const;
    int32_t seconds() const;

    /** \brief The online-export lock, for callers that need several steps as one. */
    std::recursive_mutex& mutex() const { return mLock; }

private:
    bool openLocked(const QDateTime& time);
    void closeLocked();

    mutable std::recursive_mutex mLock;
    std::unique_ptr<QFile> mFile;
    QString mFolder;
    QString mSiteFolder;
    QString mSectionName;
    int32_t mRows = 0;
    int32_t mSeconds = 0;
};
