/*
 * Covers a linked list that takes its nodes from blocks and names elements by numeric positions,
 * with 0 as the empty position. The tests follow a node's life: handed out from a block or a spare
 * block, linked, freed, reused, and released with its block once the list is empty. They also
 * cover storing and loading through an archive, the dump text and the two change counters. Which
 * node comes next matters throughout, since positions are compared as numbers.
 */
#include "core/MeasurementRecord.h"
#include "core/MyListForData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// GetNext returns the element at p and moves p on, to 0 after the tail, which ends the loop.
std::vector<int> contents(const MyListForData<int>& list)
{
    std::vector<int> out;
    for (POSITION p = list.GetHeadPosition(); p != 0;)
        out.push_back(list.GetNext(p));
    return out;
}

// Walks the backward links, which an insertion could leave wrong while the forward walk still
// looks right.
std::vector<int> backwards(const MyListForData<int>& list)
{
    std::vector<int> out;
    for (POSITION p = list.GetTailPosition(); p != 0;)
        out.push_back(list.GetPrev(p));
    return out;
}

} // namespace

TEST(MyListForDataTest, NewListIsEmptyAndAllocatesNothing)
{
    MyListForData<int> list(4);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), 0u);
    EXPECT_EQ(list.GetTailPosition(), 0u);
    EXPECT_EQ(list.blockCount(), 0);
}

// The list grows as 2; 2 4; 1 2 4; 1 2 3 4; 0 1 2 3 4. The position returned for the first element
// must still lead to it at the end.
TEST(MyListForDataTest, InsertionsKeepOrderInBothDirections)
{
    MyListForData<int> list(3);
    const POSITION two = list.AddTail(2);
    list.AddTail(4);
    list.AddHead(1);
    list.InsertBefore(list.GetTailPosition(), 3);
    const POSITION zero = list.InsertBefore(0, 0); // empty position: same as AddHead
    EXPECT_EQ(list.GetHeadPosition(), zero);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(backwards(list), (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(list.GetAt(two), 2);
    list.SetAt(two, 20);
    EXPECT_EQ(list.GetHead(), 0);
    EXPECT_EQ(list.GetTail(), 4);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 20, 3, 4}));
    EXPECT_EQ(list.blockCount(), 2); // five nodes in blocks of three
}

TEST(MyListForDataTest, PositionsStayValidAcrossOtherInsertsAndRemovals)
{
    MyListForData<int> list(2);
    std::vector<POSITION> pos;
    for (int i = 0; i < 10; ++i)
        pos.push_back(list.AddTail(i));
    list.RemoveAt(pos[0]);
    list.RemoveAt(pos[5]);
    list.RemoveAt(pos[9]);
    // Has to be asked before the next insertions: they reuse freed nodes, most recent first, so
    // pos[9] and then pos[5] become linked again with other elements.
    EXPECT_FALSE(list.isLinked(pos[5]));
    list.InsertBefore(pos[3], 100);
    list.AddHead(-1);
    for (int i : {1, 2, 3, 4, 6, 7, 8}) {
        EXPECT_TRUE(list.isLinked(pos[i]));
        EXPECT_EQ(list.GetAt(pos[i]), i);
    }
    EXPECT_EQ(contents(list), (std::vector<int>{-1, 1, 2, 100, 3, 4, 6, 7, 8}));
    // Ten added, three removed, two inserted.
    EXPECT_EQ(list.GetCount(), 9);
}

TEST(MyListForDataTest, FreedNodesAreReusedMostRecentFirstWithoutNewBlocks)
{
    // Eight elements fill two blocks of four exactly, so the next additions need either the freed
    // nodes or a third block.
    MyListForData<int> list(4);
    std::vector<POSITION> pos;
    for (int i = 0; i < 8; ++i)
        pos.push_back(list.AddTail(i));
    ASSERT_EQ(list.blockCount(), 2);
    list.RemoveAt(pos[2]);
    list.RemoveAt(pos[6]);
    EXPECT_EQ(list.AddTail(10), pos[6]); // the most recently freed node first
    EXPECT_EQ(list.AddTail(11), pos[2]);
    EXPECT_EQ(list.blockCount(), 2);
}

