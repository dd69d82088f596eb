#include "mapview/RenderThread.h"

#include "RenderTestSupport.h"

using namespace rendertest;

namespace {

class RenderThreadTest : public RenderFixture
{
protected:
    //! Records `first` to `first + n - 1` of a drive in lanes over the windows' middle, again and again.
    void putLanes(int n, int first = 0)
    {
        for (int i = first; i < first + n; ++i)
            put(driveRecord(i, (i % 200) * 0.05 - 5.0, ((i / 200) % 100) * 0.05 - 2.5));
        ASSERT_TRUE(waitFor([&] { return processed.load() == first + n; }, 60000));
    }

    //! Both windows hold the cells (and a ZSW window the pixels) of painting every record one by one.
    void expectBothPaintedOneByOne()
    {
        std::array<GraphicWindowState, 2> direct;
        CellModel model;
        for (int w = 0; w < 2; ++w) {
            const GraphicWindowState& shown = w == 0 ? left : right;
            maptest::setupWindow(direct[w], kWidth, kHeight, shown.WindowType);
            direct[w].ClassColours = shown.ClassColours;
        }
        for (POSITION p = data->RecordStore.Records.GetHeadPosition(); p != 0;) {
            const POSITION at = p;
            data->RecordStore.Records.GetNext(p);
            for (GraphicWindowState& s : direct)
                model.PaintRecord(s, *data, at);
        }
        for (int w = 0; w < 2; ++w) {
            SCOPED_TRACE(w == 0 ? "left" : "right");
            const GraphicWindowState& shown = w == 0 ? left : right;
            EXPECT_TRUE(shown.Cells == direct[w].Cells);
            EXPECT_EQ(shown.PassSum.load(), direct[w].PassSum.load());
            if (shown.WindowType == WindowTypes::Passes)
                EXPECT_GT(direct[w].PassSum.load(), 0);
            else
                EXPECT_TRUE(shown.DibPixels == direct[w].DibPixels);
        }
    }
};

} // namespace

TEST_F(RenderThreadTest, LifecycleStopsWithoutStartStartsOnceAndEndsWhenTheRunFlagClears)
{
    RenderThread idle(queue, {}, *renderer);
    idle.requestStop();
    idle.stopAndWait();
    EXPECT_FALSE(idle.isRunning());

    start();
    EXPECT_FALSE(thread->start()) << "a second start is refused";
    ASSERT_TRUE(waitFor([&] { return thread->isRunning(); }));
    sharedRuntime().ThreadsRun = 0; // the shutdown's way
    ASSERT_TRUE(waitFor([&] { return sharedRuntime().RenderEnded.load() == 1; }));
    EXPECT_TRUE(waitFor([&] { return !thread->isRunning(); }));
    thread->stopAndWait(); // after the end: joins at once
    sharedRuntime().ThreadsRun = 1;

    {
        RenderThread running(queue, {}, *renderer);
        ASSERT_TRUE(running.start());
        // destroyed while running: the destructor stops and joins it
    }
}

TEST_F(RenderThreadTest, LiveRecordsArePaintedIntoBothWindowsAndShownOncePerBurst)
{
    start();
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    for (int i = 0; i < 5; ++i) {
        put(driveRecord(i, -2.0 + i));
        ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == i + 1; }));
    }
    EXPECT_GT(renderer->stats().LivePainted[0].load(), 0) << "taken by the live loop";
    ASSERT_TRUE(waitFor([&] { return shown[0].load() > 0 && shown[1].load() > 0; }));
    EXPECT_EQ(processed.load(), 5);
    EXPECT_GT(maptest::paintedCells(left), 0);
    EXPECT_GT(maptest::paintedCells(right), 0);
    EXPECT_GT(inkedPixels(left.MemoryBitmap), 0) << "the painted cells reach the memory bitmap";
    EXPECT_GT(inkedPixels(right.MemoryBitmap), 0);
    EXPECT_EQ(renderer->stats().Restarts[0].load(), 0);
}

