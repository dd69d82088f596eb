#include "acquisition/RecordListInsert.h"

#include "acquisition/AcquisitionHooks.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"

#include <mutex>
#include <vector>

namespace {

using RecordList = MyListForData<RecordListEntry>;

PackedTime timeAt(const RecordList& list, POSITION pos)
{
    return list.GetAt(pos).Record.Time;
}

/** Inserts a blank element into the record list, after every element that is not newer than t. */
POSITION linkIntoRecordList(RecordList& list, const MachineRow& row, PackedTime t)
{
    static constexpr RecordListEntry blank{};
    if (list.IsEmpty() || t >= list.GetTail().Record.Time)
        return list.AddTail(blank);
    if (t < list.GetHead().Record.Time)
        return list.AddHead(blank);

    // The machine's records arrive in time order, so its last inserted
    // element normally lies before the place; step back first in case it
    // does not (a stale or reused position), so the order always holds.
    POSITION p = list.isLinked(row.LastInsertedNode) ? row.LastInsertedNode : list.GetHeadPosition();
    while (p != 0 && timeAt(list, p) > t) {
        POSITION prev = p;
        list.GetPrev(prev);
        if (prev == 0)
            break;
        p = prev;
    }
    while (p != 0 && timeAt(list, p) <= t) {
        list.GetNext(p);
    }
    return p == 0 ? list.AddTail(blank) : list.InsertBefore(p, blank);
}

POSITION linkIntoPositionList(const RecordList& list, MyListForData<POSITION>& positions, POSITION element,
                              PackedTime t)
{
    if (positions.IsEmpty() || t >= timeAt(list, positions.GetTail()))
        return positions.AddTail(element);
    if (t < timeAt(list, positions.GetHead()))
        return positions.AddHead(element);
    POSITION after = 0;
    for (POSITION p = positions.GetTailPosition(); p != 0;) {
        const POSITION here = p;
        const POSITION recordPos = positions.GetPrev(p);
        if (timeAt(list, recordPos) <= t)
            return after == 0 ? positions.AddTail(element) : positions.InsertBefore(after, element);
        after = here;
    }
    return positions.AddHead(element);
}

/** Links an element into the record list and its machine's position list; the caller holds the list lock
 * and runs the display filter step on it. */
POSITION linkRecord(GlobalDataBlock& data, const MeasurementRecord& r, float heading)
{
    MachineRow& row = data.MachineRows[r.Maschine];
    RecordList& list = data.RecordStore.Records;
    // The element is filled in its node: copying a packed entry built on the stack stalls on that entry's
    // own stores, once for every record of a load.
    const POSITION element = linkIntoRecordList(list, row, r.Time);
    RecordListEntry& e = list.GetAt(element);
    e.Record = r;
    e.Heading = heading;
    e.MachinePosition = linkIntoPositionList(list, row.PositionList, element, r.Time);
    row.LastInsertedNode = element;
    return element;
}

/** True when `r` goes to the end of its machine's position list, as the filter step expects of the
 * elements it takes together. */
bool newestOfMachine(const GlobalDataBlock& data, const MeasurementRecord& r)
{
    const MyListForData<POSITION>& positions = data.MachineRows[r.Maschine].PositionList;
    return positions.IsEmpty() || r.Time >= timeAt(data.RecordStore.Records, positions.GetTail());
}

} // namespace

POSITION InsertRecordSorted(GlobalDataBlock& data, RecordQueue& queue, RecordListEntry entry)
{
    if (!RecordInsertable(entry.Record))
        return 0;
    POSITION element = 0;
    {
        std::lock_guard g(data.RecordStore.Lock);
        element = linkRecord(data, entry.Record, entry.Heading);
        acquisitionHooks().endWerteUmrechnen(data, {&element, 1});
    }

    MachineRow& row = data.MachineRows[entry.Record.Maschine];
    std::unique_lock newestLock(queue.semaphore(), RecordQueue::LockWait);
    if (newestLock.owns_lock() && entry.Record.Time >= row.NewestRecord.Time)
        row.NewestRecord = entry.Record;
    return element;
}

void InsertRecordsSorted(GlobalDataBlock& data, RecordQueue& queue,
                         std::span<const MeasurementRecord> records)
{
    {
        std::lock_guard g(data.RecordStore.Lock);
        // The filter step runs once for the elements linked together; an element that lands before its
        // machine's newest must see the list as it was when linked, so the step catches up first.
        std::vector<POSITION> added;
        added.reserve(records.size());
        for (const MeasurementRecord& r : records) {
            if (!RecordInsertable(r))
                continue;
            if (!newestOfMachine(data, r)) {
                acquisitionHooks().endWerteUmrechnen(data, added);
                added.clear();
            }
            added.push_back(linkRecord(data, r, 0.0f));
        }
        acquisitionHooks().endWerteUmrechnen(data, added);
    }
    std::unique_lock newestLock(queue.semaphore(), RecordQueue::LockWait);
    if (!newestLock.owns_lock())
        return;
    for (const MeasurementRecord& r : records) {
        MachineRow& row = data.MachineRows[r.Maschine];
        if (RecordInsertable(r) && r.Time >= row.NewestRecord.Time)
            row.NewestRecord = r;
    }
}

POSITION InsertRecordSorted(GlobalDataBlock& data, RecordListEntry entry)
{
    return InsertRecordSorted(data, InsertListe(), entry);
}
