#include "project/OnlineRecording.h"

#include "acquisition/ClientThread.h"
#include "acquisition/SerialReceiver.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "project/AppendFailures.h"
#include "project/AppendFile.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <thread>

OnlineRecording::OnlineRecording(GlobalDataBlock& data, SharedRuntimeState& runtime, AppendFile& projectFile,
                                 AppendFile& rejectedFile)
    : mData(data), mRuntime(runtime), mProjectFile(projectFile), mRejectedFile(rejectedFile)
{
}

OnlineRecording::OnlineRecording()
    : OnlineRecording(globalData(), sharedRuntime(), openProjectFile(), rejectedRecordsFile())
{
}

void OnlineRecording::setHooks(Hooks hooks)
{
    mHooks = std::move(hooks);
}

bool OnlineRecording::online() const
{
    return mRuntime.Online.load() != 0;
}

bool OnlineRecording::recording() const
{
    return mRuntime.Recording.load() != 0;
}

void OnlineRecording::showState()
{
    if (mHooks.showState)
        mHooks.showState(online(), recording());
}

void OnlineRecording::ToggleOnline()
{
    if (!TryTakeBusyFlag(mRuntime.OnlineToggleBusy, 1, 0))
        return;
    if (online()) {
        if (recording())
            ToggleRecording();
        mRuntime.Online.store(0);
        mRuntime.StatusCountdown.store(OfflineCountdownSeconds);
    } else {
        mRuntime.Online.store(1);
        mRuntime.StatusCountdown.store(0);
    }
    showState();
    ReleaseBusyFlag(mRuntime.OnlineToggleBusy);
}

void OnlineRecording::drainQueue()
{
    if (!mHooks.queuedRecords)
        return;
    // Wait while the render thread makes progress; the bound is on a stall, not on the whole drain.
    int left = mHooks.queuedRecords();
    auto lastProgress = std::chrono::steady_clock::now();
    while (left > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = mHooks.queuedRecords();
        if (now < left)
            lastProgress = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - lastProgress >= mDrainTimeout)
            break;
        left = now;
    }
    if (left <= 0)
        return;
    // What the render thread left goes to the file here, bounded by what is queued now.
    WriteExceptLog("ToggleRecording-QueueDrainedByTheSwitch\r\n");
    for (int n = mHooks.queuedRecords(); n > 0; --n)
        if (!mHooks.processQueuedRecord || !mHooks.processQueuedRecord())
            break;
    if (mHooks.queuedRecords() > 0)
        WriteExceptLog("ToggleRecording-QueueNotEmpty\r\n");
}

void OnlineRecording::closeFiles()
{
    mProjectFile.close();
    mRejectedFile.close();
}

bool OnlineRecording::openFiles(QString& failedPath)
{
    const QString projectPath = ProjectFilePath(mData);
    const QString rejectedPath = RejectedRecordsFilePath(mData);
    if (projectPath.isEmpty() || rejectedPath.isEmpty())
        return false;
    failedPath = projectPath;
    if (!mProjectFile.open(projectPath, AppendFile::OpenMode::MustExist))
        return false;
    appendFailures().reset();
    failedPath = rejectedPath;

    QDir().mkpath(QFileInfo(rejectedPath).absolutePath());
    // A file that takes no more within its bound is kept whole as "<name>.old", replacing an older one, and
    // begun anew.
    if (QFileInfo(rejectedPath).isFile() && RejectedRecordsFull(QFileInfo(rejectedPath).size()) &&
        std::rename(QFile::encodeName(rejectedPath).constData(),
                    QFile::encodeName(rejectedPath + QStringLiteral(".old")).constData()) != 0)
        WriteExceptLog("ToggleRecording-RejectedRecordsNotMovedAside\r\n");
    const QFileInfo rejected(rejectedPath);
    // A file below the size of a header with machines has none yet: it gets one, written whole.
    if (!rejected.exists() || rejected.size() < RejectedHeaderMinimum) {
        if (WriteProject(mData, rejectedPath, false, true) != ProjectWriteResult::Written) {
            closeFiles();
            return false;
        }
    }
    if (!mRejectedFile.open(rejectedPath, AppendFile::OpenMode::CreateIfMissing)) {
        closeFiles();
        return false;
    }
    failedPath.clear();
    return true;
}

void OnlineRecording::ToggleRecording()
{
    if (!TryTakeBusyFlag(mRuntime.RecordingToggleBusy, 1, 0))
        return;
    const bool wasRecording = recording();
    bool wanted = !wasRecording;
    // Cleared first, so the serial receiver stops storing while the files change; a partner's answer being
    // queued now is waited for, so that the drain below takes its records into the file, and so are the
    // meter's records being queued and a drum the receiver is adding, so that they reach the file.
    mRuntime.Recording.store(0);
    AwaitPartnerHandOvers();
    AwaitReceiverHandOver();
    AwaitReceiverDrumSetUp();
    if (mData.SiteFolder.isEmpty())
        wanted = false;
    if (wanted && !online())
        ToggleOnline();
    wanted = wanted && online();

    drainQueue();
    closeFiles();
    // Records whose append failed (a full disk) are in the list only: with nothing appending any more, the
    // file is written whole once, so that they are not lost when the program ends or another section opens.
    if (wasRecording && appendFailures().unsaved() && SaveProject(mData) == ProjectWriteResult::Written)
        appendFailures().saved();

    const auto layerValid = [this] {
        const int32_t layer = mData.SettingSlots.intAt(ProjectSettings::CurrentLayer);
        return layer >= 1 && layer < mData.LayerCount;
    };
    if (wanted && !layerValid()) {
        if (mHooks.chooseLayer)
            mHooks.chooseLayer();
        wanted = layerValid();
    }
    QString failedPath;
    if (wanted)
        wanted = openFiles(failedPath);

    mRuntime.Recording.store(wanted ? 1 : 0);
    showState();
    ReleaseBusyFlag(mRuntime.RecordingToggleBusy);
    // Told after the switch, so the state is whole while the message waits for the driver.
    if (!failedPath.isEmpty()) {
        WriteExceptLog("ToggleRecording-FileNotOpened\r\n");
        if (mHooks.cannotRecord)
            mHooks.cannotRecord(failedPath);
    }
}

void OnlineRecording::writeLastSaveMode()
{
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Last save mode"),
                                   QString::number(mRuntime.Recording.load() ? 1 : 0));
}

void OnlineRecording::OnOnlineButton()
{
    ToggleOnline();
    writeLastSaveMode();
}

void OnlineRecording::OnStartButton()
{
    ToggleRecording();
    writeLastSaveMode();
}

void OnlineRecording::SaveZeile(const MeasurementRecord& record)
{
    if (!openProjectFile().isOpen())
        return;
    if (!AppendMeasurementToProjectFile(record))
        WriteExceptLog("SaveZeile-Exception\r\n");
}
