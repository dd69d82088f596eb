#pragma once

#include "core/MeasurementRecord.h"

struct GlobalDataBlock;
class RecordQueue;

/** \brief Horizontal distance in millimetres from a record to its machine's newest record.
 *
 * A machine without a newest record gives the minimum path difference plus 1,
 * so that the distance test passes. Reads the newest record under the
 * queue's lock. Any thread.
 */
float DistanceToLastRecord(GlobalDataBlock& data, RecordQueue& queue, const MeasurementRecord& record);

/** \brief Applies the storage conditions to a record of the serial receiver and queues it when it passes.
 *
 * Sets `Bodenart` 0 and `Schicht` to the current layer in place. A record
 * passes when it is newer than its machine's newest record, compacts (mode
 * not 0, and 1 when only vibration is stored), has a position other than
 * 0/0 and lies at least the minimum path difference away. One that would
 * mean 100 km/h or more since the newest record is an outlier: it goes to
 * the rejected-records hook and is not queued. Returns true when queued.
 * Serial receiver thread.
 */
bool InsertWennSpeicherbediengungenErfuellt(GlobalDataBlock& data, RecordQueue& queue,
                                            MeasurementRecord& record);
