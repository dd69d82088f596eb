/*
 * Loads the geodetic library, binds its two functions by name and passes calls on to them. Load
 * comes first, then SetCoordArea, then CoordTrans from the threads that need it. An atomic flag
 * decides whether calls go through, and a mutex keeps them one at a time. A failed SetCoordArea
 * lowers the flag, and nothing here raises it again once the module is loaded.
 */
#include "planning/GeoLibrary.h"

#include "platform/TextFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

namespace {

// The system's last error code at the moment of a failure, as the messages show it.
unsigned lastErrorCode()
{
    // An unset errno is replaced by 2, so a load failure is not shown with code 0.
    return errno != 0 ? static_cast<unsigned>(errno) : 2u;
}

} // namespace

GeoLibrary::GeoLibrary(MessageHook hook) : mHook(std::move(hook)) {}

void GeoLibrary::show(const QString& message) const
{
    qWarning().noquote() << message;
    if (mHook)
        mHook(message);
}

bool GeoLibrary::Load(const QString& folder)
{
    // A loaded module is not loaded again; the call just reports whether both functions were
    // bound. After a failed dlopen the handle is still null, so another call tries again.
    if (mModule)
        return bound();
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(FileName));
    // Only a regular file goes to the loader: at a pipe in its place it would wait for a writer.
    const QFileInfo file(path);
    const bool noLibraryFile = file.exists() && !file.isFile();
    errno = 0;
    mModule = noLibraryFile ? nullptr : ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!mModule) {
        const unsigned code = noLibraryFile ? static_cast<unsigned>(ENOEXEC) : lastErrorCode();
        show(QStringLiteral("Datei \"%1\" konnte nicht geladen werden. Fehlerkode = %2.")
                 .arg(QString::fromLatin1(FileName))
                 .arg(code));
        return false;
    }
    mAvailable.store(true);
    // dlsym knows no types, so the function pointer types in the header must match the library's
    // real signatures.
    mSetCoordArea = reinterpret_cast<SetCoordAreaFn>(::dlsym(mModule, "setcoordarea"));
    if (!mSetCoordArea) {
        mAvailable.store(false);
        show(
            QStringLiteral("Funktion \"SetCoordArea\" konnte nicht geladen werden. Fehlerkode = %1.").arg(2));
        return false;
    }
    mCoordTrans = reinterpret_cast<CoordTransFn>(::dlsym(mModule, "coordtrans"));
    if (!mCoordTrans) {
        mAvailable.store(false);
        show(QStringLiteral("Funktion \"CoordTrans\" konnte nicht geladen werden. Fehlerkode = %1.").arg(2));
        return false;
    }
    return true;
}

bool GeoLibrary::SetCoordArea(int32_t area)
{
    if (!mAvailable.load() || !mSetCoordArea)
        return false;
    std::lock_guard g(mCallLock);
    errno = 0;
    const bool ok = mSetCoordArea(area) != 0;
    if (!ok) {
        mSetCoordAreaError = static_cast<unsigned>(errno);
        mAvailable.store(false);
    }
    return ok;
}

void GeoLibrary::ShowSetCoordAreaFailure() const
{
    show(
        QStringLiteral("Funktion \"SetCoordArea\" fehlgeschlagen. Fehlerkode = %1.").arg(mSetCoordAreaError));
}

bool GeoLibrary::CoordTrans(double sourceX, double sourceY, uint16_t sourceSystem, uint16_t sourceDatum,
                            double& targetX, double& targetY, QString& targetText, uint16_t targetSystem,
                            uint16_t targetDatum)
{
    // Cleared before the checks, so a refused call leaves the text empty, while targetX and
    // targetY keep their values.
    targetText.clear();
    if (!mAvailable.load() || !mCoordTrans)
        return false;
    std::lock_guard g(mCallLock);
    // The library writes into copies, so values from a failed call do not reach the caller.
    double x = targetX;
    double y = targetY;
    char* text = nullptr;
    const bool ok = mCoordTrans(sourceX, sourceY, nullptr, sourceSystem, sourceDatum, &x, &y, &text,
                                targetSystem, targetDatum, 0) != 0;
    if (!ok)
        return false;
    targetX = x;
    targetY = y;
    if (text) // the library keeps the text; copy it at once
        targetText =
            platform::fromWindows1252(QByteArrayView(text, static_cast<qsizetype>(std::strlen(text))));
    return true;
}
