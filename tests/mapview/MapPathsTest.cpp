// Paths of the map windows a user meets less often: a record the processing step fails on or the insert
// refuses, records removed or landing behind a window's mark while it was paused, window pairs of every
// painting kind, the heading step's consistency message, histograms of windows without cells, and the
// point information of end values in other units.
#include "RenderTestSupport.h"

#include "core/DiagnosticLogs.h"
#include "mapview/Histogram.h"
#include "mapview/PointInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace rendertest;

namespace {

// Adds a reference painter and a record feeder to the render fixture. The reference paints the
// stored records in list order into fresh windows and compares the outcome with what the render
// thread left behind. Stop the thread before calling it: it walks the record list and settles
// pixels in the shown windows itself.
class MapPathsTest : public RenderFixture
{
protected:
    //! Both windows hold the cells and pixels of painting every record one by one.
    void expectBothPaintedOneByOne()
    {
        std::array<GraphicWindowState, 2> direct;
        CellModel model;
        for (int w = 0; w < 2; ++w) {
            const GraphicWindowState& shown = w == 0 ? left : right;
            // Type, zoom and colours are copied from the shown window; centre, size and rotation
            // come from the setup. A shown window that had been panned, turned or resized would
            // therefore not match.
            maptest::setupWindow(direct[w], kWidth, kHeight, shown.WindowType, shown.View.ZoomValue);
            direct[w].ClassColours = shown.ClassColours;
        }
        for (POSITION p = data->RecordStore.Records.GetHeadPosition(); p != 0;) {
            // GetNext moves p on to the following node, so the position to paint has to be kept
            // first.
            const POSITION at = p;
            data->RecordStore.Records.GetNext(p);
            for (GraphicWindowState& s : direct)
                model.PaintRecord(s, *data, at);
        }
        for (int w = 0; w < 2; ++w) {
            SCOPED_TRACE(w == 0 ? "left" : "right");
            GraphicWindowState& shown = w == 0 ? left : right;
            // Pixel colours can still be waiting to be written after painting. Both sides settle
            // them, or equal cells could come with different pixels.
            SettlePendingPixels(shown);
            SettlePendingPixels(direct[w]);
            // Keeps two empty windows from passing as equal.
            EXPECT_GT(maptest::paintedCells(direct[w]), 0);
            EXPECT_TRUE(shown.Cells == direct[w].Cells);
            EXPECT_EQ(shown.PassSum.load(), direct[w].PassSum.load());
            EXPECT_EQ(shown.CoveredCells.load(), direct[w].CoveredCells.load());
            if (shown.WindowType != WindowTypes::Passes) {
                EXPECT_TRUE(shown.DibPixels == direct[w].DibPixels);
            }
        }
    }

