/*
 * Checks the IC export from a single text line up to a whole run. Records go into a
 * RecordSnapshot, EvaluateCells() turns them into a CellPointList for one machine and layer,
 * WriteFileSet() writes that list as UTF-16 parts, and IcExportRun strings these stages together
 * for a project. The helpers enter at different points: listFivePoints() feeds the writer
 * directly, evaluate() stops after the evaluation, and IcRunSite holds a project for whole runs.
 * Offsets are given in metres, so the expected counts follow from cells of 300 mm.
 */
#include "export/IcExportFile.h"

#include "ExportTestSupport.h"
#include "support/ReceiverWriting.h"
#include "support/TempHome.h"

#include "export/CellEvaluation.h"
#include "export/IcExportRun.h"
#include "export/RecordSnapshot.h"
#include "texts/Dictionary.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

using namespace exporttest;

namespace {

// The area starts at the base position and is widened by each record, so it contains 50°N 8°E even
// when no record lies there. The input keeps only a pointer: the snapshot must outlive it.
CellEvaluationInput inputFor(const RecordSnapshot& records, int width = 1000, int height = 800)
{
    CellEvaluationInput in;
    in.Records = &records;
    in.MinLatitude = in.MaxLatitude = kBaseLatitude;
    in.MinLongitude = in.MaxLongitude = kBaseLongitude;
    for (const auto& item : records.items()) {
        in.MinLatitude = std::min(in.MinLatitude, item.Entry.Record.Latitude);
        in.MaxLatitude = std::max(in.MaxLatitude, item.Entry.Record.Latitude);
        in.MinLongitude = std::min(in.MinLongitude, item.Entry.Record.Longitude);
        in.MaxLongitude = std::max(in.MaxLongitude, item.Entry.Record.Longitude);
    }
    in.RasterWidth = width;
    in.RasterHeight = height;
    return in;
}

// Runs one evaluation without a cancel and copies the list out. A refused evaluation is reported
// as a test failure here, and the caller still gets what was collected.
std::vector<CellPoint> evaluate(const RecordSnapshot& records, CellListKind kind, int machine, int layer,
                                const CellEvaluationInput* given = nullptr)
{
    const CellEvaluationInput in = given ? *given : inputFor(records);
    CellPointList list;
    // A list has no room until startRun() gives it its first block, so this comes before the
    // evaluation appends.
    list.startRun();
    ExportProgress silent;
    EXPECT_TRUE(EvaluateCells(in, kind, machine, layer, list, silent));
    std::vector<CellPoint> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.at(i));
    return out;
}

QByteArray utf16(const QString& s)
{
    // Two bytes for each UTF-16 unit, in the byte order of the machine. The comparison with the
    // files, which are little-endian, therefore needs a little-endian host.
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Five records of machine 1, layer 1, a metre apart northwards and a second apart, and a cell list naming
// them in order.
RecordSnapshot fiveRecords()
{
    std::vector<RecordListEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(entryAt(1, 1, i, 0, i));
    return RecordSnapshot::fromEntries(entries);
}

void listFivePoints(CellPointList& list)
{
    list.startRun();
    for (int i = 0; i < 5; ++i)
        list.append({8.0 + i * 1e-6, 50.0, i + 1, i});
}

// A job site in a temporary home with one section, its records added as the IC runs read them.
struct IcRunSite
{
    explicit IcRunSite(const QString& section)
    {
        LoadDictionary(QString());
        data->SiteFolder = home.file(QStringLiteral("Baustelle"));
        data->SectionName = section;
    }
    void add(const RecordListEntry& e)
    {
        // The list and the extent are separate. The runs take their area from the extent, so a
        // record added to the list alone would not widen it.
        data->RecordStore.Records.AddTail(e);
        data->RecordStore.widenExtent(e.Record.Latitude, e.Record.Longitude);
    }
    QString exportFolder() const { return data->SiteFolder + QStringLiteral("/Export/"); }

    // Comes before the data so that the folder exists when the constructor puts the site into it,
    // and is removed last.
    TempHome home;
    std::unique_ptr<GlobalDataBlock> data = std::make_unique<GlobalDataBlock>();
};

} // namespace

