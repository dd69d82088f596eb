// The main view's start-up, shutdown, timers and the wiring of the
// subsystems it drives (the switchboard's other half lives in DorvView.cpp).
#include "app/DorvView.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/CommunicationThread.h"
#include "acquisition/MeterStatus.h"
#include "acquisition/ReceiverStatus.h"
#include "acquisition/RecordListInsert.h"
#include "acquisition/SerialReceiver.h"
#include "app/CommandIcons.h"
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/ExportCommands.h"
#include "app/MeasuringPointCommands.h"
#include "app/PrintCommands.h"
#include "app/LegendCommands.h"
#include "app/MainFrm.h"
#include "app/NetworkCommands.h"
#include "app/ProjectCommands.h"
#include "app/AnalysisCommands.h"
#include "app/ShellDialogs.h"
#include "app/SiteCommands.h"
#include "app/StorageMessages.h"
#include "app/Watchdog.h"
#include "app/controls/Achse.h"
#include "app/controls/ColorLabel.h"
#include "app/controls/DorvGrafik.h"
#include "app/dialogs/FehlertextDlg.h"
#include "app/dialogs/FilterDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/ProjectUnits.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "export/OnlineExport.h"
#include "mapview/MapRenderer.h"
#include "mapview/ModelBinding.h"
#include "mapview/RecordsAtPoint.h"
#include "mapview/RecolourThread.h"
#include "mapview/RenderThread.h"
#include "planning/BackgroundMaps.h"
#include "planning/GeoLibrary.h"
#include "planning/GeolineSet.h"
#include "platform/DorvHome.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "project/AppendFile.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectKey.h"
#include "project/ProjectOpening.h"
#include "texts/SectionedText.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <thread>

using namespace Cmd;

namespace {

// Builds the view's working parts and carries them from start to shutdown. wireSubsystems creates
// the objects and fills the hook tables; OnInitialUpdate resets the shared state, starts the
// worker threads and timers and posts the file-open command; OnDestroy stops them in a fixed order
// before the destructor saves. In between, queued records reach ProcessRecord from the render
// thread, or from the recording switch while it empties the queue, and are listed, saved and
// exported there. The threads and the view signal each other through the flags in
// SharedRuntimeState, while the filter and the record list are guarded by the record store's lock.
constexpr uint32_t kFrameRed = 0x000000FF; // 0x00BBGGRR
const QString kSettings = QStringLiteral("Settings");

// Bounded waits of the shutdown; each logs when it runs out.
constexpr auto kSwitchWait = std::chrono::seconds(10);
constexpr auto kThreadWait = std::chrono::seconds(10);

// Polls until the condition holds or the limit has passed. The condition is tested before the
// clock, so one that already holds returns without sleeping, and a timeout may come about one step
// late. The calling thread handles no events meanwhile, so the condition must not depend on a
// posted call.
template <typename Pred>
bool waitFor(Pred done, std::chrono::milliseconds limit, std::chrono::milliseconds step)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

/** The form's status controls, as the serial receiver's status refresh sees them. */
class ViewStatusControls final : public StatusControls
{
public:
    explicit ViewStatusControls(CDorvView& view) : mView(view) {}
    void setControlShown(int id, bool shown) override
    {
        // Acts only on a difference, so a status refresh that changes nothing leaves the widget
        // alone. An unknown id is ignored.
        if (QWidget* w = mView.control(id); w && w->isVisible() != shown)
            w->setVisible(shown);
    }
    bool isControlShown(int id) const override
    {
        const QWidget* w = mView.control(id);
        // Asks for the control's own hidden flag: isVisible() would also be false while merely the
        // form around it is not on screen.
        return w && !w->isHidden();
    }
    void setControlText(int id, const QString& text) override
    {
        // An id that names no QLabel is ignored, and an unchanged text is not set again.
        if (auto* label = qobject_cast<QLabel*>(mView.control(id)); label && label->text() != text)
            label->setText(text);
    }

private:
    CDorvView& mView;
};

} // namespace

// --- Construction and wiring --------------------------------------------------------------------

