// The pictures of a recorded drive, window type by window type and view by
// view, against the pictures the cell model painted before it was made
// faster: the bitmap, the DIB, the mask and the four cell layers of each
// window, and the pass counters, hashed. Any change of a single pixel or
// cell word changes the hash. A rebuild through the render thread (both
// windows in parallel, large rebuilds in bands) gives the same cells and
// bitmaps as painting the records one by one.
#include "RecordedDrive.h"
#include "RenderTestSupport.h"

#include "mapview/CellModel.h"
#include "mapview/PaintCrew.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <thread>

using namespace maptest;

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

struct ViewCase
{
    const char* name;
    int zoom;
    double rotation;
};

constexpr ViewCase kViews[] = {
    {"zoom 250, turned", 250, NorthUpRotation + 0.3},
    {"zoom 90, turned far", 90, 2.0},
    {"zoom 2000, short drum lines", 2000, NorthUpRotation},
};

enum class Model
{
    None, //!< no library: the fallback degree
    Fake  //!< a deterministic stand-in for the library
};

struct TypeCase
{
    const char* name;
    int type;
    Model model = Model::None;
    bool halve = false;
    int histogramKind = 0;
};

const TypeCase kTypes[] = {
    {"passes", WindowTypes::Passes},
    {"passes halved", WindowTypes::Passes, Model::None, true},
    {"ZSW", WindowTypes::Zsw},
    {"degree without library", WindowTypes::CompactionDegree},
    {"degree with a model", WindowTypes::CompactionDegree, Model::Fake},
    {"void content", WindowTypes::VoidContent},
    {"ZSW change", WindowTypes::ZswChange},
    {"altitude", WindowTypes::Altitude},
    {"altitude relative", WindowTypes::AltitudeRelative},
    {"priority with a model", WindowTypes::Priority, Model::Fake},
    {"priority without library", WindowTypes::Priority},
    {"histogram", WindowTypes::Histogram, Model::None, false, 3},
    {"end value 1", WindowTypes::FirstEndValue},
    {"end value 4", WindowTypes::FirstEndValue + 3},
    {"end value 5", WindowTypes::FirstEndValue + 4},
};

int fakeModel(ModelRecord& m)
{
    m[ModelRecord::VerdOut] =
        m[ModelRecord::VerdIn] + 7 * m[ModelRecord::Ue] + m[ModelRecord::Temp] % 13 + m[ModelRecord::Zsw] % 5;
    return 0;
}

/** How the records reach the cells. */
struct Painting
{
    int bands = 0;         //!< 0: one record after the other; else batches in this many bands
    bool threads = false;  //!< the bands of a batch run on threads of their own at once
    std::size_t chunk = 0; //!< records per batch
    int crew = 0;          //!< helpers of a crew that finds each batch's areas in parts (0: no crew)
    bool like = false;     //!< each batch takes its areas from a pass window of the same view first
    //! Each batch is painted in one job beside a pass window of the same view (in `bands` bands), which
    //! lends its areas, or borrows them when `chainLends`.
    bool beside = false;
    bool chainLends = false;
    bool lone =
        false; //!< each batch is found and painted in one job of the crew (a degree or priority window)
};