// Pins the text down to the last character, since other programs read it. The header shows lengths
// given in millimetres as metres, 2130 as 2.130, and writes the one tile size into both resolution
// lines, 12 and 13.
TEST(IcExportFileTest, HeaderAndDataLineAreByteExact)
{
    IcExport::HeaderFields h;
    h.ProjectName = QStringLiteral("Baustelle");
    h.SectionName = QStringLiteral("Abschnitt-01");
    h.LayerName = QStringLiteral("Tragschicht");
    h.MachineModel = QStringLiteral("H2208F");
    h.DrumWidthMm = 2130;
    h.DrumDiameter = 1200;
    h.AxleLoad = 5500;
    h.TileSizeMm = 300;
    h.PointCount = 7;
    h.AsphaltProject = 1;
    EXPECT_EQ(
        IcExport::HeaderText(h),
        QStringLiteral(
            "1\tProject name\tBaustelle\r\n"
            "2\tSection name\tAbschnitt-01\r\n"
            "3\tLayer name\tTragschicht\r\n"
            "4\tMachine trade name\tDORV\r\n"
            "5\tMachine type\tdouble drum\r\n"
            "6\tMachine model\tH2208F\r\n"
            "7\tDrum width\t2.130 m\r\n"
            "8\tDrum diameter\t1.200 m\r\n"
            "9\tAxis load\t5500.000 kg\r\n"
            "10\tName index of intelligent compaction measurements values (ICMV)\tZSW\r\n"
            "11\tUnit index for ICMV\tunitless\r\n"
            "12\tReporting resolution for independent ICMV's - 90 degrees to the roller moving direction "
            "(mm)\t300\r\n"
            "13\tReporting resolution for independent ICMV's - in the roller moving direction (mm)\t300\r\n"
            "14\tUTM Zone\t0\r\n"
            "15\tOffset to UTC (hrs)\t0\r\n"
            "16\tNumber of IC data points\t7\r\n"
            "17\tMaterial Type\t1\r\n"
            "Date Stamp;Time Stamp;Longitude;Latitude;Height(m);Roller pass number;Direction index;"
            "Roller speed(km/h);Compaction mode;Frequency;Amplitude(mm);Surface temperature(°C);ICMV\r\n"));
    // The flag is not written as it is: 1 stays material type 1, while 0 becomes 2.
    h.AsphaltProject = 0;
    EXPECT_TRUE(IcExport::HeaderText(h).contains(QStringLiteral("17\tMaterial Type\t2\r\n")));

    // The raw values are integers in finer units: speed 55 becomes 5.500, frequency 301 becomes
    // 30.1, amplitude 87 becomes 0.870 and ZSW 456 becomes 45.6. Temperature 1234 loses its tenths
    // and becomes 123. The height ends in 001 because 123.456 has no exact float and is printed
    // with six decimals.
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(5, 3, 2021, 7, 8, 9, 10);
    r.Altitude = 123.456f;
    r.DatenStatus = RecordStatus::Backward | (1 << RecordStatus::CompactionModeShift);
    r.Geschwindigkeit = 55;
    r.Frequenz = 301;
    r.Amplitude = 87;
    r.Temperatur = 1234;
    r.ZSW = 456;
    EXPECT_EQ(IcExport::DataLine(8.123456789012, 50.5, 3, r),
              QStringLiteral("20210305;070809.100;8.123456789012;50.500000000000;123.456001;3;2;5.500;1;30.1;"
                             "0.870;123;45.6\r\n"));
    // With all status bits cleared the direction field falls from 2 to 1 and the compaction mode
    // from 1 to 0.
    r.DatenStatus = 0;
    EXPECT_TRUE(IcExport::DataLine(0, 0, 1, r).contains(QStringLiteral(";1;1;5.500;0;")))
        << "forward gives direction 1";

    // A layer of -1 stands for proof data and leaves out the brackets. Only the first part carries
    // the amd or pmd ending; from the second part on the name ends in .txt.
    EXPECT_EQ(IcExport::PartFileName(QStringLiteral("S"), QStringLiteral("M"), 3, 1),
              QStringLiteral("S_IC_M(3)_1_amd.vexp"));
    EXPECT_EQ(IcExport::PartFileName(QStringLiteral("S"), QStringLiteral("M"), 3, 2),
              QStringLiteral("S_IC_M(3)_2.txt"));
    EXPECT_EQ(IcExport::PartFileName(QStringLiteral("S"), QStringLiteral("M"), -1, 1),
              QStringLiteral("S_IC_M_1_pmd.vexp"));
    EXPECT_EQ(IcExport::PartFileName(QStringLiteral("S"), QStringLiteral("M"), -1, 4),
              QStringLiteral("S_IC_M_4.txt"));
}

// Writes the same five lines twice, first under the default limit as one file and then under a
// small limit as three. The expected bytes are put together from HeaderText() and DataLine(), so
// this test is about marks, order and splitting, not about the format of a line.
TEST(IcExportFileTest, AFileSetIsByteExactAndSplitsIntoPartsAtTheLimit)
{
    TempHome home;
    const QString folder = home.path() + QLatin1Char('/');
    const RecordSnapshot records = fiveRecords();
    CellPointList list;
    listFivePoints(list);
    IcExport::HeaderFields h;
    h.ProjectName = QStringLiteral("P");
    h.PointCount = list.count();
    const QString head = IcExport::HeaderText(h);
    QStringList lines;
    for (int i = 0; i < 5; ++i)
        lines.append(IcExport::DataLine(8.0 + i * 1e-6, 50.0, i + 1, records.record(i)));

    // One part.
    ExportProgress silent;
    auto result =
        IcExport::WriteFileSet(folder, QStringLiteral("S"), QStringLiteral("M"), 1, h, list, records, silent);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Parts, 1);
    QFile one(folder + QStringLiteral("S_IC_M(1)_1_amd.vexp"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), QByteArray("\xFF\xFE", 2) + utf16(head + lines.join(QString())));

    // A limit just above the header and two lines: every part carries the header and the same total count,
    // and passes the limit by at most one line.
    const qint64 headBytes = 2 + 2 * head.size();
    // Characters count two bytes, and the header has two more for the mark. One byte less than two
    // lines means that the second line crosses the limit and ends the part, so the lines fall 2, 2
    // and 1.
    const qint64 limit = headBytes + 2 * (lines[0].size() + lines[1].size()) - 1;
    // Proof names are used for this set, so it does not touch the file of the first one.
    result = IcExport::WriteFileSet(folder, QStringLiteral("S"), QStringLiteral("M"), -1, h, list, records,
                                    silent, limit);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Parts, 3);
    const QStringList names = {QStringLiteral("S_IC_M_1_pmd.vexp"), QStringLiteral("S_IC_M_2.txt"),
                               QStringLiteral("S_IC_M_3.txt")};
    const QList<QStringList> partLines = {{lines[0], lines[1]}, {lines[2], lines[3]}, {lines[4]}};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[p].toStdString());
        QFile f(folder + names[p]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes, QByteArray("\xFF\xFE", 2) + utf16(head + partLines[p].join(QString())));
        // The limit is tested after a line is written, so a part may pass it, but by no more than
        // that line.
        EXPECT_LE(bytes.size(), limit + 2 * lines[0].size());
    }
}

