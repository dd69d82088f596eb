/*
 * Checks how a job site's settings are turned into text files and back, and how the drum table
 * follows the site's list. The first tests feed text straight to the parsers and formatters. The
 * fixture's tests work on a temporary site folder and a data block: files go in through
 * LoadSettings and out through SaveSettings, while SynchroniseMachineTable adds, merges, moves and
 * removes drums together with the records that carry their index. Several tests use the
 * process-wide insert queue, run-time flags and receiver status; flags and queued records have to
 * be put back, because the table's behaviour depends on them.
 */
#include "acquisition/SiteNetworkSettings.h"
#include "project/SettingsFiles.h"

#include "project/BasicSettings.h"

#include "MeterSimulator.h"

#include "acquisition/ReceiverStatus.h"
#include "acquisition/RecordListInsert.h"
#include "acquisition/SentenceFraming.h"
#include "acquisition/SerialReceiver.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "support/MeterSentences.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using namespace SettingsFiles;

namespace {

const QString kSettings = QStringLiteral("Settings");

// Writes the bytes as they are, so a test can place a file without a byte order mark, of the wrong
// kind or over the size limit. True needs the full length written; a short write counts as failed.
bool writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The bytes FF FE are the byte order mark of little-endian UTF-16; the text follows in the same
// byte order.
QByteArray utf16File(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text);
}

QString fields(int count)
{
    // A well-formed left line: field k (1-based) holds k, but the window type and the ranges stay valid.
    QStringList f;
    for (int k = 1; k <= count; ++k) {
        // Some fields can't hold their own number. Field 4 is the zoom, which starts at 25, so a 4
        // would be thrown out; a key type of 20 is already out of range, so field 22 gets 2 and
        // field 31 gets 11. Field 1 gets 2, which differs from the default types of both windows
        // (0 and 1).
        if (k == 1)
            f << QStringLiteral("2");
        else if (k == 4)
            f << QStringLiteral("400");
        else if (k >= 22 && k <= 31)
            f << QString::number(k - 20); // key types 2 to 11
        else
            f << QString::number(k);
    }
    return f.join(QLatin1Char(','));
}

/** A job site with a Settings folder in a temporary home, and a data block pointing at it. */
class SettingsSiteTest : public ::testing::Test
{
protected:
    // Entry 0 of the drum table is taken from the start, so MachineCount is 1 for a table without
    // listed drums and the names of a site begin at index 1. The three layers give the indexes 0
    // to 2 that a loaded layer is limited to.
    void SetUp() override
    {
        site = home.file(QStringLiteral("Site A"));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Settings")));
        data = std::make_unique<GlobalDataBlock>();
        data->SiteFolder = site;
        data->LayerCount = 3;
        data->MachineCount = 1;
        data->Machines[0].DrumName = QStringLiteral("unbekannt");
    }
    // Empties the record list and the drums' position lists together, since the positions in a
    // drum's list refer to nodes of the record list. The last inserted node is reset with them, as
    // it would otherwise name a node that is gone. One test also calls this between two passes.
    void TearDown() override
    {
        std::lock_guard g(data->RecordStore.Lock);
        data->RecordStore.Records.RemoveAll();
        for (MachineRow& row : data->MachineRows) {
            row.PositionList.RemoveAll();
            row.LastInsertedNode = 0;
        }
    }
    QString path(QStringView name) const { return SettingsFilePath(site, name); }
    // Stores a record at 10:00 and the given second through the fixture's own queue object. The
    // tests add records with rising seconds, so the list order is the order of the calls. The
    // drum's newest record is brought up to date on the way, which the checks of NewestRecord rely
    // on.
    POSITION addRecord(int machine, int second)
    {
        RecordListEntry e{};
        e.Record.Time = EncodeRecordTime(1, 3, 2024, 10, 0, second, 0);
        e.Record.Latitude = 50.0;
        e.Record.Longitude = 11.0;
        e.Record.Maschine = static_cast<uint8_t>(machine);
        return InsertRecordSorted(*data, queue, e);
    }
    // Writes the names from index 1 on and leaves entry 0 alone: two names give a MachineCount of
    // 3. It sets the table directly, without locks and without touching records, so it belongs
    // before a second thread starts. At most 254 names fit the eight-bit count.
    void setMachines(const QStringList& names)
    {
        data->MachineCount = static_cast<uint8_t>(names.size() + 1);
        for (int i = 0; i < names.size(); ++i)
            data->Machines[static_cast<std::size_t>(i + 1)].DrumName = names[i];
    }
    // Leaves out entry 0, so an empty result means that no drum is listed.
    QStringList machineNames() const
    {
        QStringList out;
        for (int i = 1; i < data->MachineCount.load(); ++i)
            out << data->Machines[static_cast<std::size_t>(i)].DrumName;
        return out;
    }
    //! Machine index of every record in list order, and a check that each machine's list names its records.
    QList<int> recordMachines() const
    {
        QList<int> out;
        const auto& records = data->RecordStore.Records;
        std::array<int, 256> seen{};
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            // GetNext moves p on to the following node, so the position of the record being read
            // is kept first; the drum's list must hold exactly this position.
            const POSITION here = p;
            const RecordListEntry e = records.GetNext(p);
            out << e.Record.Maschine;
            const MachineRow& row = data->MachineRows[e.Record.Maschine];
            EXPECT_TRUE(row.PositionList.isLinked(e.MachinePosition));
            // The expectation above doesn't stop the test, so a position that is no longer linked
            // must not be followed.
            if (row.PositionList.isLinked(e.MachinePosition)) {
                EXPECT_EQ(row.PositionList.GetAt(e.MachinePosition), here);
            }
            ++seen[e.Record.Maschine];
        }
        // Equal counts rule out leftovers: the loop above showed that the records are in their
        // drums' lists, and this shows that the lists hold no further positions, also for indexes
        // beyond the table's end.
        for (int m = 0; m < 256; ++m)
            EXPECT_EQ(data->MachineRows[static_cast<std::size_t>(m)].PositionList.GetCount(),
                      seen[static_cast<std::size_t>(m)])
                << m;
        return out;
    }

    // Declared first, so it is destroyed last and the folder outlasts the data block that points
    // into it.
    TempHome home;
    QString site;
    std::unique_ptr<GlobalDataBlock> data;
    // Passed to InsertRecordSorted by addRecord. Records that SynchroniseMachineTable has to find
    // waiting go into InsertListe() instead.
    RecordQueue queue;
    GraphicWindowState left;
    GraphicWindowState right;
    ViewSettingValues view;
};

} // namespace

// --- the window files -----------------------------------------------------------------------------

TEST(SettingsFilesTest, EmptyLeftFileGivesTheDefaultsOfANewJobSite)
{
    // A missing text, blanks and the written-out default line must lead to the same result, so an
    // empty file and a new site can't differ.
    for (const QString& text : {QString(), QStringLiteral("   "), LeftDefaultText.toString()}) {
        SCOPED_TRACE(text.toStdString());
        const LeftWindowSettings s = ParseWindowLeft(text);
        EXPECT_EQ(s.Window, WindowFields{});
        EXPECT_EQ(s.CurrentLayer, 0);
        EXPECT_EQ(s.CurrentMachine, 0);
        EXPECT_EQ(s.AsphaltProject + s.HalvePassCount + s.VibrationOnly, 0);
        EXPECT_EQ(s.SplitScreen, 1);
        EXPECT_EQ(s.ZoomSynchron, 1);
        EXPECT_EQ(s.LeftKeyTypes, (std::array<int32_t, 5>{}));
        EXPECT_EQ(s.RightKeyTypes, (std::array<int32_t, 5>{}));
        EXPECT_EQ(s.IcExportVibrationOnly, 0u);
        EXPECT_EQ(s.MarshallEnabled, 0u);
        EXPECT_EQ(s.JumpModeColourOn, 0u);
        EXPECT_EQ(s.JumpModeColour, 255u);
    }
}

