/*
 * Copies the record list in two passes. The first walks the live list in chunks under its lock and
 * notes, beside each copied entry, its own list position and that of its machine's previous
 * record. The second needs no lock: it turns those positions into indexes into the copy. The three
 * vectors grow together, so one index addresses the same record in all of them.
 */
#include "export/RecordSnapshot.h"

#include "core/GlobalDataBlock.h"
#include "mapview/Footprint.h"

#include <array>
#include <mutex>
#include <unordered_map>

RecordSnapshot RecordSnapshot::take(const GlobalDataBlock& data, const std::function<void()>& between)
{
    RecordSnapshot snap;
    const RecordStore& store = data.RecordStore;
    std::vector<POSITION> own;
    std::vector<POSITION> previous;
    {
        // The count only sizes the vectors; the list may grow or shrink before the chunks are
        // copied.
        std::lock_guard lock(store.Lock);
        const std::size_t n = static_cast<std::size_t>(store.Records.GetCount());
        snap.mItems.reserve(n);
        own.reserve(n);
        previous.reserve(n);
    }
    POSITION next = 0;
    bool started = false;
    for (;;) {
        {
            std::lock_guard lock(store.Lock);
            const auto& list = store.Records;
            if (!started) {
                next = list.GetHeadPosition();
                started = true;
            } else if (next != 0 && !list.isLinked(next)) {
                break; // the next element was removed meanwhile: the copy ends here
            }
            for (int k = 0; k < ChunkSize && next != 0; ++k) {
                // GetNext moves `next` on, so the entry's own position is kept first.
                const POSITION here = next;
                const RecordListEntry& e = list.GetNext(next);
                snap.mItems.push_back(Item{e, -1});
                own.push_back(here);
                previous.push_back(PreviousRecordPosition(data, e));
            }
        }
        if (next == 0)
            break;
        if (between)
            between();
    }

    // A machine's previous record is nearly always the last one of that machine copied before; the rest
    // (equal times, lists changed between chunks) go through a look-up of every copied position.
    std::array<int32_t, 256> last;
    last.fill(-1);
    std::unordered_map<POSITION, int32_t> index;
    bool indexBuilt = false;
    for (std::size_t i = 0; i < snap.mItems.size(); ++i) {
        Item& item = snap.mItems[i];
        const uint8_t m = item.Entry.Record.Maschine;
        const POSITION want = previous[i];
        if (want != 0) {
            // With machine 3 at indexes 0 and 2, `last[3]` is 0 when i is 2, and the guess holds
            // if `own[0]` is the wanted position.
            const int32_t guess = last[m];
            if (guess >= 0 && own[static_cast<std::size_t>(guess)] == want) {
                item.Previous = guess;
            } else {
                if (!indexBuilt) {
                    index.reserve(own.size());
                    for (std::size_t j = 0; j < own.size(); ++j)
                        index.emplace(own[j], static_cast<int32_t>(j));
                    indexBuilt = true;
                }
                const auto it = index.find(want);
                // A position that was not copied leaves Previous at -1.
                if (it != index.end())
                    item.Previous = it->second;
            }
        }
        // Set after the look-up, else the record would be its own guess.
        last[m] = static_cast<int32_t>(i);
    }
    return snap;
}

RecordSnapshot RecordSnapshot::fromEntries(const std::vector<RecordListEntry>& entries)
{
    RecordSnapshot snap;
    snap.mItems.reserve(entries.size());
    std::array<int32_t, 256> last;
    last.fill(-1);
    // Entries of machines 1, 2, 1 get Previous -1, -1, 0.
    for (const RecordListEntry& e : entries) {
        const uint8_t m = e.Record.Maschine;
        snap.mItems.push_back(Item{e, last[m]});
        last[m] = static_cast<int32_t>(snap.mItems.size() - 1);
    }
    return snap;
}
