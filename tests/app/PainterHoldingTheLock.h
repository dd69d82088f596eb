#pragma once

#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

/** \brief A painter that holds the drawing lock until rendering is paused, as the render thread gives it up,
 * and then looks whether what it paints with has changed meanwhile.
 *
 * Constructed once the lock is held; the change under test runs, then `changedWhileHeld` ends the painter.
 */
class PainterHoldingTheLock
{
public:
    explicit PainterHoldingTheLock(std::function<bool()> changed)
        : mThread([this, changed = std::move(changed)] {
              DrawingLockGuard lock(sharedRuntime(), 1'000'000);
              EXPECT_TRUE(lock.owns());
              mHeld = true;
              while (sharedRuntime().RenderPause.load() == 0 && !mClosed.load())
                  std::this_thread::yield();
              mChanged = changed();
          })
    {
        while (!mHeld.load())
            std::this_thread::yield();
    }
    ~PainterHoldingTheLock() { end(); }
    PainterHoldingTheLock(const PainterHoldingTheLock&) = delete;
    PainterHoldingTheLock& operator=(const PainterHoldingTheLock&) = delete;

    /** \brief Ends the painter: true when it saw a change while it held the lock. */
    bool changedWhileHeld()
    {
        end();
        return mChanged;
    }

private:
    void end()
    {
        mClosed = true;
        if (mThread.joinable())
            mThread.join();
    }

    std::atomic<bool> mHeld{false};
    std::atomic<bool> mClosed{false};
    bool mChanged = false;
    std::thread mThread;
};
