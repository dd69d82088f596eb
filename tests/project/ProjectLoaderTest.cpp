/*
 * Writes project files into a job site on disk, loads them with LoadProjectFile or LoadProject,
 * and compares the returned status and counters with what the data block holds afterwards.
 * Well-formed sections come from the fixture's writeSection, unusual ones from FileBuilder, which
 * strings together single save records. The target decides how much runs: a global load checks the
 * records, calls the settings hooks and makes the folder tree, while a temporary load into a
 * separate block takes the records unchecked. The concurrent tests run a reader or an inserter on
 * a second thread beside repeated loads, under the locks the load itself takes.
 */
#include "project/ProjectLoader.h"

#include "ProjectCommandFixtures.h"

#include "acquisition/RecordListInsert.h"
#include "core/CalibrationRecord.h"
#include "core/RecordQueue.h"
#include "platform/TextFiles.h"
#include "project/ProjectFileCodec.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <future>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace projecttest;

namespace {

class ProjectLoaderTest : public ProjectCommandTest
{
protected:
    void SetUp() override
    {
        ProjectCommandTest::SetUp();
        site = makeSite(QStringLiteral("Site A"));
    }

    // Loads the one section name these tests use, without a dialog. With no block given it fills
    // the shared global block; a test of the temporary target passes its own block, so that the
    // global one stays out of it.
    LoadOutcome load(LoadTarget target = LoadTarget::Global, GlobalDataBlock* block = nullptr)
    {
        return LoadProjectFile(block ? *block : globalData(), {site, QStringLiteral("Abschnitt-01")}, target,
                               projectCommandHooks());
    }

    // Path of the job site's folder without a trailing slash; tests append "/Project/..." or
    // "/Calibration/..." to it.
    QString site;
};

/** The bytes of a file made of save records, for files the writer would never make. */
class FileBuilder
{
public:
    // The header record goes in first, so a builder on which nothing else is called already gives
    // a header-only project file.
    FileBuilder()
    {
        ProjectFileCodec::EncodeHeader(mRecord);
        add();
    }
    // Like the other appenders, encodes into the shared mRecord and lets add() copy the framed
    // result to the end of the bytes. The order of the calls is therefore the order of the records
    // in the file.
    FileBuilder& machine(const MachineEntry& e)
    {
        ProjectFileCodec::EncodeMachineEntry(e, mRecord);
        return add();
    }
    FileBuilder& layer(const LayerEntry& l)
    {
        l.ToSaveRecord(mRecord);
        return add();
    }
    FileBuilder& record(const MeasurementRecord& r)
    {
        ProjectFileCodec::EncodeMeasurement(r, mRecord);
        return add();
    }
    FileBuilder& text(uint8_t type, const QString& t)
    {
        ProjectFileCodec::EncodeText(type, t, mRecord);
        return add();
    }
    QByteArray bytes() const { return mBytes; }

private:
    // Frames whatever mRecord holds at the moment. The frame is sized from mRecord.Length, so an
    // encoder has to have filled the record first.
    FileBuilder& add()
    {
        QByteArray frame(SaveRecord::FrameHeaderSize + mRecord.Length, '\0');
        EncodeSaveRecordFrame(mRecord, reinterpret_cast<unsigned char*>(frame.data()));
        mBytes += frame;
        return *this;
    }
    // Scratch record, overwritten by each encoder; its content counts only until the add() that
    // follows.
    SaveRecord mRecord;
    QByteArray mBytes;
};

} // namespace