// The left line is read in steps. With 35 fields everything comes from the file. From 32 to 34 the
// fields after the IC flag are dropped, so even a line of 34 that has both jump colour fields gets
// 0 and 255. With 31 the IC flag goes too, and with 30 or fewer the whole line is replaced by the
// defaults.
TEST(SettingsFilesTest, LeftFileFallsBackByItsFieldCount)
{
    struct Case
    {
        int count;
        uint32_t ic, marshall, jumpOn, jump;
        bool fromFile;
    };
    // Field k holds k: 32 is the IC flag, 33 and 34 the jump colour, 35 Marshall.
    const Case cases[] = {
        {35, 32, 35, 33, 34, true}, {34, 32, 0, 0, 255, true}, {33, 32, 0, 0, 255, true},
        {32, 32, 0, 0, 255, true},  {31, 0, 0, 0, 255, true},  {30, 0, 0, 0, 255, false},
        {20, 0, 0, 0, 255, false},  {14, 0, 0, 0, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const LeftWindowSettings s = ParseWindowLeft(fields(c.count));
        EXPECT_EQ(s.IcExportVibrationOnly, c.ic);
        EXPECT_EQ(s.MarshallEnabled, c.marshall);
        EXPECT_EQ(s.JumpModeColourOn, c.jumpOn);
        EXPECT_EQ(s.JumpModeColour, c.jump);
        if (c.fromFile) {
            EXPECT_EQ(s.Window.WindowType, 2);
            EXPECT_EQ(s.Window.ZoomValue, 400);
            // The expected numbers are field positions: field 14 ends the histogram range, 15 is
            // the layer and 20 the split screen. The parser has no layer table to limit the 15
            // against; LoadSettings does that.
            EXPECT_EQ(s.Window.HistogramRange[3], 14.0);
            EXPECT_EQ(s.CurrentLayer, 15);
            EXPECT_EQ(s.SplitScreen, 20);
            EXPECT_EQ(s.LeftKeyTypes[0], 2);
            EXPECT_EQ(s.RightKeyTypes[4], 11);
        } else {
            EXPECT_EQ(s.Window, WindowFields{}) << "the file's first fields are not used";
            EXPECT_EQ(s.CurrentLayer, 0);
            EXPECT_EQ(s.SplitScreen, 1);
        }
    }
}

// The switches are set against their defaults (split screen and zoom coupling to 0, the others to
// 1), so a field lost on the way shows in the comparison.
TEST(SettingsFilesTest, WindowLinesRoundTrip)
{
    LeftWindowSettings l;
    // The doubles are compared exactly, so the text must keep enough digits for 11.1234567890123
    // and 1e-7 to read back as the same value.
    l.Window = {17, 3, 9, 1234, 11.1234567890123, -33.5, {-1.5, 2.25, 0.0, 1e-7}, {0.0, 100.0, 0.0, 1e6}};
    l.CurrentLayer = 4;
    l.CurrentMachine = 2;
    l.AsphaltProject = 1;
    l.HalvePassCount = 1;
    l.VibrationOnly = 1;
    l.SplitScreen = 0;
    l.ZoomSynchron = 0;
    l.LeftKeyTypes = {1, 2, 3, 4, 19};
    l.RightKeyTypes = {0, 5, 6, 7, 8};
    l.IcExportVibrationOnly = 1;
    l.JumpModeColourOn = 1;
    l.JumpModeColour = 0x00ABCDEF;
    l.MarshallEnabled = 1;
    const QString line = FormatWindowLeft(l);
    // 34 commas make 35 fields: 14 for the window, 7 for layer, machine and switches, 10 key
    // types, the IC flag, two for the jump colour and Marshall last.
    EXPECT_EQ(line.count(QLatin1Char(',')), 34);
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_EQ(ParseWindowLeft(line), l);

    RightWindowSettings r;
    r.Window = {10, 0, 0, 25, 0.0, 0.0, {0, 1, 0, 1}, {0, 1, 0, 50}};
    r.ShowOutlierMessage = 1;
    EXPECT_EQ(FormatWindowRight(r).count(QLatin1Char(',')), 14);
    EXPECT_EQ(ParseWindowRight(FormatWindowRight(r)), r);
    // The start of the line fixes the default window: type 0, zoom 250, centre at longitude 12 and
    // latitude 52, then the two ranges of four numbers.
    EXPECT_TRUE(FormatWindowLeft(LeftWindowSettings{})
                    .startsWith(QStringLiteral("0,0,0,250,12,52,0,1,0,1,0,1,0,50,")));
}

// Field 15 of the right line is the outlier switch, and a 7 there reads as 1. With 14 fields the
// window is used and the switch is 0; the line of four fields is not used at all, not even its
// window type 5.
TEST(SettingsFilesTest, RightFileFallsBackTo14FieldsAndThenItsDefault)
{
    EXPECT_EQ(ParseWindowRight(QStringLiteral("5,0,0,300,1,2,0,1,0,1,0,1,0,50,7")).ShowOutlierMessage, 1u);
    const RightWindowSettings fourteen = ParseWindowRight(QStringLiteral("5,0,0,300,1,2,0,1,0,1,0,1,0,50"));
    EXPECT_EQ(fourteen.Window.WindowType, 5);
    EXPECT_EQ(fourteen.Window.ZoomValue, 300);
    EXPECT_EQ(fourteen.ShowOutlierMessage, 0u);
    const RightWindowSettings short_ = ParseWindowRight(QStringLiteral("5,0,0,300"));
    // Sets the first member, the window type, to 1 and leaves the others at their defaults: the
    // right window starts with another type than the left.
    EXPECT_EQ(short_.Window, WindowFields{1});
    EXPECT_EQ(ParseWindowRight(QString()).Window.WindowType, 1);
}

// A bad value falls back without dragging the rest of the line with it: histogram kind 10 is
// replaced while window type 9 is kept, and a NaN in the histogram range leaves the section range
// 0, 2, 0, 2 as it was read. The zoom is accepted from 25 to 1000000000, both ends included.
TEST(SettingsFilesTest, HostileWindowValuesFallBackToTheirDefaults)
{
    struct Case
    {
        const char* legend;
        QString text;
        WindowFields expected;
    };
    const WindowFields d{};
    // Copies the defaults and applies one change, so a case names just the values that survive
    // from its line.
    auto with = [&](auto change) {
        WindowFields w = d;
        change(w);
        return w;
    };
    const Case cases[] = {
        {"window type 20", QStringLiteral("20,0,0,250,12,52,0,1,0,1,0,1,0,50"), d},
        {"window type -1", QStringLiteral("-1,0,0,250,12,52,0,1,0,1,0,1,0,50"), d},
        {"huge window type", QStringLiteral("99999999999999999999,0,0,250,12,52,0,1,0,1,0,1,0,50"), d},
        {"histogram kind 10", QStringLiteral("9,0,10,250,12,52,0,1,0,1,0,1,0,50"),
         with([](WindowFields& w) { w.WindowType = 9; })},
        {"zoom below 25", QStringLiteral("0,0,0,10,12,52,0,1,0,1,0,1,0,50"), d},
        {"zoom beyond int", QStringLiteral("0,0,0,4000000000,12,52,0,1,0,1,0,1,0,50"), d},
        {"zoom beyond the largest", QStringLiteral("0,0,0,1000000001,12,52,0,1,0,1,0,1,0,50"), d},
        {"largest zoom", QStringLiteral("0,0,0,1000000000,12,52,0,1,0,1,0,1,0,50"),
         with([](WindowFields& w) { w.ZoomValue = 1000000000; })},
        {"NaN centre", QStringLiteral("0,0,0,250,nan,52,0,1,0,1,0,1,0,50"), d},
        {"infinite centre", QStringLiteral("0,0,0,250,12,-INF,0,1,0,1,0,1,0,50"), d},
        {"centre off the globe", QStringLiteral("0,0,0,250,12,95,0,1,0,1,0,1,0,50"), d},
        {"overflowing double", QStringLiteral("0,0,0,250,12,52,1e999,1,0,1,0,1,0,50"), d},
        {"NaN histogram range", QStringLiteral("0,0,0,250,12,52,0,2,0,2,0,1,nan,50"),
         with([](WindowFields& w) {
             w.SectionRange = {0, 2, 0, 2};
         })},
        {"good values stay", QStringLiteral("19,4,9,25,-180,90,0,2,0,3,0,4,0,5"), with([](WindowFields& w) {
             w = {19, 4, 9, 25, -180.0, 90.0, {0, 2, 0, 3}, {0, 4, 0, 5}};
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The case gives 14 fields and 17 more make 31, the shortest left line whose fields are
        // used. With fewer the defaults would come back for a good line too, and the cases that
        // expect them would prove nothing.
        EXPECT_EQ(ParseWindowLeft(c.text + QStringLiteral(",0").repeated(17)).Window, c.expected);
        // The right window falls back to its own default type.
        WindowFields right = c.expected;
        // These prefixes pick the three cases with a bad window type. The right window then falls
        // back to 1, where the left one falls back to 0; the other window fields have the same
        // defaults on both sides.
        if (c.text.startsWith(QStringLiteral("20,")) || c.text.startsWith(QLatin1Char('-')) ||
            c.text.startsWith(QStringLiteral("999")))
            right.WindowType = 1;
        EXPECT_EQ(ParseWindowRight(c.text + QStringLiteral(",1")).Window, right);
    }
}

// The indexes count from 0, so f[14] is field 15. A layer below zero and a machine below the int
// range read as 0. Key types are checked one by one: the first left key falls back to 0 while the
// second keeps its 3.
TEST(SettingsFilesTest, HostileSwitchFieldsAreHeldToTheirRanges)
{
    QStringList f = fields(35).split(QLatin1Char(','));
    f[14] = QStringLiteral("-5");          // layer
    f[15] = QStringLiteral("-2147483649"); // machine below int
    f[21] = QStringLiteral("20");          // key type out of range
    f[30] = QStringLiteral("-1");
    const LeftWindowSettings s = ParseWindowLeft(f.join(QLatin1Char(',')));
    EXPECT_EQ(s.CurrentLayer, 0);
    EXPECT_EQ(s.CurrentMachine, 0);
    EXPECT_EQ(s.LeftKeyTypes[0], 0);
    EXPECT_EQ(s.RightKeyTypes[4], 0);
    EXPECT_EQ(s.LeftKeyTypes[1], 3);
}

// Checks the ranges that must hold for whatever text comes in, not particular results. The fixed
// seed gives the same 2000 texts on every run, so a failure can be repeated.
TEST(SettingsFilesTest, ParsersSurviveRandomBytes)
{
    QRandomGenerator rng(42);
    // Made from the characters the formats use, so the random texts reach the number parsing and
    // the spellings of NaN and infinity more often than arbitrary bytes would.
    const QString alphabet = QStringLiteral("0123456789,.-+eEnaifINF x\t\r\n[]IP/URL:Port Nr.:\x00e4");
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int n = static_cast<int>(rng.bounded(200));
        for (int i = 0; i < n; ++i)
            text += alphabet[static_cast<qsizetype>(rng.bounded(static_cast<quint32>(alphabet.size())))];
        const LeftWindowSettings l = ParseWindowLeft(text);
        EXPECT_TRUE(l.Window.WindowType >= 0 && l.Window.WindowType <= 19);
        EXPECT_TRUE(l.Window.HistogramKind >= 0 && l.Window.HistogramKind <= 9);
        EXPECT_GE(l.Window.ZoomValue, 25);
        EXPECT_TRUE(std::isfinite(l.Window.CentreLatitude) && std::isfinite(l.Window.CentreLongitude));
        for (double v : l.Window.SectionRange)
            EXPECT_TRUE(std::isfinite(v));
        const RightWindowSettings r = ParseWindowRight(text);
        EXPECT_TRUE(r.Window.WindowType >= 0 && r.Window.WindowType <= 19);
        if (const auto t = ParseLocalTime(text)) {
            EXPECT_TRUE(std::isfinite(t->Hours));
        }
        const ExportTarget e = ParseExportTarget(text);
        EXPECT_LE(e.Port, 65535u);
        // There is no range to hold the lists against; the call just has to come back.
        ParseDorvNetText(text);
        const QualityLineSetting q = ParseQualityLine(text, 1);
        EXPECT_TRUE(q.LineWidth >= 0 && q.LineWidth <= 3);
        EXPECT_LE(q.UnknownValueColour, 0xFFFFFFu);
    }
}

// --- local time, export target, quality line --------------------------------------------------------

TEST(SettingsFilesTest, LocalTimeReadsModeAndHoursAndRejectsBadHours)
{
    // Mode 2 uses the hours from the file: 1.5 / 24 = 0.0625 days. Mode 1 leaves them aside and
    // takes the seconds passed in, 7200 / 86400 days, and mode 3 gives no offset.
    EXPECT_EQ(ParseLocalTime(u"2,1.5"), (LocalTimeSettings{2, 1.5}));
    EXPECT_EQ(LocalTimeOffsetDays({2, 1.5}, 0), 0.0625);
    EXPECT_EQ(LocalTimeOffsetDays({1, 1.5}, 7200), 7200 / 86400.0);
    EXPECT_EQ(LocalTimeOffsetDays({3, 1.5}, 7200), 0.0);
    // A missing second field or a mode that is no number gives no value at all, while hours of NaN
    // or 1e300 still give a result, with 0 hours.
    EXPECT_FALSE(ParseLocalTime(u"2").has_value());
    EXPECT_FALSE(ParseLocalTime(u"x,1").has_value());
    EXPECT_EQ(ParseLocalTime(u"2,nan")->Hours, 0.0);
    EXPECT_EQ(ParseLocalTime(u"2,1e300")->Hours, 0.0);
    EXPECT_EQ(FormatLocalTime({2, 1.5}), QStringLiteral("2,1.5"));
}

// Lines are applied from top to bottom and a later good one wins. A port that is no number, over
// 65535 or negative is passed over, so 4001 from the first line stays. A host that isn't given is
// 0.0.0.0.
TEST(SettingsFilesTest, ExportTargetTakesLaterLinesAndKeepsThePortOnBadNumbers)
{
    EXPECT_EQ(ParseExportTarget(u""), ExportTarget{});
    EXPECT_EQ(ParseExportTarget(u"IP/URL:\t feed.example \r\nPort Nr.:\t4001\r\n"),
              (ExportTarget{QStringLiteral("feed.example"), 4001}));
    EXPECT_EQ(ParseExportTarget(u"Port Nr.:\t4001\nPort Nr.:\tabc\nPort Nr.:\t70000\nPort Nr.:\t-1\n"),
              (ExportTarget{QStringLiteral("0.0.0.0"), 4001}));
    // The value starts after the first tab, so a further tab belongs to the host.
    EXPECT_EQ(ParseExportTarget(u"IP/URL:\ta\r\nip/url:\tb\r\nIP/URL:\tc\td\r\n").Host,
              QStringLiteral("c\td"));
    const ExportTarget t{QStringLiteral("10.0.0.9"), 5000};
    EXPECT_EQ(FormatExportTarget(t), QStringLiteral("IP/URL:\t10.0.0.9\r\nPort Nr.:\t5000\r\n"));
    EXPECT_EQ(ParseExportTarget(FormatExportTarget(t)), t);
}

// The width is held to 0 to 3, and the second argument is used when no number can be read, as for
// "junk". A missing colour is 255. Colours take at most six hex digits, so 0x1234567 gives
// 0x123456.
TEST(SettingsFilesTest, QualityLineLimitsTheWidthAndDefaultsTheColour)
{
    EXPECT_EQ(ParseQualityLine(u"2,0x00FF00", 1), (QualityLineSetting{2, 0x00FF00}));
    EXPECT_EQ(ParseQualityLine(u"1", 1), (QualityLineSetting{1, 255}));
    EXPECT_EQ(ParseQualityLine(u"9,0x123", 1), (QualityLineSetting{3, 0x123}));
    EXPECT_EQ(ParseQualityLine(u"-1,0x1234567", 1), (QualityLineSetting{0, 0x123456}));
    EXPECT_EQ(ParseQualityLine(u"junk", 2), (QualityLineSetting{2, 255}));
    EXPECT_EQ(FormatQualityLine({2, 0x00ab12}), QStringLiteral("2,0x00AB12"));
    EXPECT_EQ(ParseMapBelowData(u"0"), 0);
    // Text that is no number gives no value instead of 0, because 0 is a valid setting here.
    EXPECT_FALSE(ParseMapBelowData(u"no").has_value());
}

// The width is read with "%u" into the view's signed member: what reads as a negative number there (a
// sign, or a value beyond the signed range) is limited to 0, not to 3.
TEST(SettingsFilesTest, QualityLineWidthBelowZeroAsTheSignedMemberReadsIsLimitedToZero)
{
    const struct
    {
        const char16_t* text;
        int32_t width;
    } cases[] = {{u"-1,0x00FF00", 0}, {u"-3", 0},         {u"4294967295,0x00FF00", 0},
                 {u"2147483648", 0},  {u"4", 3},          {u"2147483647", 3},
                 {u"0,0x00FF00", 0},  {u"3,0x00FF00", 3}, {u"2", 2}};
    // 4294967295 has the bits of -1 and 2147483648 those of the lowest int32, so both end at 0;
    // 2147483647 is still positive and ends at 3. The fallback width of 1 is not among the
    // expected values, so a text that fails to parse shows up.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(ParseQualityLine(c.text, 1).LineWidth, c.width);
    }
}

// --- the site network and the machine table -----------------------------------------------------------

TEST(SettingsFilesTest, SiteNetworkReadsBothFormsAlike)
{
    const DorvNetLists expected{{QStringLiteral("123F"), QStringLiteral("123R")},
                                {QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")}};
    const QString settingsForm = DorvNetSettingsText(expected.Machines, expected.Addresses);
    EXPECT_EQ(ParseDorvNetText(settingsForm), expected);
    const QString dialogForm =
        QStringLiteral("[Liste der im Projekt beteiligten Maschinen]\r\n123F\r\n123R\r\n\r\n"
                       "[Liste der im Projekt beteiligten Rechner-IP]\r\n 10.0.0.5 \r\n"
                       "10.0.0.7\r\n10.0.0.5\r\n\r\n");
    EXPECT_EQ(ParseDorvNetText(dialogForm), expected);
    // replace changes the string it is called on, so a copy is made first. Bare line feeds must
    // read like CR LF.
    EXPECT_EQ(ParseDorvNetText(QString(dialogForm).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
              expected);
    // An entry counts once a heading has told which list it belongs to, so text without one gives
    // two empty lists.
    EXPECT_EQ(ParseDorvNetText(u"garbage"), DorvNetLists{});
    EXPECT_EQ(
        settingsForm,
        QStringLiteral("[Liste der im Projekt beteiligten Maschinen]\r\n\t123F\r\n\t123R\r\n"
                       "[Liste der im Projekt beteiligten Rechner-IP]\r\n\t10.0.0.5\r\n\t10.0.0.7\r\n"));
}

// A hostile "DORV-Net.txt" near the size limit: thousands of entries, each repeated in both line forms and
// with blanks. Each list holds every entry once, trimmed, in the order of its first line.
TEST_F(SettingsSiteTest, ASiteFileOfManyRepeatedLinesGivesEachEntryOnceInFirstOrder)
{
    constexpr int kDistinct = 5000;
    QStringList machines;
    QStringList addresses;
    for (int i = 0; i < kDistinct; ++i) {
        machines << QStringLiteral("M%1F").arg(i, 4, 10, QLatin1Char('0'));
        // Splitting i over two numbers keeps the addresses distinct: 4999 gives 10.0.19.135.
        addresses << QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
    }
    // Writes the entries plainly in order, then in reverse with blanks and empty lines, and then
    // as many tabbed lines again that repeat the first three. The reversed pass shows whether an
    // entry's place comes from its first line or from a later one.
    const auto body = [](const QStringList& entries) {
        QString text;
        for (const QString& e : entries)
            text += e + QStringLiteral("\r\n");
        for (auto e = entries.crbegin(); e != entries.crend(); ++e)
            text += QStringLiteral(" \t") + *e + QStringLiteral("  \n\r\n");
        for (qsizetype k = 0; k < entries.size(); ++k)
            text += QLatin1Char('\t') + entries[k % 3] + QStringLiteral("\r\n");
        return text;
    };
    const QString text = QStringLiteral("[Liste der im Projekt beteiligten Maschinen]\r\n") + body(machines) +
                         QStringLiteral("[Liste der im Projekt beteiligten Rechner-IP]\r\n") +
                         body(addresses);
    // Two bytes for the byte order mark and two for each UTF-16 unit. Above MaxFileBytes the file
    // would be turned away for its size, and the repeated lines would not be tested.
    ASSERT_LE(2 + 2 * text.size(), MaxFileBytes);
    ASSERT_TRUE(WriteSettingsText(path(SiteNetworkFile), text));

    const std::optional<DorvNetLists> read = ReadDorvNetFile(path(SiteNetworkFile));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Machines, machines);
    EXPECT_EQ(read->Addresses, addresses);

    LoadSettings(*data, left, right, view);
    EXPECT_EQ(data->PartnerAddresses, addresses);
    // Entry 0 takes one of the 255 places, so the first 254 names go in and the other 4746 stay
    // out; the addresses are kept in full.
    EXPECT_EQ(machineNames(), machines.mid(0, 254)) << "the table holds 255 entries";
}

// A drum goes when it is neither listed nor has records. Here that is CF at index 3, so DF moves
// from 4 to 3 and takes its records, its position list and its newest record along; row 4 must end
// up empty.
TEST_F(SettingsSiteTest, UnlistedMachinesWithoutRecordsGoAndLaterRecordsMoveDown)
{
    setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF"), QStringLiteral("DF")});
    addRecord(2, 1); // BF
    addRecord(4, 2); // DF
    addRecord(4, 3);
    addRecord(1, 4); // AF
    const MachineTableChange c = SynchroniseMachineTable(*data, {QStringLiteral("DF")});
    EXPECT_EQ(c.Removed, 1); // CF: AF and BF have records
    EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("DF")}))
        << "entries with records stay even when unlisted";
    // In list order the records belong to BF, DF, DF and AF. recordMachines also checks that the
    // position lists moved with the indexes.
    EXPECT_EQ(recordMachines(), (QList<int>{2, 3, 3, 1}));
    EXPECT_EQ(data->MachineRows[3].NewestRecord.Time, EncodeRecordTime(1, 3, 2024, 10, 0, 3, 0));
    EXPECT_EQ(int(data->MachineRows[3].NewestRecord.Maschine), 3);
    EXPECT_EQ(data->MachineRows[4].NewestRecord.Time, 0);
}

// A partner's drum that has sent nothing for a while lies behind a drum whose newest record never reached the
// list (refused on its way in). Removing that entry must not hand its newest record to the drum that moves
// into its place: the site network asks each partner for the records after its drum's newest, so the
// partner's records in between would never be asked for.
TEST_F(SettingsSiteTest, ARemovedEntrysNewestRecordIsNotHandedToTheEntryThatMovesIntoItsPlace)
{
    setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF")});
    MeasurementRecord refused{};
    refused.Time = EncodeRecordTime(1, 3, 2024, 12, 0, 0, 0);
    refused.Maschine = 2;
    // Sets the newest record without storing anything, so BF still counts as a drum without
    // records and is removed.
    data->MachineRows[2].NewestRecord = refused; // BF: no record in the list
    addRecord(3, 5);                             // CF, two hours earlier
    addRecord(1, 6);                             // AF
    const MachineTableChange c = SynchroniseMachineTable(*data, {QStringLiteral("AF"), QStringLiteral("CF")});
    EXPECT_EQ(c.Removed, 1);
    EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("AF"), QStringLiteral("CF")}));
    EXPECT_EQ(recordMachines(), (QList<int>{2, 1}));
    // CF now has index 2. Its newest record is its own from 10:00:05 and not BF's from 12:00, and
    // the drum index inside that copy has to follow the move too.
    EXPECT_EQ(data->MachineRows[2].NewestRecord.Time, EncodeRecordTime(1, 3, 2024, 10, 0, 5, 0));
    EXPECT_EQ(int(data->MachineRows[2].NewestRecord.Maschine), 2);
    EXPECT_EQ(data->MachineRows[1].NewestRecord.Time, EncodeRecordTime(1, 3, 2024, 10, 0, 6, 0));
    EXPECT_EQ(data->MachineRows[3].NewestRecord.Time, 0);
}