/** Paints the drive into one window and hashes the result. */
uint64_t paintedHash(const GlobalDataBlock& data, const TypeCase& t, const ViewCase& v,
                     HistogramCounts& counts, const Painting& how = {})
{
    GraphicWindowState s;
    s.HistogramKind = t.histogramKind;
    s.RasterWidth = kW;
    s.RasterHeight = kH;
    // A histogram counts in a map window's view (its own view is a chart's).
    setupWindow(s, kW, kH, t.type == WindowTypes::Histogram ? WindowTypes::Passes : t.type, v.zoom,
                v.rotation);
    s.WindowType = t.type;
    const int legend =
        t.type == WindowTypes::Histogram ? WindowTypes::FirstEndValue + t.histogramKind : t.type;
    s.ClassColours = ClassColoursFromLegend(data.LegendPalettes[static_cast<std::size_t>(legend)]);
    s.MemoryBitmap = QImage(kW, kH, QImage::Format_RGB32);
    paintBackground(s);

    CellModel model;
    model.FixedNowDays = 45458.5; // 15 June 2024, noon
    if (t.model == Model::Fake)
        model.CallModel = fakeModel;
    model.DesignHeightAt = [](const GraphicWindowState&, const RecordListEntry& e) {
        return 99.5 + 0.001 * (e.Record.ZSW % 100);
    };
    const auto& records = data.RecordStore.Records;
    if (how.bands == 0) {
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const POSITION at = p;
            records.GetNext(p);
            model.PaintRecord(s, data, at);
        }
    } else {
        std::vector<POSITION> all;
        for (POSITION p = records.GetHeadPosition(); p != 0; records.GetNext(p))
            all.push_back(p);
        PaintBatch batch;
        PaintCrew finders(how.crew);
        finders.start();
        // The window whose areas this one takes: the same raster and view, painted alongside.
        GraphicWindowState passes;
        setupWindow(passes, kW, kH, WindowTypes::Passes, v.zoom, v.rotation);
        passes.MemoryBitmap = QImage(kW, kH, QImage::Format_RGB32);
        CellModel passModel;
        PaintBatch source;
        for (std::size_t at = 0; at < all.size(); at += how.chunk) {
            const auto positions =
                std::span<const POSITION>(all).subspan(at, std::min(how.chunk, all.size() - at));
            PaintCrew* helpers = how.crew > 0 ? &finders : nullptr;
            if (how.lone) {
                EXPECT_TRUE(batch.paintChain(model, s, data, positions, finders));
                batch.finish();
                continue;
            }
            if (how.beside) {
                const bool painted = how.chainLends
                                         ? PaintBatch::paintBeside(batch, s, source, passes, model, data,
                                                                   positions, how.bands, finders)
                                         : PaintBatch::paintBeside(source, passes, batch, s, model, data,
                                                                   positions, how.bands, finders);
                EXPECT_TRUE(painted);
                source.finish();
                batch.finish();
                continue;
            }
            if (how.like) {
                source.prepare(passModel, passes, data, positions, helpers);
                EXPECT_TRUE(batch.prepareLike(source, model, s, data, helpers));
                source.setBands(1);
                source.paintBand(0, 1);
                source.finish();
            } else {
                batch.prepare(model, s, data, positions, helpers);
            }
            const int bands = batch.setBands(how.bands, helpers);
            if (how.threads) {
                std::vector<std::thread> crew;
                for (int b = 0; b < bands; ++b)
                    crew.emplace_back([&batch, b, bands] { batch.paintBand(b, bands); });
                for (std::thread& th : crew)
                    th.join();
            } else {
                for (int b = bands - 1; b >= 0; --b) // any order
                    batch.paintBand(b, bands);
            }
            batch.finish();
        }
    }
    counts = *model.ClassCounts[0];
    Fnv h;
    h.add(windowHash(s));
    h.add(counts);
    h.add(model.MeanPassesX100);
    return h.value();
}

class PaintGoldenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = makeDriveProject();
        appendDrive(*data, filter, recordedDrive());
    }

    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;
};