TEST_F(ProjectLoaderTest, RecordsStoredOutOfOrderComeBackInTimeOrder)
{
    // Two PCs appended: machine 2's records after all of machine 1's, and a clock step in between.
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(recordAt(1, i * 1.0, i * 2.0));
    // Half a second behind machine 1's, so in time order the two machines alternate: 0, 0.5, 1,
    // 1.5 and so on. Each moves 2 m in a second, or 7.2 km/h, so the jump check has no reason to
    // drop any.
    for (int i = 0; i < 5; ++i)
        records.push_back(recordAt(2, i * 1.0 + 0.5, i * 2.0));
    // Machine 1 is now stored with the times 0, 3, 2, 1, 4. Checked in file order, 2 and 1 would
    // be dropped as not newer than 3, so ten listed records show that sorting comes before the
    // checks.
    std::swap(records[1], records[3]);
    writeSection(site, QStringLiteral("Abschnitt-01"), records);

    const LoadOutcome outcome = load();
    ASSERT_TRUE(outcome.loaded());
    EXPECT_EQ(outcome.Statistics.RecordsRead, 10);
    const std::vector<PackedTime> times = listedTimes();
    ASSERT_EQ(times.size(), 10u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // Each machine's position list follows the same order.
    GlobalDataBlock& g = globalData();
    std::lock_guard lock(g.RecordStore.Lock);
    for (int m = 1; m <= 2; ++m) {
        PackedTime before = 0;
        int n = 0;
        for (POSITION p = g.MachineRows[m].PositionList.GetHeadPosition(); p != 0; ++n) {
            // A machine's position list holds positions in the record list, not records, so each
            // entry is looked up there. GetNext also moves p on, which is why the loop header only
            // counts.
            const POSITION element = g.MachineRows[m].PositionList.GetNext(p);
            const PackedTime t = g.RecordStore.Records.GetAt(element).Record.Time;
            // Strictly greater, because one drum may not have two records of the same time. The
            // start value 0 lies before any recorded time.
            EXPECT_GT(t, before);
            before = t;
        }
        EXPECT_EQ(n, 5);
    }
}

// The load takes the lists' blocks for the records it hands on ahead, while it inserts others: exactly as
// many as the records that go in fill, none for those the checks drop.
TEST_F(ProjectLoaderTest, TheListsHoldTheBlocksOfTheRecordsTakenAndNoMore)
{
    std::vector<MeasurementRecord> records;
    int dropped = 0;
    // 72007 records shared by three machines: machine 1 gets 24003, machines 2 and 3 get 24002
    // each. One machine's records lie 0.3 s and 0.3 m apart, a speed of 3.6 km/h, so only the
    // copies added below are dropped.
    for (int i = 0; i < 3 * 24000 + 7; ++i) {
        records.push_back(recordAt(1 + i % 3, i * 0.1, (i / 3) * 0.3));
        // True for i = 0, 997, 1994 up to 71784, which makes 73 copies. They are spread over the
        // whole file, so blocks taken by the number of records read instead of records inserted
        // would show up as surplus.
        if (i % 997 == 0) {
            records.push_back(records.back()); // not newer than its drum's last: left out
            ++dropped;
        }
    }
    writeSection(site, QStringLiteral("Abschnitt-01"), records);

    const LoadOutcome outcome = load();
    ASSERT_TRUE(outcome.loaded());
    EXPECT_EQ(outcome.Statistics.NotNewer, dropped);
    GlobalDataBlock& g = globalData();
    std::lock_guard lock(g.RecordStore.Lock);
    // Division rounded up: 5 elements in blocks of 4 need (5 + 3) / 4 = 2 blocks.
    auto blocksFor = [](int64_t elements, int blockSize) { return (elements + blockSize - 1) / blockSize; };
    const auto& list = g.RecordStore.Records;
    const int64_t taken = static_cast<int64_t>(records.size()) - dropped;
    ASSERT_EQ(list.GetCount(), taken);
    // Makes sure the data fills more than one block; with a single one the count below would prove
    // little.
    EXPECT_GT(blocksFor(taken, list.blockSize()), 1);
    EXPECT_EQ(list.blockCount(), blocksFor(taken, list.blockSize()));
    // Free room of a whole block or more would mean that a block was taken and never used.
    EXPECT_LT(list.roomWithoutNewBlock(), list.blockSize()) << "a block was left spare";
    for (int m = 1; m <= 3; ++m) {
        SCOPED_TRACE(m);
        // The position lists have their own block size and are checked by the same rule, each
        // against its own count.
        const auto& positions = g.MachineRows[static_cast<std::size_t>(m)].PositionList;
        EXPECT_GT(blocksFor(positions.GetCount(), positions.blockSize()), 1);
        EXPECT_EQ(positions.blockCount(), blocksFor(positions.GetCount(), positions.blockSize()));
        EXPECT_LT(positions.roomWithoutNewBlock(), positions.blockSize());
    }
}

TEST_F(ProjectLoaderTest, AnyFileOrderGivesTheTimeOrderWithEqualTimesInFileOrder)
{
    // Machines 1 to 9, one record each per second; the file holds them in a random order.
    std::vector<MeasurementRecord> records;
    for (int m = 1; m <= 9; ++m)
        for (int i = 0; i < 40; ++i) {
            // The nine machines share each of the 40 times, so the 360 records contain 40 groups
            // of equal times whose inner order only the file decides.
            MeasurementRecord r = recordAt(m, i, i * 2.0);
            r.ZSW = static_cast<int16_t>(m);
            records.push_back(r);
        }
    // Fixed seeds make a failure repeatable. The vector is not put back between rounds, so each
    // shuffle starts from the order the last one left.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::shuffle(records.begin(), records.end(), random);
        // The last argument is the size of the machine table: entry 0 is the default machine, so
        // machines 1 to 9 need ten entries.
        writeSection(site, QStringLiteral("Abschnitt-01"), records, 10);
        // Temporary target: no checks, so every record is inserted and the order is the sort's alone.
        auto block = std::make_unique<GlobalDataBlock>();
        ASSERT_TRUE(load(LoadTarget::Temporary, block.get()).loaded());
        std::vector<MeasurementRecord> expected = records;
        // Works on the shuffled vector, which is the file order, and must be the stable sort:
        // std::sort could swap equal times and give a wrong expectation.
        std::stable_sort(
            expected.begin(), expected.end(),
            [](const MeasurementRecord& a, const MeasurementRecord& b) { return a.Time < b.Time; });
        // Declared after block, so the lock is released before the block that owns it is
        // destroyed.
        std::lock_guard lock(block->RecordStore.Lock);
        const auto& list = block->RecordStore.Records;
        ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
        std::size_t i = 0;
        for (POSITION p = list.GetHeadPosition(); p != 0; ++i) {
            const MeasurementRecord& r = list.GetNext(p).Record;
            EXPECT_EQ(int64_t(r.Time), int64_t(expected[i].Time));
            // Within one group of equal times only the machine tells the records apart, so this is
            // the check that sees a swapped tie.
            EXPECT_EQ(int(r.Maschine), int(expected[i].Maschine)) << "equal times keep their file order";
        }
        RemoveAllRecords(*block);
    }
}

