/*
 * Checks the logic behind the map windows' commands by calling its functions directly: the mouse
 * tool toggle, the deletion of shown records, the window title, the layer choice and the start of
 * a screen keyboard. The deletion tests fill the shared data block through addRecord, hand
 * DeleteShownRecords a predicate that says which records lie outside a window, and then read the
 * record list, the machines' position lists and the link bits back. Since the data block is
 * global, the fixture holds a StateGuard for the length of each test, and the test that runs
 * several cases resets the state itself between them.
 */
#include "app/ViewCommands.h"
#include "ShellTestSupport.h"
#include "mapview/Footprint.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <vector>

namespace {

class ViewCommandsTest : public ::testing::Test
{
protected:
    shelltest::StateGuard guard;

    /** Appends a record of a machine as the insert does: list, position list, last node. */
    POSITION addRecord(int machine, bool shown, double latitude)
    {
        GlobalDataBlock& g = globalData();
        RecordListEntry e{};
        // The time grows with the list: the first record gets 20240101000000, the second
        // 20240101000001. The times therefore rise in list order as long as records are only
        // appended.
        e.Record.Time = 20240101000000 + static_cast<int64_t>(g.RecordStore.Records.GetCount());
        e.Record.Maschine = static_cast<uint8_t>(machine);
        e.Record.Latitude = latitude;
        e.Record.DatenStatus = shown ? RecordStatus::Shown : 0;
        const POSITION pos = g.RecordStore.Records.AddTail(e);
        MachineRow& row = g.MachineRows[static_cast<std::size_t>(machine)];
        // The two lists refer to each other: the machine's list holds the record's position, and
        // the record holds the position of that entry. The second one exists only after AddTail,
        // so the record is read back, completed and stored again.
        RecordListEntry stored = g.RecordStore.Records.GetAt(pos);
        stored.MachinePosition = row.PositionList.AddTail(pos);
        g.RecordStore.Records.SetAt(pos, stored);
        row.LastInsertedNode = pos;
        row.NewestRecord = e.Record;
        return pos;
    }

    static std::vector<double> latitudesOf(int machine)
    {
        std::vector<double> out;
        GlobalDataBlock& g = globalData();
        MyListForData<POSITION>& list = g.MachineRows[static_cast<std::size_t>(machine)].PositionList;
        // The walk follows the machine's own position list, not the record list, so an entry left
        // behind for a deleted record would show up in the result. GetNext returns the entry and
        // moves p on; p is 0 after the last one.
        for (POSITION p = list.GetHeadPosition(); p != 0;) {
            const POSITION recordPos = list.GetNext(p);
            const double latitude =
                g.RecordStore.Records.GetAt(recordPos).Record.Latitude; // packed: copy first
            out.push_back(latitude);
        }
        return out;
    }
};

// Records with latitude below 50 lie inside window 0.
bool outsideBelow50(int window, const RecordListEntry& e)
{
    // True means outside, so the record is kept. A latitude of exactly 50.0 counts as outside, and
    // for any window but 0 every record does.
    return window != 0 || e.Record.Latitude >= 50.0;
}

} // namespace

TEST_F(ViewCommandsTest, MouseToolsToggleWithMove)
{
    // The first argument is the tool in use, the second the one chosen. Choosing the tool in use
    // gives 0, another tool replaces it directly, and choosing 0 gives 0 whatever was in use.
    EXPECT_EQ(NextMouseTool(0, 2), 2);
    EXPECT_EQ(NextMouseTool(NextMouseTool(0, 2), 2), 0); // zoom twice
    EXPECT_EQ(NextMouseTool(NextMouseTool(0, 2), 4), 4); // zoom, then distance
    EXPECT_EQ(NextMouseTool(5, 0), 0);
    EXPECT_EQ(NextMouseTool(0, 0), 0);
}