TEST(MyListForDataTest, FreshBlockHandsOutNodesInAscendingOrder)
{
    MyListForData<int> list(5);
    POSITION prev = list.AddTail(0);
    for (int i = 1; i < 5; ++i) {
        const POSITION p = list.AddTail(i);
        EXPECT_EQ(p, prev + 1);
        prev = p;
    }
    list.AddTail(5); // the second block's first node
    EXPECT_TRUE(list.isLinked(prev));
    // This node exists in the second block, but merely lying inside a block does not make a
    // position linked.
    EXPECT_FALSE(list.isLinked(list.GetTailPosition() + 1)); // handed out never yet
    list.RemoveAt(prev);
    EXPECT_FALSE(list.isLinked(prev));
    // A freed node is preferred to the untouched ones still left in the second block.
    EXPECT_EQ(list.AddTail(6), prev);
}

// Blocks are not given back one by one: with a single element left both remain, and removing that
// one releases them together. A position from a released block must then count as not linked.
TEST(MyListForDataTest, RemovingTheLastElementReleasesEveryBlock)
{
    MyListForData<int> list(2);
    const POSITION a = list.AddTail(1);
    const POSITION b = list.AddTail(2);
    list.AddTail(3);
    list.RemoveAt(b);
    list.RemoveAt(list.GetTailPosition());
    EXPECT_EQ(list.blockCount(), 2); // still holding an element
    list.RemoveAt(a);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), 0u);
    EXPECT_EQ(list.GetTailPosition(), 0u);
    EXPECT_EQ(list.blockCount(), 0);
    EXPECT_FALSE(list.isLinked(a));
}

// Room means nodes available without a new allocation: freed nodes, untouched nodes and those in
// spare blocks. A spare becomes a block of the list only when its first node is needed.
TEST(MyListForDataTest, SpareBlocksAreFilledFirstAndCountedAsRoom)
{
    MyListForData<int> list(4);
    EXPECT_EQ(list.roomWithoutNewBlock(), 0);
    const auto [first, bytes] = list.addSpareBlock();
    const auto second = list.addSpareBlock().first;
    EXPECT_GE(bytes, 4 * sizeof(int));
    EXPECT_EQ(list.roomWithoutNewBlock(), 8);
    EXPECT_EQ(list.blockCount(), 0) << "a spare block is no block of the list yet";
    EXPECT_FALSE(list.isLinked(1));

    std::vector<POSITION> pos;
    for (int i = 0; i < 9; ++i) {
        pos.push_back(list.AddTail(i));
        // After i + 1 additions, 8 - (i + 1) = 7 - i nodes of the two spares remain. The ninth
        // addition (i = 8) finds none, brings in a new block of four and leaves 3.
        EXPECT_EQ(list.roomWithoutNewBlock(), std::max(0, 7 - i) + (i >= 8 ? 3 : 0)) << i;
    }
    EXPECT_EQ(list.blockCount(), 3); // the two spares, oldest first, then a new one
    auto address = [&list](POSITION p) { return static_cast<const void*>(&list.GetAt(p)); };
    // Element addresses show which memory was used: elements 0 to 3 belong in the first spare, and
    // element 4 is the first in the second.
    EXPECT_GE(address(pos[0]), first);
    EXPECT_LT(address(pos[0]), static_cast<const char*>(first) + bytes);
    EXPECT_GE(address(pos[4]), second);
    EXPECT_LT(address(pos[4]), static_cast<const char*>(second) + bytes);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    list.RemoveAt(pos[3]);
    // Three untouched nodes of the third block plus the freed one; the spare added next raises
    // this to 8.
    EXPECT_EQ(list.roomWithoutNewBlock(), 4) << "a freed node is room too";
    list.addSpareBlock();
    EXPECT_EQ(list.roomWithoutNewBlock(), 8);
    list.RemoveAll();
    EXPECT_EQ(list.roomWithoutNewBlock(), 0) << "emptying drops the spares with the blocks";
    EXPECT_EQ(list.blockCount(), 0);
    // Numbering starts again at 1 after the list has been emptied.
    EXPECT_EQ(list.AddTail(42), 1u);
}