TEST_F(ProjectLoaderTest, AJumpOf150KmhIsRemovedReportedAndTheNextRecordMeasuredAgainstTheLastTaken)
{
    // One second apart; 41.7 m in a second is 150 km/h.
    const std::vector<MeasurementRecord> records = {recordAt(1, 0, 0.0), recordAt(1, 1, 2.0),
                                                    recordAt(1, 2, 2.0 + 41.6667), recordAt(1, 3, 4.0),
                                                    recordAt(1, 4, 6.0)};
    // The positions are 0, 2, 43.67, 4 and 6 m. The third is 41.6667 m on from the second after
    // one second, times 3.6 gives 150.0 km/h. The fourth is 2 m from the second after two seconds,
    // or 3.6 km/h, but would be 39.67 m from the dropped one, about 143 km/h.
    writeSection(site, QStringLiteral("Abschnitt-01"), records);
    const LoadOutcome outcome = load();
    ASSERT_TRUE(outcome.loaded());
    EXPECT_EQ(outcome.Statistics.Outliers, 1);
    EXPECT_EQ(outcome.Statistics.Inserted, 4);
    const std::vector<PackedTime> times = listedTimes();
    EXPECT_EQ(times,
              (std::vector<PackedTime>{records[0].Time, records[1].Time, records[3].Time, records[4].Time}));

    ASSERT_EQ(outcome.Statistics.OutlierTexts.size(), 1);
    const QString text = outcome.Statistics.OutlierTexts.first();
    // Zeile counts from zero, so the third record is 2. The latitude is the base of 50 degrees
    // plus 43.67 m to the north, at about 111195 m a degree 0.000393.
    EXPECT_EQ(text, QStringLiteral("Fehlerhafte Koordinaten werden entfernt:\r\nZeile=2;\r\nLon=8.000000;\r\n"
                                   "Lat=50.000393;\r\nV=150.0kmh;\r\nAusreisser=1\r\n"));
    const QByteArray report = readAll(OutlierReportPath(site, QStringLiteral("Abschnitt-01")));
    EXPECT_EQ(report, QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text));
    EXPECT_TRUE(script.messages.isEmpty()) << "shown only when the project asks for it";

    // A second load appends to the report, behind one mark.
    ASSERT_TRUE(load().loaded());
    EXPECT_EQ(readAll(OutlierReportPath(site, QStringLiteral("Abschnitt-01"))),
              QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text + text));

    // With "ShowOutlierMessage" from the settings files, the text is shown too.
    projectCommandHooks().LoadSettings = [] {
        // Set from within the hook, as a value read from the site's files would be, so the load
        // has to decide about the message after the settings hook has run.
        globalData().SettingSlots.setInt(ProjectSettings::ShowOutlierMessage, 1);
    };
    ASSERT_TRUE(load().loaded());
    EXPECT_EQ(script.messages, QStringList{text});
}