void CDorvView::wireSubsystems()
{
    // The model library is loaded once, by the view's construction; it stays loaded.
    Model = std::make_unique<ModelBinding>([this](const QString& m) { showMessage(m); });
    Model->LoadModelLibrary();
    // The order matters: wireBackgroundMaps uses the Renderer made here, and it wraps the
    // ApplyPlanningEdit hook it finds. A handler for the other planning edits that is simply
    // assigned afterwards would cut off the map edits.
    wireRendering();
    wireMapTools();
    wireBackgroundMaps();
    GeoLib = std::make_unique<GeoLibrary>([this](const QString& m) { showMessage(m); });
    wireCoordinateSystems();

    AcquisitionHooks& acq = acquisitionHooks();
    // These hooks are reached from outside the view and can outlive it. The ones tied to this
    // view, this one and the filter step below, are emptied again in the destructor.
    acq.setPostCommand([this](int id) { PostCommand(id); });
    acq.setSaveRejectedRecord([](const MeasurementRecord& r) { WriteRejectedRecord(r); });
    acq.setAppendMachineEntry([](const MachineEntry& e) { AppendMachineEntryToProjectFile(e); });
    acq.setEndWerteUmrechnen(FilterStepWith(Filter));

    OnlineRecording::Hooks switches;
    // A record the render thread has taken is not written yet: the switch waits for it too.
    switches.queuedRecords = [] { return InsertListe().pending(); };
    // A second consumer of the queue beside the render thread: the recording switch uses it to
    // work off waiting records itself. False means that no record could be taken.
    switches.processQueuedRecord = [this] {
        MeasurementRecord record;
        if (!InsertListe().takeHead(record))
            return false;
        // A record without a positive time is taken off the queue but not processed; true is still
        // returned, so the caller goes on to the next one.
        if (record.Time > 0)
            ProcessRecord(record);
        return true;
    };
    switches.chooseLayer = [this] { SelectLayer(); };
    switches.showState = [this](bool online, bool recording) { showSwitchState(online, recording); };
    switches.cannotRecord = [this](const QString& path) {
        showMessage(QStringLiteral("Die Aufzeichnung wurde nicht gestartet: Die Datei \"%1\" kann nicht zum "
                                   "Schreiben geöffnet werden.")
                        .arg(path));
    };
    OnlineSwitches.setHooks(std::move(switches));

    // Set only when empty, so a function installed before this wiring is kept.
    if (!Hooks.ApplyFilterToAll)
        Hooks.ApplyFilterToAll = [this] { ApplyFilterToAll(); };
    Hooks.SetEinheitenTexte = [] { SetEinheitenTexte(globalData()); };
    Hooks.CloseDiagnosticLogs = [this] { CloseDiagnosticLogs(); };
    Hooks.OpenDiagnosticLogs = [this] { OpenDiagnosticLogs(); };
    Hooks.RunFilterDialog = [this] {
        // The render thread reads the filter per record under the record-list lock: the dialog edits a
        // copy, and the finished copy replaces the filter whole under that lock.
        FilterSettings edited;
        {
            std::lock_guard lock(globalData().RecordStore.Lock);
            edited = Filter;
        }
        // The dialog runs without the lock, so the render thread can go on filtering with the old
        // settings while it is open. Cancelling leaves Filter untouched.
        CFilterDlg dlg(edited, globalData(), sharedRuntime().ExpertMode.load() != 0, this);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        std::lock_guard lock(globalData().RecordStore.Lock);
        Filter = std::move(edited);
        return true;
    };
    Hooks.ResetPreparedStatusTexts = [](const QString& gps) {
        receiverStatus().update([&](ReceiverStatus& s) {
            s.PositionText = gps;
            s.FrontVibrationText.clear();
            s.RearVibrationText.clear();
            s.SpeedText.clear();
        });
    };
    Hooks.GeoLibAvailable = [this] { return GeoLib && GeoLib->available(); };
    // The returned pointer is only borrowed: mComm owns the thread object. Null means that the
    // thread did not start.
    Hooks.StartCommunicationThread = [this]() -> CommunicationLogHost* {
        mComm = std::make_unique<CCommunicationThread>();
        // Connected before start(), so that a receiver exists for whatever the thread reports
        // first.
        ConnectCommunicationThread(*this, *mComm);
        if (mComm->start())
            return mComm.get();
        mComm.reset();
        return nullptr;
    };
    Hooks.QuitCommunicationThread = [this] {
        // Stops the thread but keeps the object, so pointers to it stay valid until mComm goes.
        if (mComm)
            mComm->stopAndWait();
    };
    InstallNetworkCommands(*this);
    InstallShellDialogs(*this);
    InstallAnalysisCommands(*this);
    InstallLegendCommands(*this);
    InstallSiteCommands(*this);

    InstallProjectCommands(*this);
    wireGeolines();
    InstallExportCommands(*this);
    InstallMeasuringPointCommands(*this);
    InstallPrintCommands(*this);
    // The project hooks can outlive this view. The QPointer turns null with the view, so
    // DisplayFilter then answers null instead of pointing into a destroyed object.
    const QPointer<CDorvView> self(this);
    projectCommandHooks().DisplayFilter = [self]() -> FilterSettings* {
        return self ? &self->Filter : nullptr;
    };
    Hooks.SetupDataFolders = [] { SetupDataFolders(projectCommandHooks().AskYesNo); };
    Hooks.ResetProjectDefaults = [] { ResetProjectDefaults(globalData(), projectCommandHooks()); };
    Hooks.WriteProjectInfo = [this] { WriteProjectInfo(globalData(), &Filter); };

    SetCommandHandler(ID_ONLINE, [this] { OnlineSwitches.ToggleOnline(); });
    SetCommandHandler(IDC_ONLINE_BTN, [this] { OnlineSwitches.OnOnlineButton(); });
    SetCommandHandler(ID_RECORDING, [this] { OnlineSwitches.ToggleRecording(); });
    SetCommandHandler(IDC_START_BTN, [this] { OnlineSwitches.OnStartButton(); });
    SetCommandHandler(IDC_QLM_STATUS, [this] { OnQlmStatus(); });
    SetCommandHandler(IDC_FEHLER_ICON, [this] { OnFehlerIcon(); });
    SetCommandHandler(IDC_WARNUNG_ICON, [this] { OnFehlerIcon(); });

    // Both timers are only created here. OnInitialUpdate starts them, after most of the state
    // their handlers read has been reset.
    mTimer100 = new QTimer(this);
    connect(mTimer100, &QTimer::timeout, this, &CDorvView::OnTimer100);
    mTimer1s = new QTimer(this);
    connect(mTimer1s, &QTimer::timeout, this, &CDorvView::OnTimer1s);
}