    //! Records `first` to `first + n - 1` of a drive in lanes over the windows' middle.
    void putLanes(int n, int first = 0)
    {
        // A lane has 100 records, 0.08 apart, from -4.0 to 3.92, and the 50 lanes lie 0.1 apart
        // from -2.5 to 2.4. From record 5000 on the lanes repeat, so 6000 records cover the first
        // ten lanes a second time.
        for (int i = first; i < first + n; ++i)
            put(driveRecord(i, (i % 100) * 0.08 - 4.0, ((i / 100) % 50) * 0.1 - 2.5));
        // `processed` counts from the start of the test, so batches have to follow one another:
        // the total is first + n. A failing ASSERT here leaves just this helper, and the calling
        // test runs on.
        ASSERT_TRUE(waitFor([&] { return processed.load() == first + n; }, 60000));
    }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which makes the checks on its content fail
    // instead of stopping the run.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(MapPathsTest, AProcessingStepThatFailsIsLoggedOnceAndLaterRecordsArePainted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("Except.txt"));
    ASSERT_TRUE(OpenTraceLog(TraceLog::Except, logPath));
    constexpr int16_t kDamaged = 999;
    // The thread gets its own processing step, which throws before the record reaches process(). A
    // damaged record is thus never stored, and 8 of the 10 remain.
    thread = std::make_unique<RenderThread>(
        queue,
        [this](const MeasurementRecord& r) -> POSITION {
            if (r.ZSW == kDamaged)
                throw std::runtime_error("damaged record");
            return process(r);
        },
        *renderer);
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    // One at a time, so that the live loop takes them as well as the catch-up.
    for (int i = 0; i < 10; ++i) {
        MeasurementRecord r = driveRecord(i, i * 0.5 - 2.5);
        // Two failures, of which the log may show one. The records between and after them prove
        // that the loop survives both.
        if (i == 3 || i == 6)
            r.ZSW = kDamaged;
        put(r);
        ASSERT_TRUE(waitFor([&] { return queue.count() == 0 && caughtUp(); })) << i;
    }
    EXPECT_EQ(recordCount(), 8);
    ASSERT_TRUE(waitFor([&] { return shown[0].load() > 0 && shown[1].load() > 0; }));
    // The thread is stopped before the log is closed, since it is the one writing to it, and the
    // log is closed before it is read back.
    thread->stopAndWait();
    CloseTraceLog(TraceLog::Except);
    const QByteArray log = readFile(logPath);
    EXPECT_EQ(log.count("RenderThread-Exception"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("damaged record")) << log.toStdString();
    expectBothPaintedOneByOne();
}

// Of twelve records, numbers 1, 5 and 9 get a latitude beyond 90 degrees and 2, 6 and 10 a
// longitude beyond -180. Six good ones remain, and those six alone may be stored and painted.
TEST_F(MapPathsTest, RecordsTheInsertRefusesAreLeftOutAndTheLiveLoopGoesOn)
{
    start();
    ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    const RenderStats& st = renderer->stats();
    int good = 0;
    for (int i = 0; i < 12; ++i) {
        MeasurementRecord r = driveRecord(i, i * 0.4 - 2.0);
        if (i % 4 == 1)
            r.Latitude = 95.0; // a garbled position
        else if (i % 4 == 2)
            r.Longitude = -181.0;
        else
            ++good;
        put(r);
        // Waiting after each record keeps the queue short, so the records meet the live loop one
        // by one instead of being swept up by a catch-up.
        ASSERT_TRUE(waitFor([&] { return queue.count() == 0 && caughtUp() && recordCount() == good; })) << i;
    }
    EXPECT_EQ(processed.load(), 12) << "every record reached the insert";
    EXPECT_EQ(sharedRuntime().PaintedCount[0].load(), good);
    // Without this the test could pass on records the catch-up painted, and the live loop would go
    // untested.
    EXPECT_GT(st.LivePainted[0].load(), 0);
    EXPECT_EQ(st.Restarts[0].load(), 0) << "a refused record needs no rebuild";
    thread->stopAndWait();
    expectBothPaintedOneByOne();
}

TEST_F(MapPathsTest, RecordsLandingBehindTheMarkWhilePausedRestartTheWindowsWithTheirPassCounters)
{
    // A restart starts the walk again from the first record; the mean passes the window shows come from
    // its counters, which must then count the cells once, not the cells before it as well.
    for (const bool newerToo : {false, true}) {
        SCOPED_TRACE(newerToo ? "an older and a newer record" : "an older record");
        // The framework calls SetUp once for the whole test. Taking the fixture down and building
        // it again gives the second round empty records, counters and statistics, and leaves one
        // SetUp for the framework's own TearDown.
        TearDown();
        SetUp();
        start();
        for (int i = 10; i < 16; ++i)
            put(driveRecord(i, i * 0.5 - 6.5));
        ASSERT_TRUE(waitFor([&] { return caughtUp() && recordCount() == 6; }));
        // The counter must stand above 0 before the restart, otherwise a restart that forgot to
        // reset it would go unnoticed.
        ASSERT_GT(left.PassSum.load(), 0);
        // While the pause is set, records are still inserted but not painted, so the window's mark
        // stays where it was as the list changes around it.
        sharedRuntime().RenderPause = 1;
        put(driveRecord(1, 0.0, 4.0, 2)); // older than all: at the head, behind the mark
        if (newerToo)
            put(driveRecord(30, 2.0)); // after the mark
        const int expected = newerToo ? 8 : 7;
        ASSERT_TRUE(waitFor([&] { return queue.count() == 0 && recordCount() == expected; }));
        sharedRuntime().RenderPause = 0;
        // Exactly one restart a window: the second record must not cause another.
        ASSERT_TRUE(waitFor([&] {
            return caughtUp() && renderer->stats().Restarts[0].load() == 1 &&
                   renderer->stats().Restarts[1].load() == 1;
        }));
        thread->stopAndWait();
        EXPECT_EQ(renderer->stats().Backgrounds[0].load(), 0) << "no rebuild was asked for";
        // The count starts anew with the walk. Carried over, it would read 6 + 7 = 13 in the first
        // round instead of 7.
        EXPECT_EQ(sharedRuntime().PaintedCount[0].load(), expected);
        expectBothPaintedOneByOne();
    }
}

namespace {

struct WindowPair
{
    const char* name;
    int leftType;
    int rightType;
    int rightZoom; //!< 250: the left window's view
};

// RenderFixture already brings the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second base of the same kind.
class MapPairTest : public MapPathsTest, public ::testing::WithParamInterface<WindowPair>
{
};

} // namespace

TEST_P(MapPairTest, ARebuildOfTwoWindowsGivesTheCellsOfPaintingOneByOne)
{
    const WindowPair& pair = GetParam();
    data->AlternativeValues[0].Source = 1;
    for (GraphicWindowState* s : {&left, &right}) {
        const bool isLeft = s == &left;
        maptest::setupWindow(*s, kWidth, kHeight, isLeft ? pair.leftType : pair.rightType,
                             isLeft ? 250 : pair.rightZoom);
        // The legend is looked up by window type, so this has to follow setupWindow, which sets
        // the type.
        s->ClassColours =
            ClassColoursFromLegend(data->LegendPalettes[static_cast<std::size_t>(s->WindowType)]);
    }
    // The records are stored first and painted afterwards, so the redraw has 6000 of them to
    // rebuild from instead of painting them as they arrive.
    startPaused();
    putLanes(6000);
    redrawBoth();
    ASSERT_TRUE(waitFor([&] { return caughtUp() && renderer->stats().Restarts[1].load() >= 1; }, 30000));
    ASSERT_TRUE(waitFor([&] { return renderer->stats().Shown[0].load() >= 1; }));
    thread->stopAndWait();
    // Every record must be counted once, also those of the ten lanes driven twice.
    ASSERT_EQ(sharedRuntime().PaintedCount[0].load(), 6000);
    expectBothPaintedOneByOne();
}

// Four pairs share one view and differ in type or not at all; the last has a second window at
// another scale, whose cells cover different ground. The names become part of the test names, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pairs, MapPairTest,
    ::testing::Values(
        WindowPair{"DegreeAndPriority", WindowTypes::CompactionDegree, WindowTypes::Priority, 250},
        WindowPair{"DegreeAndDegree", WindowTypes::CompactionDegree, WindowTypes::CompactionDegree, 250},
        WindowPair{"PriorityAndPasses", WindowTypes::Priority, WindowTypes::Passes, 250},
        WindowPair{"EndValueAndRelativeHeight", WindowTypes::FirstEndValue, WindowTypes::AltitudeRelative,
                   250},
        WindowPair{"PassesAndZoomedDegree", WindowTypes::Passes, WindowTypes::CompactionDegree, 500}),
    [](const ::testing::TestParamInfo<WindowPair>& p) { return std::string(p.param.name); });

// A record and its node in the machine's list point at each other, and the heading step uses that
// node to find the records before it. The test breaks the link in two ways and looks at the
// message and at the link bits of c.
TEST(MapPathsFootprintTest, AMachineNodeNotNamingItsRecordIsReportedAndTheStepGoesOn)
{
    auto data = maptest::makeProject();
    FilterSettings filter;
    const POSITION a = maptest::append(*data, filter, maptest::recordAt(0.0, 0.0));
    const POSITION b = maptest::append(*data, filter, maptest::recordAt(1.0, 0.0));
    const POSITION c = maptest::append(*data, filter, maptest::recordAt(2.0, 0.0));
    auto& records = data->RecordStore.Records;
    auto& machine = data->MachineRows[1].PositionList;
    // The starting point: with its list intact, c is linked. The later checks mean something only
    // because of this.
    ASSERT_NE(LinkBits(records.GetAt(c).Record), LinkKind::Isolated);

    QStringList messages;
    SetFootprintMessageHook([&](const QString& text) { messages << text; });
    HeadingSteps steps;
    // c's node names b: reported, and the step goes on from that node (a is before it, 1 m away).
    const POSITION cNode = records.GetAt(c).MachinePosition;
    records.GetAt(c).MachinePosition = records.GetAt(b).MachinePosition;
    SetHeadingAndLinkBits(*data, c, steps);
    EXPECT_EQ(messages, QStringList{QStringLiteral("EndWerteUmrechnen: Fehler Nr.1")});
    EXPECT_NE(LinkBits(records.GetAt(c).Record), LinkKind::Isolated);

    // c's node gone from the machine's list: reported, and c stays isolated.
    records.GetAt(c).MachinePosition = cNode;
    // The record itself stays in the store; its entry still holds the position of the node taken
    // out here.
    machine.RemoveAt(cNode);
    SetHeadingAndLinkBits(*data, c, steps);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(LinkBits(records.GetAt(c).Record), LinkKind::Isolated);
    EXPECT_FLOAT_EQ(records.GetAt(c).Heading, IsolatedHeading);

    // Without a hook the message goes to the exception log.
    SetFootprintMessageHook({});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("Except.txt"));
    ASSERT_TRUE(OpenTraceLog(TraceLog::Except, logPath));
    SetHeadingAndLinkBits(*data, c, steps);
    CloseTraceLog(TraceLog::Except);
    // The file is read without text translation, so the line end shows as CR LF. The full
    // comparison also proves that one call writes one line.
    EXPECT_EQ(readFile(logPath), QByteArray("EndWerteUmrechnen: Fehler Nr.1\r\n"));
    EXPECT_EQ(messages.size(), 2);
    (void)a;
}

