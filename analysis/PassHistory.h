#pragma once

#include "core/MyListForData.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct GlobalDataBlock;
struct MeasuringPoint;
struct ModelRecord;

/** \brief The pass history of a measuring point: every recorded pass over it in its layer, oldest first, with
 * the compaction model's inputs and answer.
 *
 * The text body of a point in the measuring-point text report and in the
 * conversion of a position list. GUI thread: the model call shares the
 * library with the render thread through the binding's lock.
 */
struct PassHistory
{
    //! The record-list positions of the passes over (longitude, latitude) in one layer, newest first.
    std::function<std::vector<POSITION>(double longitude, double latitude, int layer)> RecordsAtPoint;
    //! One model call; 0 when field 20 was computed, else the failure (-1 without a library).
    std::function<int32_t(ModelRecord&)> CallModel;

    /** \brief The history text, ending with "\t\t<Ende>\r\n"; changes nothing. */
    QString Text(const MeasuringPoint& point, const GlobalDataBlock& data) const;
};