// Hashes of the pictures before the cell model was made faster, [view][type] in table order.
constexpr uint64_t kGolden[3][15] = {
    {
        0x9f6512ae8e42a03aull, // zoom 250, turned, passes
        0xd2f319ab3d965b1cull, // zoom 250, turned, passes halved
        0xa8318abd3910f917ull, // zoom 250, turned, ZSW
        0x1e794e1ae2240fd0ull, // zoom 250, turned, degree without library
        0x3dabfc1772517b5eull, // zoom 250, turned, degree with a model
        0x6096474aace56acfull, // zoom 250, turned, void content
        0xd5691021a7383496ull, // zoom 250, turned, ZSW change
        0xd18fbcee6acefedfull, // zoom 250, turned, altitude
        0xf135897b31ed4fa3ull, // zoom 250, turned, altitude relative
        0x9891f09152e1c144ull, // zoom 250, turned, priority with a model
        0xc634b576d5f5ff97ull, // zoom 250, turned, priority without library
        0xd4a63d16cd094e69ull, // zoom 250, turned, histogram
        0xd5de4e89c2f97d4aull, // zoom 250, turned, end value 1
        0x72d7785e2ce934fdull, // zoom 250, turned, end value 4
        0xbda6e11328e6a630ull, // zoom 250, turned, end value 5
    },
    {
        0x87108ecdb6cdbb81ull, // zoom 90, turned far, passes
        0xbf14e31cca8ac7c6ull, // zoom 90, turned far, passes halved
        0x4f629ede34b01a0dull, // zoom 90, turned far, ZSW
        0x9a128c70f75ec5f5ull, // zoom 90, turned far, degree without library
        0xb456f5491f8b5a8aull, // zoom 90, turned far, degree with a model
        0x6096474aace56acfull, // zoom 90, turned far, void content
        0xe134ef12ef4f9264ull, // zoom 90, turned far, ZSW change
        0xb4d31fdfcbd823d2ull, // zoom 90, turned far, altitude
        0xbf5df42b2da23825ull, // zoom 90, turned far, altitude relative
        0x1dfaca1405f2d111ull, // zoom 90, turned far, priority with a model
        0x1f5d80cc4056d5a5ull, // zoom 90, turned far, priority without library
        0xa9e2a67d2e77b105ull, // zoom 90, turned far, histogram
        0xa814d64087a4ba2aull, // zoom 90, turned far, end value 1
        0x59e529d4f8dc19ddull, // zoom 90, turned far, end value 4
        0x9e8c23e13def678cull, // zoom 90, turned far, end value 5
    },
    {
        0x677a3a224b511cd3ull, // zoom 2000, short drum lines, passes
        0x1ad2dcf5644f52b1ull, // zoom 2000, short drum lines, passes halved
        0x9d33af0f67a87de3ull, // zoom 2000, short drum lines, ZSW
        0xa758efd4801550c1ull, // zoom 2000, short drum lines, degree without library
        0xe4a723beef17cccfull, // zoom 2000, short drum lines, degree with a model
        0x6096474aace56acfull, // zoom 2000, short drum lines, void content
        0xe7432f34204265d2ull, // zoom 2000, short drum lines, ZSW change
        0xb99daa2652b12207ull, // zoom 2000, short drum lines, altitude
        0xfe84461213c31996ull, // zoom 2000, short drum lines, altitude relative
        0x9badde994b7d6bb8ull, // zoom 2000, short drum lines, priority with a model
        0x2abde371b03b58d4ull, // zoom 2000, short drum lines, priority without library
        0xbe79578220011612ull, // zoom 2000, short drum lines, histogram
        0xd2cea35ba488493cull, // zoom 2000, short drum lines, end value 1
        0x4954c269af4e77eeull, // zoom 2000, short drum lines, end value 4
        0x28f57648c0ce02b6ull, // zoom 2000, short drum lines, end value 5
    },
};

} // namespace

TEST_F(PaintGoldenTest, EveryWindowTypeAndViewPaintsTheRecordedDriveAsBefore)
{
    const bool print = qEnvironmentVariableIsSet("DORV_PRINT_GOLDEN");
    for (std::size_t vi = 0; vi < std::size(kViews); ++vi) {
        for (std::size_t ti = 0; ti < std::size(kTypes); ++ti) {
            const TypeCase& t = kTypes[ti];
            SCOPED_TRACE(std::string(kViews[vi].name) + ", " + t.name);
            data->SettingSlots.setInt(ProjectSettings::HalvePassCount, t.halve ? 1 : 0);
            HistogramCounts counts{};
            const uint64_t h = paintedHash(*data, t, kViews[vi], counts);
            if (print)
                std::printf("0x%016llxull, // %s, %s\n", static_cast<unsigned long long>(h), kViews[vi].name,
                            t.name);
            EXPECT_EQ(h, kGolden[vi][ti]);
        }
    }
    data->SettingSlots.setInt(ProjectSettings::HalvePassCount, 0);
}

