// The started program guards what its threads share: records still queued when recording stops reach the
// file, the display filter changes whole under the render thread's lock, a view the renderer could not take
// is given again, and the watchdog budget of a refilter ends before the windows are rebuilt.
#include "ViewTestSupport.h"
#include "../app/DialogTestSupport.h"

#include "app/dialogs/FilterDlg.h"
#include "acquisition/AcquisitionHooks.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "mapview/DisplayFilter.h"
#include "mapview/MapRenderer.h"
#include "mapview/RenderThread.h"
#include "project/ProjectFile.h"
#include "support/FakeWatchdog.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace Cmd;
using namespace viewtest;

namespace {

/** A watchdog on 127.0.0.1:40512 that answers every budget and notes the render pause at that moment. */
struct BudgetRecorder
{
    struct Budget
    {
        std::string text;
        int32_t renderPause = 0;
    };

    std::vector<Budget> budgets() const
    {
        std::lock_guard g(lock);
        return noted;
    }

    mutable std::mutex lock;
    std::vector<Budget> noted;
    // The sender waits for the answer: the program stands where it announced the budget.
    FakeWatchdog watchdog{FakeWatchdog::Mode::Answer, 40512, [this](const std::string& text) {
                              std::lock_guard g(lock);
                              noted.push_back({text, sharedRuntime().RenderPause.load()});
                          }};
};

MeasurementRecord recordAt(int second)
{
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(1, 3, 2024, 10 + second / 3600, second / 60 % 60, second % 60, 0);
    r.Latitude = 50.98 + second * 1e-6;
    r.Longitude = 11.03;
    r.Altitude = 300.0f;
    r.Maschine = 0;
    r.Schicht = 1;
    return r;
}

/** Closes the modal dialog that opens next with OK (or Cancel) from the event loop. */
void answerNextDialog(bool ok)
{
    QTimer::singleShot(50, [ok] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (ok)
                dlg->accept();
            else
                dlg->reject();
        } else {
            answerNextDialog(ok);
        }
    });
}

class ViewDataSafetyTest : public ::testing::Test
{
protected:
    /** A started program with an open job site of two layers and its project file on disk. */
    void start()
    {
        program = std::make_unique<StartedProgram>();
        ASSERT_TRUE(program->started);
        view = program->view();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitUntil([&] { return program->opens == 1; }, 5000));
        const QString site = home.file(QStringLiteral("Sites/Site A"));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Project")));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Settings")));
        GlobalDataBlock& g = globalData();
        g.SiteFolder = site;
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.SettingSlots.applyProjectDefaults();
        g.LayerCount = 3;
        g.Layers[1].Name = QStringLiteral("Deckschicht");
        g.Layers[2].Name = QStringLiteral("Binder");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        g.MachineCount = 1;
        ASSERT_EQ(WriteProject(g, ProjectFilePath(g), true, true), ProjectWriteResult::Written);
    }

    TempHome home;
    std::unique_ptr<StartedProgram> program;
    CDorvView* view = nullptr;
};

} // namespace

TEST_F(ViewDataSafetyTest, StoppingRecordingWritesEveryQueuedRecordThoughTheRenderThreadTakesNone)
{
    start();
    view->OnCommand(ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 1);

    // The render thread stalls; records keep waiting in the queue.
    view->Render->stopAndWait();
    constexpr int Queued = 300;
    for (int i = 0; i < Queued; ++i)
        ASSERT_TRUE(InsertListe().PutRecord(globalData(), recordAt(i)));

    view->OnCommand(ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 0);
    EXPECT_EQ(InsertListe().count(), 0);
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(globalData()), content));
    EXPECT_EQ(content.RecordCount, Queued);
}

TEST_F(ViewDataSafetyTest, StoppingRecordingWritesTheRecordTheRenderThreadHasTakenButNotYetStored)
{
    start();
    view->OnCommand(ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 1);

    // The render thread takes the record from the queue and is held in its insert until the switch has
    // begun: the queue is empty while the record is not yet written.
    std::atomic<bool> inInsert{false};
    struct FilterStepBack
    {
        CDorvView* view;
        ~FilterStepBack() { acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(view->Filter)); }
    } filterStepBack{view};
    acquisitionHooks().setEndWerteUmrechnen([&](GlobalDataBlock& data, std::span<const POSITION> added) {
        inInsert = true;
        for (int i = 0; i < 5000 && sharedRuntime().Recording.load() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DefaultEndWerteUmrechnen(data, added);
    });
    ASSERT_TRUE(InsertListe().PutRecord(globalData(), recordAt(1)));
    // No events are handled meanwhile: a handler of the GUI thread would wait for the record list's lock.
    for (int i = 0; i < 5000 && !inInsert.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inInsert.load());
    EXPECT_TRUE(InsertListe().isEmpty());

    view->OnCommand(ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 0);
    ASSERT_TRUE(waitUntil([] { return InsertListe().settled(); }, 5000));
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(globalData()), content));
    EXPECT_EQ(content.RecordCount, 1);
}