TEST_F(RenderThreadTest, AViewChangeRebuildsEachMapWindowOnceFromTheFirstRecord)
{
    // Records loaded while paused, as a project load does.
    startPaused();
    const int n = 200;
    for (int i = 0; i < n; ++i)
        put(driveRecord(i, -10.0 + 0.1 * i));
    ASSERT_TRUE(waitFor([&] { return processed.load() == n; }));
    EXPECT_EQ(renderer->stats().Walked[0].load(), 0) << "nothing is painted while paused";
    EXPECT_EQ(maptest::paintedCells(left), 0);

    redrawBoth(); // clears the pause
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    ASSERT_TRUE(waitFor([&] { return shown[0].load() > 0 && shown[1].load() > 0; }));
    const RenderStats& st = renderer->stats();
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(st.Restarts[static_cast<std::size_t>(w)].load(), 1);
        EXPECT_EQ(st.Backgrounds[static_cast<std::size_t>(w)].load(), 1);
        EXPECT_EQ(st.Walked[static_cast<std::size_t>(w)].load(), n);
    }

    // A zoom: again exactly one rebuild of each window, walking every record once.
    WindowView zoomed = left.View;
    zoomed.ZoomValue = 500;
    ASSERT_TRUE(renderer->SetWindowView(0, zoomed, 1, 0));
    zoomed = right.View;
    zoomed.ZoomValue = 500;
    ASSERT_TRUE(renderer->SetWindowView(1, zoomed, 1, 0));
    ASSERT_TRUE(
        waitFor([&] { return st.Restarts[0].load() == 2 && st.Restarts[1].load() == 2 && caughtUp(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a second rebuild would show by now
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(st.Restarts[static_cast<std::size_t>(w)].load(), 2);
        EXPECT_EQ(st.Walked[static_cast<std::size_t>(w)].load(), 2 * n);
    }
}

TEST_F(RenderThreadTest, ThreadedAndDirectPaintingGiveTheSameCells)
{
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < 60; ++i)
        records.push_back(driveRecord(i, -6.0 + 0.2 * i, (i / 20) * 2.5));
    start();
    for (const MeasurementRecord& r : records)
        put(r);
    ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == 60; }));
    redrawBoth(); // and the same again as one rebuild
    ASSERT_TRUE(waitFor([&] { return renderer->stats().Restarts[0].load() == 1 && caughtUp(); }));
    ASSERT_TRUE(waitFor([&] { return renderer->stats().Shown[0].load() >= 1; }));
    thread->stopAndWait();

    GraphicWindowState direct;
    maptest::setupWindow(direct, kWidth, kHeight, WindowTypes::Passes);
    direct.ClassColours = left.ClassColours;
    CellModel model;
    for (POSITION p = data->RecordStore.Records.GetHeadPosition(); p != 0;) {
        const POSITION at = p;
        data->RecordStore.Records.GetNext(p);
        model.PaintRecord(direct, *data, at);
    }
    EXPECT_EQ(passLayer(left), passLayer(direct));
    EXPECT_EQ(left.PassSum.load(), direct.PassSum.load());
    EXPECT_GT(direct.PassSum.load(), 0);
}

TEST_F(RenderThreadTest, ARebuildOfManyBatchesGivesTheCellsOfPaintingOneByOne)
{
    // Far more records than the first batch: on a machine with several cores the later batches of the
    // rebuild grow, and their boundaries fall elsewhere than in a walk of the first batch's size. Both
    // windows have one raster and view: the ZSW window takes the pass window's footprints.
    startPaused();
    putLanes(60000);
    redrawBoth();
    ASSERT_TRUE(waitFor([&] { return caughtUp() && renderer->stats().Restarts[0].load() >= 1; }, 30000));
    thread->stopAndWait();
    ASSERT_EQ(sharedRuntime().PaintedCount[0].load(), 60000);
    ASSERT_EQ(left.View, right.View);
    expectBothPaintedOneByOne();
}