// Readers take the numbered parts as one set, so a part 2 or 3 left from a longer export would mix
// old lines into the new data. Each case writes three parts and then one over them, and checks
// that just the new part and the unrelated files remain.
TEST(IcExportFileTest, ARewriteInFewerPartsLeavesNoPartOfTheEarlierSet)
{
    TempHome home;
    const QString folder = home.path() + QLatin1Char('/');
    const RecordSnapshot records = fiveRecords();
    CellPointList list;
    listFivePoints(list);
    IcExport::HeaderFields h;
    h.PointCount = list.count();
    const qint64 headBytes = 2 + 2 * IcExport::HeaderText(h).size();
    // Four bytes for each character are two lines at two bytes each. Less one byte, the limit is
    // crossed by the second line, which gives three parts for five points.
    const qint64 twoLines = headBytes + 4 * IcExport::DataLine(8.0, 50.0, 1, records.record(0)).size() - 1;

    struct Case
    {
        const char* legend;
        int layer;
        bool cancel; //!< the rewrite is cancelled at its first check
        QStringList after;
    };
    const Case cases[] = {
        {"all data", 1, false, {QStringLiteral("S_IC_M(1)_1_amd.vexp")}},
        {"proof data", -1, false, {QStringLiteral("S_IC_M_1_pmd.vexp")}},
        {"proof data, cancelled", -1, true, {QStringLiteral("S_IC_M_1_pmd.vexp")}},
    };
    // Files of other names stay: another layer, another machine, another section.
    const QStringList others = {QStringLiteral("S_IC_M(2)_2.txt"), QStringLiteral("S_IC_N_2.txt"),
                                QStringLiteral("T_IC_M_2.txt")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString& name : others) {
            QFile f(folder + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ExportProgress silent;
        const auto earlier = IcExport::WriteFileSet(folder, QStringLiteral("S"), QStringLiteral("M"), c.layer,
                                                    h, list, records, silent, twoLines);
        ASSERT_EQ(earlier.Parts, 3);

        RecordingProgress progress;
        // Set before the run starts, so the first check already finds it. The set still counts as
        // written: Ok is true and one part exists.
        progress.cancel = c.cancel;
        const auto again = IcExport::WriteFileSet(folder, QStringLiteral("S"), QStringLiteral("M"), c.layer,
                                                  h, list, records, progress);
        EXPECT_TRUE(again.Ok);
        EXPECT_EQ(again.Cancelled, c.cancel);
        EXPECT_EQ(again.Parts, 1);
        QStringList expected = c.after + others;
        expected.sort();
        EXPECT_EQ(QDir(folder)
                      .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                      .join(QLatin1Char(' '))
                      .toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString())
            << "the folder holds the new set alone";
    }
}

TEST(IcExportFileTest, APartThatCannotBeCreatedIsReported)
{
    TempHome home;
    const RecordSnapshot records;
    CellPointList list;
    ExportProgress silent;
    // WriteFileSet() does not create the folder. The list is empty, but a set has a first part
    // even without points, so the missing folder is noticed and that part's path is reported.
    const auto result = IcExport::WriteFileSet(home.file(QStringLiteral("missing/")), QStringLiteral("S"),
                                               QStringLiteral("M"), 1, {}, list, records, silent);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.FailedPath.endsWith(QStringLiteral("S_IC_M(1)_1_amd.vexp")));
}

TEST(CellEvaluationTest, PassesOfOneCellCountEveryMachineInTheLayer)
{
    // Isolated records with drum width 0 cover the single cell under them.
    const std::vector<RecordListEntry> entries = {entryAt(1, 1, 10, 10, 0), entryAt(2, 1, 10, 10, 1),
                                                  entryAt(1, 1, 10, 10, 2), entryAt(1, 2, 10, 10, 3),
                                                  entryAt(1, 1, 10, 10, 4)};
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);

    // All-data lists hold one entry for each pass of the machine asked for, numbered by the cell's
    // passes of any machine in that layer. The order here is machine 1, machine 2, machine 1, then
    // a record in layer 2 that does not count, then machine 1: numbers 1, 3 and 4.
    const auto all = evaluate(records, CellListKind::AllPasses, 1, 1);
    ASSERT_EQ(all.size(), 3u) << "three passes of machine 1 in layer 1";
    EXPECT_EQ(all[0].PassCount, 1);
    EXPECT_EQ(all[1].PassCount, 3) << "machine 2's pass in between counts";
    EXPECT_EQ(all[2].PassCount, 4);
    EXPECT_EQ(all[2].LastRecord, 4);
    EXPECT_EQ(all[0].Longitude, all[2].Longitude);
    // The reported position belongs to the cell, not the record, so it may be off by up to a cell
    // of 0.3 m.
    EXPECT_NEAR(all[0].Latitude, entries[0].Record.Latitude, 0.3 * DegreesLatitudePerMetre);

    // Proof: the cell's last pass in the layer was machine 1's, so machine 2 gets nothing.
    const auto proof1 = evaluate(records, CellListKind::Proof, 1, 1);
    // Proof lists hold one entry for each cell with its total number of passes, and give it to the
    // machine that came last. The total of 4 includes the pass of machine 2.
    ASSERT_EQ(proof1.size(), 1u);
    EXPECT_EQ(proof1[0].PassCount, 4);
    EXPECT_TRUE(evaluate(records, CellListKind::Proof, 2, 1).empty());
    const auto proofLayer2 = evaluate(records, CellListKind::Proof, 1, 2);
    ASSERT_EQ(proofLayer2.size(), 1u);
    EXPECT_EQ(proofLayer2[0].PassCount, 1);
}

// Machine 2 drove the cell once, yet its proof entry says 4: the number belongs to the cell.
// Machine 1 made three of those passes and gets no entry, so no cell appears in two proof files.
TEST(CellEvaluationTest, ACellLastPassedByAnotherMachineBelongsToThatMachinesProofFile)
{
    const std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0), entryAt(1, 1, 0, 0, 1),
                                                  entryAt(1, 1, 0, 0, 2), entryAt(2, 1, 0, 0, 3)};
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    EXPECT_TRUE(evaluate(records, CellListKind::Proof, 1, 1).empty());
    const auto b = evaluate(records, CellListKind::Proof, 2, 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].PassCount, 4);
    EXPECT_EQ(b[0].LastRecord, 3);
}

