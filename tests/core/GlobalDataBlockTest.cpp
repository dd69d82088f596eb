/*
 * Checks the starting state of the global data block and two of its parts, the record store and
 * the setting slots. Most tests build their own block or part, and one makes sure that such a
 * block shares nothing with the program's single one.
 */
#include "core/GlobalDataBlock.h"

#include <gtest/gtest.h>

#include <memory>

TEST(GlobalDataBlockTest, ANewBlockIsEmpty)
{
    auto block = std::make_unique<GlobalDataBlock>();
    EXPECT_EQ(block->MachineCount, 0);
    EXPECT_EQ(block->LayerCount, 0);
    EXPECT_TRUE(block->SiteFolder.isEmpty());
    EXPECT_TRUE(block->SectionName.isEmpty());
    EXPECT_EQ(block->RecordStore.ReplayCursor, 0);
    EXPECT_EQ(block->RecordStore.ExtentValid, 0);
    EXPECT_EQ(block->RecordStore.Records.GetCount(), 0);
    EXPECT_EQ(block->MachineRows[255].NewestRecord.Time, 0);
    EXPECT_EQ(block->MachineRows[0].PositionList.blockSize(), 10000);
    // The record list's blocks fill a large page each (75 bytes a node).
    EXPECT_EQ(block->RecordStore.Records.blockSize(), 27962);
}

TEST(GlobalDataBlockTest, ATemporaryBlockLeavesTheProgramsBlockAlone)
{
    GlobalDataBlock& global = globalData();
    // Compared with a count taken now, not with zero, because other tests in the process may have
    // used the global block.
    const int before = global.RecordStore.Records.GetCount();
    {
        auto temp = std::make_unique<GlobalDataBlock>();
        temp->SiteFolder = QStringLiteral("/tmp/site");
        temp->RecordStore.Records.AddTail(RecordListEntry{});
        temp->MachineCount = 3;
    }
    EXPECT_EQ(&global, &globalData());
    EXPECT_EQ(global.RecordStore.Records.GetCount(), before);
    EXPECT_NE(global.SiteFolder, QStringLiteral("/tmp/site"));
}

TEST(GlobalDataBlockTest, ExtentStartsAtTheFirstPositionAndWidens)
{
    RecordStore store;
    // The first position must set all four limits. Merely widening from zero would leave the
    // minimum latitude at 0 instead of 50.
    store.widenExtent(50.0, 8.0);
    EXPECT_EQ(store.ExtentValid, 1);
    EXPECT_EQ(store.MinLatitude, 50.0);
    EXPECT_EQ(store.MaxLatitude, 50.0); // a single record has a zero-size extent
    store.widenExtent(49.0, 9.0);
    store.widenExtent(51.0, 7.5);
    EXPECT_EQ(store.MinLatitude, 49.0);
    EXPECT_EQ(store.MaxLatitude, 51.0);
    EXPECT_EQ(store.MinLongitude, 7.5);
    EXPECT_EQ(store.MaxLongitude, 9.0);
}

TEST(GlobalDataBlockTest, SettingSlotsHoldFloatsIntsAndDoubles)
{
    ProjectSettings s;
    s.setFloat(ProjectSettings::MinPathDifference, 250.0f);
    s.setDouble(ProjectSettings::MeterClockOffset, -0.125);
    s.setInt(ProjectSettings::JumpModeColour, 255);
    // Reading by number ties the named slots to their positions 1, 14 and 30.
    EXPECT_EQ(s.floatAt(1), 250.0f);
    EXPECT_EQ(s.doubleAt(14), -0.125);
    EXPECT_EQ(s.intAt(30), 255);
    ProjectSettings copy = s;
    EXPECT_EQ(copy.doubleAt(14), -0.125);
    unsigned char bytes[56];
    // 14 slots of four bytes fill the 56 bytes exactly, and slot 1 starts at byte 4.
    s.toBytes(bytes, 14);
    EXPECT_EQ(bytes[4], 0x00); // 250.0f = 0x437A0000 little-endian
    EXPECT_EQ(bytes[6], 0x7A);
    EXPECT_EQ(bytes[7], 0x43);
}