TEST(MapPathsHistogramTest, WindowsWithoutCellsOrAreasNoSiteHasCountNothing)
{
    auto data = maptest::makeProject();
    FilterSettings filter;
    data->AlternativeValues[0].Source = 1;
    // Twenty records, 0.5 apart from -5.0 to 4.5, lie well within the area of 20 by 20.
    for (int i = 0; i < 20; ++i)
        maptest::append(*data, filter, maptest::recordAt(i * 0.5 - 5.0, 0.0));
    CellModel model;
    HistogramArea area;
    area.CentreLatitude = maptest::kLat0;
    area.CentreLongitude = maptest::kLon0;
    area.Width = 20.0;
    area.Height = 20.0;

    GraphicWindowState hist;
    maptest::setupWindow(hist, 100, 60, WindowTypes::Histogram);
    HistogramBlock counted;
    ComputeHistogram(model, *data, hist, area, maptest::kDisplayPixelsPerMetre, counted);
    // The same records and area do count in a sound window, so the zeros below come from the
    // changed sizes and not from missing data.
    ASSERT_GT(counted.TotalCount, 0) << "the records cover ground of the area";

    const struct
    {
        // NaN compares false with everything, so a plain upper limit on the width would let it
        // through; it needs a case of its own.
        const char* name;
        int width;
        int height;
        double areaWidth;
    } cases[] = {
        {"no raster", 0, 0, 20.0},
        {"no rows", 100, 0, 20.0},
        {"an area wider than the earth", 100, 60, 1e12},
        {"an area of no number", 100, 60, std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const HistogramTiling tiling : {HistogramTiling::Indexed, HistogramTiling::EveryRecordPerTile}) {
            GraphicWindowState s;
            maptest::setupWindow(s, 100, 60, WindowTypes::Histogram);
            s.RasterWidth = c.width;
            s.RasterHeight = c.height;
            HistogramArea a = area;
            a.Width = c.areaWidth;
            HistogramBlock block;
            // The block starts with false counts, so that a call which returns early without
            // clearing its output is told apart from one that counts nothing.
            block.TotalCount = 7;
            block.ClassCounts.fill(3);
            ComputeHistogram(model, *data, s, a, maptest::kDisplayPixelsPerMetre, block, tiling);
            EXPECT_EQ(block.TotalCount, 0);
            EXPECT_EQ(block.ClassCounts, HistogramCounts{});
            // The computation borrows the window's raster while it works, so it has to restore the
            // size on the early ways out as well.
            EXPECT_EQ(s.RasterWidth, c.width) << "the raster is given back";
        }
    }
}

