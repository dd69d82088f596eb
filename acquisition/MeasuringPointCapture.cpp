/*
 * Hands one measuring point between threads: a request flag in the shared state asks for it, and a
 * locked store carries it. The waiting side polls the flag.
 */
#include "acquisition/MeasuringPointCapture.h"

#include "core/SharedRuntimeState.h"

#include <chrono>
#include <thread>

void CapturePointStore::set(const MeasuringPoint& point)
{
    std::lock_guard g(mLock);
    mPoint = point;
}

MeasuringPoint CapturePointStore::get() const
{
    std::lock_guard g(mLock);
    return mPoint;
}

CapturePointStore& CapturePoint()
{
    static CapturePointStore store;
    return store;
}

std::optional<MeasuringPoint> RequestCapture(int steps, int stepMs)
{
    SharedRuntimeState& rt = sharedRuntime();
    if (rt.Online.load() == 0)
        return std::nullopt;
    rt.CaptureRequest.store(1);
    bool done = false;
    // Each check follows a sleep; the defaults give up after about 2.5 s, and `steps` of 0 yields
    // nullopt.
    for (int i = 0; i < steps && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        done = rt.CaptureRequest.load() == 0;
    }
    rt.CaptureRequest.store(0);
    if (!done)
        return std::nullopt;
    return CapturePoint().get();
}
