#pragma once

#include <QString>

struct MeasurementRecord;

/** \brief One line of the data section of the project text export: the column header, or a record's raw
 * fields.
 *
 * Without a record the header line comes back; with one, its line: date and
 * time from the packed time, position as "%.15G", altitude with three
 * decimals, the status word, the machine, soil and layer bytes, the eleven
 * measured values in their stored units and the meter status word in
 * upper-case hexadecimal. Both end with CR LF. No side effects; any thread.
 */
QString WriteCsvRow(const MeasurementRecord* record);