TEST_F(ProjectLoaderTest, APipeInTheOutlierReportsPlaceNeitherHoldsTheLoadNorTakesTheReport)
{
    const std::vector<MeasurementRecord> records = {recordAt(1, 0, 0.0), recordAt(1, 1, 2.0),
                                                    recordAt(1, 2, 2.0 + 41.6667), recordAt(1, 3, 4.0)};
    writeSection(site, QStringLiteral("Abschnitt-01"), records);
    // mkfifo does not create folders, so the one the load would otherwise make has to exist
    // beforehand.
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/ErrorData")));
    const QByteArray name = QFile::encodeName(OutlierReportPath(site, QStringLiteral("Abschnitt-01")));
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    // A plain blocking open of a pipe for writing waits until someone opens it for reading. On a
    // thread of its own such a load can be timed out and reported instead of hanging the whole
    // test run.
    auto loaded = std::async(std::launch::async, [&] { return load(); });
    if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opened without blocking, so this cannot wait itself. The reader stays open until the
        // load has ended: closed sooner, the load's writes into the pipe would fail or raise
        // SIGPIPE. The wait is needed too, since the future's destructor would otherwise block on
        // a stuck load.
        const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK); // lets the load go on
        loaded.wait();
        ::close(reader);
        FAIL() << "the load waited for a reader of the pipe";
    }
    const LoadOutcome outcome = loaded.get();
    ASSERT_TRUE(outcome.loaded());
    EXPECT_EQ(outcome.Statistics.Outliers, 1);
    EXPECT_EQ(outcome.Statistics.Inserted, 3);
    struct stat st = {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // The pipe is still there, so the load did not replace it with a regular file either; the
    // outlier was counted all the same.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProjectLoaderTest, TheSameJumpStaysInATemplateLoad)
{
    const std::vector<MeasurementRecord> records = {recordAt(1, 0, 0.0), recordAt(1, 1, 2.0),
                                                    recordAt(1, 2, 2.0 + 41.6667)};
    writeSection(site, QStringLiteral("Abschnitt-01"), records);
    auto block = std::make_unique<GlobalDataBlock>();
    const LoadOutcome outcome = load(LoadTarget::Temporary, block.get());
    // Includes the record that moves 150 km/h, which a global load drops.
    EXPECT_EQ(outcome.Statistics.Inserted, 3);
    EXPECT_EQ(outcome.Statistics.Outliers, 0);
    EXPECT_TRUE(script.calls.filter(QStringLiteral("LoadSettings")).isEmpty())
        << "no settings for a template";
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/Settings"))) << "no folder tree for a template";
    RemoveAllRecords(*block);
}

TEST_F(ProjectLoaderTest, TheChecksDropOldEqualAndPositionlessFirstRecords)
{
    MeasurementRecord noLatitude = recordAt(1, 0, 0.0);
    // Exactly 0.0 in either coordinate counts as no position, so both this record and the next
    // must go although only one of the two values is missing in each.
    noLatitude.Latitude = 0.0;
    MeasurementRecord noLongitude = recordAt(1, 0.5, 0.0);
    noLongitude.Longitude = 0.0;
    // Same time as the record before it but half a metre away and with its own ZSW, so that the
    // test can tell which of the two was kept.
    MeasurementRecord again = recordAt(1, 1, 0.5);
    again.ZSW = 999;
    const std::vector<MeasurementRecord> records = {noLatitude, noLongitude, recordAt(1, 1, 0.0), again,
                                                    recordAt(1, 2, 2.0)};
    writeSection(site, QStringLiteral("Abschnitt-01"), records);
    const LoadOutcome outcome = load();
    // The five records add up: two without a position, one not newer and two inserted.
    EXPECT_EQ(outcome.Statistics.WithoutPosition, 2);
    EXPECT_EQ(outcome.Statistics.NotNewer, 1);
    EXPECT_EQ(outcome.Statistics.Inserted, 2);
    GlobalDataBlock& g = globalData();
    std::lock_guard lock(g.RecordStore.Lock);
    EXPECT_EQ(int(g.RecordStore.Records.GetHead().Record.ZSW), 100)
        << "of two equal times the first in file order stays";
    // The machine's row ends up with the last record taken, here the one at two seconds.
    EXPECT_EQ(int64_t(g.MachineRows[1].NewestRecord.Time), int64_t(records[4].Time));
}

TEST_F(ProjectLoaderTest, ATruncatedTailLoadsEverythingBeforeIt)
{
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(recordAt(1, i, i * 2.0));
    const QString path = writeSection(site, QStringLiteral("Abschnitt-01"), records);
    const QByteArray whole = readAll(path);
    // A measurement takes 62 bytes on disk, so cutting 20 leaves 42 bytes of the sixth one and the
    // five before it whole.
    ASSERT_TRUE(writeAll(path, whole.left(whole.size() - 20)));
    const LoadOutcome outcome = load();
    ASSERT_TRUE(outcome.loaded());
    EXPECT_TRUE(outcome.Statistics.TruncatedTail);
    EXPECT_FALSE(outcome.Statistics.Damaged) << "a last record cut off by a crash is no damage";
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_EQ(outcome.Statistics.Inserted, 5);
    // Comment and machine table are applied too, so the cut tail costs nothing but the broken
    // record.
    EXPECT_EQ(globalData().ProjectComment, QStringLiteral("Kommentar von Abschnitt-01"));
    EXPECT_EQ(globalData().MachineCount.load(), 3);
}

TEST_F(ProjectLoaderTest, HostileNamesAndTablesNeitherEscapeTheJobSiteNorOverflow)
{
    // Names that would point elsewhere are refused before anything changes.
    globalData().ProjectComment = QStringLiteral("unchanged");
    // Covers climbing out, a subfolder, the parent itself, an empty name and a control character.
    // The checks run on the name alone, before the block is touched, which the unchanged comment
    // proves below.
    for (const QString& section : {QStringLiteral("../../x"), QStringLiteral("a/b"), QStringLiteral(".."),
                                   QString(), QStringLiteral("a\nb")}) {
        SCOPED_TRACE(section.toStdString());
        EXPECT_EQ(
            LoadProjectFile(globalData(), {site, section}, LoadTarget::Global, projectCommandHooks()).Status,
            LoadStatus::BadName);
    }
    EXPECT_EQ(LoadProjectFile(globalData(), {QStringLiteral(".."), QStringLiteral("A")}, LoadTarget::Global,
                              projectCommandHooks())
                  .Status,
              LoadStatus::BadName);
    EXPECT_EQ(globalData().ProjectComment, QStringLiteral("unchanged"));

    // A calibration title with a path is not followed; 300 distinct drums stop at 255 entries; a repeated
    // drum merges and brings its vehicle type.
    CalibrationRecord outside{};
    // A full-sized and otherwise usable record, so only the path in the title can be the reason it
    // is not read. If it were followed, the layer's slope would be 9 instead of 1.
    outside.Slope[0] = 9.0;
    QDir().mkpath(home.file(QStringLiteral("elsewhere")));
    writeAll(home.file(QStringLiteral("elsewhere/evil.clb")),
             QByteArray(reinterpret_cast<const char*>(&outside), sizeof outside));
    LayerEntry layer;
    layer.Name = QStringLiteral("L");
    layer.CalibrationTitle = QStringLiteral("../../../elsewhere/evil");
    FileBuilder file;
    file.text(ProjectFileCodec::Comment, QStringLiteral("hostile")).layer(layer);
    // Entry 0 is the default machine, so D0 goes to 1, D7 to 8 and D253 to 254, where the table is
    // full. The remaining 46 drums are counted as overflow.
    for (int i = 0; i < 300; ++i)
        file.machine({1, 2, 3, 4, QString(), QStringLiteral("D%1").arg(i)});
    // The table is full by now, yet a known drum needs no new entry: the vehicle type fills the
    // empty one at index 8 and the overflow count stays at 46.
    file.machine({1, 2, 3, 4, QStringLiteral("Typ X"), QStringLiteral("D7")});
    file.machine({1, 2, 3, 4, QStringLiteral("Typ U"), QStringLiteral("unbekannt")});
    // Names machine 255 while the last table entry is 254. The record is still expected to be
    // inserted.
    MeasurementRecord r = recordAt(255, 0, 0.0, 255);
    file.record(r);
    ASSERT_TRUE(writeAll(site + QStringLiteral("/Project/Abschnitt-01.xqvx"), file.bytes()));

    const LoadOutcome outcome = load();
    ASSERT_TRUE(outcome.loaded());
    GlobalDataBlock& g = globalData();
    EXPECT_EQ(g.ProjectComment, QStringLiteral("hostile"));
    EXPECT_EQ(g.Layers[1].Slope[0], 1.0);
    EXPECT_EQ(g.MachineCount.load(), 255);
    EXPECT_EQ(outcome.Statistics.TableOverflow, 300 - 254);
    EXPECT_EQ(g.Machines[8].DrumName, QStringLiteral("D7"));
    EXPECT_EQ(g.Machines[8].VehicleType, QStringLiteral("Typ X"));
    EXPECT_EQ(g.Machines[0].VehicleType, QStringLiteral("Typ U")) << "the default machine merges too";
    EXPECT_EQ(outcome.Statistics.Inserted, 1);
}

TEST_F(ProjectLoaderTest, ALayerIsRefreshedFromAnExactlySizedCalibrationFileOnly)
{
    CalibrationRecord cal{};
    // Slopes 2 to 11, so slope 4 is 6.0 and slope 3 is 5.0; neither equals the layer default of
    // 1.0.
    for (int k = 0; k < 10; ++k)
        cal.Slope[k] = 2.0 + k;
    cal.TargetDirection = 2;
    const QByteArray bytes(reinterpret_cast<const char*>(&cal), sizeof cal);
    QDir().mkpath(site + QStringLiteral("/Calibration"));
    writeAll(site + QStringLiteral("/Calibration/good.clb"), bytes);
    // Shorter than the record, so it must be ignored as a whole and not read in part.
    writeAll(site + QStringLiteral("/Calibration/short.clb"), bytes.left(8411));
    LayerEntry good;
    good.Name = QStringLiteral("good");
    good.CalibrationTitle = QStringLiteral("good");
    LayerEntry shortOne = good;
    shortOne.Name = QStringLiteral("short");
    shortOne.CalibrationTitle = QStringLiteral("short");
    // Stored in the project file itself. It has to survive, because the short calibration file is
    // refused; a partial read would turn it into 5.0.
    shortOne.Slope[3] = 7.5;
    FileBuilder file;
    file.layer(good).layer(shortOne);
    ASSERT_TRUE(writeAll(site + QStringLiteral("/Project/Abschnitt-01.xqvx"), file.bytes()));
    ASSERT_TRUE(load().loaded());
    GlobalDataBlock& g = globalData();
    // The default layer at 0 and the two from the file.
    ASSERT_EQ(g.LayerCount, 3);
    EXPECT_EQ(g.Layers[1].Slope[4], 6.0);
    EXPECT_EQ(g.Layers[1].CalibrationDirection, 2);
    EXPECT_EQ(g.Layers[2].Slope[3], 7.5);
    EXPECT_EQ(g.Layers[2].Slope[4], 1.0);
}

TEST_F(ProjectLoaderTest, AHeaderOnlyFileGivesTheDefaultTablesAndKeepsWhatItLacks)
{
    // Each value set here differs from its default, so the checks below can tell what a load
    // without the matching records keeps from what it resets.
    GlobalDataBlock& g = globalData();
    g.ProjectComment = QStringLiteral("vorher");
    g.AlternativeValues[2].Name = QStringLiteral("kept");
    g.SettingSlots.setFloat(ProjectSettings::MinPathDifference, 123.0f);
    g.SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 5);
    g.MachineCount = 7;
    g.LayerCount = 9;
    g.ReceiverMachine = QStringLiteral("H9");
    ASSERT_TRUE(writeAll(site + QStringLiteral("/Project/Abschnitt-01.xqvx"), FileBuilder().bytes()));
    ASSERT_TRUE(load().loaded());
    EXPECT_EQ(g.ProjectComment, QStringLiteral("vorher"));
    EXPECT_EQ(g.AlternativeValues[2].Name, QStringLiteral("kept"));
    EXPECT_EQ(g.SettingSlots.floatAt(ProjectSettings::MinPathDifference), 123.0f);
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), 0) << "slots 24 on are reset";
    // Reset does not mean zero for all slots: this one and some others go back to defaults of
    // their own.
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::IcExportVibrationOnly), 1);
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::JumpModeColour), 255);
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::ZoomSynchron), 1);
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::CurrentLayer), 0);
    // The default machine at index 0 is always present, so the emptied table counts 1, as does the
    // layer table.
    EXPECT_EQ(g.MachineCount.load(), 1);
    EXPECT_EQ(g.Machines[0].DrumName, QStringLiteral("unbekannt"));
    EXPECT_EQ(g.LayerCount, 1);
    EXPECT_EQ(g.Layers[0].Name, QStringLiteral("default"));
    EXPECT_TRUE(listedTimes().empty());
    EXPECT_TRUE(g.ReceiverMachine.isEmpty());
    EXPECT_EQ(g.SiteFolder, site);
    // The global block gets the job site's tree and settings files, and the planning data at the end.
    EXPECT_TRUE(QFileInfo(site + QStringLiteral("/ErrorData/ErrorData.xqvx")).isFile());
    // The exact list also shows that each hook runs once, the settings before the planning data.
    EXPECT_EQ(script.calls,
              (QStringList{QStringLiteral("LoadSettings"), QStringLiteral("LoadPlanningData")}));
}

