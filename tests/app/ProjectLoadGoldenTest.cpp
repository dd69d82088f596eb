// The record list a load builds, record for record, against the list the
// loader built before it was made faster: every element's 59 record bytes
// (with the filter and link bits the insert step writes), its heading, each
// machine's position list in order, and the load's statistics and outlier
// texts, hashed. The files hold what real sections hold: three drums driving
// with turns, stops and gaps, records that are not newer than their drum's,
// jumps of more than 100 km/h, a drum's first record without a position, a
// record outside the coordinate range, a drum beyond the machine table, and
// files in time order, from two PCs appended, with the later half first, and
// with a torn last record.
#include "project/ProjectLoader.h"

#include "project/ProjectCommandFixtures.h"

#include "mapview/DisplayFilter.h"
#include "platform/TextFiles.h"
#include "project/ProjectFileCodec.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <mutex>

using namespace projecttest;

namespace {

class Fnv
{
public:
    void add(const void* bytes, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < n; ++i) {
            mHash ^= p[i];
            mHash *= 0x100000001B3ull;
        }
    }
    template <typename T> void add(const T& value) { add(&value, sizeof(T)); }
    uint64_t value() const { return mHash; }

private:
    uint64_t mHash = 0xCBF29CE484222325ull;
};

/** Record k of drum m (0 to 2) in lanes: 0.25 m every 0.1 s, turning every 120 records, a stop in lane 4. */
MeasurementRecord driveRecord(int m, int k)
{
    const int lane = k / 120;
    int step = k % 120;
    if (lane == 4 && step >= 50 && step < 54)
        step = 50; // four records at one place
    const int along = lane % 2 == 0 ? step : 119 - step;
    const double north = 0.25 * along + (m == 2 ? 3.0 : 0.0) + (lane == 7 && step > 60 ? 9.0 : 0.0);
    const double east = 1.7 * lane + 0.1 * std::sin(0.05 * k) + 40.0 * m;
    const int c = k * 10;
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(1, 5, 2024, 8 + c / 360000, c / 6000 % 60, c / 100 % 60, c % 100) + m;
    r.Latitude = 50.0 + north * 9e-6;
    r.Longitude = 8.0 + east * 9e-6 / std::cos(50.0 * 0.017453292519943295);
    r.Altitude = static_cast<float>(120.0 + 0.001 * k);
    r.DatenStatus =
        static_cast<uint16_t>(0xFE00u | ((1 + (k / 120 + m) % 4) << 5) | (lane % 2 ? 0x100u : 0u) | 5u);
    r.Maschine = static_cast<uint8_t>(m);
    r.Schicht = static_cast<uint8_t>(k % 40 == 39 ? 0 : 1);
    r.ZSW = static_cast<int16_t>((k * 37 + m) % 1500);
    r.Temperatur = static_cast<int16_t>(1000 + k % 500);
    r.Bandagenbreite = static_cast<int16_t>(2000 + 130 * m);
    r.QlmStatus = k % 29 == 0 ? 0x2u : 0u;
    return r;
}

/** The records of the section per drum in time order, with the faults a real section gathers. */
std::vector<std::vector<MeasurementRecord>> sectionRecords(int perDrum)
{
    std::vector<std::vector<MeasurementRecord>> drums(4);
    for (int m = 0; m < 3; ++m) {
        auto& d = drums[static_cast<std::size_t>(m)];
        for (int k = 0; k < perDrum; ++k) {
            MeasurementRecord r = driveRecord(m, k);
            if (m == 1 && k == 0) {
                MeasurementRecord noFix = r; // the drum's first record has no position fix
                noFix.Latitude = 0.0;
                noFix.Time = EncodeRecordTime(1, 5, 2024, 7, 59, 59, 0);
                d.push_back(noFix);
            }
            if (k % 500 == 250) {
                MeasurementRecord jump = r; // 2 km away within 0.1 s
                jump.Latitude += 0.018;
                jump.Time += 1;
                d.push_back(r);
                d.push_back(jump);
                continue;
            }
            if (k % 700 == 350)
                d.push_back(r); // the same record twice: the second is not newer
            if (k == 1000 && m == 2) {
                MeasurementRecord outside = r;
                outside.Latitude = 95.0; // beyond the coordinate range: a jump
                outside.Time += 1;
                d.push_back(r);
                d.push_back(outside);
                continue;
            }
            d.push_back(r);
        }
    }
    // A drum beyond the machine table of the file.
    for (int k = 0; k < 200; ++k) {
        MeasurementRecord r = driveRecord(0, k);
        r.Maschine = 9;
        r.Time += 7;
        if (k == 0)
            r.Latitude = 95.0; // its first record lies beyond the coordinate range: refused by the insert
        drums[3].push_back(r);
    }
    return drums;
}