// Stored values are whole tenths or hundredths: 161 is 16.1 km/h or 10.0 mph, and 1270 is 12.7 mm
// or 0.5 in. The compaction value of 420 shows as 42.0 with either unit setting, because it is not
// converted.
TEST(MapPathsPointInfoTest, EndValuesAreShownInTheUnitsOfTheirSourceChannel)
{
    auto data = maptest::makeProject();
    FilterSettings filter;
    data->UnitTexts.SmallLength = QStringLiteral("mm");
    data->UnitTexts.MediumLength = QStringLiteral("m");
    data->UnitTexts.Speed = QStringLiteral("km/h");
    MeasurementRecord r = maptest::recordAt(0.0, 0.0);
    r.Geschwindigkeit = 161; // 16.1 km/h
    r.Amplitude = 1270;      // 12.7 mm
    r.ZSW = 420;
    const POSITION p = maptest::append(*data, filter, r);
    GraphicWindowState s;
    maptest::setupWindow(s, 200, 100, WindowTypes::FirstEndValue);
    // The record is put into the cell by hand, so the text depends on this one cell and not on
    // what painting would have covered.
    s.Cells[LayerIndex(s, 100, 50)].Layers[0] = p;
    PointInfoContext context;
    context.Caption = QStringLiteral("Wert");

    const struct
    {
        const char* name;
        int source;
        bool us;
        QString tail;
    } cases[] = {
        {"speed", 0, false, QStringLiteral("Wert:16.1km/h")},
        {"speed in mph", 0, true, QStringLiteral("Wert:10.0mph")},
        {"amplitude", 4, false, QStringLiteral("Wert:12.7mm")},
        {"amplitude in inches", 4, true, QStringLiteral("Wert:0.5in")},
        {"compaction value, its own unit", 1, false, QStringLiteral("Wert:42.0MN/m²")},
        {"compaction value with US units", 1, true, QStringLiteral("Wert:42.0MN/m²")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data->AlternativeValues[0].Source = c.source;
        // The unit is set for every case, so the speed and amplitude rows also show that they
        // ignore it and use the unit texts.
        data->AlternativeValues[0].Unit = QStringLiteral("MN/m²");
        // Flags and texts change together: the number and its label must belong to the same
        // system.
        data->UnitFlags.Length = c.us ? 1 : 0;
        data->UnitFlags.Speed = c.us ? 1 : 0;
        data->UnitTexts.SmallLength = c.us ? QStringLiteral("in") : QStringLiteral("mm");
        data->UnitTexts.Speed = c.us ? QStringLiteral("mph") : QStringLiteral("km/h");
        const QString text = PointInfoText(*data, s, 100, 50, context);
        EXPECT_TRUE(text.endsWith(c.tail)) << text.toStdString();
    }

    // An empty cell of a passes window with halved passes still shows 0.
    s.WindowType = WindowTypes::Passes;
    // Position 0 marks the empty cell. Halving 0 passes still gives 0, and the words for missing
    // data take the place of the record's details.
    s.Cells[LayerIndex(s, 100, 50)].Layers[0] = 0;
    data->SettingSlots.setInt(ProjectSettings::HalvePassCount, 1);
    context.Words.NoData = QStringLiteral("keine Angaben");
    context.Words.Passes = QStringLiteral("Übf");
    EXPECT_TRUE(PointInfoText(*data, s, 100, 50, context).endsWith(QStringLiteral("{keine Angaben};Übf:0")));
}
