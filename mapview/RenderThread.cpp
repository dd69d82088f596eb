#include "mapview/RenderThread.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace {

constexpr auto kIdleSleep = std::chrono::milliseconds(10);
constexpr int kWalkBatch = 1024; //!< records walked under one hold of the drawing lock
constexpr int kLiveLockTries = 100;

bool mapWindow(int type)
{
    return type != WindowTypes::SectionChart && type != WindowTypes::Histogram;
}

} // namespace

RenderThread::RenderThread(RecordQueue& queue, ProcessRecord process, MapRenderer& renderer)
    : mQueue(queue), mProcess(std::move(process)), mRenderer(renderer)
{
}

bool RenderThread::running() const
{
    return sharedRuntime().ThreadsRun.load() != 0 && !mWorker.stopRequested();
}

void RenderThread::threadMain()
{
    SharedRuntimeState& rt = sharedRuntime();
    rt.PaintedCount[0].store(0);
    rt.PaintedCount[1].store(0);
    rt.RenderEnded.store(0);
    rt.RenderPause.store(0);
    mLastPainted = {0, 0};
    bool logged = false;
    while (running()) {
        try {
            drain();
            rebuildRequested();
            if (rt.RenderPause.load() != 0) {
                if (mQueue.isEmpty())
                    std::this_thread::sleep_for(kIdleSleep);
                else
                    mQueue.TakeRecord(mProcess);
                continue;
            }
            const bool caughtUp = catchUp();
            const bool live = livePaint();
            if (!caughtUp && !live)
                std::this_thread::sleep_for(kIdleSleep); // nothing to do this round (a replay, say)
        } catch (const std::exception& e) {
            if (!logged)
                WriteExceptLog(QByteArray("RenderThread-Exception: ") + e.what() + "\r\n");
            logged = true;
        } catch (...) {
            if (!logged)
                WriteExceptLog("RenderThread-Exception\r\n");
            logged = true;
        }
    }
    rt.RenderEnded.store(1);
}

void RenderThread::drain()
{
    while (running() && !mQueue.isEmpty())
        mQueue.TakeRecord(mProcess);
}

void RenderThread::rebuildRequested()
{
    SharedRuntimeState& rt = sharedRuntime();
    GlobalDataBlock& data = mRenderer.data();
    int count = 0;
    {
        std::lock_guard g(data.RecordStore.Lock);
        count = data.RecordStore.Records.GetCount();
    }
    for (int i = 0; i < 2; ++i) {
        const std::size_t wi = static_cast<std::size_t>(i);
        const bool requested = rt.RedrawRequest[wi].load() != 0;
        if (!requested && rt.PaintedCount[wi].load() <= count)
            continue;
        // The restart mark goes up before the request comes down: whoever sees no request pending (the
        // recolouring thread) never sees the old count of a window about to be rebuilt. The request is
        // cleared before the rebuild, so one arriving meanwhile is kept for the next round.
        rt.PaintedCount[wi].store(-1);
        if (requested)
            rt.RedrawRequest[wi].store(0);
        if (!mapWindow(mRenderer.windowType(i)))
            continue;
        if (rt.Printing.load() == 0 && mRenderer.hooks().DrawMapAxes)
            mRenderer.hooks().DrawMapAxes(i);
        mRenderer.PrepareWindowBackground(i);
    }
}

bool RenderThread::catchUp()
{
    bool progress = false;
    SharedRuntimeState& rt = sharedRuntime();
    GlobalDataBlock& data = mRenderer.data();
    for (int i = 0; i < 2; ++i) {
        const std::size_t wi = static_cast<std::size_t>(i);
        drain();
        if (rt.RenderPause.load() != 0 || !running())
            return progress;
        int count = 0;
        {
            std::lock_guard g(data.RecordStore.Lock);
            count = data.RecordStore.Records.GetCount();
        }
        if (data.SettingSlots.intAt(ProjectSettings::SplitScreen) == 0)
            rt.PaintedCount[1].store(count); // the right window is hidden: no catch-up for it
        if (rt.PaintedCount[wi].load() >= count)
            continue;
        GraphicWindowState& s = mRenderer.state(i);
        const int type = mRenderer.windowType(i);
        if (type == WindowTypes::SectionChart) {
            rt.PaintedCount[wi].store(count);
            mLastPainted[wi] = 0;
            continue;
        }
        bool restarted = false;
        if (rt.PaintedCount[wi].load() < 0) {
            DrawingLockGuard lock(rt, 10);
            if (!lock.owns())
                continue; // the restart stays pending
            rt.PaintedCount[wi].store(0);
            mLastPainted[wi] = 0;
            if (CellsUsable(s)) {
                const std::size_t cells =
                    static_cast<std::size_t>(s.RasterWidth) * static_cast<std::size_t>(s.RasterHeight);
                for (auto& layer : s.CellLayers)
                    std::fill_n(layer.begin(), cells, 0u);
            }
            mRenderer.stats().Restarts[wi].fetch_add(1);
            restarted = true;
        }
        const bool walked = walk(i) > 0;
        progress = progress || restarted || walked;
        if ((restarted || walked) && mapWindow(type) && rt.RenderPause.load() == 0)
            show(i);
    }
    return progress;
}