TEST(CellEvaluationTest, AJoinedRecordDoesNotCountItsPredecessorsCellsAgain)
{
    // Machine 1 drives 3 m north; the second record is joined to the first.
    const std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0), entryAt(1, 1, 3, 0, 1, 0, true)};
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    // The evaluation finds the start of the line through this index, so the expected count below
    // depends on it.
    ASSERT_EQ(records.at(1).Previous, 0);
    const auto all = evaluate(records, CellListKind::AllPasses, 1, 1);
    // The first covers its cell; the second covers the line of cells up to itself, the first's cell excepted.
    ASSERT_EQ(all.size(), 11u);
    // Exact doubles can serve as keys here because one cell gives the same coordinates each time.
    // A cell counted twice would shrink the map below 11 and raise a count to 2.
    std::map<std::pair<double, double>, int> passes;
    for (const CellPoint& p : all)
        passes[{p.Longitude, p.Latitude}] = std::max(passes[{p.Longitude, p.Latitude}], p.PassCount);
    EXPECT_EQ(passes.size(), 11u) << "no cell counted twice";
    for (const auto& [cell, count] : passes)
        EXPECT_EQ(count, 1);
}

TEST(CellEvaluationTest, AnIsolatedRecordCountsEveryCellOfItsDrumLine)
{
    // A 2.1 m drum across the direction of travel: half a drum is 3.5 cells, rounded to 3 on each side of the
    // centre cell (the heading is a float a hair off the axis), so 7 cells, counted again on a second
    // isolated pass.
    const std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0, 2100), entryAt(1, 1, 0, 0, 1, 2100)};
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    const auto all = evaluate(records, CellListKind::AllPasses, 1, 1);
    ASSERT_EQ(all.size(), 14u) << "7 cells (both ends included), twice";
    // Entries come record by record, so indices 0 to 6 are the first pass and 7 to 13 the second.
    // The last of each group is checked.
    EXPECT_EQ(all[6].PassCount, 1);
    EXPECT_EQ(all[13].PassCount, 2);
}

TEST(CellEvaluationTest, TheVibrationSettingIgnoresOtherPassesEntirely)
{
    std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0), entryAt(1, 1, 0, 0, 1),
                                            entryAt(1, 1, 0, 0, 2)};
    // The old mode has to be cleared first: setting 2 on top of mode 1 would give 3. The cast is
    // needed because the bit operations work on int.
    entries[1].Record.DatenStatus =
        static_cast<uint16_t>((entries[1].Record.DatenStatus & ~RecordStatus::CompactionModeMask) |
                              (2 << RecordStatus::CompactionModeShift));
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    CellEvaluationInput in = inputFor(records);
    in.VibrationOnly = true;
    const auto all = evaluate(records, CellListKind::AllPasses, 1, 1, &in);
    // The middle record leaves no entry and no gap in the numbers. Records 0 and 2 become passes 1
    // and 2, where counting without the setting would give the last one 3.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].PassCount, 2);
    EXPECT_EQ(all[1].LastRecord, 2);
}

// The cells found must not depend on how the area is cut. The same records are evaluated once in
// many small blocks and once in large ones, and the counts must agree.
TEST(CellEvaluationTest, AnAreaWiderThanOneBlockContinuesInTheNextBlock)
{
    // Blocks of 10 x 8 cells of 300 mm are 3 m by 2.4 m; a drum line 6 m long crosses block edges.
    const std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0, 6000), entryAt(1, 1, 20, 20, 1)};
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    const CellEvaluationInput small = inputFor(records, 10, 8);
    const CellEvaluationInput large = inputFor(records, 1000, 800);
    RecordingProgress progress;
    CellPointList list;
    list.startRun();
    ASSERT_TRUE(EvaluateCells(small, CellListKind::AllPasses, 1, 1, list, progress));
    // The two records are 20 m apart in both directions. With blocks of 3 m by 2.4 m that alone is
    // more than 6 by 8 whole blocks.
    EXPECT_GT(progress.ranges[ExportProgress::Area], 20) << "the 30 m area needs many blocks";
    const int smallCount = list.count();
    const auto big = evaluate(records, CellListKind::AllPasses, 1, 1, &large);
    EXPECT_EQ(smallCount, static_cast<int>(big.size())) << "the same cells, whatever the block size";
    // Half of 6 m is 10 cells, so the line has 10 + 1 + 10 = 21 cells. The isolated record without
    // a drum width adds one.
    EXPECT_EQ(smallCount, 21 + 1);
}

// Empty blocks are passed over and records are counted as they are handled, so either bar could
// stop short of its maximum. Both must end exactly on it.
TEST(CellEvaluationTest, AFinishedEvaluationShowsBothBarsAtTheirEnd)
{
    // Blocks of 10 x 8 cells; the last blocks of the area (its margin) hold no record, the last one with
    // records holds two.
    const std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0, 6000), entryAt(1, 1, 20, 20, 1),
                                                  entryAt(1, 1, 20, 20, 2)};
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    for (const CellListKind kind : {CellListKind::AllPasses, CellListKind::Proof}) {
        SCOPED_TRACE(kind == CellListKind::Proof ? "proof" : "all data");
        RecordingProgress progress;
        CellPointList list;
        list.startRun();
        ASSERT_TRUE(EvaluateCells(inputFor(records, 10, 8), kind, 1, 1, list, progress));
        EXPECT_GT(progress.ranges[ExportProgress::Area], 20);
        EXPECT_EQ(progress.values[ExportProgress::Area], progress.ranges[ExportProgress::Area]);
        // The evaluation bar is set up anew for the records of a block. The last block that has
        // records holds the two at 20 m, so 2 is what remains visible, whatever empty blocks
        // follow.
        EXPECT_EQ(progress.ranges[ExportProgress::Evaluation], 2);
        EXPECT_EQ(progress.values[ExportProgress::Evaluation], 2);
    }
}

// Only 0 stands for the default of 300 mm. A negative value is raised to 1, which keeps the cell
// size above zero for the divisions that use it.
TEST(CellEvaluationTest, ATileSizeOfZeroMeansTheDefault)
{
    GlobalDataBlock data;
    EXPECT_EQ(IcTileSizeMm(data), 300);
    data.SettingSlots.setInt(ProjectSettings::IcTileSize, -4);
    EXPECT_EQ(IcTileSizeMm(data), 1);
    data.SettingSlots.setInt(ProjectSettings::IcTileSize, 250);
    EXPECT_EQ(IcTileSizeMm(data), 250);
}