// Entry 3 repeats the name of entry 1, so its record goes over to index 1 and the place at 3
// becomes free for NEW. The list names NEW twice, but it is added once.
TEST_F(SettingsSiteTest, ListedNamesAreAddedOnceAndRepeatedEntriesMergeWithTheirRecords)
{
    setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("AF")});
    addRecord(3, 1); // the second AF
    addRecord(2, 2);
    addRecord(1, 3);
    const MachineTableChange c = SynchroniseMachineTable(
        *data, {QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("NEW"), QStringLiteral("NEW")});
    EXPECT_EQ(c.Added, 1);
    EXPECT_EQ(c.Merged, 1);
    EXPECT_EQ(machineNames(),
              (QStringList{QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("NEW")}));
    EXPECT_EQ(recordMachines(), (QList<int>{1, 2, 1}));
    // An added drum starts with 1000 in these three values and an empty vehicle type, rather than
    // keeping what stood at this index before.
    EXPECT_EQ(data->Machines[3].AxleLoad, 1000);
    EXPECT_EQ(data->Machines[3].DrumDiameter, 1000);
    EXPECT_EQ(data->Machines[3].Reserved1, 1000);
    EXPECT_TRUE(data->Machines[3].VehicleType.isEmpty());
}

TEST_F(SettingsSiteTest, WhileRecordingOrWithQueuedRecordsEntriesAreOnlyAppended)
{
    // The serial receiver holds CF's index and a record of CF waits in the queue: nothing may move.
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "a record queued");
        setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF")});
        addRecord(3, 1);
        // The first pass has the flag set and an empty queue, the second the reverse, so each
        // condition alone must hold the entries in place.
        sharedRuntime().Recording = recording ? 1 : 0;
        MeasurementRecord queued{};
        queued.Time = EncodeRecordTime(1, 3, 2024, 10, 0, 2, 0);
        queued.Maschine = 3;
        if (!recording) {
            ASSERT_TRUE(InsertListe().PutRecord(*data, queued));
        }

        // AF and BF are unlisted and have no records, so with the table at rest they would go and
        // CF would move from 3 to 1. Here they stay, and NEW is put at the end.
        SynchroniseMachineTable(*data, {QStringLiteral("CF"), QStringLiteral("NEW")});

        EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("AF"), QStringLiteral("BF"),
                                               QStringLiteral("CF"), QStringLiteral("NEW")}));
        EXPECT_EQ(recordMachines(), (QList<int>{3}));
        // The flag and the queue outlive the test, and its last part needs both at rest.
        sharedRuntime().Recording = 0;
        InsertListe().clear();
        // Empties the lists so the next pass begins without records; the test framework calls it
        // again after the test.
        TearDown();
    }
    // Once nothing is live, the unlisted entries without records go.
    setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF")});
    addRecord(3, 1);
    SynchroniseMachineTable(*data, {QStringLiteral("CF")});
    EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("CF")}));
    // CF moved from 3 to 1 and its record went with it.
    EXPECT_EQ(recordMachines(), (QList<int>{1}));
}

