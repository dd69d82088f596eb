#include "platform/SingleInstance.h"

#include "platform/DorvHome.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <cstdlib>

namespace platform {

QString SingleInstance::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir::cleanPath(runtime);
    return homeFolder();
}

QString SingleInstance::lockFileName(const QString& mutexName)
{
    // Letters, digits and "-" of the name; every other run of characters becomes one "_".
    QString name;
    for (const QChar c : mutexName) {
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-'));
        if (plain)
            name += c;
        else if (!name.isEmpty() && !name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
    }
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("instance") : name) + QStringLiteral(".lock");
}

SingleInstance::SingleInstance(const QString& mutexName)
{
    mPath = runtimeFolder() + QLatin1Char('/') + lockFileName(mutexName);
    mLock = std::make_unique<QLockFile>(mPath);
    mLock->setStaleLockTime(0); // only a dead owner makes the lock stale
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    if (mHeld)
        return true;
    mHeld = mLock->tryLock(0);
    if (!mHeld && mLock->error() == QLockFile::LockFailedError && isDamagedLock()) {
        // Left empty or cut short (power lost while it was written): it names no owner, so none is alive.
        mLock->removeStaleLockFile();
        mHeld = mLock->tryLock(0);
    }
    if (!mHeld && mLock->error() != QLockFile::LockFailedError) {
        // No file can be made in the runtime folder (another user's, or read-only): the program would never
        // start. The home folder, which every start uses the same way, holds the lock instead.
        const QString fallback = homeFolder() + QLatin1Char('/') + QFileInfo(mPath).fileName();
        if (fallback != mPath) {
            mPath = fallback;
            mLock = std::make_unique<QLockFile>(mPath);
            mLock->setStaleLockTime(0);
            return tryAcquire();
        }
    }
    return mHeld;
}

bool SingleInstance::isDamagedLock() const
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (mLock->getLockInfo(&pid, &host, &app))
        return false;
    // A starter writes its lock right after creating it; one that young may be in that moment.
    const QFileInfo info(mPath);
    if (!info.isFile())
        return false;
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    return std::abs(age) > DamagedLockGraceMs;
}

} // namespace platform
