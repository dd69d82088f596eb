#include "mapview/RecolourThread.h"

#include "RenderTestSupport.h"

#include "acquisition/RecordChannels.h"
#include "mapview/Histogram.h"

using namespace rendertest;

namespace {

constexpr uint32_t kStale = 0x00123456;

/** A time-dependent end-value window on the left with painted records whose pixels are stale. */
class RecolourThreadTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        data->SiteFolder = QStringLiteral("/sites/A");
        AlternativeValue& t = data->AlternativeValues[4];
        t.Source = 5; // temperature
        t.Prognosis = 1;
        data->Layers[1].Slope[4] = 1.0;
        left.WindowType = WindowTypes::FirstEndValue + 4;
        ASSERT_TRUE(renderer->SetWindowView(0, left.View, 1, 0)); // copies what recolouring needs
        sharedRuntime().RedrawRequest[0] = 0;

        for (int i = 0; i < 8; ++i) {
            MeasurementRecord r = driveRecord(i, -2.0 + 0.5 * i);
            r.Temperatur = static_cast<int16_t>(200 * i);
            RecordListEntry e{};
            e.Record = r;
            InsertRecordSorted(*data, queue, e);
        }
        for (POSITION p = data->RecordStore.Records.GetHeadPosition(); p != 0;) {
            const POSITION at = p;
            data->RecordStore.Records.GetNext(p);
            renderer->model().PaintRecord(left, *data, at);
        }
        sharedRuntime().PaintedCount[0] = recordCount();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (CellLayer(left, 0, x, y) != 0)
                    left.DibPixels[DibIndex(left, x, y)] = kStale;
        // One masked cell under a record keeps its overlay pixel.
        masked = firstPainted();
        left.CellMask[DibIndex(left, masked.x(), masked.y())] = 1;
    }

    QPoint firstPainted() const
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (CellLayer(left, 0, x, y) != 0)
                    return {x, y};
        return {-1, -1};
    }

    int stalePixels() const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += DibPixel(left, x, y) == kStale;
        return n;
    }

    void recolourOnce()
    {
        renderer->Recolour([] { return false; });
    }

    QPoint masked;
};

} // namespace

TEST_F(RecolourThreadTest, LifecycleStopsWithoutStartStartsOnceAndEndsSoonAfterTheStopFlag)
{
    RecolourThread idle;
    idle.requestStop();
    idle.stopAndWait();
    EXPECT_FALSE(idle.isRunning());

    std::atomic<int> passes{0};
    RecolourThread thread([&](const std::function<bool()>&) { passes.fetch_add(1); });
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.start());
    ASSERT_TRUE(waitFor([&] { return passes.load() >= 1; }));
    sharedRuntime().RecolourStop = 1;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(waitFor([&] { return !thread.isRunning(); }, 1000));
    EXPECT_LT(t.elapsed(), 200);
    thread.stopAndWait();
    sharedRuntime().RecolourStop = 0;

    RecolourThread running(*renderer);
    ASSERT_TRUE(running.start()); // destroyed while running
}

TEST_F(RecolourThreadTest, CellsGetTheirClassColourAtTheCurrentTimeExceptMaskedOnes)
{
    ASSERT_GT(stalePixels(), 20);
    recolourOnce();
    EXPECT_EQ(stalePixels(), 1) << "only the masked cell keeps its pixel";
    EXPECT_EQ(DibPixel(left, masked.x(), masked.y()), kStale);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const POSITION p = CellLayer(left, 0, x, y);
            if (p == 0 || QPoint(x, y) == masked)
                continue;
            const int k = ValueClass(*data, data->RecordStore.Records.GetAt(p).Record, left);
            ASSERT_EQ(DibPixel(left, x, y), left.ClassColours[static_cast<std::size_t>(k)]) << x << "," << y;
        }
    EXPECT_EQ(renderer->stats().Recoloured[0].load(), 1);
    EXPECT_EQ(shown[0].load(), 1);
    EXPECT_NE(left.MemoryBitmap.pixel(masked.x(), masked.y()) & 0xFFFFFFu, 0xFFFFFFu)
        << "copied to the bitmap";
}

