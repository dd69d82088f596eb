#pragma once

#include "core/ModelRecord.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/** \brief The program's binding of the compaction model library "libkvmod.so".
 *
 * The main view owns one and binds it once at construction
 * (`LoadModelLibrary`); the map windows' cell model (render thread) and the
 * section chart, point analysis, pass history and text dump (GUI thread) all
 * go through `CallModel`. The library keeps process-wide state without locks,
 * so every call runs under one program-wide lock. The library is never
 * unloaded. The callers keep their own fallback for a result other than 0.
 */
class ModelBinding
{
public:
    static constexpr const char* LibraryFileName = "libkvmod.so";
    static constexpr const char* EntryName = "DLLModell_stdcall";

    enum class Status
    {
        NotLoaded, //!< `LoadModelLibrary` has not run
        Loaded,    //!< library and entry bound
        FileNotLoaded,
        EntryMissing,
    };

    /** \brief What binding found; `Message` is the text the user sees, empty when bound. */
    struct LoadResult
    {
        Status State = Status::NotLoaded;
        QString Message;
        QString Detail;          //!< the loader's own explanation, for the developer's log
        bool TestCallOk = false; //!< the test record came back with error number 0
        int32_t Version = 0;
    };

    /** \brief Shows a binding failure to the user (the view: a message box with OK and the application's
     * name). */
    using MessageHook = std::function<void(const QString& message)>;

    explicit ModelBinding(MessageHook hook = {});
    ~ModelBinding() = default;
    ModelBinding(const ModelBinding&) = delete;
    ModelBinding& operator=(const ModelBinding&) = delete;

    /** \brief Binds the library once: makes `programFolder` the current folder (where the library keeps its
     * settings file and call log), loads the library from there by absolute path, binds its entry and makes
     * the test call.
     *
     * A failure calls the message hook once with the message and is also
     * returned; the program then runs without the model. A second call
     * returns the first call's result without binding again. GUI thread,
     * before any thread that calls the model runs.
     */
    LoadResult LoadModelLibrary(const QString& programFolder);
    /** \brief `LoadModelLibrary` with the running program's own folder. */
    LoadResult LoadModelLibrary();

    /** \brief Calls the model with `record` (at least 23 fields) under the model lock.
     *
     * Returns -1 without touching the record when the library is not bound
     * and when the library throws; 0 when this call computed field 20; else
     * the record's error number after the call. The library's failure count (field 21) is never reset,
     * so a call failed only when it grew that count: the binding keeps the
     * count it last saw, under the same lock, so that another caller's
     * failure between two calls counts for neither. Field 21 keeps the
     * library's value. Any thread.
     */
    int32_t CallModel(ModelRecord* record);
    /** \brief The same for a plain block of at least 23 fields. */
    int32_t CallModel(int32_t* record);

    /** \brief 1 when the library was loaded and its entry found, else 0. */
    int32_t modelLoaded() const { return ModelLoaded.load(); }
    /** \brief Field 22 of the test call; 0 until a test call succeeded. */
    int32_t modelVersion() const { return ModelVersion.load(); }
    /** \brief The result of the binding. */
    LoadResult loadResult() const;

    /** \brief The record of the start-up test call. */
    static ModelRecord TestRecord();

    /** \brief The one program-wide lock of the model library's calls. */
    static std::mutex& modelLock();

    //! Mean pass count x 100 of the area of the map windows' last model call (render thread).
    int32_t MeanPassesX100 = 0;
    //! The record of the map windows' model calls (render thread).
    ModelRecord ModelInput;

private:
    using EntryFunction = int32_t (*)(int32_t* record);
    static constexpr int32_t RecallInput = -1; //!< field 0 of a call that asks for the last outputs

    void report(const QString& message) const;

    MessageHook mHook;
    std::atomic<int32_t> ModelLoaded{0};
    std::atomic<int32_t> ModelVersion{0};
    void* ModelModule = nullptr;
    EntryFunction ModelEntry = nullptr;
    int32_t mFailureCount = 0; //!< the library's count after the last computing call (model lock)
    LoadResult mResult;
};
