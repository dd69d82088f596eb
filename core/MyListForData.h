#pragma once

#include "platform/Archive.h"
#include "platform/LargeBlocks.h"

#include <QString>

#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/** \brief A list position: a stable 32-bit node handle, 0 meaning none. */
using POSITION = uint32_t;

/** \brief Doubly linked list of plain elements held by value in nodes carved from large blocks.
 *
 * Nodes never move and are recycled through a free list (the most recently
 * freed first), so a position stays valid until its own element is removed.
 * A block's nodes are carved one by one as they are first needed, so the
 * untouched rest of the newest block costs no resident memory.
 * Removing the last element releases every block and so invalidates every
 * position ever handed out; holders of positions must be reset with it.
 * A position is a handle, not an address: block number and index in the
 * block, plus one. Not thread-safe: the owner serialises all use.
 *
 * A caller that knows more elements are coming can add spare blocks ahead
 * (`addSpareBlock`) and have their pages taken on another thread meanwhile
 * (`platform::populateLargeBlock`); new nodes use them before any new block.
 */
template <typename T> class MyListForData
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied and stored raw");

public:
    explicit MyListForData(int blockSize)
    {
        assert(blockSize > 0);
        mBlockSize = blockSize > 0 ? blockSize : 1;
        while ((1u << mShift) < static_cast<uint32_t>(mBlockSize))
            ++mShift;
        mMask = (1u << mShift) - 1u;
    }
    ~MyListForData()
    {
        RemoveAll();
        assert(mCount == 0);
    }
    MyListForData(const MyListForData&) = delete;
    MyListForData& operator=(const MyListForData&) = delete;

    int GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }

    T& GetHead()
    {
        assert(mHead != 0);
        return node(mHead).data;
    }
    const T& GetHead() const
    {
        assert(mHead != 0);
        return node(mHead).data;
    }
    T& GetTail()
    {
        assert(mTail != 0);
        return node(mTail).data;
    }
    const T& GetTail() const
    {
        assert(mTail != 0);
        return node(mTail).data;
    }

    /** \brief Elements appended at the tail so far; grows by one with every `AddTail`. */
    uint64_t appendCount() const { return mAppends; }
    /** \brief Changes other than appending at the tail so far (head and middle inserts, removals).
     *
     * A holder of positions that saw the same count earlier knows that every
     * position it holds is still linked and in the same order, and that new
     * elements, if any, follow the old tail.
     */
    uint64_t editCount() const { return mEdits; }

    POSITION GetHeadPosition() const { return mHead; }
    POSITION GetTailPosition() const { return mTail; }

    /** \brief Element at `pos`; `pos` moves to the next node (0 after the tail). */
    T& GetNext(POSITION& pos)
    {
        Node& n = checkedNode(pos);
        pos = n.next;
        return n.data;
    }
    const T& GetNext(POSITION& pos) const
    {
        const Node& n = checkedNode(pos);
        pos = n.next;
        return n.data;
    }
    /** \brief Element at `pos`; `pos` moves to the previous node (0 before the head). */
    T& GetPrev(POSITION& pos)
    {
        Node& n = checkedNode(pos);
        pos = n.prev;
        return n.data;
    }
    const T& GetPrev(POSITION& pos) const
    {
        const Node& n = checkedNode(pos);
        pos = n.prev;
        return n.data;
    }

    T& GetAt(POSITION pos) { return checkedNode(pos).data; }
    const T& GetAt(POSITION pos) const { return checkedNode(pos).data; }
    void SetAt(POSITION pos, const T& element) { checkedNode(pos).data = element; }

    POSITION AddHead(const T& element)
    {
        ++mEdits;
        const POSITION p = newNode(0, mHead);
        node(p).data = element;
        if (mHead != 0)
            node(mHead).prev = p;
        else
            mTail = p;
        mHead = p;
        return p;
    }

    POSITION AddTail(const T& element)
    {
        ++mAppends;
        const POSITION p = newNode(mTail, 0);
        node(p).data = element;
        if (mTail != 0)
            node(mTail).next = p;
        else
            mHead = p;
        mTail = p;
        return p;
    }

    /** \brief Inserts before `pos`; an empty position inserts at the head. */
    POSITION InsertBefore(POSITION pos, const T& element)
    {
        if (pos == 0)
            return AddHead(element);
        ++mEdits;
        Node& old = checkedNode(pos);
        const POSITION p = newNode(old.prev, pos);
        node(p).data = element;
        Node& oldAgain = node(pos); // the reference stays valid: nodes never move
        if (oldAgain.prev != 0) {
            node(oldAgain.prev).next = p;
        } else {
            assert(pos == mHead);
            mHead = p;
        }
        oldAgain.prev = p;
        return p;
    }

    void RemoveAt(POSITION pos)
    {
        ++mEdits;
        Node& n = checkedNode(pos);
        if (pos == mHead)
            mHead = n.next;
        else
            node(n.prev).next = n.next;
        if (pos == mTail)
            mTail = n.prev;
        else
            node(n.next).prev = n.prev;
        freeNode(pos);
    }

    void RemoveAll()
    {
        ++mEdits;
        mHead = mTail = mFree = 0;
        mCount = 0;
        mFreeCount = 0;
        mCarved = 0;
        mBlocks.clear();
        mSpare.clear();
    }

    /** \brief Elements that can be added before a new block is needed: freed nodes, the newest block's
     * uncarved ones and the spare blocks. */
    int64_t roomWithoutNewBlock() const
    {
        const int64_t uncarved = mBlocks.empty() ? 0 : mBlockSize - static_cast<int64_t>(mCarved);
        return mFreeCount + uncarved + static_cast<int64_t>(mSpare.size()) * mBlockSize;
    }

    /** \brief A block for the nodes to come, used before any new one: its memory (for
     * `platform::populateLargeBlock`), valid until `RemoveAll` or the list's end. Throws std::bad_alloc. */
    std::pair<void*, std::size_t> addSpareBlock()
    {
        mSpare.push_back(newBlock()); // a failing growth gives the block back
        return {mSpare.back().get(), blockBytes()};
    }

    /** \brief Stores the count and every element raw from the head; loading appends in stored order. */
    void Serialize(platform::Archive& ar)
    {
        AssertValid();
        if (ar.isStoring()) {
            ar.writeCount(static_cast<uint64_t>(mCount));
            for (POSITION p = mHead; p != 0;) {
                const T& e = GetNext(p);
                ar.writeBytes(&e, sizeof(T));
            }
            return;
        }
        uint64_t count = 0;
        if (!ar.readCount(count))
            return;
        for (uint64_t i = 0; i < count; ++i) {
            T e;
            if (!ar.readBytes(&e, sizeof(T)))
                return; // a short archive keeps what was read completely
            AddTail(e);
        }
    }

    void AssertValid() const
    {
        if (mCount == 0) {
            assert(mHead == 0 && mTail == 0);
        } else {
            assert(isLinked(mHead) && isLinked(mTail));
        }
    }

    /** \brief Diagnostic text: the root line, "with N elements", one line end per element at depth > 0. */
    QString Dump(int depth) const
    {
        QString out = QStringLiteral("a CObject at $%1\n").arg(reinterpret_cast<quintptr>(this), 0, 16);
        out += QStringLiteral("with %1 elements").arg(mCount);
        if (depth > 0)
            for (int i = 0; i < mCount; ++i)
                out += QLatin1Char('\n');
        out += QLatin1Char('\n');
        return out;
    }

    //! Number of node blocks allocated now.
    int blockCount() const { return static_cast<int>(mBlocks.size()); }
    int blockSize() const { return mBlockSize; }
    //! Nodes that fill one large page: a block of them may be backed by one (see
    //! platform::allocateLargeBlock).
    static constexpr int nodesPerLargePage()
    {
        return static_cast<int>(platform::LargePageBytes / sizeof(Node));
    }
    //! True when `pos` names a node that is linked into the list.
    bool isLinked(POSITION pos) const
    {
        if (pos == 0)
            return false;
        const uint32_t i = pos - 1;
        const uint32_t b = i >> mShift;
        const uint32_t k = i & mMask;
        if (b >= mBlocks.size() || k >= static_cast<uint32_t>(mBlockSize))
            return false;
        if (b + 1 == mBlocks.size() && k >= mCarved)
            return false; // not carved yet: never written
        return mBlocks[b][k].prev != FreeMark;
    }