TEST(CellEvaluationTest, CancellingStopsTheEvaluation)
{
    std::vector<RecordListEntry> entries;
    // One record every 0.1 m with no drum width and no joining gives one entry each, so a full run
    // would list 2000. That is the number the partial result is held against.
    for (int i = 0; i < 2000; ++i)
        entries.push_back(entryAt(1, 1, i * 0.1, 0, i % 3000));
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    RecordingProgress progress;
    progress.cancelWhen = [](const RecordingProgress& p) {
        return p.values[ExportProgress::Evaluation] > 600;
    };
    CellPointList list;
    list.startRun();
    // A cancelled evaluation returns false but does not clear the list, so a caller has to look at
    // the result before it uses the entries.
    EXPECT_FALSE(EvaluateCells(inputFor(records), CellListKind::AllPasses, 1, 1, list, progress));
    EXPECT_GT(list.count(), 0);
    EXPECT_LT(list.count(), 2000);
}

TEST(CellEvaluationTest, AnAreaThatCannotBeCutIntoBlocksIsRefusedInsteadOfWalkedWithoutEnd)
{
    // A record far outside the world: its blocks either do not advance the position at all or are more
    // than a count of blocks holds.
    const struct
    {
        double west;
        double east;
    } areas[] = {
        {1e15, 1e15 + 1000.0}, {-1e15 - 1000.0, -1e15}, {kBaseLongitude, 1e12}, {-1e12, kBaseLongitude}};
    for (const auto& a : areas) {
        std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0, 2000), entryAt(1, 1, 0, 0, 1, 2000)};
        // Moves the second record to the far end of the area. In the first two areas that is the
        // western edge, in the last two whichever side is not the base position.
        entries[1].Record.Longitude = a.west == kBaseLongitude ? a.east : a.west;
        const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
        CellEvaluationInput in = inputFor(records);
        // inputFor() also takes in the base position, so the limits are set by hand to get areas
        // that lie far out as a whole.
        in.MinLongitude = a.west;
        in.MaxLongitude = a.east;
        for (const CellListKind kind : {CellListKind::AllPasses, CellListKind::Proof, CellListKind::Kml}) {
            CellPointList list;
            list.startRun();
            ExportProgress silent;
            EXPECT_FALSE(EvaluateCells(in, kind, 1, 1, list, silent)) << a.west << " " << a.east;
            // The refusal comes before the first entry, so an empty list goes with the false
            // result, unlike after a cancel.
            EXPECT_EQ(list.count(), 0);
        }
    }
}

// The cosine of 90 degrees comes out as about 6e-17 in doubles, not 0. Dividing by it gives a huge
// but finite cell width, so a test for infinity would not notice the pole.
TEST(CellEvaluationTest, AnAreaAtAPoleIsRefusedInsteadOfCutIntoCellsWiderThanTheWorld)
{
    // At a pole a degree of longitude has no length: a cell's width in degrees has no sensible value.
    for (const double pole : {90.0, -90.0}) {
        std::vector<RecordListEntry> entries = {entryAt(1, 1, 0, 0, 0, 2000), entryAt(1, 1, 0, 0, 1, 2000)};
        for (RecordListEntry& e : entries)
            e.Record.Latitude = pole;
        const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
        CellEvaluationInput in = inputFor(records);
        in.MinLatitude = in.MaxLatitude = pole;
        for (const CellListKind kind : {CellListKind::AllPasses, CellListKind::Proof, CellListKind::Kml}) {
            CellPointList list;
            list.startRun();
            ExportProgress silent;
            EXPECT_FALSE(EvaluateCells(in, kind, 1, 1, list, silent)) << pole;
            EXPECT_EQ(list.count(), 0) << pole;
        }
    }
}

TEST(RecordSnapshotTest, CopiesTheListInChunksAndJoinsEachRecordToItsMachinesPredecessor)
{
    auto data = std::make_unique<GlobalDataBlock>();
    GlobalDataBlock& g = *data;
    g.MachineCount = 3;
    // Two full chunks and a rest of 5 make three chunks, and so two pauses between them. A count
    // that is a multiple of the chunk size would not show how the rest is handled.
    const int n = RecordSnapshot::ChunkSize * 2 + 5;
    for (int i = 0; i < n; ++i) {
        RecordListEntry e = entryAt(1 + i % 2, 1, i, 0, i % 3000);
        MachineRow& row = g.MachineRows[e.Record.Maschine];
        // The record and its machine's list point at each other. The record has to be in the main
        // list before its position can go into the machine's list, and the position gained there
        // is then stored in the record by a second write.
        const POSITION pos = g.RecordStore.Records.AddTail(e);
        e.MachinePosition = row.PositionList.AddTail(pos);
        g.RecordStore.Records.SetAt(pos, e);
    }
    int between = 0;
    const RecordSnapshot snap = RecordSnapshot::take(g, [&] { ++between; });
    ASSERT_EQ(snap.count(), n);
    EXPECT_EQ(between, 2) << "the lock is let go between chunks";
    // Machines 1 and 2 take turns, so the first record of each has no predecessor and any later
    // one has it two places back, also across the edge of a chunk: n - 1 leads to n - 3.
    EXPECT_EQ(snap.at(0).Previous, -1);
    EXPECT_EQ(snap.at(1).Previous, -1);
    EXPECT_EQ(snap.at(2).Previous, 0);
    EXPECT_EQ(snap.at(n - 1).Previous, n - 3);
}

