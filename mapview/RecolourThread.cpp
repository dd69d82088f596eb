#include "mapview/RecolourThread.h"

#include "app/DiagnosticLogs.h"
#include "app/ViewRuntime.h"

#include <chrono>

RecolourThread::RecolourThread(Pass pass) : mPass(std::move(pass)) {}

RecolourThread::~RecolourThread()
{
    stopAndWait();
}

bool RecolourThread::start()
{
    if (mThread.joinable())
        return false;
    mStopRequested.store(false);
    mRunning.store(true);
    mThread = std::thread([this] { threadMain(); });
    return true;
}

void RecolourThread::requestStop()
{
    mStopRequested.store(true);
}

void RecolourThread::stopAndWait()
{
    requestStop();
    if (mThread.joinable())
        mThread.join();
}

void RecolourThread::threadMain()
{
    ViewRuntime& rt = viewRuntime();
    const auto stopped = [&] { return rt.RecolourStop.load() != 0 || mStopRequested.load(); };
    bool logged = false;
    while (!stopped()) {
        for (int i = 0; i < 50 && !stopped(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (stopped() || !mPass)
            continue;
        try {
            mPass();
        } catch (...) {
            if (!logged)
                WriteExceptLog("RecolourThread-Exception\r\n");
            logged = true;
        }
    }
    mRunning.store(false);
}
