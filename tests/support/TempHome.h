#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

/** \brief Points `DORV_HOME` (and `XDG_RUNTIME_DIR`) at a fresh temporary folder for its lifetime.
 *
 * The previous values come back when it is destroyed; the folder is removed.
 */
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return mDir.path(); }
    QString runtimePath() const { return mDir.path() + QStringLiteral("/run"); }
    /** \brief A path below the home folder. */
    QString file(const QString& relative) const { return mDir.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir mDir;
    QByteArray mOldHome;
    QByteArray mOldRuntime;
    bool mHadHome = false;
    bool mHadRuntime = false;
};
