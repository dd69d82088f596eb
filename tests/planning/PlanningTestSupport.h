#pragma once

// The geodetic library's binding as the program makes it, for planning's tests.

#include "planning/GeoLibrary.h"
#include "support/geodll_double/GeoDllDouble.h"

#include <QString>
#include <QStringList>

#include <dlfcn.h>

#include <memory>

namespace planningtest {

inline QString binFolder()
{
    return qEnvironmentVariable("DORV_TEST_BIN");
}

/** \brief A binding that loaded `folder` (below bin/, empty for bin/ itself); its messages are collected. */
struct BoundLibrary
{
    QStringList Messages;
    std::unique_ptr<GeoLibrary> Library;
    bool Loaded = false;

    explicit BoundLibrary(const QString& folder = {})
    {
        Library = std::make_unique<GeoLibrary>([this](const QString& m) { Messages << m; });
        Loaded = Library->Load(folder.isEmpty() ? binFolder() : binFolder() + QLatin1Char('/') + folder);
    }
};

/** \brief The stand-in's switches, reached through its own exports. */
struct DoubleControl
{
    GeoDllDoubleSetUnavailableFunction SetUnavailable = nullptr;
    GeoDllDoubleCallCountFunction CallCount = nullptr;
    GeoDllDoubleResetFunction Reset = nullptr;

    DoubleControl()
    {
        const QString path = binFolder() + QStringLiteral("/geodll_double/libGeoDll32.so");
        void* handle = ::dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        SetUnavailable = reinterpret_cast<GeoDllDoubleSetUnavailableFunction>(
            ::dlsym(handle, "geodlldouble_setunavailable"));
        CallCount =
            reinterpret_cast<GeoDllDoubleCallCountFunction>(::dlsym(handle, "geodlldouble_callcount"));
        Reset = reinterpret_cast<GeoDllDoubleResetFunction>(::dlsym(handle, "geodlldouble_reset"));
    }
};

} // namespace planningtest