TEST_F(RenderThreadTest, WindowsWalkingDifferentRecordsEachFindTheirOwnFootprints)
{
    // Two pass windows of one raster and view, but while paused more records arrive and the left one is
    // asked to start again: then it walks from the first record while the right one walks on from its mark,
    // in the same batches, and neither may take the other's footprints.
    right.WindowType = WindowTypes::Passes;
    right.ClassColours = left.ClassColours;
    startPaused();
    putLanes(20000);
    redrawBoth();
    ASSERT_TRUE(waitFor([&] { return caughtUp() && renderer->stats().Restarts[0].load() >= 1; }, 30000));
    sharedRuntime().RenderPause = 1;
    putLanes(20000, 20000);
    renderer->RequestRedraw(0);
    sharedRuntime().RenderPause = 0;
    ASSERT_TRUE(waitFor([&] { return caughtUp() && renderer->stats().Restarts[0].load() >= 2; }, 30000));
    thread->stopAndWait();
    EXPECT_EQ(renderer->stats().Restarts[1].load(), 1);
    ASSERT_EQ(sharedRuntime().PaintedCount[0].load(), 40000);
    ASSERT_EQ(sharedRuntime().PaintedCount[1].load(), 40000);
    expectBothPaintedOneByOne();
}

TEST_F(RenderThreadTest, ALiveRecordInTheMiddleOfTheListIsNeverPaintedTwice)
{
    start();
    // Machine 1 drives north; machine 2 far east.
    for (int i = 10; i < 15; ++i)
        put(driveRecord(i, -3.0 + i * 0.5 - 5.0));
    ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == 5; }));
    put(driveRecord(2, 0.0, 5.0, 2)); // older than all: lands at the head of the list
    ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == 6; }));
    const int64_t walkedBefore = renderer->stats().Walked[0].load();

    // Records taken while paused (no redraw follows) are painted by the catch-up after the pause.
    sharedRuntime().RenderPause = 1;
    put(driveRecord(20, 2.0));
    put(driveRecord(21, 2.5));
    ASSERT_TRUE(waitFor([&] { return processed.load() == 8; }));
    sharedRuntime().RenderPause = 0;
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    EXPECT_EQ(renderer->stats().Walked[0].load() - walkedBefore, 2) << "only the two new records were walked";
    EXPECT_EQ(renderer->stats().Restarts[0].load(), 0);
    const std::vector<uint32_t> live = passLayer(left);
    const int32_t liveSum = left.PassSum.load();

    redrawBoth();
    ASSERT_TRUE(waitFor([&] { return renderer->stats().Restarts[0].load() == 1 && caughtUp(); }));
    EXPECT_EQ(left.PassSum.load(), liveSum);
    EXPECT_EQ(passLayer(left), live);
}

TEST_F(RenderThreadTest, ARecordTakenWhilePausedBehindTheMarkRestartsTheWindow)
{
    start();
    for (int i = 10; i < 14; ++i)
        put(driveRecord(i, i * 0.5 - 6.0));
    ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == 4; }));
    sharedRuntime().RenderPause = 1;
    put(driveRecord(1, 0.0, 5.0, 2)); // older: before the mark
    ASSERT_TRUE(waitFor([&] { return processed.load() == 5; }));
    sharedRuntime().RenderPause = 0;
    ASSERT_TRUE(waitFor([&] { return caughtUp() && renderer->stats().Restarts[0].load() == 1; }));
    // The old record's cells are painted now.
    const QPoint p =
        LatLonToPixel(left, driveRecord(1, 0.0, 5.0, 2).Longitude, driveRecord(1, 0.0, 5.0, 2).Latitude);
    EXPECT_NE(CellLayer(left, 0, p.x(), p.y()), 0u);
}

TEST_F(RenderThreadTest, RemovedRecordsRestartBothWindows)
{
    start();
    for (int i = 0; i < 6; ++i)
        put(driveRecord(i, i * 0.5));
    ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == 6; }));
    {
        std::lock_guard g(data->RecordStore.Lock);
        data->RecordStore.Records.RemoveAll();
        for (MachineRow& row : data->MachineRows) {
            row.PositionList.RemoveAll();
            row.LastInsertedNode = 0;
        }
    }
    put(driveRecord(30, 4.0)); // the render thread notices on its next round
    ASSERT_TRUE(waitFor([&] {
        return renderer->stats().Restarts[0].load() == 1 && renderer->stats().Restarts[1].load() == 1 &&
               caughtUp();
    }));
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sharedRuntime().PaintedCount[0].load(), 1);
}