// Follows names and layers through a whole run. Layer 2 has no records and gets no file, and drum
// names that contain path characters must not lead out of the Export folder.
TEST(IcExportRunTest, AllDataWritesOneFileSetPerMachineAndLayerWithRecords)
{
    IcRunSite site(QStringLiteral("Abschnitt-01"));
    GlobalDataBlock& g = *site.data;
    g.MachineCount = 3;
    g.Machines[1].DrumName = QStringLiteral("../H2208F");
    g.Machines[2].DrumName = QStringLiteral("..");
    g.LayerCount = 4;
    for (int l = 0; l < 4; ++l)
        g.Layers[static_cast<std::size_t>(l)].Name = QStringLiteral("L%1").arg(l);
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 3);
    for (const RecordListEntry& e :
         {entryAt(1, 1, 0, 0, 0), entryAt(1, 3, 0, 0, 1), entryAt(2, 3, 0, 0, 2)}) {
        site.add(e);
    }
    IcExportRun::Options options;
    // Stands in for the name cleaning a caller supplies. "../H2208F" loses its slash and becomes
    // "..H2208F". ".." becomes empty, and the run then makes up a name from the machine number,
    // M2.
    options.CleanFileName = [](const QString& s) {
        QString out = s;
        out.remove(QLatin1Char('/'));
        return out == QStringLiteral("..") || out == QStringLiteral(".") ? QString() : out;
    };
    RecordingProgress progress;
    const auto all = IcExportRun::RunAll(g, progress, options);
    EXPECT_FALSE(all.Cancelled);
    EXPECT_TRUE(all.Failed.isEmpty());
    const QString folder = site.exportFolder();
    EXPECT_EQ(all.Written, (QStringList{folder + QStringLiteral("Abschnitt-01_IC_..H2208F(1)_1_amd.vexp"),
                                        folder + QStringLiteral("Abschnitt-01_IC_..H2208F(3)_1_amd.vexp"),
                                        folder + QStringLiteral("Abschnitt-01_IC_M2(3)_1_amd.vexp")}));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Abschnitt-01_IC_..H2208F(2)_1_amd.vexp")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3) << "nothing written outside the Export folder";

    const auto proof = IcExportRun::RunProof(g, progress, options);
    // Proof data covers the current layer, 3, with one file for each machine. All three records
    // lie at the same spot, and machine 2 passed last, so machine 1 gets a file whose point count
    // is 0 and not a missing file.
    EXPECT_EQ(proof.Written, (QStringList{folder + QStringLiteral("Abschnitt-01_IC_..H2208F_1_pmd.vexp"),
                                          folder + QStringLiteral("Abschnitt-01_IC_M2_1_pmd.vexp")}));
    QFile f(proof.Written[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString text = textAfterMark(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("3\tLayer name\tL3\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("16\tNumber of IC data points\t0\r\n")))
        << "machine 2 made the last pass in layer 3";
}

// Both the file name and the model line come from the drum name, so a name read while it is being
// changed would show in either. The two have to carry the full name.
TEST(IcExportRunTest, AMachineIsNamedAsTheReceiverLeavesIt)
{
    // The serial receiver completes a drum's entry under the record list's lock while the export runs: the
    // export never reads the name half way through that.
    IcRunSite site(QStringLiteral("Abschnitt-01"));
    GlobalDataBlock& g = *site.data;
    g.MachineCount = 2;
    g.Machines[1].DrumName = QStringLiteral("H2208F");
    g.LayerCount = 2;
    site.add(entryAt(1, 1, 0, 0, 0));
    std::optional<testsupport::ReceiverWriting> receiver;
    RecordingProgress progress;
    // The export reads its records first: the receiver starts on the first progress it shows.
    progress.cancelWhen = [&](const RecordingProgress&) {
        if (!receiver)
            receiver.emplace(g, &MachineEntry::DrumName, QStringLiteral("H2208F"));
        return false;
    };
    const auto all = IcExportRun::RunAll(g, progress, {});
    // Ends the writing before the results are looked at.
    receiver.reset();
    EXPECT_TRUE(all.Failed.isEmpty()) << all.Failed.join(u' ').toStdString();
    ASSERT_EQ(all.Written,
              QStringList{site.exportFolder() + QStringLiteral("Abschnitt-01_IC_H2208F(1)_1_amd.vexp")});
    QFile f(all.Written[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = textAfterMark(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("6\tMachine model\tH2208F\r\n"))) << text.toStdString();
}

// EvaluateCells() returns false both for a cancel and for an area it refuses. The run has to tell
// the two apart: here nobody cancelled, so the set belongs in Failed.
TEST(IcExportRunTest, ARecordFarOutsideTheWorldFailsTheSetsInsteadOfReportingACancel)
{
    IcRunSite site(QStringLiteral("Abschnitt-01"));
    GlobalDataBlock& g = *site.data;
    g.MachineCount = 2;
    g.Machines[1].DrumName = QStringLiteral("H2208F");
    g.LayerCount = 2;
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    RecordListEntry far = entryAt(1, 1, 0, 0, 1);
    far.Record.Longitude = 1e15;
    for (const RecordListEntry& e : {entryAt(1, 1, 0, 0, 0), far}) {
        // This also stretches the kept extent to 1e15, and that extent is the area the evaluation
        // refuses.
        site.add(e);
    }
    const QString folder = site.exportFolder();
    RecordingProgress progress;
    const auto all = IcExportRun::RunAll(g, progress, {});
    EXPECT_FALSE(all.Cancelled);
    EXPECT_TRUE(all.Written.isEmpty());
    EXPECT_EQ(all.Failed, QStringList{folder + QStringLiteral("Abschnitt-01_IC_H2208F(1)_1_amd.vexp")});
    const auto proof = IcExportRun::RunProof(g, progress, {});
    EXPECT_FALSE(proof.Cancelled);
    EXPECT_TRUE(proof.Written.isEmpty());
    EXPECT_EQ(proof.Failed, QStringList{folder + QStringLiteral("Abschnitt-01_IC_H2208F_1_pmd.vexp")});
    // The evaluation comes before the file is opened, so a refused area leaves no empty file
    // behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(IcExportRunTest, WithNoExtentKeptADamagedPositionDoesNotEmptyOrFailTheSets)
{
    // The display filter hides every record, so no extent is kept and the records give the area; one
    // record of a damaged file has a position that is no number or lies off the globe.
    const struct
    {
        const char* legend;
        double latitude;
        double longitude;
    } damaged[] = {{"latitude no number", std::nan(""), kBaseLongitude},
                   {"longitude no number", kBaseLatitude, std::nan("")},
                   {"longitude far off the globe", kBaseLatitude, 1e15},
                   {"latitude beyond the pole", 1e300, kBaseLongitude}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.legend);
        IcRunSite site(QStringLiteral("S"));
        GlobalDataBlock& g = *site.data;
        g.MachineCount = 2;
        g.Machines[1].DrumName = QStringLiteral("H2208F");
        g.LayerCount = 2;
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        RecordListEntry bad = entryAt(1, 1, 0, 0, 0);
        bad.Record.Latitude = d.latitude;
        bad.Record.Longitude = d.longitude;
        for (const RecordListEntry& e : {bad, entryAt(1, 1, 0, 0, 1), entryAt(1, 1, 0, 0, 2)}) {
            RecordListEntry hidden = e;
            // Clears just the one bit. Hidden records still count for the IC export: both good
            // ones are found below.
            hidden.Record.DatenStatus &= static_cast<uint16_t>(~RecordStatus::Shown);
            // Added without IcRunSite::add(), which would widen the extent and take away the
            // premise checked next.
            g.RecordStore.Records.AddTail(hidden);
        }
        ASSERT_EQ(g.RecordStore.ExtentValid, 0);
        const QString folder = site.exportFolder();
        const auto pointCount = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? textAfterMark(f.readAll()) : QString();
        };
        RecordingProgress progress;
        const auto all = IcExportRun::RunAll(g, progress, {});
        EXPECT_TRUE(all.Failed.isEmpty());
        EXPECT_TRUE(pointCount(folder + QStringLiteral("S_IC_H2208F(1)_1_amd.vexp"))
                        .contains(QStringLiteral("16\tNumber of IC data points\t2\r\n")))
            << "the two good passes over their cell";
        // The two good passes lie in one cell. All data lists both of them, proof data the cell
        // once.
        const auto proof = IcExportRun::RunProof(g, progress, {});
        EXPECT_TRUE(proof.Failed.isEmpty());
        EXPECT_TRUE(pointCount(folder + QStringLiteral("S_IC_H2208F_1_pmd.vexp"))
                        .contains(QStringLiteral("16\tNumber of IC data points\t1\r\n")));
    }
}

// Two machines that shared a file name would overwrite each other's set. The names are chosen so
// that a clash arises from cleaning, from a made-up name and from a suffix, and both kinds of run
// must settle them alike.
TEST(IcExportRunTest, MachinesWhoseNamesCleanToOneFileNameEachGetAFileSetOfTheirOwn)
{
    IcRunSite site(QStringLiteral("S"));
    GlobalDataBlock& g = *site.data;
    const QStringList names = {QString(),           QStringLiteral("H2208F"), QStringLiteral("H22/08F"),
                               QString(),           QStringLiteral("M3"),     QStringLiteral("H2208F-2"),
                               QStringLiteral("K1")};
    g.MachineCount = static_cast<uint8_t>(names.size());
    for (int m = 0; m < names.size(); ++m)
        g.Machines[static_cast<std::size_t>(m)].DrumName = names[m];
    g.LayerCount = 2;
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    for (int m = 1; m < names.size(); ++m) {
        // The machines are 3 m apart and have no drum width, so each has one cell of its own and
        // its count is 1 in both kinds of run.
        const RecordListEntry e = entryAt(m, 1, 3.0 * m, 0, m);
        site.add(e);
    }
    IcExportRun::Options options;
    options.CleanFileName = [](const QString& s) {
        QString out = s;
        return out.remove(QLatin1Char('/'));
    };
    const QString folder = site.exportFolder();
    // The first machine of a name keeps it, a name of its own beats a made-up one, and a suffix never takes
    // another machine's name; machines without a clash keep their names.
    const QStringList fileNames = {QStringLiteral("H2208F"),   QStringLiteral("H2208F-3"),
                                   QStringLiteral("M3-2"),     QStringLiteral("M3"),
                                   QStringLiteral("H2208F-2"), QStringLiteral("K1")};
    struct Case
    {
        const char* legend;
        bool proof;
        QString pattern; //!< the first part's name with %1 for the machine's file name
    };
    const Case cases[] = {{"all data", false, QStringLiteral("S_IC_%1(1)_1_amd.vexp")},
                          {"proof data", true, QStringLiteral("S_IC_%1_1_pmd.vexp")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        RecordingProgress progress;
        const auto result =
            c.proof ? IcExportRun::RunProof(g, progress, options) : IcExportRun::RunAll(g, progress, options);
        QStringList expected;
        for (const QString& n : fileNames)
            expected.append(folder + c.pattern.arg(n));
        EXPECT_EQ(result.Written.join(QLatin1Char('\n')).toStdString(),
                  expected.join(QLatin1Char('\n')).toStdString());
        for (int i = 0; i < fileNames.size(); ++i) {
            QFile f(expected[i]);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << expected[i].toStdString();
            const QString text = textAfterMark(f.readAll());
            // The list of file names starts at machine 1, hence i + 1. The model line carries the
            // name as entered, with its slash or empty; cleaning and suffixes concern the file
            // name alone.
            EXPECT_TRUE(
                text.contains(QStringLiteral("6\tMachine model\t") + names[i + 1] + QStringLiteral("\r\n")))
                << "machine " << i + 1 << " has its own file";
            EXPECT_TRUE(text.contains(QStringLiteral("16\tNumber of IC data points\t1\r\n")));
        }
    }
}

TEST(IcExportRunTest, RecordsOutsideTheMachineOrLayerTableCountNoPass)
{
    // The map windows never paint a record whose machine or layer the tables do not hold (a damaged file);
    // the IC exports count the same passes as the maps.
    IcRunSite site(QStringLiteral("S"));
    GlobalDataBlock& g = *site.data;
    g.MachineCount = 3;
    g.Machines[1].DrumName = QStringLiteral("H2208F");
    g.LayerCount = 2;
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    // The four records share one cell. Machine 7 is beyond the three machines and layer 5 beyond
    // the two layers, so only the first and the last count.
    for (const RecordListEntry& e :
         {entryAt(1, 1, 0, 0, 0), entryAt(7, 1, 0, 0, 1), entryAt(1, 5, 0, 0, 2), entryAt(1, 1, 0, 0, 3)}) {
        site.add(e);
    }
    const QString folder = site.exportFolder();
    QDir().mkpath(folder);
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The pass numbers of an IC file's data lines.
    const auto icPasses = [&](const QString& path) {
        // The column titles also split into 13 fields, so the leading digit of the date is needed
        // to tell a data line from them. Field 5, counted from 0, is the pass number.
        QList<int> passes;
        const QStringList lines = textAfterMark(read(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char(';'));
            if (fields.size() == 13 && fields[0].front().isDigit())
                passes.append(fields[5].toInt());
        }
        return passes;
    };
    struct Case
    {
        const char* legend;
        // Runs the export and reads its file when the case's turn comes, so a failure falls under
        // the right legend.
        std::function<QList<int>()> passes;
        QList<int> expected;
    };
    RecordingProgress progress;
    const Case cases[] = {
        {"all data",
         [&] {
             IcExportRun::RunAll(g, progress, {});
             return icPasses(folder + QStringLiteral("S_IC_H2208F(1)_1_amd.vexp"));
         },
         {1, 2}},
        {"proof data",
         [&] {
             IcExportRun::RunProof(g, progress, {});
             return icPasses(folder + QStringLiteral("S_IC_H2208F_1_pmd.vexp"));
         },
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(c.passes(), c.expected);
    }
}

TEST(CellPointListTest, GrowsByWholeBlocksAndKeepsItsEntries)
{
    CellPointList list;
    EXPECT_EQ(list.capacity(), 0u);
    list.startRun();
    EXPECT_EQ(list.capacity(), 200000u);
    // The list needs room for one entry more than it holds. 450001 entries need 450002 places, and
    // the next multiple of 200000 is 600000.
    for (int i = 0; i < 450001; ++i)
        list.append({static_cast<double>(i), 0.0, i, i});
    EXPECT_EQ(list.count(), 450001);
    EXPECT_EQ(list.capacity(), 600000u) << "room for count + 1 entries, grown 200000 at a time";
    // The first entry, both sides of the first block edge and the last one: entries have to
    // survive each growth.
    for (int i : {0, 199999, 200000, 450000})
        EXPECT_EQ(list.at(i).PassCount, i);
    list.release();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0u);
}

// Leaving out blocks is a shortcut that must not show in the result. The same records are
// evaluated with and without it and compared entry by entry, order included.
TEST(CellEvaluationTest, SkippingBlocksARecordCannotReachChangesNoEntry)
{
    // Two machines drive joined tracks in curves over many small blocks, with a gap and a far-off record.
    std::vector<RecordListEntry> entries;
    for (int i = 0; i < 600; ++i) {
        const int machine = 1 + i % 2;
        const int k = i / 2;
        // Each machine drives three lanes of 100 records, 0.4 m apart along the lane and 1.7 m
        // between lanes. k % 100 == 0 starts a lane unjoined, so no line is drawn back from the
        // end of the one before.
        const double north = (k % 100) * 0.4 + machine;
        const double east = (k / 100) * 1.7 + std::sin(k * 0.1) * 2.0 + machine * 0.3;
        // The layer changes from 1 to 2 at k = 150, in the middle of the second lane. Drum widths
        // go from 500 to 2300 mm in steps of 300, so the reach of a record varies too.
        RecordListEntry e = entryAt(machine, 1 + (k / 150) % 2, north, east, i % 3000,
                                    static_cast<int16_t>(500 + (k % 7) * 300), k % 100 != 0);
        e.Heading = static_cast<float>(1.5707964 + std::sin(k * 0.1) * 0.4);
        // Each thirteenth record of a machine is hidden, so that hidden records take part in the
        // comparison as well.
        if (k % 13 == 0)
            e.Record.DatenStatus &= static_cast<uint16_t>(~RecordStatus::Shown);
        entries.push_back(e);
    }
    entries.push_back(entryAt(1, 1, 90, 80, 1)); // far from the rest: most blocks between are empty
    const RecordSnapshot records = RecordSnapshot::fromEntries(entries);
    // Blocks of 13 by 9 cells are 3.9 m by 2.7 m. The drum lines and the joined tracks therefore
    // often reach into blocks that do not hold the record itself, which is where skipping could
    // lose cells.
    CellEvaluationInput skipping = inputFor(records, 13, 9);
    CellEvaluationInput walking = skipping;
    walking.SkipEmptyBlocks = false;
    struct Case
    {
        const char* legend;
        CellListKind kind;
        int machine;
        int layer;
    };
    for (const Case& c :
         {Case{"all data", CellListKind::AllPasses, 1, 1}, Case{"all data", CellListKind::AllPasses, 2, 2},
          Case{"proof", CellListKind::Proof, 2, 1}, Case{"kml", CellListKind::Kml, 0, 0}}) {
        SCOPED_TRACE(c.legend);
        const auto a = evaluate(records, c.kind, c.machine, c.layer, &skipping);
        const auto b = evaluate(records, c.kind, c.machine, c.layer, &walking);
        // Keeps the comparison from passing on two empty or nearly empty lists.
        ASSERT_GT(a.size(), 100u);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].Longitude, b[i].Longitude) << i;
            ASSERT_EQ(a[i].Latitude, b[i].Latitude) << i;
            ASSERT_EQ(a[i].PassCount, b[i].PassCount) << i;
            ASSERT_EQ(a[i].LastRecord, b[i].LastRecord) << i;
        }
    }
}