TEST_F(ProjectLoaderTest, NothingChangesWhileRecordingOrWhenTheDialogIsCancelled)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = QStringLiteral("/old");
    sharedRuntime().Recording = 1;
    script.choices.push_back(SectionChoice{site, QStringLiteral("Abschnitt-01")});
    EXPECT_FALSE(LoadProject(g, false, projectCommandHooks()));
    // The scripted dialog takes its answers from this queue, so an answer still waiting proves
    // that it was not asked.
    EXPECT_EQ(script.choices.size(), 1u) << "no dialog while recording";
    sharedRuntime().Recording = 0;
    script.choices.clear();
    // An empty answer stands for a cancelled dialog.
    script.choices.push_back(std::nullopt);
    EXPECT_FALSE(LoadProject(g, false, projectCommandHooks()));
    EXPECT_EQ(g.SiteFolder, QStringLiteral("/old"));
}

TEST_F(ProjectLoaderTest, AnUnreadableFileLeavesTheDefaultsAndNoJobSiteSoNothingOverwritesIt)
{
    GlobalDataBlock& g = globalData();
    g.MachineCount = 5;
    {
        // The inner scope releases the lock before LoadProject, which has to empty this list.
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.Records.AddTail(RecordListEntry{recordAt(1, 0, 0), 0.0f, 0});
    }
    script.choices.push_back(SectionChoice{site, QStringLiteral("Missing")});
    EXPECT_FALSE(LoadProject(g, false, projectCommandHooks()));
    // By the time the file proves unreadable the old project is already gone. With no site folder
    // set, a later save has no path that would lead to the file.
    EXPECT_TRUE(g.SiteFolder.isEmpty());
    EXPECT_EQ(g.MachineCount.load(), 1);
    EXPECT_TRUE(listedTimes().empty());
    EXPECT_EQ(script.messages.size(), 1);
}