TEST_F(PaintGoldenTest, BatchesInBandsPaintTheSamePictures)
{
    // With a crew the areas of a batch are found in parts of at least 1024 records: 4800 records in one
    // batch give four parts, batches of 2500 two parts each with the second batch after the first's memo.
    // Last, each batch takes its areas from a pass window's batch of the same view.
    const Painting ways[] = {{1, false, 4096},         {3, false, 500},          {7, true, 777},
                             {16, true, 10000},        {4, true, 10000, 7},      {1, false, 2500, 3},
                             {5, true, 2500, 1},       {1, false, 777, 0, true}, {6, true, 10000, 3, true},
                             {1, false, 2500, 1, true}};
    for (const Painting& how : ways) {
        for (std::size_t vi = 0; vi < std::size(kViews); ++vi) {
            for (std::size_t ti = 0; ti < std::size(kTypes); ++ti) {
                const TypeCase& t = kTypes[ti];
                SCOPED_TRACE(std::string(kViews[vi].name) + ", " + t.name + ", " + std::to_string(how.bands) +
                             " bands");
                data->SettingSlots.setInt(ProjectSettings::HalvePassCount, t.halve ? 1 : 0);
                HistogramCounts counts{};
                EXPECT_EQ(paintedHash(*data, t, kViews[vi], counts, how), kGolden[vi][ti]);
            }
        }
    }
    data->SettingSlots.setInt(ProjectSettings::HalvePassCount, 0);
}

TEST_F(PaintGoldenTest, ADegreeOrPriorityWindowPaintedInOneJobPaintsTheSamePictures)
{
    // The chain starts on the first part while the crew makes the rest: beside a pass window with one part
    // per batch, more parts than threads, a crew of two threads, the chain lending its areas instead of
    // borrowing them; and alone.
    const Painting ways[] = {
        {.bands = 4, .chunk = 777, .crew = 3, .beside = true},
        {.bands = 3, .chunk = 10000, .crew = 1, .beside = true},
        {.bands = 16, .chunk = 2500, .crew = 7, .beside = true},
        {.bands = 1, .chunk = 10000, .crew = 3, .beside = true},
        {.bands = 5, .chunk = 5000, .crew = 2, .beside = true, .chainLends = true},
        {.chunk = 2500, .crew = 3, .lone = true},
        {.chunk = 10000, .crew = 1, .lone = true},
    };
    for (const Painting& how : ways) {
        for (std::size_t vi = 0; vi < std::size(kViews); ++vi) {
            for (std::size_t ti = 0; ti < std::size(kTypes); ++ti) {
                const TypeCase& t = kTypes[ti];
                if (t.type != WindowTypes::CompactionDegree && t.type != WindowTypes::Priority)
                    continue;
                SCOPED_TRACE(std::string(kViews[vi].name) + ", " + t.name + ", " + std::to_string(how.chunk) +
                             " records a batch, " + std::to_string(how.crew) + " helpers");
                HistogramCounts counts{};
                EXPECT_EQ(paintedHash(*data, t, kViews[vi], counts, how), kGolden[vi][ti]);
            }
        }
    }
}

TEST_F(PaintGoldenTest, OnlyAChainAloneOrBesideAWindowInBandsOfTheSameViewIsPaintedInOneJob)
{
    std::vector<POSITION> all;
    const auto& records = data->RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0; records.GetNext(p))
        all.push_back(p);
    PaintCrew crew(3);
    crew.start();
    PaintCrew alone(0);
    const struct
    {
        const char* name;
        int lender;
        int borrower;
        double turn;
        PaintCrew* crew;
        bool beside;
    } cases[] = {
        {"passes beside degree", WindowTypes::Passes, WindowTypes::CompactionDegree, 0.0, &crew, true},
        {"priority beside ZSW", WindowTypes::Priority, WindowTypes::Zsw, 0.0, &crew, true},
        {"two windows in bands", WindowTypes::Passes, WindowTypes::Zsw, 0.0, &crew, false},
        {"two chains", WindowTypes::CompactionDegree, WindowTypes::Priority, 0.0, &crew, false},
        {"a hook's window", WindowTypes::CompactionDegree, WindowTypes::AltitudeRelative, 0.0, &crew, false},
        {"another view", WindowTypes::Passes, WindowTypes::CompactionDegree, 0.01, &crew, false},
        {"one thread", WindowTypes::Passes, WindowTypes::CompactionDegree, 0.0, &alone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicWindowState a;
        GraphicWindowState b;
        setupWindow(a, kW, kH, c.lender, 250, NorthUpRotation);
        setupWindow(b, kW, kH, c.borrower, 250, NorthUpRotation + c.turn);
        CellModel model;
        PaintBatch lender;
        PaintBatch borrower;
        EXPECT_EQ(PaintBatch::paintBeside(lender, a, borrower, b, model, *data, all, 4, *c.crew), c.beside);
        EXPECT_EQ(lender.finish() > 0, c.beside);
        EXPECT_EQ(borrower.finish() > 0, c.beside);
        EXPECT_EQ(paintedCells(a) > 0, c.beside);
    }
    // Alone: only a window painted in one band whose type calls no hook, on more than one thread.
    const struct
    {
        int type;
        PaintCrew* crew;
        bool inOneJob;
    } lone[] = {{WindowTypes::CompactionDegree, &crew, true},
                {WindowTypes::Priority, &crew, true},
                {WindowTypes::Passes, &crew, false},
                {WindowTypes::Histogram, &crew, false},
                {WindowTypes::CompactionDegree, &alone, false}};
    for (const auto& c : lone) {
        SCOPED_TRACE(c.type);
        GraphicWindowState s;
        setupWindow(s, kW, kH, c.type, 250, NorthUpRotation);
        CellModel model;
        PaintBatch batch;
        EXPECT_EQ(batch.paintChain(model, s, *data, all, *c.crew), c.inOneJob);
        EXPECT_EQ(batch.finish() > 0, c.inOneJob);
    }
}

