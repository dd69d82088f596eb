#include "platform/SingleInstance.h"

#include "platform/DorvHome.h"

#include <QDir>
#include <QLockFile>

namespace platform {

QString SingleInstance::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir::cleanPath(runtime);
    return homeFolder();
}

SingleInstance::SingleInstance(const QString& mutexName)
{
    QString name = mutexName;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    mPath = runtimeFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
    mLock = std::make_unique<QLockFile>(mPath);
    mLock->setStaleLockTime(0); // only a dead owner makes the lock stale
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    if (!mHeld)
        mHeld = mLock->tryLock(0);
    return mHeld;
}

} // namespace platform
