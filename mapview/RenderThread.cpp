#include "mapview/RenderThread.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace {

constexpr auto kIdleSleep = std::chrono::milliseconds(10);
constexpr int kCrewLimit = 7; //!< helper threads of a rebuild at most
constexpr int kLiveLockTries = 100;
constexpr int kMinSettleRows = 64; //!< pending rows one thread brings up to date at least

bool mapWindow(int type)
{
    return type != WindowTypes::SectionChart && type != WindowTypes::Histogram;
}

} // namespace

RenderThread::RenderThread(RecordQueue& queue, ProcessRecord process, MapRenderer& renderer)
    : mQueue(queue), mProcess(std::move(process)), mRenderer(renderer),
      mCrew(PaintCrew::helpersForThisMachine(kCrewLimit))
{
}

bool RenderThread::running() const
{
    return sharedRuntime().ThreadsRun.load() != 0 && !mWorker.stopRequested();
}

bool RenderThread::start()
{
    if (mWorker.isRunning())
        return false;
    // Cleared here, not on the new thread: a thread slow to get going would clear a pause the owner set
    // after starting it (a refilter would then paint while the records change).
    SharedRuntimeState& rt = sharedRuntime();
    rt.PaintedCount[0].store(0);
    rt.PaintedCount[1].store(0);
    rt.RenderEnded.store(0);
    rt.RenderPause.store(0);
    return mWorker.start([this] { threadMain(); });
}

void RenderThread::threadMain()
{
    SharedRuntimeState& rt = sharedRuntime();
    mLastPainted = {0, 0};
    mUnshown = {};
    mBackgroundBusy = {};
    mCrew.start();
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
    mCrew.stopAndWait();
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
        auto drawAxes = [&] {
            if (rt.Printing.load() == 0 && mRenderer.hooks().DrawMapAxes)
                mRenderer.hooks().DrawMapAxes(i);
        };
        // A rebuild tried again draws the axes once more only when it gets through.
        const bool retry = mBackgroundBusy[wi];
        if (!retry)
            drawAxes();
        // Walking over the old background would leave the old view's pixels standing (records now hidden
        // or moved): the request stays up until the rebuild gets the lock.
        mBackgroundBusy[wi] = mRenderer.PrepareWindowBackground(i) == MapRenderer::Rebuild::LockBusy;
        if (mBackgroundBusy[wi])
            rt.RedrawRequest[wi].store(1);
        else if (retry)
            drawAxes();
    }
}

bool RenderThread::catchUp()
{
    bool progress = false;
    SharedRuntimeState& rt = sharedRuntime();
    GlobalDataBlock& data = mRenderer.data();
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
    std::array<bool, 2> walking{};
    std::array<bool, 2> restarted{};
    for (int i = 0; i < 2; ++i) {
        const std::size_t wi = static_cast<std::size_t>(i);
        if (rt.PaintedCount[wi].load() >= count)
            continue;
        GraphicWindowState& s = mRenderer.state(i);
        if (mRenderer.windowType(i) == WindowTypes::SectionChart) {
            rt.PaintedCount[wi].store(count);
            mLastPainted[wi] = 0;
            continue;
        }
        if (rt.PaintedCount[wi].load() < 0) {
            DrawingLockGuard lock(rt, 10);
            if (!lock.owns())
                continue; // the restart stays pending
            rt.PaintedCount[wi].store(0);
            mLastPainted[wi] = 0;
            if (CellsUsable(s))
                ClearCells(s, static_cast<std::size_t>(s.RasterWidth) *
                                  static_cast<std::size_t>(s.RasterHeight));
            // A restart without a rebuild (records behind the mark) keeps the background: the pass
            // counters of the cleared cells go with them, or the walk counts every cell twice.
            s.CoveredCells.store(0);
            s.PassSum.store(0);
            mRenderer.stats().Restarts[wi].fetch_add(1);
            restarted[wi] = true;
        }
        walking[wi] = true;
    }
    const std::array<int, 2> walked = walk(walking);
    for (int i = 0; i < 2; ++i) {
        const std::size_t wi = static_cast<std::size_t>(i);
        const bool moved = restarted[wi] || walked[wi] > 0;
        progress = progress || moved;
        // A pause that came during the walk holds the showing back, but must not drop it: the walk may have
        // painted the last records, and nothing else would show them.
        if (moved || mUnshown[wi])
            mUnshown[wi] = rt.RenderPause.load() != 0 || !show(i);
    }
    return progress;
}

