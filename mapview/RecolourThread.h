#pragma once

#include "core/WorkerThread.h"

#include <atomic>
#include <functional>

class MapRenderer;

/** \brief Recolours, once a second, the windows whose end value changes with time, until `RecolourStop` is
 * set.
 *
 * Each round runs the pass, then waits 50 times 20 ms, looking at
 * `RecolourStop` (and its own stop request) before each pause; the pass is
 * told to stop as soon as either is set. With a renderer the pass is
 * `MapRenderer::Recolour`; a pass of one's own may be handed in instead.
 * Runs at the lowest priority the system grants. Never touches a widget.
 */
class RecolourThread
{
public:
    //! One pass; `stopped` says when to give up at once.
    using Pass = std::function<void(const std::function<bool()>& stopped)>;

    explicit RecolourThread(Pass pass = {});
    explicit RecolourThread(MapRenderer& renderer);
    RecolourThread(const RecolourThread&) = delete;
    RecolourThread& operator=(const RecolourThread&) = delete;

    /** \brief Starts the thread; false when it was started before. */
    bool start()
    {
        return mWorker.start([this] { threadMain(); });
    }
    /** \brief Asks the loop to end; does not wait. */
    void requestStop() { mWorker.requestStop(); }
    /** \brief Asks the loop to end and joins the thread. */
    void stopAndWait() { mWorker.stopAndWait(); }
    bool isRunning() const { return mWorker.isRunning(); }
    /** \brief Passes run so far. */
    int passes() const { return mPasses.load(); }

private:
    void threadMain();

    Pass mPass;
    std::atomic<int> mPasses{0};
    WorkerThread mWorker; //!< last: stops and joins before the members the loop uses go
};