// A site network client builds its request from the drum names and newest records under the queue's lock
// while the user's "DORV-Netz" list renames the table (not recording: entries go and move). The names it reads
// are whole names of one table or the other, never a freed one (the thread sanitizer build sees the race).
TEST_F(SettingsSiteTest, AClientReadingTheTableUnderTheQueueLockSeesWholeTablesWhileTheListChangesIt)
{
    const QStringList first{QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF")};
    const QStringList second{QStringLiteral("DF"), QStringLiteral("EF")};
    setMachines(first);
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread client([&] {
        while (!done.load()) {
            QStringList names;
            {
                // Held over the count and the names together: if the table changed between reading
                // the count and the last name, a mix of both tables would be read.
                std::lock_guard lock(InsertListe().semaphore());
                for (int i = 1; i < data->MachineCount.load(); ++i)
                    names << data->Machines[static_cast<std::size_t>(i)].DrumName;
            }
            if (names != first && names != second)
                strange.fetch_add(1);
        }
    });
    // Even rounds put in the second table and odd ones the first. No drum has records, so the
    // other table's names can go each time. Round 399 is odd, so the first table is the one left
    // at the end.
    for (int round = 0; round < 400; ++round)
        SynchroniseMachineTable(*data, round % 2 == 0 ? second : first);
    done.store(true);
    client.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(machineNames(), first);
}

// The online export (render thread) and the dialogs copy the table while the list changes it; a copy is one
// whole table or the other.
TEST_F(SettingsSiteTest, ACopyOfTheTableTakenOnAnotherThreadIsOneWholeTableWhileTheListChangesIt)
{
    const QStringList first{QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF")};
    const QStringList second{QStringLiteral("DF"), QStringLiteral("EF")};
    setMachines(first);
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread reader([&] {
        while (!done.load()) {
            QStringList names;
            // The test takes no lock here: MachineTableCopy has to deliver one state of the whole
            // table by itself.
            const std::vector<MachineEntry> table = MachineTableCopy(*data);
            for (std::size_t i = 1; i < table.size(); ++i)
                names << table[i].DrumName;
            if (names != first && names != second)
                strange.fetch_add(1);
            // A single entry may come from a later state than the copy above, so it is held
            // against the first name of both tables and not against names.
            const QString drum = MachineEntryAt(*data, 1).DrumName;
            if (drum != first[0] && drum != second[0])
                strange.fetch_add(1);
        }
    });
    for (int round = 0; round < 400; ++round)
        SynchroniseMachineTable(*data, round % 2 == 0 ? second : first);
    done.store(true);
    reader.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(machineNames(), first);
}

// While recording, the serial receiver adds the drums of new chassis numbers while the user's "DORV-Netz"
// list adds names: both change the table under its locks, so neither addition overwrites the other.
TEST_F(SettingsSiteTest, DrumsTheReceiverAddsAndNamesTheListAddsAllStayWhileRecording)
{
    // Entry 0, 80 listed names and an F and an R drum for each of 80 chassis make 241, so no
    // addition can be refused for lack of room.
    constexpr int kEach = 80; // 241 entries: the table holds 255
    sharedRuntime().Online = 1;
    sharedRuntime().Recording = 1;
    SerialReceiver receiver(*data, InsertListe(), receiverStatus());
    std::atomic<bool> go{false};
    std::thread meter = testsupport::newChassisFeed(receiver, go, kEach);
    QStringList listed;
    go.store(true);
    // The list grows by one name a round and doesn't name the chassis drums. They must stay all
    // the same, since unlisted entries are not removed while recording is on.
    for (int i = 0; i < kEach; ++i) {
        listed << QStringLiteral("N%1").arg(i);
        SynchroniseMachineTable(*data, listed);
    }
    // The table is read after the feed has ended, so the count is final: 3 * 80 = 240 names, entry
    // 0 left out.
    meter.join();
    sharedRuntime().Recording = 0;
    sharedRuntime().Online = 0;

    const QStringList table = machineNames();
    EXPECT_EQ(table.size(), 3 * kEach);
    for (int i = 0; i < kEach; ++i) {
        const QString chassis = QString::number(1000 + i);
        // A count of exactly 1 rules out both a lost name and one entered twice.
        EXPECT_EQ(table.count(QStringLiteral("N%1").arg(i)), 1) << i;
        EXPECT_EQ(table.count(chassis + QLatin1Char('F')), 1) << chassis.toStdString();
        EXPECT_EQ(table.count(chassis + QLatin1Char('R')), 1) << chassis.toStdString();
    }
}

// A client thread holds the queue's lock past the wait: the synchronisation changes nothing at all (no
// record moves, the table and the newest records stay) and says so; the next one brings the table up to date.
TEST_F(SettingsSiteTest, WhenTheQueueLockCannotBeHadNothingChangesAndALaterSynchronisationCatchesUp)
{
    setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF"), QStringLiteral("DF")});
    addRecord(2, 1); // BF
    addRecord(4, 2); // DF
    addRecord(1, 3); // AF
    const QStringList listed{QStringLiteral("DF"), QStringLiteral("NEW")};
    {
        // Held across the call, so SynchroniseMachineTable can't get the queue's lock and has to
        // give up when its wait ends. The lock is released with the block, before the second try.
        std::lock_guard held(InsertListe().semaphore());
        const MachineTableChange c = SynchroniseMachineTable(*data, listed);
        EXPECT_TRUE(c.LockTimedOut);
        EXPECT_EQ(c.Removed + c.Added + c.Merged + c.Refused, 0);
    }
    EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF"),
                                           QStringLiteral("DF")}));
    EXPECT_EQ(recordMachines(), (QList<int>{2, 4, 1}));
    // DF still has index 4 and its own newest record there, so the call gave up before it moved a
    // row.
    EXPECT_EQ(data->MachineRows[4].NewestRecord.Time, EncodeRecordTime(1, 3, 2024, 10, 0, 2, 0));
    EXPECT_EQ(int(data->MachineRows[4].NewestRecord.Maschine), 4);

    const MachineTableChange c = SynchroniseMachineTable(*data, listed);
    EXPECT_FALSE(c.LockTimedOut);
    // CF is the one drum that is neither listed nor has records. DF moves from 4 to 3 with its
    // record, and NEW takes index 4.
    EXPECT_EQ(c.Removed, 1);
    EXPECT_EQ(c.Added, 1);
    EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("DF"),
                                           QStringLiteral("NEW")}));
    EXPECT_EQ(recordMachines(), (QList<int>{2, 3, 1}));
    EXPECT_EQ(data->MachineRows[3].NewestRecord.Time, EncodeRecordTime(1, 3, 2024, 10, 0, 2, 0));
}

