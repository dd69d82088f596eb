#pragma once

// What the view tests that start the whole program share: a bounded wait
// that keeps the event loop turning, a simulated meter writing to a
// pseudo-terminal, a job site's folders and open section, a started
// program, and a fixture with all of them.
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "platform/SerialPort.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"
#include "tools/MeterSimulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace viewtest {

/** Runs the event loop in steps of `stepMs` until `done` holds; false after `limitMs`. */
template <typename Pred> bool waitUntil(Pred done, int limitMs, int stepMs = 10)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QTest::qWait(stepMs);
    }
    return true;
}

/** Waits until the left window's raster has kept its size for ten looks: the frame may be laid out once more
 * after a resize. */
inline bool rasterSettles()
{
    QSize last;
    int still = 0;
    return waitUntil(
        [&] {
            const GraphicWindowState& s = ::windowState(0);
            const QSize now(s.RasterWidth, s.RasterHeight);
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        },
        3000);
}

/** Makes a pseudo-terminal pair in `home` whose program side is serial device 1, the meter's port. Call it
 * from a test or its SetUp: the test skips when socat is missing. */
inline void openMeterPort(std::optional<PtyPair>& pty, const TempHome& home)
{
    if (!PtyPair::socatAvailable())
        GTEST_SKIP() << "socat is not installed";
    pty.emplace(home.path());
    ASSERT_TRUE(pty->isReady()) << pty->error().toStdString();
    ASSERT_TRUE(platform::RegisterSerialDevice(pty->programSide(), 1));
}

/** Makes "<home>/Sites/Site A" with its Project and Settings folders; returns it, or nothing when a folder
 * cannot be made. */
inline QString makeSiteFolders(const TempHome& home)
{
    const QString site = home.file(QStringLiteral("Sites/Site A"));
    if (!QDir().mkpath(site + QStringLiteral("/Project")) ||
        !QDir().mkpath(site + QStringLiteral("/Settings")))
        return {};
    return site;
}

/** Opens section "Abschnitt-01" of `site` in memory as the program leaves an opened one: the project's
 * defaults, two layers, layer 1 "Deckschicht" current. */
inline void openSection(GlobalDataBlock& g, const QString& site)
{
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("Abschnitt-01");
    g.SettingSlots.applyProjectDefaults();
    g.LayerCount = 2;
    g.Layers[1].Name = QStringLiteral("Deckschicht");
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
}

/** The records in the program's record list, counted under its lock. */
inline int recordCount()
{
    const GlobalDataBlock& g = globalData();
    std::lock_guard lock(g.RecordStore.Lock);
    return g.RecordStore.Records.GetCount();
}

/** Writes a simulated roller's sentences to a serial device until stopped or destroyed. */
class MeterFeed
{
public:
    explicit MeterFeed(const QString& device, MeterSimulatorOptions options = {})
        : mThread([this, device, options] {
              QFile port(device);
              if (!port.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                  return;
              MeterSimulator sim(options);
              while (!mStop.load()) {
                  port.write(sim.nextBurst());
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    ~MeterFeed() { stop(); }
    MeterFeed(const MeterFeed&) = delete;
    MeterFeed& operator=(const MeterFeed&) = delete;

    //! Ends the feed and joins its thread; again does nothing.
    void stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

/** A started program: application object, main frame and view, shut down at the end. */
class StartedProgram
{
public:
    explicit StartedProgram(QStringList arguments = {QStringLiteral("Dorv")}) : app(std::move(arguments))
    {
        started = app.InitInstance();
        // The start-up posted the open-project command; count it instead of opening the dialog.
        if (view())
            view()->SetCommandHandler(Cmd::ID_FILE_OPEN, [this] { ++opens; });
    }
    CDorvView* view() const { return app.mainFrame() ? app.mainFrame()->view() : nullptr; }
    //! The view's own timers stopped, so a test can tick by hand.
    void stopTimers() const
    {
        for (QTimer* t : view()->findChildren<QTimer*>())
            t->stop();
    }

    CDorvApp app;
    bool started = false;
    int opens = 0;
};

/** A started program with the meter's port ready (`openMeterPort`) and section "Abschnitt-01" of a new job
 * site open in memory (`openSection`), its start-up's open-project request counted. Skips without socat.
 * The program ends first, then the port, then the home. */
class MeterSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        openMeterPort(pty, home);
        if (IsSkipped() || HasFatalFailure())
            return;
        site = makeSiteFolders(home);
        ASSERT_FALSE(site.isEmpty());
        program.emplace();
        ASSERT_TRUE(program->started);
        ASSERT_TRUE(waitUntil([this] { return program->opens == 1; }, 5000));
        openSection(globalData(), site);
    }

    //! Starts the meter's feed, goes Online and starts recording; returns once `records` records are listed.
    void startRecording(int records)
    {
        feed.emplace(pty->meterSide());
        program->view()->OnCommand(Cmd::ID_ONLINE);
        ASSERT_TRUE(waitUntil([] { return sharedRuntime().TelegramSeen.load() != 0; }, 10000))
            << "no sentence arrived";
        program->view()->OnCommand(Cmd::ID_RECORDING);
        ASSERT_EQ(sharedRuntime().Recording.load(), 1);
        ASSERT_TRUE(waitUntil([records] { return recordCount() >= records; }, 20000)) << "no records came";
    }

    TempHome home;
    std::optional<PtyPair> pty;
    QString site;
    std::optional<StartedProgram> program;
    std::optional<MeterFeed> feed; //!< ends before the program
};

} // namespace viewtest