bool RenderThread::mayWalk(int window) const
{
    const SharedRuntimeState& rt = sharedRuntime();
    const RecordStore& store = mRenderer.data().RecordStore;
    const std::size_t wi = static_cast<std::size_t>(window);
    return rt.RenderPause.load() == 0 && running() && rt.RedrawRequest[wi].load() == 0 &&
           !(store.ReplayActive.load() != 0 && rt.PaintedCount[wi].load() >= store.ReplayCursor.load());
}

std::size_t RenderThread::nextRecords(int window, std::size_t limit, std::vector<POSITION>& out)
{
    SharedRuntimeState& rt = sharedRuntime();
    const std::size_t wi = static_cast<std::size_t>(window);
    const RecordStore& store = mRenderer.data().RecordStore;
    const auto& records = store.Records;
    out.clear();
    if (store.ReplayActive.load() != 0) {
        const int64_t left = int64_t(store.ReplayCursor.load()) - rt.PaintedCount[wi].load();
        limit = static_cast<std::size_t>(std::clamp<int64_t>(left, 0, static_cast<int64_t>(limit)));
    }
    POSITION last = mLastPainted[wi];
    while (out.size() < limit) {
        POSITION next = 0;
        if (last == 0) {
            next = records.GetHeadPosition();
        } else if (records.isLinked(last)) {
            next = last;
            records.GetNext(next);
        } else {
            rt.PaintedCount[wi].store(-1); // the mark's record was removed: start again
            out.clear();
            return 0;
        }
        if (next == 0) {
            // Records taken while paused may have landed behind the mark; only a new walk reaches them.
            if (rt.PaintedCount[wi].load() + static_cast<int64_t>(out.size()) < records.GetCount())
                rt.PaintedCount[wi].store(-1);
            break;
        }
        out.push_back(next);
        last = next;
    }
    return out.size();
}

std::array<int, 2> RenderThread::walk(std::array<bool, 2> walking)
{
    std::array<int, 2> walked{};
    SharedRuntimeState& rt = sharedRuntime();
    RecordStore& store = mRenderer.data().RecordStore;
    std::array<std::vector<POSITION>, 2> next;
    for (;;) {
        for (int i = 0; i < 2; ++i)
            walking[static_cast<std::size_t>(i)] = walking[static_cast<std::size_t>(i)] && mayWalk(i);
        if (!walking[0] && !walking[1])
            return walked;
        DrawingLockGuard lock(rt, 10);
        if (!lock.owns())
            continue;
        std::lock_guard listLock(store.Lock);
        // Under the locks again: the GUI may have paused or asked for a redraw meanwhile.
        std::array<bool, 2> painting{};
        for (int i = 0; i < 2; ++i) {
            const std::size_t wi = static_cast<std::size_t>(i);
            if (!walking[wi] || !mayWalk(i))
                continue;
            const int before = rt.PaintedCount[wi].load();
            if (nextRecords(i, mWalkBatch.next(), next[wi]) == 0) {
                walking[wi] = false;
                continue;
            }
            if (rt.PaintedCount[wi].load() != before) { // the walk must start again
                walking[wi] = false;
                continue;
            }
            painting[wi] =
                mRenderer.windowType(i) != WindowTypes::Histogram; // a histogram is walked, not painted
            if (!painting[wi])
                advance(i, next[wi]);
        }
        if (!painting[0] && !painting[1])
            continue;
        const auto start = std::chrono::steady_clock::now();
        paintBatches(painting, next);
        mWalkBatch.fit(std::max(painting[0] ? next[0].size() : 0, painting[1] ? next[1].size() : 0),
                       std::chrono::steady_clock::now() - start, mCrew.threads());
        for (int i = 0; i < 2; ++i) {
            const std::size_t wi = static_cast<std::size_t>(i);
            if (!painting[wi])
                continue;
            advance(i, next[wi]);
            walked[wi] += static_cast<int>(next[wi].size());
        }
    }
}

