#pragma once

// The model library as the map benchmarks bind it: copied from the program's
// folder and loaded as the program loads it.

#include "core/GraphicWindowState.h"
#include "mapview/CellModel.h"
#include "mapview/ModelBinding.h"
#include "platform/DorvHome.h"

#include <QFile>
#include <QTemporaryDir>

namespace benchdrive {

/** The bound model library; null without it. */
inline ModelBinding* BoundModel()
{
    static QTemporaryDir folder;
    static const bool copied = QFile::copy(platform::programFolder() + QStringLiteral("/libkvmod.so"),
                                           folder.filePath(QStringLiteral("libkvmod.so")));
    static ModelBinding binding([](const QString&) {});
    static const bool bound =
        copied && binding.LoadModelLibrary(folder.path()).State == ModelBinding::Status::Loaded;
    return bound ? &binding : nullptr;
}

/** A cell model as the view sets it up for a window of `type`: the compaction degree and priority call the
 * bound library. False when they need it and it is not there. */
inline bool SetUpModel(CellModel& model, int type)
{
    if (type != WindowTypes::CompactionDegree && type != WindowTypes::Priority)
        return true;
    ModelBinding* binding = BoundModel();
    if (!binding)
        return false;
    model.CallModel = [binding](ModelRecord& r) { return binding->CallModel(&r); };
    return true;
}

} // namespace benchdrive