private:
    //! `prev` of a node on the free list; no handle reaches it (see `newNode`).
    static constexpr POSITION FreeMark = 0xFFFFFFFFu;

    struct PlainNode
    {
        POSITION next;
        POSITION prev;
        T data;
    };
#pragma pack(push, 1)
    struct PackedNode
    {
        POSITION next;
        POSITION prev;
        T data;
    };
#pragma pack(pop)
    // Byte-aligned elements (the raw record entries) are not padded to the links' alignment: a million
    // records are a megabyte smaller. Other elements keep their alignment, so references to them stay valid.
    using Node = std::conditional_t<alignof(T) == 1, PackedNode, PlainNode>;

    Node& node(POSITION pos)
    {
        const uint32_t i = pos - 1;
        return mBlocks[i >> mShift][i & mMask];
    }
    const Node& node(POSITION pos) const
    {
        const uint32_t i = pos - 1;
        return mBlocks[i >> mShift][i & mMask];
    }
    Node& checkedNode(POSITION pos)
    {
        assert(isLinked(pos));
        return node(pos);
    }
    const Node& checkedNode(POSITION pos) const
    {
        assert(isLinked(pos));
        return node(pos);
    }

    POSITION newNode(POSITION prev, POSITION next)
    {
        POSITION p = mFree;
        if (p != 0) {
            mFree = node(p).next;
            --mFreeCount;
        } else {
            // Freed nodes first (the most recent on top), then the newest block's uncarved nodes in
            // ascending order, then a fresh block.
            if (mBlocks.empty() || mCarved == static_cast<uint32_t>(mBlockSize)) {
                if (mBlocks.size() >= (FreeMark - 1u) >> mShift)
                    throw std::bad_alloc(); // no handle left below the free mark
                if (mSpare.empty()) {
                    mBlocks.push_back(newBlock()); // a failing growth gives the block back
                } else {
                    mBlocks.push_back(std::move(mSpare.front())); // a failing growth leaves it a spare
                    mSpare.erase(mSpare.begin());
                }
                mCarved = 0;
            }
            const uint32_t b = static_cast<uint32_t>(mBlocks.size() - 1);
            p = ((b << mShift) | mCarved++) + 1;
        }
        Node& n = node(p);
        n.prev = prev;
        n.next = next;
        ++mCount;
        assert(mCount > 0);
        return p;
    }

    void freeNode(POSITION pos)
    {
        Node& n = node(pos);
        n.prev = FreeMark;
        n.next = mFree;
        mFree = pos;
        ++mFreeCount;
        --mCount;
        assert(mCount >= 0);
        if (mCount == 0)
            RemoveAll();
    }

    POSITION mHead = 0;
    POSITION mTail = 0;
    int mCount = 0;
    POSITION mFree = 0;
    int64_t mFreeCount = 0; //!< nodes on the free list
    /** Gives a block back to the system; the nodes need no destruction (they are trivially copyable). */
    struct BlockRelease
    {
        std::size_t bytes = 0;
        void operator()(Node* block) const noexcept { platform::releaseLargeBlock(block, bytes); }
    };
    using Block = std::unique_ptr<Node[], BlockRelease>;
    std::size_t blockBytes() const
    {
        return static_cast<std::size_t>(mBlockSize) * sizeof(Node);
    }
    //! A fresh block, owned before any table grows.
    Block newBlock() const
    {
        return Block(static_cast<Node*>(platform::allocateLargeBlock(blockBytes())),
                     BlockRelease{blockBytes()});
    }
    std::vector<Block> mBlocks;
    std::vector<Block> mSpare; //!< blocks for the next nodes, oldest first
    uint32_t mCarved = 0;      //!< nodes of the newest block handed out at least once
    int mBlockSize = 1;
    uint32_t mShift = 0;
    uint32_t mMask = 0;
    uint64_t mAppends = 0;
    uint64_t mEdits = 0;
};