void CDorvView::showMessage(const QString& text)
{
    // exec() keeps the caller here until the box is closed, but events go on being handled
    // meanwhile, so other handlers of the view can run before this returns.
    QMessageBox box(QMessageBox::Warning,
                    QApplication::applicationName().isEmpty() ? QStringLiteral("Dorv")
                                                              : QApplication::applicationName(),
                    text, QMessageBox::Ok, this);
    // The texts carry file names and library messages: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void CDorvView::showSwitchState(bool online, bool recording)
{
    if (!online) // the machine's position is no longer followed
        for (DorvGrafik* canvas : Grafik)
            if (canvas)
                canvas->setMachineCross(std::nullopt);
    // The cast is not checked at run time, so the id has to name a QPushButton. A control that
    // does not exist stays null and is skipped.
    if (auto* b = static_cast<QPushButton*>(control(IDC_ONLINE_BTN))) {
        b->setChecked(online);
        b->setIcon(ButtonIcon(online ? 234 : 227));
    }
    if (auto* b = static_cast<QPushButton*>(control(IDC_START_BTN))) {
        b->setChecked(recording);
        b->setIcon(ButtonIcon(recording ? 233 : 226));
    }
}

// --- Start-up -----------------------------------------------------------------------------------

void CDorvView::OnInitialUpdate()
{
    // Start-up runs once per view. mStarted also tells OnDestroy and the destructor whether there
    // is anything to stop and save.
    if (mStarted)
        return;
    mStarted = true;
    SharedRuntimeState& rt = sharedRuntime();
    GlobalDataBlock& g = globalData();
    const QStringList arguments = App ? App->arguments() : QCoreApplication::arguments();

    if (QWidget* lamp = control(1532))
        lamp->show();
    rt.AcknowledgedStatus = 0;
    rt.ErrorDialogPending = 0;
    PointAnalysis.Active = 0;
    Section.SectionValid = 0;

    // Data folders, then the geodetic library (which restores the current folder first).
    platform::AddSystemSerialDevices();
    platform::AddSerialLinks();
    if (Hooks.SetupDataFolders)
        Hooks.SetupDataFolders();
    // The start options are applied three times in this method, each time after steps that may
    // have overwritten a value they set. Applying them must therefore be harmless to repeat.
    ApplyStartOptions(arguments);
    LoadGeoLibrary();

    g.SettingSlots.setInt(ProjectSettings::SplitScreen, 1);
    g.SettingSlots.setInt(ProjectSettings::ZoomSynchron, 1);
    rt.ActiveWindow = 0;
    CurrentMap = -1;
    // Both windows start with a rotation of 270 degrees, held in radians (about 4.712).
    for (int w = 0; w < 2; ++w)
        ::windowState(w).View.Rotation = 3.0 * std::numbers::pi / 2.0;

    rt.ExpertMode = 0;
    rt.BarsShown = 1;
    static_cast<QPushButton*>(control(IDC_MENU_AUS_BTN))->setIcon(ButtonIcon(223));
    ShowStationNames = 1;
    rt.MouseTool = 0;
    GeolineMoveMode = GeolineRotateMode = 0;
    MapDragMode = MapRotateMode = MapMoveMode = MapOriginMode = 0;
    ImportedMapPending = 0;
    rt.Printing = 0;
    rt.TelegramSeen = 0;
    rt.GpsQuality = 0;

    // Again after the resets above, so that an option wins over a default.
    ApplyStartOptions(arguments);
    ::ListDictionaries();
    ApplyLanguage();

    // Assigned without the record-list lock, which is possible only because the render thread that
    // reads the filter is started further down.
    Filter = FilterSettings::defaults(platform::OleDateTime::currentLocal());
    g.SettingSlots.setDouble(ProjectSettings::MeterClockOffset, 0.0);

    if (Hooks.StartCommunicationThread)
        CommThread = Hooks.StartCommunicationThread();
    // The stop flag is shared by the whole process and a view's shutdown leaves it at 1, so it
    // must be cleared before the thread starts.
    rt.RecolourStop = 0;
    if (!Recolour)
        Recolour = std::make_unique<RecolourThread>(*Renderer);
    Recolour->start();

    // One row per window, in the order horizontal axis, vertical axis, colour scale.
    const std::array<std::array<int, 3>, 2> windowControls = {{{1057, 1056, 1030}, {1059, 1058, 1031}}};
    for (int w = 0; w < 2; ++w) {
        GraphicWindowState& ws = ::windowState(w);
        // The window states are program-wide and merely borrow these controls. The axis drawing
        // casts the pointers and does nothing while they are null; the destructor takes them back.
        ws.HorizontalAxis = control(windowControls[static_cast<std::size_t>(w)][0]);
        ws.VerticalAxis = control(windowControls[static_cast<std::size_t>(w)][1]);
        ws.ColourScale = control(windowControls[static_cast<std::size_t>(w)][2]);
    }
    LoadPixelsPerMetre();

    ApplyStartOptions(arguments);
    // After a restart by the watchdog the stored mode stays as the previous run left it; any other
    // start sets it back to 0.
    if (rt.WatchdogRestart.load() == 0)
        platform::Profile::writeString(kSettings, QStringLiteral("Last save mode"), QStringLiteral("0"));
    PrintRange = 1;
    rt.StatusCountdown = 0;
    rt.StatusRefreshPending = 0; // a refresh posted to an earlier view in this process never ran
    mTimer1s->start(1000);
    mTimer100->start(100);
    rt.RotationCountdown = 0;

    rt.Recording = 0;
    rt.Online = 0;
    rt.RecordingToggleBusy = 0;
    rt.OnlineToggleBusy = 0;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    rt.TestMode = 0;
    TestMinimum = DefaultTestMinimum();
    TestMaximum = DefaultTestMaximum();

    CloseDiagnosticLogs();
    if (Hooks.ResetProjectDefaults)
        Hooks.ResetProjectDefaults();
    // Made anew after the reset, since the unit texts have to match the project's units.
    SetEinheitenTexte(g);
    OnlineSwitches.ToggleRecording();

    g.ProjectComment = appTexts().current(581);
    {
        // The main list and the machines' position lists are emptied under one lock, so no other
        // holder of it sees one without the other.
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.Records.RemoveAll();
        for (MachineRow& row : g.MachineRows) {
            row.PositionList.RemoveAll();
            // Would otherwise still name a node of the list just emptied.
            row.LastInsertedNode = 0;
        }
    }

    for (CColorLabel* strip : FrameStrips)
        strip->SetBackgroundColor(kFrameRed, true);
    SetHistogramReferencesFromLegends();
    mInitialised = true;
    LayoutView(width(), height());

    // Must be 1 before either thread starts: shutdown uses 0 as the request to end, and an earlier
    // view in this process leaves it at that.
    rt.ThreadsRun = 1;
    if (!Receiver)
        Receiver = std::make_unique<SerialReceiver>();
    Receiver->start();
    // ProcessRecord is called on the render thread through this function, so whatever it touches
    // must be locked or fit for use by several threads.
    if (!Render)
        Render = std::make_unique<RenderThread>(
            InsertListe(), [this](const MeasurementRecord& r) { return ProcessRecord(r); }, *Renderer);
    Render->start();

    UpdateCommandStates();
    // Posted instead of called, so that start-up is complete before the command runs.
    PostCommand(ID_FILE_OPEN);
}

// --- Records ------------------------------------------------------------------------------------

POSITION CDorvView::ProcessRecord(const MeasurementRecord& record)
{
    // A record that goes into the recording's file is live: the period's end moves to it before it is
    // filtered. So are the records still queued when recording stops, which are written after the recording
    // flag is cleared and would otherwise fall behind the period's end.
    const bool live = sharedRuntime().Recording.load() != 0 || openProjectFile().isOpen();
    if (live && RecordInsertable(record)) {
        std::lock_guard lock(globalData().RecordStore.Lock);
        // The filter is shared with the GUI thread, hence the lock. It covers this step alone and
        // is given up before the record is inserted.
        ExtendFilterEndTime(Filter, record.Time);
    }
    RecordListEntry entry{};
    entry.Record = record;
    const POSITION pos = InsertRecordSorted(globalData(), InsertListe(), entry);
    // A record that did not get into the list is neither saved nor exported, so the file receives
    // nothing the list refused.
    if (pos == 0)
        return 0;
    OnlineRecording::SaveZeile(record);
    OnlineExport::WriteRecord(OnlineExportFile, globalData(), record, CustomerTag);
    return pos;
}

void CDorvView::ApplyFilterToAll()
{
    SharedRuntimeState& rt = sharedRuntime();
    // Asks the render thread to pause before the records are filtered anew.
    rt.RenderPause = 1;
    // The refiltering blocks this thread, so the watchdog is given a larger budget first; the 0
    // further down takes it back.
    WatchdogBudget(120);
    ::ApplyFilterToAll(globalData(), Filter);
    SetEinheitenTexte(globalData());
    // The budget covers the refiltering; the rebuild of both windows runs on the render thread.
    WatchdogBudget(0);
    ReapplyBothViews();
}

DiagnosticLogTargets CDorvView::logTargets()
{
    // Put together anew for each call, so that the logs go by the current site folder and section.
    DiagnosticLogTargets t;
    t.SiteFolder = globalData().SiteFolder;
    t.SectionName = globalData().SectionName;
    // Null when the communication thread did not start or has been stopped.
    t.Communication = CommThread;
    t.OnlineExport = &OnlineExportFile;
    return t;
}

void CDorvView::OpenDiagnosticLogs()
{
    ::OpenDiagnosticLogs(logTargets());
}

void CDorvView::CloseDiagnosticLogs()
{
    ::CloseDiagnosticLogs(logTargets());
}

// --- Timers -------------------------------------------------------------------------------------

void CDorvView::OnTimer100()
{
    SharedRuntimeState& rt = sharedRuntime();
    const uint16_t countdown = rt.RotationCountdown.load();
    // Counts in steps of 100 ms and posts the rotation on the step from 1 to 0: a countdown of 5
    // gives the command on the fifth tick, after about half a second. Zero means that nothing is
    // waiting.
    if (countdown != 0) {
        rt.RotationCountdown = static_cast<uint16_t>(countdown - 1);
        if (countdown == 1)
            PostCommand(IDC_BILDROTATION);
    }
    int32_t clear = 0;
    // Posts a refresh only if none is outstanding. OnQlmStatus clears the flag when it has
    // finished, so slow refreshes do not pile up in the event queue.
    if (rt.StatusRefreshPending.compare_exchange_strong(clear, 1))
        PostCommand(IDC_QLM_STATUS);
}

void CDorvView::OnTimer1s()
{
    SharedRuntimeState& rt = sharedRuntime();
    OnlineExportFile.tick();
    // Shown from a posted call, not from here: a timer does not fire again while its own handler waits in a
    // message box, and the roll-over and the status countdown must go on while the driver has not seen it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The posted call may be delivered after OnDestroy has run; no message is shown then.
            if (!mDestroyed)
                ShowAppendFailure(*this);
        },
        Qt::QueuedConnection);
    // Lowered once a second. From 3, three ticks bring it to 0 and the fourth is the first to
    // enter this branch.
    if (rt.StatusCountdown.load() == 0) {
        // The quality name replaces the position text only while Online is off and no refresh is
        // waiting.
        if (rt.Online.load() == 0 && rt.StatusRefreshPending.load() == 0) {
            const int q = rt.GpsQuality.load();
            // A quality outside 0 to 9 is shown with the name of 0, which keeps the text number
            // within the ten names.
            const QString gps = appTexts().current(TextEntry::GpsQualityNames + (q >= 0 && q <= 9 ? q : 0));
            receiverStatus().update([&](ReceiverStatus& s) { s.PositionText = gps; });
        }
        rt.TelegramSeen = 0;
    } else {
        rt.StatusCountdown = rt.StatusCountdown.load() - 1;
    }
}

