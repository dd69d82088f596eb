#pragma once

// Loading the geodetic library (or its stand-in) by file name for the tests.

#include "platform/geodll/GeoDll32.h"

#include <QFile>
#include <QString>

#include <dlfcn.h>

namespace geodlltest {

inline QString binFolder()
{
    return qEnvironmentVariable("DORV_TEST_BIN");
}

/** \brief One loaded copy of a library and its two functions; never unloaded, as the program does. */
struct GeoLibrary
{
    void* Handle = nullptr;
    GeoDllSetCoordAreaFunction SetCoordArea = nullptr;
    GeoDllCoordTransFunction CoordTrans = nullptr;

    explicit GeoLibrary(const QString& path)
    {
        Handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (Handle) {
            SetCoordArea = reinterpret_cast<GeoDllSetCoordAreaFunction>(::dlsym(Handle, "setcoordarea"));
            CoordTrans = reinterpret_cast<GeoDllCoordTransFunction>(::dlsym(Handle, "coordtrans"));
        }
    }

    template <typename T> T symbol(const char* name) const
    {
        return Handle ? reinterpret_cast<T>(::dlsym(Handle, name)) : nullptr;
    }

    /** \brief CoordTrans with the program's conventions: no source text, option 0. */
    int transform(double x, double y, uint16_t fromSystem, uint16_t fromDatum, double& outX, double& outY,
                  uint16_t toSystem, uint16_t toDatum, char** text = nullptr) const
    {
        return CoordTrans(x, y, nullptr, fromSystem, fromDatum, &outX, &outY, text, toSystem, toDatum, 0);
    }
};

/** \brief The real library of the build. */
inline const GeoLibrary& realLibrary()
{
    static const GeoLibrary library(binFolder() + QStringLiteral("/libGeoDll32.so"));
    return library;
}

} // namespace geodlltest