TEST_F(ViewCommandsTest, DeletingWorksOnTheLeftWindowWithoutSplitScreen)
{
    EXPECT_EQ(DeleteTargetWindow(1, false), 0);
    EXPECT_EQ(DeleteTargetWindow(1, true), 1);
    EXPECT_EQ(DeleteTargetWindow(0, true), 0);
    // A number that names neither window falls back to the left one, even with the split screen
    // on.
    EXPECT_EQ(DeleteTargetWindow(7, true), 0);
}

TEST_F(ViewCommandsTest, DeletesOnlyShownRecordsInsideTheWindow)
{
    addRecord(1, true, 10.0);                              // deleted
    const POSITION keptHidden = addRecord(1, false, 11.0); // not shown: kept
    addRecord(2, true, 60.0);                              // outside: kept
    const POSITION lastOfOne = addRecord(1, true, 12.0);   // deleted, was machine 1's last node
    const POSITION lastOfTwo = addRecord(2, true, 61.0);
    const MeasurementRecord newestOfOne = globalData().MachineRows[1].NewestRecord;

    // Of the five records, 10.0 and 12.0 are both shown and inside. 11.0 is hidden, 60.0 and 61.0
    // lie outside, so three remain.
    EXPECT_EQ(DeleteShownRecords(globalData(), 0, outsideBelow50), 2);
    GlobalDataBlock& g = globalData();
    EXPECT_EQ(g.RecordStore.Records.GetCount(), 3);
    EXPECT_EQ(latitudesOf(1), (std::vector<double>{11.0}));
    EXPECT_EQ(latitudesOf(2), (std::vector<double>{60.0, 61.0}));
    // The last node is cleared, not moved back to the machine's remaining record 11.0. Machine 2
    // lost nothing and keeps its own.
    EXPECT_EQ(g.MachineRows[1].LastInsertedNode, 0u);
    EXPECT_EQ(g.MachineRows[2].LastInsertedNode, lastOfTwo);
    EXPECT_TRUE(g.RecordStore.Records.isLinked(keptHidden));
    EXPECT_FALSE(g.RecordStore.Records.isLinked(lastOfOne));
    // The newest record stays, so partners do not send the deleted records again.
    EXPECT_EQ(int64_t(g.MachineRows[1].NewestRecord.Time), int64_t(newestOfOne.Time));

    // Another window: nothing lies inside it.
    EXPECT_EQ(DeleteShownRecords(g, 1, outsideBelow50), 0);
}

TEST_F(ViewCommandsTest, DeletingEveryRecordResetsEveryMachine)
{
    addRecord(0, true, 1.0);
    addRecord(3, true, 2.0);
    addRecord(3, true, 3.0);
    // The predicate calls nothing outside, so each shown record goes.
    EXPECT_EQ(DeleteShownRecords(globalData(), 0, [](int, const RecordListEntry&) { return false; }), 3);
    GlobalDataBlock& g = globalData();
    EXPECT_TRUE(g.RecordStore.Records.IsEmpty());
    // An emptied list holds no node blocks either, which is more than a count of zero.
    EXPECT_EQ(g.RecordStore.Records.blockCount(), 0);
    for (int m : {0, 3}) {
        EXPECT_EQ(g.MachineRows[static_cast<std::size_t>(m)].LastInsertedNode, 0u);
        EXPECT_TRUE(g.MachineRows[static_cast<std::size_t>(m)].PositionList.IsEmpty());
    }
    // New records after that get fresh, consistent positions.
    addRecord(3, true, 4.0);
    // An old entry left in the machine's position list would appear here before 4.0.
    EXPECT_EQ(latitudesOf(3), (std::vector<double>{4.0}));
}