std::vector<MeasurementRecord> inTimeOrder(const std::vector<std::vector<MeasurementRecord>>& drums)
{
    std::vector<MeasurementRecord> all;
    for (const auto& d : drums)
        all.insert(all.end(), d.begin(), d.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const MeasurementRecord& a, const MeasurementRecord& b) { return a.Time < b.Time; });
    return all;
}

/** The later half of the section before the earlier: every drum's records out of time order. */
std::vector<MeasurementRecord> laterHalfFirst(const std::vector<std::vector<MeasurementRecord>>& drums)
{
    const std::vector<MeasurementRecord> all = inTimeOrder(drums);
    std::vector<MeasurementRecord> out(all.begin() + std::ptrdiff_t(all.size() / 2), all.end());
    out.insert(out.end(), all.begin(), all.begin() + std::ptrdiff_t(all.size() / 2));
    return out;
}

/** Two PCs appended to one file: the first drum's records first, then the others' in time order. */
std::vector<MeasurementRecord> twoPcs(const std::vector<std::vector<MeasurementRecord>>& drums)
{
    std::vector<MeasurementRecord> all = drums[1];
    const std::vector<std::vector<MeasurementRecord>> rest = {drums[0], drums[2], drums[3]};
    const std::vector<MeasurementRecord> others = inTimeOrder(rest);
    all.insert(all.end(), others.begin(), others.end());
    return all;
}

class ProjectLoadGoldenTest : public ProjectCommandTest
{
protected:
    void SetUp() override
    {
        ProjectCommandTest::SetUp();
        site = makeSite(QStringLiteral("Golden"));
        acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
    }
    void TearDown() override
    {
        acquisitionHooks().reset();
        ProjectCommandTest::TearDown();
    }

    /** Loads the section and hashes what the load built. */
    uint64_t loadHash(const QString& section)
    {
        const LoadOutcome outcome =
            LoadProjectFile(globalData(), {site, section}, LoadTarget::Global, projectCommandHooks());
        EXPECT_TRUE(outcome.loaded());
        const LoadStatistics& s = outcome.Statistics;
        // The comparison covers every check only when the file trips each of them.
        EXPECT_GT(s.Inserted, 7000);
        EXPECT_GT(s.NotNewer, 0);
        EXPECT_GT(s.Outliers, 0);
        EXPECT_EQ(s.WithoutPosition, 1);
        EXPECT_EQ(s.Refused, 1);
        Fnv h;
        for (int64_t v : {s.RecordsRead, s.Inserted, s.NotNewer, s.WithoutPosition, s.Refused, s.Outliers,
                          s.MachinesMerged, s.TableOverflow})
            h.add(v);
        h.add(s.TruncatedTail);
        h.add(s.Damaged);
        for (const QString& t : s.OutlierTexts)
            h.add(t.constData(), static_cast<std::size_t>(t.size()) * sizeof(QChar));
        GlobalDataBlock& g = globalData();
        std::lock_guard lock(g.RecordStore.Lock);
        const auto& list = g.RecordStore.Records;
        h.add(list.GetCount());
        std::map<POSITION, int> index;
        int i = 0;
        for (POSITION p = list.GetHeadPosition(); p != 0; ++i) {
            index[p] = i;
            const RecordListEntry& e = list.GetNext(p);
            h.add(&e.Record, sizeof(MeasurementRecord));
            h.add(static_cast<float>(e.Heading)); // a copy: the entry is packed
        }
        for (int m = 0; m < GlobalDataBlock::MaxMachines; ++m) {
            const MachineRow& row = g.MachineRows[static_cast<std::size_t>(m)];
            h.add(row.PositionList.GetCount());
            for (POSITION p = row.PositionList.GetHeadPosition(); p != 0;) {
                const POSITION element = row.PositionList.GetNext(p);
                h.add(index.count(element) ? index[element] : -1);
            }
            h.add(&row.NewestRecord, sizeof(MeasurementRecord));
        }
        h.add(g.MachineCount.load());
        return h.value();
    }

