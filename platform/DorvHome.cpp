/*
 * Answers where the program keeps its files, where its executable lies and who runs it, asking the
 * environment, Qt or the system.
 */
#include "platform/DorvHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString homeFolder()
{
    QString folder = qEnvironmentVariable("DORV_HOME");
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.dorv");
    // Cleaning drops a trailing slash, so callers can append "/name" to an ordinary folder.
    folder = QDir::cleanPath(folder);
    QDir().mkpath(folder);
    return folder;
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object (early start, plain tests) ask the kernel.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString userName()
{
    // Goes by the effective user ID; USER is the fallback when no account entry is found.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace platform