TEST_F(RenderThreadTest, WithSplitScreenOffTheRightWindowIsNotWalkedButGetsLiveRecords)
{
    data->SettingSlots.setInt(ProjectSettings::SplitScreen, 0);
    startPaused();
    for (int i = 0; i < 10; ++i)
        put(driveRecord(i, i * 0.5 - 2.0));
    ASSERT_TRUE(waitFor([&] { return processed.load() == 10; }));
    redrawBoth();
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    EXPECT_EQ(renderer->stats().Walked[0].load(), 10);
    EXPECT_EQ(renderer->stats().Walked[1].load(), 0);
    EXPECT_EQ(maptest::paintedCells(right), 0);

    // A record that comes while the thread still ends its catch-up is walked into the left window alone;
    // records go in one at a time, each once the last is in, until the live loop has taken one.
    const RenderStats& st = renderer->stats();
    int sent = 0;
    ASSERT_TRUE(waitFor([&] {
        if (!caughtUp() || recordCount() != 10 + sent)
            return false;
        if (st.LivePainted[0].load() > 0)
            return true;
        put(driveRecord(40 + sent, 4.0 + 0.5 * sent));
        ++sent;
        return false;
    }));
    ASSERT_TRUE(waitFor([&] { return st.LivePainted[1].load() == st.LivePainted[0].load(); }))
        << "every live record is painted into the hidden right window too";
    EXPECT_EQ(st.Walked[1].load(), 0);
    EXPECT_EQ(st.Walked[0].load() + st.LivePainted[0].load(), 10 + sent);
    EXPECT_GT(maptest::paintedCells(right), 0);
}

TEST_F(RenderThreadTest, DuringAReplayTheWindowsShowExactlyTheFirstRecordsAndNoLiveOnes)
{
    startPaused();
    for (int i = 0; i < 20; ++i)
        put(driveRecord(i, i * 0.3 - 3.0));
    ASSERT_TRUE(waitFor([&] { return processed.load() == 20; }));
    data->RecordStore.ReplayCursor = 7;
    data->RecordStore.ReplayActive = 1;
    redrawBoth();
    ASSERT_TRUE(waitFor([&] {
        return sharedRuntime().PaintedCount[0].load() == 7 && sharedRuntime().PaintedCount[1].load() == 7;
    }));
    put(driveRecord(50, 5.0));
    ASSERT_TRUE(waitFor([&] { return processed.load() == 21; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sharedRuntime().PaintedCount[0].load(), 7);
    EXPECT_EQ(renderer->stats().LivePainted[0].load(), 0);
    EXPECT_EQ(renderer->stats().Walked[0].load(), 7);
}

TEST_F(RenderThreadTest, AHistogramIsWalkedWithoutPaintingAndASectionChartIsNeverWalked)
{
    left.WindowType = WindowTypes::Histogram;
    right.WindowType = WindowTypes::SectionChart;
    int histograms = 0;
    int charts = 0;
    renderer->hooks().ComputeAndDrawHistogram = [&](int) { ++histograms; };
    renderer->hooks().DrawSectionChart = [&](int) { ++charts; };
    startPaused();
    for (int i = 0; i < 8; ++i)
        put(driveRecord(i, i * 0.5));
    ASSERT_TRUE(waitFor([&] { return processed.load() == 8; }));
    redrawBoth();
    EXPECT_EQ(histograms, 1) << "charts are drawn at once";
    EXPECT_EQ(charts, 1);
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    EXPECT_EQ(renderer->stats().Walked[0].load(), 8);
    EXPECT_EQ(renderer->stats().Walked[1].load(), 0);
    EXPECT_EQ(maptest::paintedCells(left), 0);
    EXPECT_EQ(renderer->stats().Shown[0].load(), 0) << "a histogram's bars live only in its bitmap";
}

TEST_F(RenderThreadTest, ARedrawRequestDuringALongWalkRestartsTheWindow)
{
    startPaused();
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        put(driveRecord(i, (i % 200) * 0.05 - 5.0, (i / 200) * 0.05 - 2.5));
    ASSERT_TRUE(waitFor([&] { return processed.load() == n; }, 20000));
    redrawBoth();
    ASSERT_TRUE(waitFor([&] { return renderer->stats().Walked[0].load() > 0; }));
    renderer->RequestRedraw(0);
    ASSERT_TRUE(waitFor([&] { return caughtUp() && renderer->stats().Restarts[0].load() >= 2; }, 20000));
    EXPECT_EQ(sharedRuntime().PaintedCount[0].load(), n);
}

TEST_F(RenderThreadTest, ResizingAndViewChangesWhileRecordsArriveKeepTheBuffersConsistent)
{
    start();
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int i = 0; !stop.load(); ++i) {
            queue.PutRecord(*data, driveRecord(i, (i % 40) * 0.25 - 5.0, (i / 40 % 8) * 1.5 - 6.0));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int round = 0; round < 30; ++round) {
        {
            PausedDrawing paused(sharedRuntime());
            ASSERT_TRUE(paused.owns());
            for (GraphicWindowState* s : {&left, &right}) {
                s->RasterWidth = kWidth + (round % 3) * 20;
                s->RasterHeight = kHeight + (round % 2) * 10;
            }
        }
        // The allocation gives up, touching nothing, while a walk holds the drawing lock past its ten tries;
        // the window's owner tries again.
        ASSERT_TRUE(waitFor([&] { return AllocateWindowBuffers(left, right).Done; }));
        redrawBoth();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    producer.join();
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }))
        << "painted " << sharedRuntime().PaintedCount[0].load() << " "
        << sharedRuntime().PaintedCount[1].load() << " of " << recordCount() << ", queued " << queue.count()
        << ", pause " << sharedRuntime().RenderPause.load() << ", redraw "
        << sharedRuntime().RedrawRequest[0].load() << sharedRuntime().RedrawRequest[1].load() << ", lock "
        << sharedRuntime().DrawingLock.load();
    EXPECT_GT(maptest::paintedCells(left), 0);
}

