#pragma once

// What the view tests that start the whole program share: a bounded wait
// that keeps the event loop turning, a simulated meter writing to a
// pseudo-terminal, and a started program.
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "tools/MeterSimulator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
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

/** Writes a simulated roller's sentences to a serial device until stopped or destroyed. */
class MeterFeed
{
public:
    explicit MeterFeed(const QString& device)
        : mThread([this, device] {
              QFile port(device);
              if (!port.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                  return;
              MeterSimulator sim;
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

} // namespace viewtest