// The render thread has taken a record off the queue and not yet stored it when the site's list is read
// again: the record's machine index must still name the drum it was measured with when it is stored.
TEST_F(SettingsSiteTest, ARecordTakenFromTheQueueButNotYetStoredKeepsItsDrum)
{
    setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF")});
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(1, 3, 2024, 10, 0, 5, 0);
    r.Latitude = 50.0;
    r.Longitude = 11.0;
    r.Maschine = 3; // CF
    // The process-wide queue is used in place of the fixture's member of the same name, because
    // this is the one whose state decides whether drums may move.
    RecordQueue& queue = InsertListe();
    queue.clear();
    ASSERT_TRUE(queue.PutRecord(*data, r));

    std::atomic<bool> taken{false};
    std::atomic<bool> synchronised{false};
    std::thread render([&] {
        // The callback keeps the record between taking and storing until the synchronisation has
        // returned. In that gap no further record waits, although one with index 3 is still under
        // way.
        queue.TakeRecord([&](const MeasurementRecord& record) {
            taken = true;
            while (!synchronised.load())
                std::this_thread::yield();
            RecordListEntry e{};
            e.Record = record;
            return InsertRecordSorted(*data, queue, e);
        });
    });
    while (!taken.load())
        std::this_thread::yield();
    // If this call removed AF and BF, CF would move to 1 and the record would be stored with index
    // 3, beyond the table's end. The call must also return without waiting for the callback, which
    // itself waits for it.
    const MachineTableChange c = SynchroniseMachineTable(*data, {QStringLiteral("CF")});
    synchronised = true;
    render.join();
    EXPECT_FALSE(c.LockTimedOut);

    const QList<int> stored = recordMachines();
    ASSERT_EQ(stored.size(), 1);
    // Stops the test before the index is used to look up a drum beyond the table's end.
    ASSERT_LT(stored[0], data->MachineCount.load());
    EXPECT_EQ(data->Machines[static_cast<std::size_t>(stored[0])].DrumName, QStringLiteral("CF"));

    // Once the record is stored the next reading removes the unlisted drums and the record follows its own.
    SynchroniseMachineTable(*data, {QStringLiteral("CF")});
    EXPECT_EQ(machineNames(), QStringList{QStringLiteral("CF")});
    EXPECT_EQ(recordMachines(), QList<int>{1});
    queue.clear();
}

