#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace platform {

/** \brief A program-wide lock held for the life of the process, standing in for a named mutex.
 *
 * The lock is a file in the runtime folder (`XDG_RUNTIME_DIR`, else the
 * program's home folder; the home folder also when no file can be made in
 * the runtime folder) with a plain name made from the mutex's name. A lock left by a process
 * that died is taken over, and so is one that names no owner (empty or damaged) once it is older
 * than `DamagedLockGraceMs`.
 */
class SingleInstance
{
public:
    explicit SingleInstance(const QString& mutexName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /** \brief Takes the lock; false when another live process holds it (or the file cannot be made in either
     * folder). */
    bool tryAcquire();
    //! Age after which a lock file naming no owner counts as left behind.
    static constexpr qint64 DamagedLockGraceMs = 5000;
    bool isHeld() const { return mHeld; }
    QString lockFilePath() const { return mPath; }

    static QString runtimeFolder();
    /** \brief The lock file's plain name for a mutex name: letters, digits, "-" and "_", ending in ".lock".
     */
    static QString lockFileName(const QString& mutexName);

private:
    bool isDamagedLock() const;

    QString mPath;
    std::unique_ptr<QLockFile> mLock;
    bool mHeld = false;
};

} // namespace platform