TEST_F(PaintGoldenTest, AWindowTakesAnotherOnesFootprintsOnlyWithTheSameRasterAndView)
{
    std::vector<POSITION> all;
    const auto& records = data->RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0; records.GetNext(p))
        all.push_back(p);
    GraphicWindowState passes;
    setupWindow(passes, kW, kH, WindowTypes::Passes, 250, NorthUpRotation + 0.3);
    CellModel model;
    PaintBatch source;
    source.prepare(model, passes, *data, all);
    const struct
    {
        const char* name;
        int width;
        int zoom;
        double turn;
        bool chartRange; //!< a chart range left from an earlier type
        bool takes;
    } cases[] = {{"same", kW, 250, 0.0, false, true},
                 {"chart range", kW, 250, 0.0, true, true},
                 {"narrower", kW - 2, 250, 0.0, false, false},
                 {"zoomed", kW, 260, 0.0, false, false},
                 {"turned", kW, 250, 0.01, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicWindowState zsw;
        setupWindow(zsw, c.width, kH, WindowTypes::Zsw, c.zoom, NorthUpRotation + 0.3 + c.turn);
        if (c.chartRange)
            zsw.View.HistogramRange = {0.0, 10.0, 0.0, 5.0, 1.0, 1.0};
        PaintBatch batch;
        EXPECT_EQ(batch.prepareLike(source, model, zsw, *data), c.takes);
        EXPECT_EQ(PaintBatch::sameAreas(passes, zsw), c.takes);
    }
}

TEST_F(PaintGoldenTest, TheDrivePaintsCellsInEveryMapType)
{
    // The comparison means something only when the drive reaches the cells: every type but 3 paints.
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(t.name);
        GraphicWindowState s;
        setupWindow(s, kW, kH, t.type == WindowTypes::Histogram ? WindowTypes::Passes : t.type);
        s.WindowType = t.type;
        CellModel model;
        const auto& records = data->RecordStore.Records;
        int painted = 0;
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const POSITION at = p;
            records.GetNext(p);
            painted += model.PaintRecord(s, *data, at);
        }
        if (t.type == WindowTypes::VoidContent) {
            EXPECT_EQ(paintedCells(s), 0);
        } else {
            EXPECT_GT(painted, 2000);
            EXPECT_GT(paintedCells(s), kW * kH / 3);
        }
    }
}