void RenderThread::advance(int window, const std::vector<POSITION>& records)
{
    if (records.empty())
        return;
    const std::size_t wi = static_cast<std::size_t>(window);
    mLastPainted[wi] = records.back();
    sharedRuntime().PaintedCount[wi].fetch_add(static_cast<int32_t>(records.size()));
    mRenderer.stats().Walked[wi].fetch_add(static_cast<int64_t>(records.size()));
}

void RenderThread::paintBatches(std::array<bool, 2> painting,
                                const std::array<std::vector<POSITION>, 2>& records)
{
    GlobalDataBlock& data = mRenderer.data();
    CellModel& model = mRenderer.model();
    auto hookType = [this](int i) {
        const int t = mRenderer.windowType(i);
        return t == WindowTypes::AltitudeRelative || t >= WindowTypes::FirstEndValue;
    };
    // Finding the areas calls the design height and end value hooks: the two windows at once only when at
    // most one of them does.
    const bool both = painting[0] && painting[1];
    const bool prepareTogether = both && !(hookType(0) && hookType(1));
    auto prepare = [&](int i, PaintCrew* crew) {
        mBatches[static_cast<std::size_t>(i)].prepare(model, mRenderer.state(i), data,
                                                      records[static_cast<std::size_t>(i)], crew);
    };
    // Two windows of one raster and view that walk the same records find the same areas (zoom kept in step):
    // one whose type calls no hook finds them, the other takes them and finds only what its records write.
    int lender = -1;
    if (both && records[0] == records[1] && PaintBatch::sameAreas(mRenderer.state(0), mRenderer.state(1)))
        for (int i = 1; i >= 0; --i)
            if (PaintBatch::preparesInParts(mRenderer.windowType(i)))
                lender = i;
    // A window whose areas are found in parts takes the whole crew; the other one then runs after it.
    bool inParts = false;
    if (mCrew.threads() > 2)
        for (int i = 0; i < 2; ++i)
            inParts = inParts || (painting[static_cast<std::size_t>(i)] &&
                                  PaintBatch::preparesInParts(mRenderer.windowType(i)));
    const int threads = mCrew.threads();
    // More bands than threads even out windows whose records lie in some rows only; a band keeps at least 16
    // rows.
    auto wantedBands = [&](int i) {
        return threads > 1 ? std::clamp(mRenderer.state(i).RasterHeight / 16, 1, 4 * threads) : 1;
    };
    // A lone degree or priority window: its chain starts while the crew finds the rest of the batch.
    if (painting[0] != painting[1]) {
        const int i = painting[0] ? 0 : 1;
        const std::size_t wi = static_cast<std::size_t>(i);
        if (mBatches[wi].paintChain(model, mRenderer.state(i), data, records[wi], mCrew)) {
            mBatches[wi].finish();
            return;
        }
    }
    if (lender >= 0) {
        const int borrower = 1 - lender;
        const std::size_t li = static_cast<std::size_t>(lender);
        const std::size_t bi = static_cast<std::size_t>(borrower);
        // A degree or priority window beside one painted in bands: the chain starts while the crew finds the
        // rest of the batch.
        if (PaintBatch::paintBeside(mBatches[li], mRenderer.state(lender), mBatches[bi],
                                    mRenderer.state(borrower), model, data, records[li], wantedBands(lender),
                                    mCrew)) {
            mBatches[li].finish();
            mBatches[bi].finish();
            return;
        }
        prepare(lender, &mCrew);
        if (!mBatches[static_cast<std::size_t>(borrower)].prepareLike(
                mBatches[static_cast<std::size_t>(lender)], model, mRenderer.state(borrower), data, &mCrew))
            prepare(borrower, &mCrew);
    } else if (inParts) {
        for (int i = 0; i < 2; ++i)
            if (painting[static_cast<std::size_t>(i)])
                prepare(i, &mCrew);
    } else if (prepareTogether) {
        mCrew.run(2, [&](int i) { prepare(i, nullptr); });
    } else {
        for (int i = 0; i < 2; ++i)
            if (painting[static_cast<std::size_t>(i)])
                prepare(i, nullptr);
    }

    // Bands of rows for both windows, handed out to the crew's threads. Windows whose paint calls the model
    // take one task; two of them share it, since the model's input record is the cell model's own.
    struct Task
    {
        int window;
        int band;
        int bands;
    };
    std::vector<Task> tasks;
    std::array<int, 2> bands{};
    for (int i = 0; i < 2; ++i) {
        const std::size_t wi = static_cast<std::size_t>(i);
        if (!painting[wi] || mBatches[wi].empty())
            continue;
        bands[wi] = mBatches[wi].setBands(wantedBands(i), &mCrew);
    }
    const bool chainsTogether = both && mBatches[0].callsModel() && mBatches[1].callsModel();
    // A window painted in one band is the longest task: handed out first, it runs beside the other window's
    // bands instead of after most of them.
    const int first = bands[1] == 1 && bands[0] != 1 ? 1 : 0;
    for (int i : {first, 1 - first}) {
        const std::size_t wi = static_cast<std::size_t>(i);
        if (bands[wi] == 0 || (chainsTogether && i == 1))
            continue;
        for (int b = 0; b < bands[wi]; ++b)
            tasks.push_back({i, b, bands[wi]});
    }
    mCrew.run(static_cast<int>(tasks.size()), [&](int k) {
        const Task& t = tasks[static_cast<std::size_t>(k)];
        mBatches[static_cast<std::size_t>(t.window)].paintBand(t.band, t.bands);
        if (chainsTogether && t.window == 0)
            mBatches[1].paintBand(0, 1);
    });
    for (int i = 0; i < 2; ++i)
        if (painting[static_cast<std::size_t>(i)])
            mBatches[static_cast<std::size_t>(i)].finish();
}