// The limit is on the length of one name: 255 characters go in and 256 are refused. The refusal
// doesn't keep the other name out.
TEST_F(SettingsSiteTest, ADrumNameOver255CharactersIsRefused)
{
    const QString longest(255, QLatin1Char('X'));
    const QString tooLong(256, QLatin1Char('Y'));
    const MachineTableChange c = SynchroniseMachineTable(*data, {longest, tooLong});
    EXPECT_EQ(c.Added, 1);
    EXPECT_EQ(c.Refused, 1);
    EXPECT_EQ(machineNames(), QStringList{longest});
}

// 254 names and entry 0 fill the table to 255. The names already present are found again and don't
// count as refused; the one extra name does.
TEST_F(SettingsSiteTest, AFullTableRefusesFurtherNames)
{
    QStringList names;
    for (int i = 1; i < 255; ++i)
        names << QStringLiteral("M%1").arg(i);
    setMachines(names);
    ASSERT_EQ(data->MachineCount.load(), 255);
    const MachineTableChange c =
        SynchroniseMachineTable(*data, names + QStringList{QStringLiteral("ONE MORE")});
    EXPECT_EQ(c.Refused, 1);
    EXPECT_EQ(data->MachineCount.load(), 255);
}

// --- loading and saving -----------------------------------------------------------------------------

