/*
 * Swaps two environment variables for paths inside a temporary folder on construction and puts the
 * saved values back on destruction.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>

TempHome::TempHome() : mDir(QDir::tempPath() + QStringLiteral("/dorv-test-XXXXXX"))
{
    // `qgetenv` returns an empty array for an unset variable as well as an empty one, so this flag
    // decides between restoring and unsetting.
    mHadHome = qEnvironmentVariableIsSet("DORV_HOME");
    mOldHome = qgetenv("DORV_HOME");
    mHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    mOldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QDir().mkpath(runtimePath());
    QFile::setPermissions(runtimePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("DORV_HOME", mDir.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimePath().toLocal8Bit());
}

TempHome::~TempHome()
{
    if (mHadHome)
        qputenv("DORV_HOME", mOldHome);
    else
        qunsetenv("DORV_HOME");
    if (mHadRuntime)
        qputenv("XDG_RUNTIME_DIR", mOldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}