// The site network's client threads read the drum names, and the receiver the vehicle types, under the
// record queue's lock alone: a load changes the table under it too, so a reader sees whole entries of the
// table, never a string being written.
TEST_F(ProjectLoaderTest, AReaderUnderTheQueuesLockSeesOnlyWholeNamesWhileTheTableIsLoaded)
{
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(2, 1, 1)}, 40);
    // The default machine and H1F to H39F, the 40 entries written above; any other text would be a
    // half-written name.
    const QSet<QString> known = [] {
        QSet<QString> names{QStringLiteral("unbekannt")};
        for (int m = 1; m < 40; ++m)
            names.insert(QStringLiteral("H%1F").arg(m));
        return names;
    }();
    GlobalDataBlock& g = globalData();
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread client([&] {
        while (!done.load()) {
            // Taken anew on each pass, so the load gets its turn between two walks. Count and
            // entries are read under the same hold and belong together.
            std::lock_guard lock(InsertListe().semaphore());
            for (int i = 0; i < g.MachineCount.load(); ++i) {
                const MachineEntry& e = g.Machines[static_cast<std::size_t>(i)];
                const QString type = e.VehicleType; // the receiver reads whether it has one
                // A counter instead of a test macro keeps the thread simple; it is checked once
                // the thread has been joined.
                strange.fetch_add(known.contains(e.DrumName) && !type.isEmpty() ? 0 : 1);
            }
        }
    });
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(load().loaded());
    done.store(true);
    client.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(g.MachineCount.load(), 40);
}