// A straight track northwards, 2.2 m between records: each record joins the one before it (up to 5 m).
TEST_F(ViewCommandsTest, RecordsAfterADeletedStretchAreLinkedAgainWithoutIt)
{
    struct Case
    {
        const char* legend;
        // Both bounds are indexes into the track of eight records and both are deleted themselves.
        int firstDeleted;
        int lastDeleted;
        std::vector<int> expectedLinks; //!< of the records kept, in track order
    };
    // Without records 2 to 5 the track jumps five steps, about 11 m, from record 1 to record 6.
    // Without record 3 alone, records 2 and 4 are about 4.4 m apart, still within a join, so
    // record 4 stays Joined.
    const std::vector<Case> cases = {
        // 11 m from the record before the gap: too far to join, a disc of its own.
        {"a stretch wider than a join",
         2,
         5,
         {LinkKind::Isolated, LinkKind::JoinedToIsolated, LinkKind::Isolated, LinkKind::JoinedToIsolated}},
        {"one record of the track",
         3,
         3,
         {LinkKind::Isolated, LinkKind::JoinedToIsolated, LinkKind::Joined, LinkKind::Joined,
          LinkKind::Joined, LinkKind::Joined, LinkKind::Joined}},
        // Nothing before it any more: joined to nothing, it would not be painted at all.
        {"the start of the track",
         0,
         2,
         {LinkKind::Isolated, LinkKind::JoinedToIsolated, LinkKind::Joined, LinkKind::Joined,
          LinkKind::Joined}},
    };
    GlobalDataBlock& g = globalData();
    const uint8_t machines = g.MachineCount.load();
    g.MachineCount = 1;
    constexpr double STEP = 2e-5; // degrees of latitude
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Records kept by the case before would otherwise stand in front of the new track and add
        // their links to the result.
        shelltest::StateGuard::reset();
        HeadingSteps steps;
        for (int i = 0; i < 8; ++i)
            SetHeadingAndLinkBits(g, addRecord(0, true, 50.0 + i * STEP), steps);
        const auto outside = [&c](int, const RecordListEntry& e) {
            const double latitude = e.Record.Latitude;
            // Turns a latitude back into its index. The quotient for record 3 may come out just
            // under 3, so it is rounded; cutting it off could give 2.
            const int i = static_cast<int>(std::lround((latitude - 50.0) / STEP));
            return i < c.firstDeleted || i > c.lastDeleted;
        };
        EXPECT_EQ(DeleteShownRecords(g, 0, outside), c.lastDeleted - c.firstDeleted + 1);

        std::vector<int> links;
        auto& records = g.RecordStore.Records;
        for (POSITION p = records.GetHeadPosition(); p != 0;)
            links.push_back(LinkBits(records.GetNext(p).Record));
        EXPECT_EQ(links, c.expectedLinks);
        // An isolated record that the next one joins lies across the track, as the next one's line.
        for (POSITION p = records.GetHeadPosition(); p != 0;) {
            const RecordListEntry& e = records.GetNext(p);
            // GetNext has already moved p to the following record, so p is 0 when e is the last
            // one and there is nothing to compare it with.
            if (p == 0 || LinkBits(e.Record) != LinkKind::Isolated)
                continue;
            const RecordListEntry& next = records.GetAt(p);
            if (LinkBits(next.Record) == LinkKind::JoinedToIsolated) {
                EXPECT_EQ(float(e.Heading), float(next.Heading));
            }
        }
    }
    g.MachineCount = machines;
}

TEST_F(ViewCommandsTest, WithoutTheWindowTestNothingIsDeleted)
{
    addRecord(0, true, 1.0);
    // An empty predicate leaves open which records lie inside the window, so even a shown record
    // stays.
    EXPECT_EQ(DeleteShownRecords(globalData(), 0, {}), 0);
    EXPECT_EQ(globalData().RecordStore.Records.GetCount(), 1);
}