TEST_F(RenderThreadTest, WhoeverSeesARedrawRequestTakenSeesTheWindowsRestartToo)
{
    // The recolouring thread trusts a window with no request pending whose count matches the list; a taken
    // request must never leave the count of the old view standing, not even for a moment.
    start();
    constexpr int n = 20;
    for (int i = 0; i < n; ++i)
        put(driveRecord(i, i * 0.3 - 3.0));
    ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == n; }));
    SharedRuntimeState& rt = sharedRuntime();
    const RenderStats& st = renderer->stats();
    std::atomic<int64_t> asked{0};
    std::atomic<bool> stop{false};
    std::atomic<int> stale{0};
    std::thread observer([&] {
        while (!stop.load()) {
            const int64_t requests = asked.load(); // each counted once its flag is up
            const bool pending = rt.RedrawRequest[0].load() != 0;
            const int painted = rt.PaintedCount[0].load();
            if (!pending && painted == n && st.Restarts[0].load() < requests)
                stale.fetch_add(1);
        }
    });
    bool rebuilt = true;
    for (int64_t k = 1; k <= 200 && rebuilt; ++k) {
        rt.RedrawRequest[0] = 1;
        asked = k;
        rebuilt = waitFor([&] { return st.Restarts[0].load() == k && caughtUp(); });
    }
    stop = true;
    observer.join();
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(stale.load(), 0);
}