TEST_F(SettingsSiteTest, SavedSettingsLoadBackIntoTheSameState)
{
    // Local time mode, split screen, zoom and both window types are set unlike their defaults, so
    // a value that isn't saved shows after loading.
    ProjectSettings& slots = data->SettingSlots;
    slots.setInt(ProjectSettings::LocalTimeMode, 2);
    slots.setDouble(ProjectSettings::LocalTimeHours, -3.5);
    slots.setInt(ProjectSettings::CurrentLayer, 2);
    slots.setInt(ProjectSettings::SplitScreen, 0);
    slots.setInt(ProjectSettings::ZoomSynchron, 1);
    slots.setInt(ProjectSettings::ShowOutlierMessage, 1);
    slots.setRaw(ProjectSettings::JumpModeColour, 0x00112233);
    slots.setInt(ProjectSettings::RightKeyTypes + 4, 13);
    left.WindowType = 5;
    left.View.ZoomValue = 500;
    left.View.CentreLatitude = 50.98;
    left.View.CentreLongitude = 11.03;
    right.WindowType = 9;
    right.HistogramKind = 4;
    // The window line has room for four of the six numbers; the two 99s are not part of it and
    // aren't compared.
    right.View.HistogramRange = {1, 2, 3, 4, 99, 99};
    setMachines({QStringLiteral("4711F"), QStringLiteral("4711R")});
    data->PartnerAddresses = {QStringLiteral("10.0.0.5")};
    data->ExportHost = QStringLiteral("feed.local");
    data->ExportPort = 4001;
    data->UnknownValueColour = 0x00ABCDEF;
    view.QualityLineWidth = 2;
    view.MapBelowData = 0;
    EXPECT_TRUE(SaveSettings(*data, left, right, view));

    for (QStringView f :
         {LocalTimeFile, WindowLeftFile, WindowRightFile, SiteNetworkFile, ExportTargetFile}) {
        QFile file(path(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toString().toStdString();
        // The five files of the site are written as UTF-16 and have to start with its byte order
        // mark.
        EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xFE", 2));
    }

    // A second data block without drums or settings, so what the checks find in it after loading
    // has come from the files and the profile.
    auto fresh = std::make_unique<GlobalDataBlock>();
    fresh->SiteFolder = site;
    fresh->LayerCount = 3;
    fresh->MachineCount = 1;
    GraphicWindowState l2, r2;
    ViewSettingValues v2;
    LoadSettings(*fresh, l2, r2, v2);
    const ProjectSettings& s = fresh->SettingSlots;
    EXPECT_EQ(s.intAt(ProjectSettings::LocalTimeMode), 2);
    EXPECT_EQ(s.doubleAt(ProjectSettings::LocalTimeHours), -3.5);
    // The offset isn't in the file, which holds mode and hours; loading works it out as -3.5 / 24
    // days.
    EXPECT_DOUBLE_EQ(s.doubleAt(ProjectSettings::LocalTimeOffset), -3.5 / 24.0);
    EXPECT_EQ(s.intAt(ProjectSettings::CurrentLayer), 2);
    EXPECT_EQ(s.intAt(ProjectSettings::SplitScreen), 0);
    EXPECT_EQ(s.intAt(ProjectSettings::ShowOutlierMessage), 1);
    EXPECT_EQ(s.raw(ProjectSettings::JumpModeColour), 0x00112233u);
    EXPECT_EQ(s.intAt(ProjectSettings::RightKeyTypes + 4), 13);
    EXPECT_EQ(l2.WindowType, 5);
    EXPECT_EQ(l2.View.ZoomValue, 500);
    EXPECT_EQ(l2.View.CentreLatitude, 50.98);
    EXPECT_EQ(r2.WindowType, 9);
    EXPECT_EQ(r2.HistogramKind, 4);
    EXPECT_EQ(r2.View.HistogramRange[3], 4.0);
    // Entry 0 and the two drums from the site file, added in the order they stand there.
    EXPECT_EQ(fresh->MachineCount.load(), 3);
    EXPECT_EQ(fresh->Machines[2].DrumName, QStringLiteral("4711R"));
    EXPECT_EQ(fresh->PartnerAddresses, QStringList{QStringLiteral("10.0.0.5")});
    EXPECT_EQ(fresh->ExportHost, QStringLiteral("feed.local"));
    EXPECT_EQ(fresh->ExportPort, 4001);
    EXPECT_EQ(fresh->UnknownValueColour, 0x00ABCDEFu);
    EXPECT_EQ(v2.QualityLineWidth, 2);
    EXPECT_EQ(v2.MapBelowData, 0);
}

// The result is false as soon as one file fails, but saving goes on: the local time and left
// window files are there although the right window file could not be written.
TEST_F(SettingsSiteTest, ASaveThatCannotWriteAFileSaysSoAndStillWritesTheOthers)
{
    data->SettingSlots.setInt(ProjectSettings::LocalTimeMode, 2);
    data->SettingSlots.setDouble(ProjectSettings::LocalTimeHours, 1.5);
    ASSERT_TRUE(QDir().mkpath(path(WindowRightFile))); // a folder where the file belongs
    EXPECT_FALSE(SaveSettings(*data, left, right, view));
    EXPECT_EQ(ReadSettingsText(path(LocalTimeFile)).value_or(QString()), QStringLiteral("2,1.5"));
    EXPECT_TRUE(QFileInfo(path(WindowLeftFile)).isFile());

    // A job site without its folder "Settings" takes none.
    QDir(site + QStringLiteral("/Settings")).removeRecursively();
    EXPECT_FALSE(SaveSettings(*data, left, right, view));
    data->SiteFolder.clear();
    EXPECT_TRUE(SaveSettings(*data, left, right, view)) << "without a job site only the profile is written";
}

// Values unlike the defaults are put in place first. Loading must replace them where a file is
// missing or can't be used, so that nothing of a previous site stays behind.
TEST_F(SettingsSiteTest, MissingOrUnusableFilesGiveTheDefaults)
{
    setMachines({QStringLiteral("OLD")});
    data->PartnerAddresses = {QStringLiteral("1.2.3.4")};
    data->ExportHost = QStringLiteral("x");
    data->ExportPort = 9;
    data->SettingSlots.setInt(ProjectSettings::LocalTimeMode, 2);
    // A project file where a settings file should be, and a file too big to be one.
    ASSERT_TRUE(writeRaw(path(WindowRightFile), QByteArray(5000, '\x01')));
    ASSERT_TRUE(writeRaw(path(LocalTimeFile), QByteArray(MaxFileBytes + 1, '1')));
    LoadSettings(*data, left, right, view);
    EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::LocalTimeMode), 0);
    EXPECT_EQ(left.WindowType, 0);
    EXPECT_EQ(left.View.ZoomValue, 250);
    EXPECT_EQ(right.WindowType, 1);
    EXPECT_EQ(data->MachineCount.load(), 1) << "an empty site list removes machines without records";
    EXPECT_TRUE(data->PartnerAddresses.isEmpty());
    EXPECT_EQ(data->ExportHost, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(data->ExportPort, 0);
    EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::SplitScreen), 1);
    EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::JumpModeColour), 255);
}

// The parser lets large layer and machine numbers through; loading limits them to the tables.
// Layer 200 becomes 2, the last of three, and machine 7 becomes 1, as the table has just entry 0
// and AF.
TEST_F(SettingsSiteTest, EightBitFilesReadAsWellAndLayerAndMachineStayInTheirTables)
{
    // Plain eight-bit text without a byte order mark, unlike the other two files of this test.
    ASSERT_TRUE(writeRaw(path(LocalTimeFile), "2,1.5"));
    QStringList f = fields(35).split(QLatin1Char(','));
    f[14] = QStringLiteral("200"); // layer beyond the table
    f[15] = QStringLiteral("7");   // machine beyond the table
    ASSERT_TRUE(writeRaw(path(WindowLeftFile), utf16File(f.join(QLatin1Char(',')))));
    setMachines({QStringLiteral("AF")});
    // AF has no records, so without its name in the site file it would be removed and the machine
    // would be limited to 0 instead of 1.
    ASSERT_TRUE(
        writeRaw(path(SiteNetworkFile),
                 utf16File(QStringLiteral("[Liste der im Projekt beteiligten Maschinen]\r\n\tAF\r\n"))));
    LoadSettings(*data, left, right, view);
    EXPECT_EQ(data->SettingSlots.doubleAt(ProjectSettings::LocalTimeOffset), 0.0625);
    EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::CurrentLayer), 2);
    EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::CurrentMachine), 1);
    EXPECT_EQ(left.WindowType, 2);
}

// The site's list was read while the queue's lock could not be had, so the machine table stayed as it was.
// The list the user confirmed (a drum renamed) is not lost: the saves that follow write it, not the stale
// table, and the next reading applies it. Once applied, saves write the table again.
TEST_F(SettingsSiteTest, AListReadWhileTheQueueIsLockedIsKeptByTheSavesAndAppliedByTheNextReading)
{
    setMachines({QStringLiteral("AF"), QStringLiteral("BF")});
    addRecord(2, 1); // BF
    data->PartnerAddresses = {QStringLiteral("10.0.0.5")};
    const QStringList confirmed{QStringLiteral("XF"), QStringLiteral("BF")}; // AF renamed to XF
    ASSERT_TRUE(WriteSettingsText(path(SiteNetworkFile),
                                  DorvNetSettingsText(confirmed, {QStringLiteral("10.0.0.7")})));
    {
        // Held for the whole of LoadSettings, so the drum table can't be changed. The partner
        // addresses from the same file are taken over all the same.
        std::lock_guard held(InsertListe().semaphore());
        LoadSettings(*data, left, right, view);
    }
    EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("AF"), QStringLiteral("BF")})) << "not yet changed";
    EXPECT_EQ(data->PartnerAddresses, QStringList{QStringLiteral("10.0.0.7")});

    // Saved twice because writing the kept list must not use it up; otherwise the second save
    // would write AF and BF.
    for (int save = 0; save < 2; ++save) {
        SaveSettings(*data, left, right, view);
        const std::optional<DorvNetLists> written = ReadDorvNetFile(path(SiteNetworkFile));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->Machines, confirmed) << save;
        EXPECT_EQ(written->Addresses, QStringList{QStringLiteral("10.0.0.7")});
    }

    LoadSettings(*data, left, right, view);
    // AF has no records and goes, BF moves from 2 to 1 with its record, and XF is added at the
    // end. The table's order therefore differs from the list, which names XF first.
    EXPECT_EQ(machineNames(), (QStringList{QStringLiteral("BF"), QStringLiteral("XF")}));
    EXPECT_EQ(recordMachines(), QList<int>{1});

    setMachines({QStringLiteral("BF"), QStringLiteral("XF"), QStringLiteral("NEWF")}); // as a drum is added
    SaveSettings(*data, left, right, view);
    const std::optional<DorvNetLists> written = ReadDorvNetFile(path(SiteNetworkFile));
    ASSERT_TRUE(written);
    // NEWF was not in the kept list, so finding it in the file shows that the save took the table
    // again.
    EXPECT_EQ(written->Machines,
              (QStringList{QStringLiteral("BF"), QStringLiteral("XF"), QStringLiteral("NEWF")}));
}

