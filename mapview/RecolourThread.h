#pragma once

#include <atomic>
#include <functional>
#include <thread>

/** \brief Recolours windows whose values change with time, once a second, until `RecolourStop` is set.
 *
 * Between passes it waits 50 times 20 ms, looking at `RecolourStop` before
 * each pause. The pass itself is handed in (nothing by default). Never
 * touches a widget.
 */
class RecolourThread
{
public:
    using Pass = std::function<void()>;

    explicit RecolourThread(Pass pass = {});
    ~RecolourThread();
    RecolourThread(const RecolourThread&) = delete;
    RecolourThread& operator=(const RecolourThread&) = delete;

    bool start();
    void requestStop();
    void stopAndWait();
    bool isRunning() const { return mRunning.load(); }

private:
    void threadMain();

    Pass mPass;
    std::thread mThread;
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mRunning{false};
};