TEST_F(ViewCommandsTest, TitleNamesJobSiteSectionAndLayer)
{
    // Each bar turns into a space and the inner spaces stay, so the prefix keeps its length of 12
    // characters.
    const QString prefix = QStringLiteral("| XQV      |");
    // Without a site folder the title shows three dots in quotes and drops section and layer,
    // although both are given.
    EXPECT_EQ(ComposeTitle(prefix, QString(), QStringLiteral("A-01"), QStringLiteral("Base")),
              QStringLiteral("  XQV       \"...\""));
    // Only the last part of the folder is shown. Backslash and slash both separate parts, whatever
    // the platform.
    EXPECT_EQ(ComposeTitle(prefix, QStringLiteral("C:\\Data\\Site1"), QStringLiteral("A-01"),
                           QStringLiteral("Base")),
              QStringLiteral("  XQV       Site1 - A-01 - Base"));
    EXPECT_EQ(ComposeTitle(prefix, QStringLiteral("/home/user/Projects/Site1"), QStringLiteral("A-01"),
                           QStringLiteral("Base")),
              QStringLiteral("  XQV       Site1 - A-01 - Base"));

    shelltest::FillGermanTexts();
    GlobalDataBlock& g = globalData();
    g.SiteFolder = QStringLiteral("/data/Site1");
    g.SectionName = QStringLiteral("A-01");
    g.LayerCount = 3;
    g.Layers[2].Name = QStringLiteral("Base");
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 2);
    EXPECT_EQ(TitleFor(g), QStringLiteral("  XQV       Site1 - A-01 - Base"));
    // The slot is checked before it is used as an index into the layers. The layer name stays
    // empty, but the separator before it remains.
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 9999); // a hostile slot names no layer
    EXPECT_EQ(TitleFor(g), QStringLiteral("  XQV       Site1 - A-01 - "));
}

TEST_F(ViewCommandsTest, LayerChoiceOffersLayersOneToCountMinusOne)
{
    GlobalDataBlock& g = globalData();
    g.LayerCount = 6;
    for (int i = 0; i < 6; ++i)
        g.Layers[static_cast<std::size_t>(i)].Name = QStringLiteral("L%1").arg(i);
    // Layer 0 is not offered, so entry i of the choice stands for layer i + 1. Six layers give
    // five entries.
    EXPECT_EQ(LayerChoiceItems(g),
              (QStringList{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                           QStringLiteral("L4"), QStringLiteral("L5")}));
    // Entry 2 is L3, so the slot receives 3.
    EXPECT_TRUE(ApplyLayerChoice(g, 2));
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::CurrentLayer), 3);
    // With five entries the last index is 4, so 5 is the first one beyond. A refused choice leaves
    // the slot as it was.
    for (int bad : {-1, 5, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ApplyLayerChoice(g, bad));
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::CurrentLayer), 3);
    }
    g.LayerCount = 1;
    EXPECT_TRUE(LayerChoiceItems(g).isEmpty());
}

TEST_F(ViewCommandsTest, ScreenKeyboardStartsOnlyWhenInstalled)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    // The search path is reduced to an empty folder, so a keyboard installed on the test machine
    // cannot be found. It stays so until the second start, which has to find the script there.
    qputenv("PATH", bin.path().toLocal8Bit());
    EXPECT_FALSE(StartScreenKeyboard());

    // A stand-in keyboard that leaves a mark; it is started directly, without a shell command line.
    QFile script(bin.filePath(QStringLiteral("onboard")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script does not depend on the reduced PATH: sh is named by its full path and echo is
    // built into it. It writes its argument count to a file named after itself, onboard.started.
    script.write("#!/bin/sh\necho \"$#\" > \"$0.started\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(StartScreenKeyboard());
    qputenv("PATH", oldPath);

    // The keyboard is a process of its own, so its mark may appear after StartScreenKeyboard has
    // returned. The test looks every 10 ms and gives up after 10 s.
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(bin.filePath(QStringLiteral("onboard.started"))) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile mark(bin.filePath(QStringLiteral("onboard.started")));
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    EXPECT_EQ(mark.readAll().trimmed(), QByteArray("0")); // no arguments
}