void CDorvView::OnQlmStatus()
{
    ViewStatusControls controls(*this);
    ::OnQlmStatus(receiverStatus(), controls);
    // Cleared last. Without this the 100 ms timer would never post another refresh and the status
    // display would stand still.
    sharedRuntime().StatusRefreshPending = 0;
}

void CDorvView::OnFehlerIcon()
{
    ::OnFehlerIcon([this](uint32_t word) {
        CFehlertextDlg dlg(word, this);
        dlg.exec();
    });
}

// --- Shutdown -----------------------------------------------------------------------------------

void CDorvView::OnDestroy()
{
    // Reached from the destructor and possibly earlier, but the work is done once, and not at all
    // for a view that was never started.
    if (mDestroyed || !mStarted)
        return;
    mDestroyed = true;
    SharedRuntimeState& rt = sharedRuntime();
    // The timers go first, so that they post no further commands while the rest is taken down.
    if (mTimer100)
        mTimer100->stop();
    if (mTimer1s)
        mTimer1s->stop();

    // A switch already under way has to finish before Online is read below, or the toggle would
    // act on a state that is still changing. When the wait runs out, shutdown goes on with a log
    // entry.
    if (!waitFor([&] { return rt.OnlineToggleBusy.load() == 0; }, kSwitchWait, std::chrono::milliseconds(10)))
        WriteExceptLog("OnDestroy: Online switch still busy\r\n");
    // Goes through the switch instead of just clearing the flag, so that its own steps for going
    // offline are carried out. The plain assignments below only make sure of the result.
    if (rt.Online.load() != 0)
        OnlineSwitches.ToggleOnline();
    // Records whose append failed and that the rewrite when recording stopped could not bring into the file
    // either end with the program: one more rewrite, and the user is told when it fails.
    SaveRecordsOnlyInTheListAtEnd(projectCommandHooks());
    rt.Recording = 0;
    rt.Online = 0;
    rt.RecolourStop = 1;
    rt.ThreadsRun = 0;
    // The log targets include CommThread, so the logs are closed before that pointer is dropped.
    CloseDiagnosticLogs();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    if (CommThread && Hooks.QuitCommunicationThread) {
        rt.CommThreadEnded = 0;
        Hooks.QuitCommunicationThread();
        // Only the borrowed pointer is dropped; mComm still owns the stopped thread's object.
        CommThread = nullptr;
    }
    rt.RecolourStop = 1;
    // Wake the receiver out of its pause between port scans instead of waiting it out.
    if (Receiver)
        Receiver->requestStop();

    const bool ended = waitFor(
        [&] {
            // Written on each poll, so the request to stop holds even if something has set the
            // flag again meanwhile.
            rt.ThreadsRun = 0;
            // A thread counts as done if it was never created, is not running, or has reported its
            // end.
            const bool serialDone = !Receiver || !Receiver->isRunning() || rt.SerialEnded.load() != 0;
            const bool renderDone = !Render || !Render->isRunning() || rt.RenderEnded.load() != 0;
            return serialDone && renderDone;
        },
        kThreadWait, std::chrono::milliseconds(100));
    // Running out of time is only logged. The joins below are given no limit, so shutdown still
    // waits until both threads have ended.
    if (!ended) {
        qWarning("OnDestroy: the serial receiver or the render thread did not end in time");
        WriteExceptLog("OnDestroy: worker threads did not end in time\r\n");
    }
    // Join them; a thread that did not end in time has been asked to stop and is joined here.
    if (Receiver)
        Receiver->stopAndWait();
    // The render thread calls ProcessRecord on this view and uses the Renderer, so it must have
    // ended before the members are destroyed.
    if (Render)
        Render->stopAndWait();
    // Not part of the timed wait above: the recolour thread, asked to stop earlier, is waited for
    // here.
    if (Recolour)
        Recolour->stopAndWait();
}

