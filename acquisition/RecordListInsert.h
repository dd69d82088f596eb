#pragma once

#include "core/MeasurementRecord.h"

#include <span>

struct GlobalDataBlock;
class RecordQueue;

/** \brief Inserts a record into the time-ordered record list and its machine's position list.
 *
 * Records with equal times keep their insertion order. Rejects (returns 0) a
 * record without a time or with a latitude outside -90 to 90 or a longitude
 * outside -180 to 180. Links the element under the record-list lock, notes
 * it as the machine's last inserted element, runs the display filter step
 * (`AcquisitionHooks::endWerteUmrechnen`) on it under the same lock, and
 * then, under the queue's lock, makes it the machine's newest record when it
 * is not older. Returns the new element's position. Render thread, or the
 * GUI thread while a project is loaded.
 */
POSITION InsertRecordSorted(GlobalDataBlock& data, RecordQueue& queue, RecordListEntry entry);

/** \brief As above with the program's record queue. */
POSITION InsertRecordSorted(GlobalDataBlock& data, RecordListEntry entry);

/** \brief True when `InsertRecordSorted` takes the record: it has a time and a position in range. */
inline bool RecordInsertable(const MeasurementRecord& r)
{
    return r.Time > 0 && r.Latitude >= -90.0 && r.Latitude <= 90.0 && r.Longitude >= -180.0 &&
           r.Longitude <= 180.0;
}

/** \brief Inserts records one after the other as `InsertRecordSorted` does, taking each lock once for all.
 *
 * Records that are not insertable are passed over. For loading many records at once.
 */
void InsertRecordsSorted(GlobalDataBlock& data, RecordQueue& queue,
                         std::span<const MeasurementRecord> records);
