#include "platform/SingleInstance.h"

#include "platform/DorvHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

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
    if (!acquirePrimary())
        return false;
    // A start whose environment names no runtime folder (a service, a job started by the system) holds its
    // lock in the home folder, so every start holds that one too: one started from the desktop meets it.
    const QString homeLock = homeFolder() + QLatin1Char('/') + QFileInfo(mPath).fileName();
    if (homeLock == mPath)
        return true;
    mHomeLock = std::make_unique<QLockFile>(homeLock);
    mHomeLock->setStaleLockTime(0);
    if (takeLock(*mHomeLock, homeLock) || mHomeLock->error() != QLockFile::LockFailedError) {
        if (!mHomeLock->isLocked())
            mHomeLock.reset(); // the home folder takes no file: the runtime folder's lock stands alone
        return true;
    }
    mHomeLock.reset();
    mLock->unlock();
    mHeld = false;
    return false;
}

bool SingleInstance::acquirePrimary()
{
    mHeld = takeLock(*mLock, mPath);
    if (!mHeld && mLock->error() != QLockFile::LockFailedError) {
        // No file can be made in the runtime folder (another user's, or read-only): the program would never
        // start. The home folder, which every start uses the same way, holds the lock instead.
        const QString fallback = homeFolder() + QLatin1Char('/') + QFileInfo(mPath).fileName();
        if (fallback != mPath) {
            mPath = fallback;
            mLock = std::make_unique<QLockFile>(mPath);
            mLock->setStaleLockTime(0);
            return acquirePrimary();
        }
    }
    return mHeld;
}

bool SingleInstance::takeLock(QLockFile& lock, const QString& path)
{
    if (lock.tryLock(0))
        return true;
    if (lock.error() == QLockFile::LockFailedError &&
        (isDamagedLock(lock, path) || isOtherMachinesLock(path))) {
        // Left empty or cut short (power lost while it was written): it names no owner, so none is alive.
        // Or written on another computer (a home folder copied from it): no instance there runs here.
        lock.removeStaleLockFile();
        return lock.tryLock(0);
    }
    return false;
}

bool SingleInstance::isDamagedLock(const QLockFile& lock, const QString& path)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    // A starter writes its lock right after creating it; one that young may be in that moment.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    return std::abs(age) > DamagedLockGraceMs;
}

bool SingleInstance::isOtherMachinesLock(const QString& path)
{
    // The owner's lines as the lock writes them: process, program, host name, machine id, boot id. Only
    // the machine id tells: a host name also changes on the same computer (while its instance runs).
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray machine = file.read(MaxLockFileBytes).split('\n').value(3).trimmed();
    const QByteArray ownMachine = QSysInfo::machineUniqueId();
    return !machine.isEmpty() && !ownMachine.isEmpty() && machine != ownMachine;
}

} // namespace platform