// A list kept back for one job site is never written into another's file.
TEST_F(SettingsSiteTest, AListKeptBackForOneJobSiteIsNotWrittenForAnother)
{
    setMachines({QStringLiteral("AF")});
    ASSERT_TRUE(WriteSettingsText(path(SiteNetworkFile), DorvNetSettingsText({QStringLiteral("XF")}, {})));
    {
        // Leaves site A's list with XF read but not applied, while the table still holds AF.
        std::lock_guard held(InsertListe().semaphore());
        LoadSettings(*data, left, right, view);
    }
    const QString other = home.file(QStringLiteral("Site B"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/Settings")));
    // The site changes without a load in between. The save must write the table's AF for site B
    // and not the XF kept back for site A.
    data->SiteFolder = other;
    SaveSettings(*data, left, right, view);
    const std::optional<DorvNetLists> written = ReadDorvNetFile(SettingsFilePath(other, SiteNetworkFile));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Machines, QStringList{QStringLiteral("AF")});
}

// With an empty SiteFolder the drum table and the partner addresses stay as they are instead of
// being replaced by defaults. The line width, the unknown value colour and the map order still go
// through the profile.
TEST_F(SettingsSiteTest, WithoutAJobSiteOnlyTheProfileValuesAreReadAndWritten)
{
    data->SiteFolder.clear();
    setMachines({QStringLiteral("KEEP")});
    data->PartnerAddresses = {QStringLiteral("1.2.3.4")};
    // The keys are written out here, so the test fails if the settings code starts to use other
    // ones and loses what users have stored.
    ASSERT_TRUE(platform::Profile::writeString(kSettings, QStringLiteral("Strichbreite im Qualitaetsfenster"),
                                               QStringLiteral("3,0x0000FF")));
    ASSERT_TRUE(platform::Profile::writeString(kSettings, QStringLiteral("Bitmap als unterster Layer"),
                                               QStringLiteral("0")));
    LoadSettings(*data, left, right, view);
    // Entry 0 and KEEP. With a site open, a missing list would have removed KEEP, as it has no
    // records.
    EXPECT_EQ(data->MachineCount.load(), 2);
    EXPECT_EQ(data->PartnerAddresses.size(), 1);
    EXPECT_EQ(view.QualityLineWidth, 3);
    EXPECT_EQ(view.MapBelowData, 0);

    view.QualityLineWidth = 1;
    data->UnknownValueColour = 0x0000FF00;
    SaveSettings(*data, left, right, view);
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Strichbreite im Qualitaetsfenster")),
              QStringLiteral("1,0x00FF00"));
    // The folder made by SetUp must stay empty: without a site the save has no place for the site
    // files.
    EXPECT_TRUE(QDir(site + QStringLiteral("/Settings")).entryList(QDir::Files).isEmpty());
}

// The order of steps inside loading matters: the machine has to be limited after the site list has
// shortened the table. Against the old four entries 3 would stay and name an entry beyond the end;
// against the two that are left it becomes 1.
TEST_F(SettingsSiteTest, TheCurrentMachineStaysInsideATableTheSiteListShortened)
{
    // The window file names machine 3 (CF); the site list keeps only AF, so BF and CF go.
    setMachines({QStringLiteral("AF"), QStringLiteral("BF"), QStringLiteral("CF")});
    // Starts from the default line, so layer and machine are the two fields that differ.
    LeftWindowSettings l = ParseWindowLeft(LeftDefaultText);
    l.CurrentLayer = 1;
    l.CurrentMachine = 3;
    ASSERT_TRUE(WriteSettingsText(path(WindowLeftFile), FormatWindowLeft(l)));
    ASSERT_TRUE(
        WriteSettingsText(path(SiteNetworkFile), DorvNetSettingsText({QStringLiteral("AF")}, QStringList())));
    LoadSettings(*data, left, right, view);
    ASSERT_EQ(machineNames(), QStringList{QStringLiteral("AF")});
    EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::CurrentMachine), 1);
}

// A hand-edited project type other than 0 or 1 is one project type for every reader: asphalt, as 0 alone
// means earthwork.
TEST_F(SettingsSiteTest, AProjectTypeOtherThanZeroOrOneReadsAsAsphaltForEveryReader)
{
    const struct
    {
        const char* field;
        bool asphalt;
    } cases[] = {{"0", false}, {"1", true}, {"2", true}, {"-1", true}, {"255", true}};
    // Set for the receiver's part of the loop and cleared at the end, as the flag is shared by the
    // whole process.
    sharedRuntime().Online = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QStringList f = fields(35).split(QLatin1Char(','));
        // Index 16 is field 17, the project type. The rest of the line stays well-formed, so its
        // 35 fields are used and the type is what decides the result.
        f[16] = QString::fromLatin1(c.field);
        ASSERT_TRUE(writeRaw(path(WindowLeftFile), utf16File(f.join(QLatin1Char(',')))));
        EXPECT_EQ(ParseWindowLeft(f.join(QLatin1Char(','))).AsphaltProject, c.asphalt ? 1 : 0);
        LoadSettings(*data, left, right, view);
        EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::AsphaltProject), c.asphalt ? 1 : 0);
        EXPECT_EQ(ReadBasicSettings(*data).Asphalt, c.asphalt) << "the basic settings dialog";

        // The receiver's drum icons.
        setMachines({QStringLiteral("4711F"), QStringLiteral("4711R")});
        ForgetReceiverMachine(*data); // a receiver of its own for each case
        receiverStatus().reset();
        SerialReceiver receiver(*data, InsertListe(), receiverStatus());
        MeterSimulator meter;
        for (const QByteArray& bytes : {meter.machineSentence(), meter.nextMeasurementSentence()}) {
            // Position and buffer start afresh for each sentence, as each one is framed from its
            // own first byte. Both go to the same receiver, the machine sentence first.
            int pos = 0;
            SentenceBuffer b;
            ASSERT_EQ(ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                             static_cast<int>(bytes.size()), pos, b),
                      FrameResult::Ok);
            receiver.handleSentence(b);
        }
        const ReceiverStatus status = receiverStatus().snapshot();
        // The two icons exclude each other, so both are checked: one alone would also pass if both
        // were shown.
        EXPECT_EQ(status.Front.AsphaltIcon, c.asphalt);
        EXPECT_EQ(status.Front.EarthworkIcon, !c.asphalt);

        // The project type must survive a save as well: the slot already holds 0 or 1, and reading
        // the new file has to give the same value.
        SaveSettings(*data, left, right, view);
        EXPECT_EQ(ParseWindowLeft(ReadSettingsText(path(WindowLeftFile)).value_or(QString())).AsphaltProject,
                  c.asphalt ? 1 : 0);
    }
    sharedRuntime().Online = 0;
}