TEST_F(RecolourThreadTest, NothingIsRecolouredWhilePausedLockedRebuildingOrAfterRecordsWent)
{
    struct Case
    {
        const char* legend;
        std::function<void()> arrange;
        std::function<void()> restore;
    };
    SharedRuntimeState& rt = sharedRuntime();
    const int32_t count = recordCount();
    const Case cases[] = {
        {"paused", [&] { rt.RenderPause = 1; }, [&] { rt.RenderPause = 0; }},
        {"drawing lock held", [&] { rt.DrawingLock = 1; }, [&] { rt.DrawingLock = 0; }},
        {"redraw pending", [&] { rt.RedrawRequest[0] = 1; }, [&] { rt.RedrawRequest[0] = 0; }},
        {"restart pending", [&] { rt.PaintedCount[0] = -1; }, [&] { rt.PaintedCount[0] = count; }},
        {"no job site",
         [&] {
             data->SiteFolder.clear();
             ASSERT_TRUE(renderer->SetWindowView(0, left.View, 1, 0));
             rt.RedrawRequest[0] = 0;
         },
         [&] {
             data->SiteFolder = QStringLiteral("/sites/A");
             ASSERT_TRUE(renderer->SetWindowView(0, left.View, 1, 0));
             rt.RedrawRequest[0] = 0;
         }},
    };
    const int stale = stalePixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        c.arrange();
        recolourOnce();
        EXPECT_EQ(stalePixels(), stale);
        c.restore();
    }
    // Records removed from the list: the cells name records that are gone, and none of them is looked up.
    {
        std::lock_guard g(data->RecordStore.Lock);
        data->RecordStore.Records.RemoveAll();
        for (MachineRow& row : data->MachineRows)
            row.PositionList.RemoveAll();
    }
    recolourOnce();
    EXPECT_EQ(stalePixels(), stale);
    // A stop request ends the pass before any band.
    rt.PaintedCount[0] = 0;
    renderer->Recolour([] { return true; });
    EXPECT_EQ(renderer->stats().Recoloured[0].load(), 0);
}

TEST_F(RecolourThreadTest, TheRunningThreadRecoloursOncePerSecond)
{
    RecolourThread thread(*renderer);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(waitFor(
        [&] {
            DrawingLockGuard lock(sharedRuntime(), 10); // the cells are the thread's while it holds the lock
            return lock.owns() && stalePixels() == 1;
        },
        5000));
    thread.stopAndWait();
    EXPECT_GE(thread.passes(), 1);
}

// The end-values dialog switches an end value's forecast on without a view change: the next pass recolours.
TEST_F(RecolourThreadTest, AForecastSwitchedOnAfterTheViewWasSetIsRecolouredOnTheNextPass)
{
    AlternativeValue& t = data->AlternativeValues[4];
    t.Prognosis = 0;
    ASSERT_TRUE(renderer->SetWindowView(0, left.View, 1, 0));
    sharedRuntime().RedrawRequest[0] = 0;
    const int stale = stalePixels();
    recolourOnce();
    EXPECT_EQ(stalePixels(), stale) << "no forecast: nothing changes with time";
    {
        PausedDrawing paused(sharedRuntime());
        t.Prognosis = 1;
    }
    recolourOnce();
    EXPECT_EQ(stalePixels(), 1) << "only the masked cell keeps its pixel";
}

// Meant for the ThreadSanitizer build: the view counts a histogram with the renderer's cell model, which the
// render thread paints with under the record-list lock; the count must hold the model's clock and class
// counts only under that lock too. Elsewhere it checks that both get through and the model's clock runs
// again.
TEST_F(RecolourThreadTest, AHistogramCountedWhileRecordsArePaintedLeavesTheModelAsItWas)
{
    GraphicWindowState hist;
    hist.WindowType = WindowTypes::Histogram;
    hist.HistogramKind = 4;
    hist.RasterWidth = 100;
    hist.RasterHeight = 60;
    GraphicWindowState spare;
    ASSERT_TRUE(AllocateWindowBuffers(hist, spare).Done);
    sharedRuntime().RenderPause = 0;
    WindowView v;
    v.HistogramRange = {0.0, 1.0, 0.0, 50.0, 0, 0};
    v.Rotation = NorthUpRotation;
    DeriveWindowView(hist, v, maptest::kDisplayPixelsPerMetre);
    const HistogramArea area = HistogramAreaOf(*data, left, false);

    start();
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    for (int i = 0; i < 300; ++i) {
        MeasurementRecord r = driveRecord(100 + i, -2.0 + 0.01 * i);
        r.Temperatur = static_cast<int16_t>(5 * i);
        put(r);
    }
    // As the view counts while a drive comes in: rendering paused, the count made at once.
    ASSERT_TRUE(waitFor([&] { return renderer->stats().LivePainted[0].load() >= 20; }));
    sharedRuntime().RenderPause = 1;
    HistogramBlock block;
    ComputeHistogram(renderer->model(), *data, hist, area, maptest::kDisplayPixelsPerMetre, block);
    sharedRuntime().RenderPause = 0;
    EXPECT_GT(block.TotalCount, 0);
    EXPECT_TRUE(waitFor([&] { return caughtUp(); }));
    EXPECT_EQ(renderer->model().FixedNowDays, 0.0) << "the painting reads the clock again";
}