void CDorvView::deleteTemporaryFiles()
{
    for (const char* key : {"Project", "Lines", "Maps"}) {
        const QString folder = platform::Profile::getString(kSettings, QString::fromLatin1(key));
        // An empty path must be skipped: QDir would take it as the current directory, and the .tmp
        // files there would be deleted.
        if (folder.isEmpty())
            continue;
        QDir dir(folder);
        // The names are collected before the first removal. Hidden files are included; subfolders
        // are not searched.
        for (const QString& name : dir.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden))
            dir.remove(name);
    }
}

CDorvView::~CDorvView()
{
    // Ends the threads first, so that nothing changes the data while it is saved below.
    OnDestroy();
    // A view that was never started must not write its untouched values over the stored settings.
    if (mStarted) {
        deleteTemporaryFiles();
        if (Hooks.WriteProjectInfo)
            Hooks.WriteProjectInfo();
        if (Hooks.SaveSettings)
            Hooks.SaveSettings();
    }
    AcquisitionHooks& acq = acquisitionHooks();
    // Emptied because they are tied to this view. The other two hooks set in wireSubsystems
    // capture nothing and can stay.
    acq.setPostCommand({});
    acq.setEndWerteUmrechnen({});
    // The program-wide window states must not keep pointers to this view's controls.
    for (int w = 0; w < 2; ++w) {
        GraphicWindowState& ws = ::windowState(w);
        // Only pointers to this view's own controls are cleared; one that another view has entered
        // meanwhile is left as it is.
        for (QWidget** handedOut : {&ws.HorizontalAxis, &ws.VerticalAxis, &ws.ColourScale})
            if (*handedOut && std::find(mControls.cbegin(), mControls.cend(), *handedOut) != mControls.cend())
                *handedOut = nullptr;
    }
    unwireCoordinateSystems();
}