namespace {

class ThreadedPaintTest : public rendertest::RenderFixture
{
protected:
    //! Both windows get the comparison's raster and type; the drive is taken while paused, then both redrawn.
    void renderDrive(int leftType, int rightType, const ViewCase& v)
    {
        configureDriveProject(data.get());
        renderer->model().FixedNowDays = 45458.5;
        startPaused();
        left.WindowType = leftType;
        right.WindowType = rightType;
        for (GraphicWindowState* s : {&left, &right}) {
            s->RasterWidth = kW;
            s->RasterHeight = kH;
        }
        ASSERT_TRUE(AllocateWindowBuffers(left, right).Done);
        sharedRuntime().RenderPause = 1;
        const std::vector<MeasurementRecord> drive = recordedDrive();
        for (const MeasurementRecord& r : drive)
            put(r);
        ASSERT_TRUE(
            rendertest::waitFor([&] { return processed.load() == static_cast<int>(drive.size()); }, 60000));
        for (int w = 0; w < 2; ++w) {
            WindowView view;
            view.ZoomValue = v.zoom;
            view.CentreLatitude = kLat0;
            view.CentreLongitude = kLon0;
            view.Rotation = v.rotation;
            ASSERT_TRUE(renderer->SetWindowView(w, view, 1, 0));
        }
        ASSERT_TRUE(rendertest::waitFor([&] { return caughtUp(); }, 60000));
        // A chart is not shown as a map window is.
        auto shown = [&](int w, int type) {
            return type == WindowTypes::SectionChart || type == WindowTypes::Histogram ||
                   renderer->stats().Shown[static_cast<std::size_t>(w)].load() > 0;
        };
        ASSERT_TRUE(rendertest::waitFor([&] { return shown(0, leftType) && shown(1, rightType); }, 60000));
        sharedRuntime().RenderPause = 1; // nothing moves while the windows are compared
        thread.reset();
    }

    //! The same window painted record by record on a white background without a mask.
    uint64_t directHash(const GraphicWindowState& shown)
    {
        GraphicWindowState s;
        setupWindow(s, kW, kH, shown.WindowType, shown.View.ZoomValue, shown.View.Rotation);
        s.ClassColours = shown.ClassColours;
        s.MemoryBitmap = QImage(kW, kH, QImage::Format_RGB32);
        std::fill_n(s.DibPixels.begin(), kW * kH, WhitePixel);
        std::fill_n(s.CellMask.begin(), kW * kH, uint8_t{0});
        CellModel model;
        model.FixedNowDays = 45458.5;
        const auto& records = data->RecordStore.Records;
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const POSITION at = p;
            records.GetNext(p);
            model.PaintRecord(s, *data, at);
        }
        return windowHash(s);
    }
};

} // namespace

TEST_F(ThreadedPaintTest, ARebuildOfBothWindowsGivesTheCellsAndBitmapsOfPaintingOneByOne)
{
    const struct
    {
        int left, right;
    } pairs[] = {{WindowTypes::Passes, WindowTypes::Zsw},
                 {WindowTypes::CompactionDegree, WindowTypes::ZswChange},
                 {WindowTypes::Altitude, WindowTypes::FirstEndValue + 3},
                 {WindowTypes::Passes, WindowTypes::Priority}};
    for (const auto& pair : pairs) {
        for (const ViewCase& v : kViews) {
            SCOPED_TRACE(std::string(v.name) + ", types " + std::to_string(pair.left) + " and " +
                         std::to_string(pair.right));
            renderDrive(pair.left, pair.right, v);
            {
                std::lock_guard g(data->RecordStore.Lock);
                EXPECT_EQ(windowHash(left), directHash(left));
                EXPECT_EQ(windowHash(right), directHash(right));
            }
            TearDown();
            SetUp();
        }
    }
}

TEST_F(ThreadedPaintTest, ARebuildOfALoneDegreeOrPriorityWindowGivesTheCellsAndBitmapOfPaintingOneByOne)
{
    // Beside a chart the map window is the only one painted: its chain starts while the crew finds the rest.
    const struct
    {
        int left, right;
    } pairs[] = {{WindowTypes::CompactionDegree, WindowTypes::SectionChart},
                 {WindowTypes::Priority, WindowTypes::Histogram}};
    for (const auto& pair : pairs) {
        const ViewCase& v = kViews[0];
        SCOPED_TRACE("types " + std::to_string(pair.left) + " and " + std::to_string(pair.right));
        renderDrive(pair.left, pair.right, v);
        {
            std::lock_guard g(data->RecordStore.Lock);
            EXPECT_EQ(windowHash(left), directHash(left));
        }
        TearDown();
        SetUp();
    }
}