TEST_F(ViewDataSafetyTest, RecordingThatCannotOpenTheSectionsFileTellsTheDriverWhich)
{
    start();
    const QString path = ProjectFilePath(globalData());
    ASSERT_TRUE(QFile::remove(path));
    QString told;
    auto timer = dialogtest::whenModal<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        dialogtest::keepScreenshot(*box, QStringLiteral("recording-not-started"));
        box->accept();
    });
    view->OnCommand(ID_RECORDING);
    EXPECT_EQ(sharedRuntime().Recording.load(), 0);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Die Aufzeichnung wurde nicht gestartet")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(path)) << told.toStdString();
    const auto* start = qobject_cast<const QAbstractButton*>(view->control(IDC_START_BTN));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isChecked());
}

TEST_F(ViewDataSafetyTest, AJobSiteNameThatLooksLikeMarkupIsToldAsWritten)
{
    start();
    // A job site copied in from elsewhere may bear any name the file system takes.
    GlobalDataBlock& g = globalData();
    g.SiteFolder = home.file(QStringLiteral("Sites/Site <b>A</b> <img src=\"x.png\">"));
    ASSERT_TRUE(QDir().mkpath(g.SiteFolder + QStringLiteral("/Project")));
    const QString path = ProjectFilePath(g);
    ASSERT_FALSE(QFile::exists(path));
    QString told;
    Qt::TextFormat format = Qt::AutoText;
    auto timer = dialogtest::whenModal<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        format = box->textFormat();
        box->accept();
    });
    view->OnCommand(ID_RECORDING);
    EXPECT_EQ(sharedRuntime().Recording.load(), 0);
    EXPECT_TRUE(told.contains(path)) << told.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(ViewDataSafetyTest, TheFilterDialogsOkWaitsForTheLockTheRenderThreadHolds)
{
    start();
    ASSERT_EQ(view->Filter.LayerShown.size(), 0u) << "the dialog sizes the layer list to the project";
    std::atomic<int> phase{0};
    std::atomic<bool> changedUnderTheLock{false};
    std::thread render([&] {
        // Stands in for the render thread filtering a record: it holds the lock and reads the filter.
        while (phase.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(globalData().RecordStore.Lock);
        const std::size_t before = view->Filter.LayerShown.size();
        phase = 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        changedUnderTheLock = view->Filter.LayerShown.size() != before;
    });
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        phase = 1;
        while (phase.load() != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (dlg)
            dlg->accept();
    });
    view->OnCommand(ID_ANALYSE_FILTER);
    render.join();
    EXPECT_FALSE(changedUnderTheLock.load()) << "the filter changed while the render thread read it";
    EXPECT_EQ(view->Filter.LayerShown.size(), 3u);
    EXPECT_EQ(view->Filter.FilterActive, 1);
}

TEST_F(ViewDataSafetyTest, AViewTheRendererCouldNotTakeIsGivenAgainUntilTaken)
{
    start();
    WindowView wanted = ::windowState(0).View;
    wanted.ZoomValue = ::windowState(0).View.ZoomValue + 250;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread painter([&] {
        // Something holds the drawing lock longer than a view change waits for it.
        DrawingLockGuard lock(sharedRuntime(), 5000);
        held = lock.owns();
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    view->SetWindowView(0, wanted, 1);
    EXPECT_NE(::windowState(0).View.ZoomValue, wanted.ZoomValue) << "the lock was busy";
    release = true;
    EXPECT_TRUE(waitUntil([&] { return ::windowState(0).View.ZoomValue == wanted.ZoomValue; }, 8000))
        << "the window stayed on its old view";
    painter.join();
}

TEST_F(ViewDataSafetyTest, ARefiltersWatchdogBudgetEndsBeforeTheWindowsAreRebuilt)
{
    BudgetRecorder watchdog;
    ASSERT_TRUE(watchdog.watchdog.listening());
    start();
    sharedRuntime().WatchdogOff = 0;
    answerNextDialog(false);
    view->OnCommand(ID_ANALYSE_FILTER);
    sharedRuntime().WatchdogOff = 1;

    const std::vector<BudgetRecorder::Budget> budgets = watchdog.budgets();
    std::size_t start = 0;
    while (start < budgets.size() && budgets[start].text != "120")
        ++start;
    ASSERT_LT(start + 1, budgets.size()) << "the refilter announced no budget";
    EXPECT_EQ(budgets[start + 1].text, "0");
    EXPECT_EQ(budgets[start + 1].renderPause, 1)
        << "the budget ended after the windows were given their views";
}

TEST_F(ViewDataSafetyTest, TheKmlExportAnnouncesItsBudgetAndEndsIt)
{
    BudgetRecorder watchdog;
    ASSERT_TRUE(watchdog.watchdog.listening());
    start();
    sharedRuntime().WatchdogOff = 0;
    answerNextDialog(true); // the export's closing message
    view->OnCommand(ID_KML_EXPORT);
    sharedRuntime().WatchdogOff = 1;

    EXPECT_TRUE(QFileInfo::exists(globalData().SiteFolder + QStringLiteral("/Export/Abschnitt-01.kml")));
    std::vector<std::string> texts;
    for (const BudgetRecorder::Budget& b : watchdog.budgets())
        texts.push_back(b.text);
    const auto at = std::find(texts.begin(), texts.end(), "3600");
    ASSERT_NE(at, texts.end()) << "the export announced no budget";
    ASSERT_NE(at + 1, texts.end());
    EXPECT_EQ(*(at + 1), "0");
}