TEST(MyListForDataTest, StoreThenLoadAppendsInStoredOrder)
{
    MyListForData<RecordListEntry> source(10);
    for (int i = 0; i < 3; ++i) {
        RecordListEntry e{};
        // The centiseconds carry the index, so the order can be read back later with % 100.
        e.Record.Time = EncodeRecordTime(1, 3, 2024, 10, 20, 30, i);
        e.Heading = static_cast<float>(i);
        source.AddTail(e);
    }
    QByteArray bytes;
    platform::Archive store(bytes);
    source.Serialize(store);
    // Two bytes precede the elements, which take 67 bytes each.
    EXPECT_EQ(bytes.size(), 2 + 3 * 67);

    MyListForData<RecordListEntry> target(10);
    RecordListEntry old{};
    old.Heading = -1.0f;
    // An element already present shows that loading appends and does not replace.
    target.AddTail(old);
    platform::Archive load{QByteArrayView(bytes)};
    target.Serialize(load);
    ASSERT_EQ(target.GetCount(), 4);
    POSITION p = target.GetHeadPosition();
    EXPECT_EQ(float(target.GetNext(p).Heading), -1.0f); // copy: packed fields cannot bind to references
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(int64_t(target.GetNext(p).Record.Time) % 100, i);

    // A truncated archive keeps only the complete elements.
    MyListForData<RecordListEntry> partial(10);
    // Cuts 30 bytes into the second element, so only the first can be loaded.
    platform::Archive cut{QByteArrayView(bytes).first(2 + 67 + 30)};
    partial.Serialize(cut);
    EXPECT_EQ(partial.GetCount(), 1);
}

TEST(MyListForDataTest, DumpCountsTheElements)
{
    MyListForData<int> list(4);
    for (int i = 0; i < 3; ++i)
        list.AddTail(i);
    const QString shallow = list.Dump(0);
    EXPECT_TRUE(shallow.endsWith(QStringLiteral("with 3 elements\n")));
    // At depth 1 three more line breaks follow, as many as there are elements.
    EXPECT_TRUE(list.Dump(1).endsWith(QStringLiteral("with 3 elements\n\n\n\n")));
}

// Additions at the tail raise one counter, other changes to the structure the other. Overwriting a
// value raises neither.
TEST(MyListForDataTest, AppendsAndOtherChangesAreCountedApart)
{
    MyListForData<int> list(2);
    list.AddTail(1);
    list.AddTail(2);
    list.SetAt(list.GetHeadPosition(), 5); // the element changes, the list does not
    EXPECT_EQ(list.appendCount(), 2u);
    EXPECT_EQ(list.editCount(), 0u);
    const struct
    {
        const char* legend;
        std::function<void(MyListForData<int>&)> change;
    } edits[] = {
        {"head", [](auto& l) { l.AddHead(0); }},
        {"middle", [](auto& l) { l.InsertBefore(l.GetTailPosition(), 3); }},
        {"removal", [](auto& l) { l.RemoveAt(l.GetHeadPosition()); }},
        {"clearing", [](auto& l) { l.RemoveAll(); }},
    };
    // The changes build on each other in the same list, which is why the count is taken anew
    // before each one. Clearing the list must not reset the append counter either.
    for (const auto& e : edits) {
        const uint64_t before = list.editCount();
        e.change(list);
        EXPECT_GT(list.editCount(), before) << e.legend;
        EXPECT_EQ(list.appendCount(), 2u) << e.legend;
    }
}