    FilterSettings filter;
    QString site;
};

} // namespace

TEST_F(ProjectLoadGoldenTest, LoadsBuildTheRecordListAsBefore)
{
    const auto drums = sectionRecords(2500);
    const struct
    {
        const char* name;
        std::vector<MeasurementRecord> records;
        bool tornTail;
        uint64_t golden;
    } cases[] = {
        {"in time order", inTimeOrder(drums), false, 0xd433e13c8d489b3cull},
        {"two PCs appended", twoPcs(drums), false, 0x19375b8d0593498bull},
        {"later half first", laterHalfFirst(drums), false,
         0xd433e13c8d489b3cull}, // sorted, it is the first file
        {"torn last record", inTimeOrder(drums), true, 0xc440e921a2930cf0ull},
    };
    const bool print = qEnvironmentVariableIsSet("DORV_PRINT_GOLDEN");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString section = QStringLiteral("Abschnitt-%1").arg(++n);
        const QString path = writeSection(site, section, c.records);
        if (c.tornTail) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.resize(f.size() - 20));
        }
        const uint64_t h = loadHash(section);
        if (print)
            std::printf("0x%016llxull, // %s\n", static_cast<unsigned long long>(h), c.name);
        EXPECT_EQ(h, c.golden);
    }
}

namespace {

/** Appends framed records to a file, as a PC appends while it records. */
void appendFrames(const QString& path, const std::vector<SaveRecord>& records)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    for (const SaveRecord& r : records) {
        std::vector<unsigned char> frame(SaveRecord::FrameHeaderSize + r.Length);
        EncodeSaveRecordFrame(r, frame.data());
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size())),
                  static_cast<qint64>(frame.size()));
    }
}

SaveRecord measurementFrame(const MeasurementRecord& r)
{
    SaveRecord s;
    ProjectFileCodec::EncodeMeasurement(r, s);
    return s;
}

} // namespace

TEST_F(ProjectLoadGoldenTest, AMachineAppendedAfterItsRecordsLoadsAsIfItCameFirst)
{
    // A PC joined while the others recorded: its machine entry stands in the file after records, and some
    // of its records before the entry. The list must be as if the table had been read first.
    const std::vector<MeasurementRecord> all = inTimeOrder(sectionRecords(2500));
    const QString tablesFirst = QStringLiteral("Abschnitt-A");
    writeSection(site, tablesFirst, all);
    const uint64_t expected = loadHash(tablesFirst);

    const QString tablesLater = QStringLiteral("Abschnitt-B");
    const std::size_t half = all.size() / 2;
    const QString path =
        writeSection(site, tablesLater, {all.begin(), all.begin() + std::ptrdiff_t(half)}, 2);
    std::vector<SaveRecord> rest;
    SaveRecord machine;
    ProjectFileCodec::EncodeMachineEntry({12000, 1500, 0, 0, QStringLiteral("ARX 90"), QStringLiteral("H2F")},
                                         machine);
    rest.push_back(machine);
    for (std::size_t i = half; i < all.size(); ++i)
        rest.push_back(measurementFrame(all[i]));
    appendFrames(path, rest);
    EXPECT_EQ(loadHash(tablesLater), expected);
}

TEST_F(ProjectLoadGoldenTest, AFileInTimeOrderIsReadOnceAndEachOutlierReportedOnce)
{
    const auto drums = sectionRecords(800);
    const struct
    {
        const char* name;
        std::vector<MeasurementRecord> records;
        int passes; // read once more to place the outliers in time order, or to sort the records
    } cases[] = {{"in time order", inTimeOrder(drums), 1},
                 {"two PCs appended", twoPcs(drums), 2},
                 {"later half first", laterHalfFirst(drums), 2}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString section = QStringLiteral("Einmal-%1").arg(++n);
        const QString path = writeSection(site, section, c.records);
        const LoadOutcome outcome =
            LoadProjectFile(globalData(), {site, section}, LoadTarget::Global, projectCommandHooks());
        ASSERT_TRUE(outcome.loaded());
        const LoadStatistics& s = outcome.Statistics;
        EXPECT_EQ(s.BytesRead, c.passes * QFileInfo(path).size());
        ASSERT_GT(s.Outliers, 0);
        QFile report(OutlierReportPath(site, section));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QByteArray bytes = report.readAll();
        EXPECT_EQ(bytes, QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(s.OutlierTexts.join(QString())));
    }
}