TEST_F(RenderThreadTest, ARebuildThatFindsTheDrawingLockBusyIsDoneOnceTheLockIsFree)
{
    start();
    for (int i = 0; i < 6; ++i)
        put(driveRecord(i, i * 0.5 - 1.5));
    ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == 6; }));
    ASSERT_GT(maptest::paintedCells(right), 0);

    // The filter now hides every record (another layer); the GUI asks for the redraw and then holds the
    // drawing lock past the thread's ten tries, as a histogram computation of the other window does.
    data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 0);
    ApplyFilterToAll(*data, filter);
    SharedRuntimeState& rt = sharedRuntime();
    std::atomic<int> axes{0};
    renderer->hooks().DrawMapAxes = [&](int w) { axes.fetch_add(w == 1 ? 1 : 0); };
    ASSERT_TRUE(TryTakeBusyFlag(rt.DrawingLock, 1000, 1));
    rt.RedrawRequest[1] = 1;
    rt.RenderPause = 0;
    ASSERT_TRUE(waitFor([&] { return rt.PaintedCount[1].load() < 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well past the rebuild's ten tries
    ReleaseBusyFlag(rt.DrawingLock);

    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    int stale = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            stale += DibPixel(right, x, y) != WhitePixel;
    EXPECT_EQ(stale, 0) << "the hidden records' pixels are gone with the rebuilt background";
    EXPECT_EQ(maptest::paintedCells(right), 0);
    EXPECT_EQ(axes.load(), 2) << "the axes: at the request and once the rebuild got through, not every try";
}

TEST_F(RenderThreadTest, AWindowNotShownForABusyDrawingLockIsShownOnceTheLockIsFree)
{
    // The right window's paint asks for the design height: there the test starts a holder that takes the
    // drawing lock the moment the paint lets it go, and keeps it past the show's ten tries.
    right.WindowType = WindowTypes::AltitudeRelative;
    start();
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    ASSERT_TRUE(renderer->SetWindowView(1, right.View, 1, 0));
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    // Spinning already, so that it is there when the paint lets the lock go.
    std::atomic<bool> go{false};
    std::atomic<bool> held{false};
    std::thread holder([&] {
        while (!go.load()) {
        }
        SharedRuntimeState& rt = sharedRuntime();
        for (int32_t free = 0; !rt.DrawingLock.compare_exchange_weak(free, 1); free = 0) {
        }
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well past the show's tries
        ReleaseBusyFlag(rt.DrawingLock);
    });
    renderer->model().DesignHeightAt = [&](const GraphicWindowState&, const RecordListEntry&) {
        go = true;
        return 0.0;
    };
    const int shownBefore = shown[1].load();
    put(driveRecord(1, 0.0));
    EXPECT_TRUE(waitFor([&] { return held.load(); }));
    go = true; // a holder the paint never called still ends
    holder.join();

    // No further record and no view change: the window is shown all the same. A show from before the record
    // may count as well, so the bitmap itself is watched, read under the lock its blit holds.
    EXPECT_TRUE(waitFor([&] { return shown[1].load() > shownBefore; }));
    EXPECT_TRUE(waitFor([&] {
        DrawingLockGuard lock(sharedRuntime(), 10);
        return lock.owns() && inkedPixels(right.MemoryBitmap) > 0;
    }));
}

TEST_F(RenderThreadTest, AWalkThatEndsInAPauseIsShownOnceThePauseIsOver)
{
    // The right window's paint asks for the design height: there the GUI pauses rendering, as closing the
    // logs before the site network settings are read again does, while the walk's last batch is painted.
    right.WindowType = WindowTypes::AltitudeRelative;
    start();
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    ASSERT_TRUE(renderer->SetWindowView(1, right.View, 1, 0));
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    SharedRuntimeState& rt = sharedRuntime();
    rt.RenderPause = 1;
    for (int i = 0; i < 6; ++i)
        put(driveRecord(i, i * 0.5 - 1.5));
    ASSERT_TRUE(waitFor([&] { return processed.load() == 6; }));
    std::atomic<bool> pausedInPaint{false};
    renderer->model().DesignHeightAt = [&](const GraphicWindowState&, const RecordListEntry&) {
        if (!pausedInPaint.exchange(true))
            rt.RenderPause = 1;
        return 0.0;
    };
    const std::array<int, 2> shownBefore = {shown[0].load(), shown[1].load()};
    rt.RenderPause = 0;
    ASSERT_TRUE(waitFor([&] { return pausedInPaint.load() && caughtUp(); }));
    ASSERT_GT(maptest::paintedCells(right), 0);

    // The pause ends without a redraw request and no further record comes: the painted records are shown.
    rt.RenderPause = 0;
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w == 0 ? "left" : "right");
        const std::size_t wi = static_cast<std::size_t>(w);
        EXPECT_TRUE(waitFor([&] { return shown[wi].load() > shownBefore[wi]; }));
        EXPECT_TRUE(waitFor([&] {
            DrawingLockGuard lock(sharedRuntime(), 10);
            return lock.owns() && inkedPixels(renderer->state(w).MemoryBitmap) > 0;
        }));
    }
}