bool RenderThread::show(int window)
{
    SharedRuntimeState& rt = sharedRuntime();
    const int type = mRenderer.windowType(window);
    if (!mapWindow(type))
        return true;
    {
        DrawingLockGuard lock(rt, 10);
        if (!lock.owns())
            return false; // nothing is shown this round; the next one tries again
        GraphicWindowState& s = mRenderer.state(window);
        // A rebuild leaves every pixel of a pass or degree window to the blit: the crew brings them up to
        // date in bands.
        const auto [top, bottom] = TakePendingRows(s);
        const int bands = std::clamp((bottom - top) / kMinSettleRows, 1, mCrew.threads());
        mCrew.run(bands, [&, top = top, bottom = bottom](int b) {
            SettlePendingPixelRows(s, top + (bottom - top) * b / bands,
                                   top + (bottom - top) * (b + 1) / bands);
        });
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
    return true;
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
    // A window whose last showing found the lock busy is still to be shown.
    std::array<bool, 2>& dirty = mUnshown;
    while (quiet() && caughtUp()) {
        if (mQueue.isEmpty()) {
            if (!dirty[0] && !dirty[1]) {
                std::this_thread::sleep_for(kIdleSleep);
                continue;
            }
            for (int i = 0; i < 2; ++i)
                if (dirty[static_cast<std::size_t>(i)])
                    dirty[static_cast<std::size_t>(i)] = !show(i);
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