// The render thread names each record's layer in the online export under the record list's lock while a
// load fills the layer table, and while a load that finds no file puts the default table back: it copies
// whole names, and never waits for a lock the load's reading thread would need.
TEST_F(ProjectLoaderTest, ALayerNameCopiedOnAnotherThreadIsWholeWhileLoadsChangeTheTable)
{
    LayerEntry top;
    // arg() builds the name on the heap, so replacing it really frees memory. A bare
    // QStringLiteral refers to static data, and a reader holding it too long would go unnoticed.
    top.Name = QStringLiteral("Deckschicht %1").arg(1);
    LayerEntry binder;
    binder.Name = QStringLiteral("Binder %1").arg(2);
    FileBuilder file;
    file.layer(top).record(recordAt(1, 0, 0)).layer(binder).record(recordAt(2, 0, 1));
    ASSERT_TRUE(writeAll(site + QStringLiteral("/Project/Abschnitt-01.xqvx"), file.bytes()));
    // The empty name is allowed because after a failed load only the default layer exists and
    // layers 1 and 2 have no name.
    const QSet<QString> names{QString(), QStringLiteral("default"), top.Name, binder.Name};
    GlobalDataBlock& g = globalData();
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread render([&] {
        while (!done.load()) {
            // The copies end under the lock too: the load replaces names inside Qt, which is built without
            // the sanitizer, so a copy ended after the lock would look to it like a race with the free.
            std::lock_guard records(g.RecordStore.Lock);
            for (int layer = 0; layer < 3; ++layer)
                strange.fetch_add(names.contains(LayerNameAt(g, layer)) ? 0 : 1);
        }
    });
    // Each round fills the table and then throws it back to the default, so the reader meets both
    // changes.
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(load().loaded());
        const LoadOutcome missing =
            LoadProjectFile(g, {site, QStringLiteral("Missing")}, LoadTarget::Global, projectCommandHooks());
        EXPECT_EQ(missing.Status, LoadStatus::Unreadable);
    }
    // The loop ends on a failed load, so one more good load is needed for the names checked at the
    // end.
    ASSERT_TRUE(load().loaded());
    done.store(true);
    render.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(LayerNameAt(g, 1), top.Name);
    EXPECT_EQ(LayerNameAt(g, 2), binder.Name);
}

