#pragma once

#include <QString>

#include <chrono>
#include <functional>

struct GlobalDataBlock;
struct MeasurementRecord;
struct SharedRuntimeState;
class AppendFile;

/** \brief The Online and recording switches of the main view, and the append of each processed record.
 *
 * Online lets the serial receiver build records; recording lets it store
 * them and keeps the section's project file and the job site's
 * rejected-records file open for appending. The switches run on the GUI
 * thread; the flags they set (`Online`, `Recording`, `StatusCountdown`) are
 * the shared atomics of `sharedRuntime()`, which the threads poll. The view
 * owns one instance, shows the check boxes from `online()`/`recording()`
 * after each switch (`Hooks::showState`) and calls the entries below.
 */
class OnlineRecording
{
public:
    /** \brief What the switches need of parts the view provides. */
    struct Hooks
    {
        //! Records in the record queue (`InsertListe`) now. Default: none.
        std::function<int()> queuedRecords;
        /** \brief Takes the queue's head record and processes it as the render thread does (list insert,
         * append to the open project file); false when the queue was empty. Default: none taken. */
        std::function<bool()> processQueuedRecord;
        //! Opens the layer choice (to set `CurrentLayer`). Default: nothing.
        std::function<void()> chooseLayer;
        //! Shows the two check boxes with their on or off icons. Default: nothing.
        std::function<void(bool online, bool recording)> showState;
        /** \brief Tells that recording did not start because the file at `path` (the project file or the
         * rejected-records file) cannot be opened for writing; called once the switch has ended. Default:
         * nothing. */
        std::function<void(const QString& path)> cannotRecord;
    };

    //! Seconds the status display keeps its online form after Online went off.
    static constexpr int OfflineCountdownSeconds = 15;
    //! A rejected-records file shorter than this has no header yet and is written anew.
    static constexpr qint64 RejectedHeaderMinimum = 4000;

    explicit OnlineRecording(GlobalDataBlock& data, SharedRuntimeState& runtime, AppendFile& projectFile,
                             AppendFile& rejectedFile);
    //! The program-wide data block, run-time state and the two program-wide files.
    OnlineRecording();

    void setHooks(Hooks hooks);
    /** \brief Longest wait for the render thread to take the next queued record before the switch takes the
     * rest itself; the records are written either way. */
    void setDrainTimeout(std::chrono::milliseconds timeout) { mDrainTimeout = timeout; }

    /** \brief Switches Online; switching it off first stops recording. Ignored while already running. */
    void ToggleOnline();
    /** \brief Switches recording: writes every queued record, closes the files and, when starting, opens
     * them again.
     *
     * The render thread normally empties the queue; when it takes no record
     * for the drain timeout (paused, busy or ended), the switch processes the
     * records that were queued itself, so none is lost by a time limit.
     */
    void ToggleRecording();
    /** \brief The Online check box: `ToggleOnline`, then the profile value "Last save mode". */
    void OnOnlineButton();
    /** \brief The Start check box (F4): `ToggleRecording`, then the profile value "Last save mode". */
    void OnStartButton();

    bool online() const;
    bool recording() const;

    /** \brief Appends a record the render thread took from the queue to the open project file.
     *
     * Nothing when the file is closed; a failed write adds
     * "SaveZeile-Exception\r\n" to the exception log. Render thread.
     */
    static void SaveZeile(const MeasurementRecord& record);

private:
    void showState();
    void writeLastSaveMode();
    void drainQueue();
    bool openFiles(QString& failedPath);
    void closeFiles();

    GlobalDataBlock& mData;
    SharedRuntimeState& mRuntime;
    AppendFile& mProjectFile;
    AppendFile& mRejectedFile;
    Hooks mHooks;
    std::chrono::milliseconds mDrainTimeout{2000};
};
