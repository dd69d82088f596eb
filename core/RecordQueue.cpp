/*
 * Passes measurement records from several producers to one consumer through a list guarded by one
 * bounded-wait lock, which also guards the newest record of every machine row. Appending changes
 * the list first and then publishes its size in an atomic count, so an empty queue is noticed
 * without locking. Taking removes the head under the lock but processes it after release; a second
 * count covers that gap.
 */
#include "core/RecordQueue.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"

RecordQueue::RecordQueue() : mList(10000) {}

// True leaves the semaphore held: the caller must release it, by adopting it in a guard or by
// hand. After false it must not touch the list or the newest records.
bool RecordQueue::lock(const char* caller)
{
    if (mSemaphore.try_lock_for(LockWait))
        return true;
    WriteExceptLog(QByteArray(caller) + ": wait for \"" + SemaphoreName + "\" timed out\r\n");
    return false;
}

bool RecordQueue::PutRecord(GlobalDataBlock& data, const MeasurementRecord& record, int maxQueued)
{
    if (!lock("PutRecord"))
        return false;
    // Given back also when a new block of nodes cannot be had: a lock kept by a failed append would stop
    // every later record.
    std::lock_guard held(mSemaphore, std::adopt_lock);
    // Tested under the lock, so two producers cannot both take the last place: with a limit of 3
    // and 2 queued, one append succeeds and the next is refused.
    if (mList.GetCount() >= maxQueued)
        return false;
    mList.AddTail(record);
    mCount.store(mList.GetCount(), std::memory_order_release);
    // Set last, so a failed append leaves the earlier newest record in place. Times are not
    // compared here, unlike in PutPartnerRecord.
    data.MachineRows[record.Maschine].NewestRecord = record;
    return true;
}

RecordQueue::PartnerPut RecordQueue::PutPartnerRecord(GlobalDataBlock& data, const MeasurementRecord& record,
                                                      const QString& drumName, int maxQueued)
{
    if (!lock("PutRecord"))
        return PartnerPut::Refused;
    std::lock_guard held(mSemaphore, std::adopt_lock); // given back also when the append throws
    // The table changes only under this lock: what it says now holds until the record is queued.
    const uint8_t m = record.Maschine;
    PartnerPut put = PartnerPut::Refused;
    if (m < data.MachineCount.load() && data.Machines[m].DrumName == drumName) {
        MeasurementRecord& newest = data.MachineRows[m].NewestRecord;
        // An equal time counts as not newer, so a partner's record sent twice is queued once.
        if (!(record.Time > newest.Time)) {
            put = PartnerPut::NotNewer;
        } else if (mList.GetCount() < maxQueued) {
            mList.AddTail(record);
            mCount.store(mList.GetCount(), std::memory_order_release);
            newest = record;
            put = PartnerPut::Queued;
        }
    }
    return put;
}

bool RecordQueue::takeHead(MeasurementRecord& out)
{
    return takeHead(out, false);
}

bool RecordQueue::takeHead(MeasurementRecord& out, bool inHand)
{
    if (isEmpty())
        return false;
    if (!lock("TakeRecord"))
        return false;
    bool taken = false;
    if (!mList.IsEmpty()) {
        const POSITION head = mList.GetHeadPosition();
        out = mList.GetAt(head);
        mList.RemoveAt(head);
        // Counted before the lock is given up: a holder of the lock never sees the record in neither place.
        if (inHand)
            mInHand.fetch_add(1, std::memory_order_acq_rel);
        // Lowered only after the in-hand count is raised: settled() reads this count first and so
        // cannot miss the record between the two.
        mCount.store(mList.GetCount(), std::memory_order_release);
        taken = true;
    }
    mSemaphore.unlock();
    return taken;
}

POSITION RecordQueue::TakeRecord(const std::function<POSITION(const MeasurementRecord&)>& process)
{
    MeasurementRecord record{};
    if (!takeHead(record, true))
        return 0;
    // The destructor lowers the count on every way out, also when process throws or a record
    // without a time is skipped.
    struct InHand
    {
        std::atomic<int>& count;
        ~InHand() { count.fetch_sub(1, std::memory_order_acq_rel); }
    } inHand{mInHand};
    if (record.Time > 0 && process)
        return process(record);
    return 0;
}

void RecordQueue::clear()
{
    // Waits without a time limit, unlike lock(). Newest records and the in-hand count stay as they
    // are.
    std::lock_guard g(mSemaphore);
    mList.RemoveAll();
    mCount.store(0, std::memory_order_release);
}

MeasurementRecord RecordQueue::newestRecord(const GlobalDataBlock& data, int machine)
{
    MeasurementRecord r{};
    if (machine < 0 || machine >= GlobalDataBlock::MaxMachines || !lock("NewestRecord"))
        return r;
    r = data.MachineRows[static_cast<std::size_t>(machine)].NewestRecord;
    mSemaphore.unlock();
    return r;
}

bool RecordQueue::setNewestRecord(GlobalDataBlock& data, const MeasurementRecord& record)
{
    if (!lock("NewestRecord"))
        return false;
    data.MachineRows[record.Maschine].NewestRecord = record;
    mSemaphore.unlock();
    return true;
}

RecordQueue& InsertListe()
{
    static RecordQueue queue;
    return queue;
}