TEST_F(ProjectLoaderTest, TheRenderThreadCannotInsertIntoTheListWhileItIsRebuilt)
{
    std::vector<MeasurementRecord> records;
    // Two machines take turns every half second; each covers 1 m in a second, so the checks drop
    // none of the 3000.
    for (int i = 0; i < 3000; ++i)
        records.push_back(recordAt(1 + i % 2, i * 0.5, i * 0.5));
    writeSection(site, QStringLiteral("Abschnitt-01"), records);

    // A stand-in for the render thread inserting a partner's records (machine 5) all the time.
    GlobalDataBlock& g = globalData();
    g.MachineCount = 6;
    std::atomic<bool> stop{false};
    std::atomic<int> inserted{0};
    std::thread render([&] {
        for (int i = 0; !stop.load(); ++i) {
            // These times start an hour in, behind the file's last at 1499.5 s, and belong to
            // another machine, so they cannot make a record of the file count as not newer. A
            // non-zero result is counted as an insertion.
            if (InsertRecordSorted(g, RecordListEntry{recordAt(5, 3600 + i * 0.01, 0.0), 0.0f, 0}) != 0)
                ++inserted;
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 5; ++round) {
        const LoadOutcome outcome = load();
        ASSERT_TRUE(outcome.loaded());
        EXPECT_EQ(outcome.Statistics.Inserted, 3000);
    }
    // Without this wait the loads might finish before the inserter did any work, and the test
    // would have shown nothing.
    while (inserted.load() < 10)
        std::this_thread::yield();
    stop = true;
    render.join();

    // The list is whole and ordered, and every machine's position list points at its own records.
    std::lock_guard lock(g.RecordStore.Lock);
    const auto& list = g.RecordStore.Records;
    PackedTime before = 0;
    int fromFile = 0;
    for (POSITION p = list.GetHeadPosition(); p != 0;) {
        const MeasurementRecord& r = list.GetNext(p).Record;
        EXPECT_GE(PackedTime(r.Time), before);
        before = r.Time;
        fromFile += r.Maschine != 5;
    }
    // Still 3000 after five loads, as each load replaces the records of the one before.
    EXPECT_EQ(fromFile, 3000);
    for (int m : {1, 2, 5}) {
        auto& positions = g.MachineRows[m].PositionList;
        for (POSITION p = positions.GetHeadPosition(); p != 0;) {
            const POSITION element = positions.GetNext(p);
            // Must stop the test on failure: a position whose element is no longer in the list
            // must not be passed to GetAt below.
            ASSERT_TRUE(list.isLinked(element));
            EXPECT_EQ(int(list.GetAt(element).Record.Maschine), m);
        }
    }
}
