/*
 * Runs a recolouring pass over and over on a worker thread, with a pause between rounds. One stop
 * test combines the program-wide flag with the worker's own request and serves the loop, the pass
 * and the pause alike.
 */
#include "mapview/RecolourThread.h"

#include "core/DiagnosticLogs.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"

#include <chrono>
#include <exception>
#include <thread>

#include <pthread.h>
#include <sched.h>

RecolourThread::RecolourThread(Pass pass) : mPass(std::move(pass)) {}

// The renderer is captured by reference and must outlive the thread.
RecolourThread::RecolourThread(MapRenderer& renderer)
    : mPass([&renderer](const std::function<bool()>& stopped) { renderer.Recolour(stopped); })
{
}

void RecolourThread::threadMain()
{
    // The lowest priority: it only refreshes colours that change slowly.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);

    SharedRuntimeState& rt = sharedRuntime();
    const std::function<bool()> stopped = [&] {
        return rt.RecolourStop.load() != 0 || mWorker.stopRequested();
    };
    // Only the first exception is logged, so a pass that keeps failing cannot flood the log; the
    // loop carries on regardless.
    bool logged = false;
    while (!stopped()) {
        if (mPass) {
            try {
                mPass(stopped);
                mPasses.fetch_add(1);
            } catch (const std::exception& e) {
                if (!logged)
                    WriteExceptLog(QByteArray("RecolourThread-Exception: ") + e.what() + "\r\n");
                logged = true;
            } catch (...) {
                if (!logged)
                    WriteExceptLog("RecolourThread-Exception\r\n");
                logged = true;
            }
        }
        for (int i = 0; i < 50 && !stopped(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
