#include "mapview/ModelBinding.h"

#include "platform/DorvHome.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <dlfcn.h>
#include <iterator>

namespace {

// Shown as they are; the "%u" carries the loader's error code.
const char* const FileMessage = "Datei \"%1\" konnte nicht geladen werden. Fehlerkode = %2.";
const char* const FunctionMessage = "Funktion \"%1\" konnte nicht geladen werden. Fehlerkode = %2.";

QString dlerrorText()
{
    const char* text = ::dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

ModelBinding::ModelBinding(MessageHook hook) : mHook(std::move(hook)) {}

std::mutex& ModelBinding::modelLock()
{
    static std::mutex lock;
    return lock;
}

ModelRecord ModelBinding::TestRecord()
{
    ModelRecord r;
    const int32_t fields[] = {840, 1, 200, 30, 0, 2, 0, 1, 0, 0, 50, 100, 1, 1680, 1200, 4750, 840};
    for (int i = 0; i < int(std::size(fields)); ++i)
        r[i] = fields[i];
    return r;
}

void ModelBinding::report(const QString& message) const
{
    if (mHook)
        mHook(message);
    else
        qWarning().noquote() << message;
}

ModelBinding::LoadResult ModelBinding::loadResult() const
{
    std::lock_guard lock(modelLock());
    return mResult;
}

ModelBinding::LoadResult ModelBinding::LoadModelLibrary()
{
    return LoadModelLibrary(platform::programFolder());
}

ModelBinding::LoadResult ModelBinding::LoadModelLibrary(const QString& programFolder)
{
    {
        std::lock_guard lock(modelLock());
        if (mResult.State != Status::NotLoaded)
            return mResult;
    }
    LoadResult result;
    ModelVersion = 0;

    // The library reads its settings file and writes its call log in the
    // current folder; keep both beside the program.
    QDir::setCurrent(programFolder);
    const QString path = QDir(programFolder).absoluteFilePath(QString::fromLatin1(LibraryFileName));

    // Only a regular file goes to the loader: at a pipe in its place it would wait for a writer, and the
    // program would never start.
    const QFileInfo file(path);
    const bool noLibraryFile = file.exists() && !file.isFile();
    ::dlerror();
    errno = 0;
    void* module =
        noLibraryFile ? nullptr : ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const int loadError = errno;
        const int code = !file.exists() ? ENOENT : (noLibraryFile || loadError == 0 ? ENOEXEC : loadError);
        result.State = Status::FileNotLoaded;
        result.Detail = noLibraryFile ? QStringLiteral("%1: not a regular file").arg(path) : dlerrorText();
        result.Message = QString::fromUtf8(FileMessage).arg(QString::fromLatin1(LibraryFileName)).arg(code);
        {
            std::lock_guard lock(modelLock());
            mResult = result;
        }
        qWarning().noquote() << "Model library not loaded:" << result.Detail;
        report(result.Message);
        return result;
    }

    ::dlerror();
    void* entry = ::dlsym(module, EntryName);
    if (!entry) {
        result.State = Status::EntryMissing;
        result.Detail = dlerrorText();
        result.Message = QString::fromUtf8(FunctionMessage).arg(QString::fromLatin1(EntryName)).arg(ENOENT);
        {
            std::lock_guard lock(modelLock());
            ModelModule = module; // stays loaded, as the library is never unloaded
            mResult = result;
        }
        qWarning().noquote() << "Model library entry missing:" << result.Detail;
        report(result.Message);
        return result;
    }

    {
        std::lock_guard lock(modelLock());
        ModelModule = module;
        ModelEntry = reinterpret_cast<EntryFunction>(entry);
        ModelLoaded = 1;
        result.State = Status::Loaded;
        mResult = result;
    }

    ModelRecord test = TestRecord();
    if (CallModel(&test) == 0) {
        ModelVersion = test[ModelRecord::Version];
        result.TestCallOk = true;
        result.Version = ModelVersion;
    }
    std::lock_guard lock(modelLock());
    mResult = result;
    return result;
}

int32_t ModelBinding::CallModel(ModelRecord* record)
{
    return record ? CallModel(record->Fields) : -1;
}

int32_t ModelBinding::CallModel(int32_t* record)
{
    std::lock_guard lock(modelLock());
    if (ModelLoaded.load() == 0 || !ModelEntry || !record)
        return -1;
    // A recall computes nothing: it hands back the last call's fields as they were.
    const bool recall = record[ModelRecord::VerdIn] == RecallInput;
    try {
        ModelEntry(record);
    } catch (...) {
        // The library is foreign code: what it throws fails this call here instead of ending the calling
        // thread (at the program's start, the program).
        return -1;
    }
    const int32_t count = record[ModelRecord::Fehlernr];
    if (recall)
        return count;
    const bool failed = count != mFailureCount;
    mFailureCount = count;
    if (!failed)
        return 0;
    return count != 0 ? count : -1; // a count that wrapped to 0 still reports this failure
}