int RenderThread::walk(int window)
{
    int walked = 0;
    SharedRuntimeState& rt = sharedRuntime();
    const std::size_t wi = static_cast<std::size_t>(window);
    GlobalDataBlock& data = mRenderer.data();
    RecordStore& store = data.RecordStore;
    const bool paint = mRenderer.windowType(window) != WindowTypes::Histogram;
    auto mayGoOn = [&] {
        return rt.RenderPause.load() == 0 && running() && rt.RedrawRequest[wi].load() == 0 &&
               !(store.ReplayActive.load() != 0 && rt.PaintedCount[wi].load() >= store.ReplayCursor.load());
    };
    while (mayGoOn()) {
        DrawingLockGuard lock(rt, 10);
        if (!lock.owns())
            continue;
        std::lock_guard listLock(store.Lock);
        const auto& records = store.Records;
        for (int n = 0; n < kWalkBatch; ++n) {
            if (!mayGoOn())
                return walked;
            POSITION last = mLastPainted[wi];
            POSITION next = 0;
            if (last == 0) {
                next = records.GetHeadPosition();
            } else if (records.isLinked(last)) {
                next = last;
                records.GetNext(next);
            } else {
                rt.PaintedCount[wi].store(-1); // the mark's record was removed: start again
                return walked;
            }
            if (next == 0) {
                // Records taken while paused may have landed behind the mark; only a new walk reaches them.
                if (rt.PaintedCount[wi].load() < records.GetCount())
                    rt.PaintedCount[wi].store(-1);
                return walked;
            }
            mLastPainted[wi] = next;
            rt.PaintedCount[wi].fetch_add(1);
            mRenderer.stats().Walked[wi].fetch_add(1);
            ++walked;
            if (paint)
                mRenderer.PaintRecord(window, next);
        }
    }
    return walked;
}

void RenderThread::show(int window)
{
    SharedRuntimeState& rt = sharedRuntime();
    const int type = mRenderer.windowType(window);
    if (!mapWindow(type))
        return;
    {
        DrawingLockGuard lock(rt, 10);
        if (!lock.owns())
            return; // nothing is shown this round
        const GraphicWindowState& s = mRenderer.state(window);
        mRenderer.BlitWindowLocked(window, QRect(0, 0, s.RasterWidth, s.RasterHeight));
    }
    const RenderHooks& hooks = mRenderer.hooks();
    if (type == WindowTypes::Passes && hooks.DrawUeberfahrtMittelwert) {
        int32_t idle = 0;
        if (rt.MapAxesBusy.compare_exchange_strong(idle, 1)) {
            hooks.DrawUeberfahrtMittelwert(window);
            ReleaseBusyFlag(rt.MapAxesBusy);
        }
    }
    mRenderer.stats().Shown[static_cast<std::size_t>(window)].fetch_add(1);
    if (hooks.PaintGrafikNew)
        hooks.PaintGrafikNew(window);
}

bool RenderThread::livePaint()
{
    SharedRuntimeState& rt = sharedRuntime();
    RecordStore& store = mRenderer.data().RecordStore;
    auto quiet = [&] {
        return rt.RenderPause.load() == 0 && running() && rt.RedrawRequest[0].load() == 0 &&
               rt.RedrawRequest[1].load() == 0;
    };
    // Live painting follows only windows that have walked every record: one that lags behind (its walk was
    // cut short by a pause or a busy lock) goes back to its catch-up walk first.
    auto caughtUp = [&] {
        std::lock_guard listLock(store.Lock);
        const int count = store.Records.GetCount();
        return rt.PaintedCount[0].load() == count && rt.PaintedCount[1].load() == count;
    };
    if (!quiet() || store.ReplayActive.load() != 0 || !caughtUp())
        return false;
    std::array<bool, 2> dirty{};
    while (quiet() && caughtUp()) {
        if (mQueue.isEmpty()) {
            if (!dirty[0] && !dirty[1]) {
                std::this_thread::sleep_for(kIdleSleep);
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (dirty[static_cast<std::size_t>(i)])
                    show(i);
                dirty[static_cast<std::size_t>(i)] = false;
            }
            continue;
        }
        const POSITION p = mQueue.TakeRecord(mProcess);
        if (p == 0)
            continue;
        // A record that cannot be painted now is left to the next catch-up walk.
        DrawingLockGuard lock(rt, kLiveLockTries);
        if (!lock.owns() || !quiet())
            return true;
        std::lock_guard listLock(store.Lock);
        const auto& records = store.Records;
        if (!records.isLinked(p))
            continue;
        const int count = records.GetCount();
        if (rt.PaintedCount[0].load() != count - 1 || rt.PaintedCount[1].load() != count - 1)
            return true; // records were removed, or added elsewhere: the next round sorts the windows out
        const PackedTime t = records.GetAt(p).Record.Time;
        for (int i = 0; i < 2; ++i) {
            const std::size_t wi = static_cast<std::size_t>(i);
            const POSITION last = mLastPainted[wi];
            // The mark moves only forward in the list: a record older than the mark is painted but not walked
            // past.
            if (last == 0 || (records.isLinked(last) && records.GetAt(last).Record.Time <= t))
                mLastPainted[wi] = p;
            rt.PaintedCount[wi].fetch_add(1);
            if (mapWindow(mRenderer.windowType(i)) && mRenderer.PaintRecord(i, p) == 1)
                dirty[wi] = true;
            mRenderer.stats().LivePainted[wi].fetch_add(1);
        }
    }
    return true;
}
