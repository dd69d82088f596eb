#pragma once

#include "platform/OleDateTime.h"

#include <array>
#include <cstdint>
#include <vector>

/** \brief The display filter: which records the map windows paint.
 *
 * Held by the main view as its member `Filter` and edited by the filter
 * dialog on a copy; not stored in any file. The record insert on the render
 * thread reads it and the record processing moves its end time, both under
 * the record-list lock; the GUI thread changes it only under that lock.
 */
struct FilterSettings
{
    int32_t FilterActive = 0;          //!< 1 while the filter is on
    int32_t DirectionFilter = 0;       //!< 0 any, 1 forward (direction bit clear), 2 backward
    std::vector<uint8_t> LayerShown;   //!< one byte per layer of the project, 1 shown
    std::vector<uint8_t> MachineShown; //!< one byte per machine-table entry, 1 shown
    float AltitudeFrom = -10000.0f;    //!< m
    float AltitudeTo = 10000.0f;       //!< m
    platform::OleDateTime TimeFrom;    //!< earliest record time shown (meter time)
    platform::OleDateTime TimeTo;      //!< latest record time shown; not applied while recording
    std::array<int32_t, 4> VibrationShown{1, 1, 1, 1}; //!< compaction modes 1 to 4
    int32_t VibrationShownMode0 = 0;                   //!< compaction mode 0
    int32_t JumpFilter = 0;                            //!< 0 any, 1 only with the jump bit, 2 only without it
    float TemperatureFrom = -273.0f;                   //!< degrees Celsius
    float TemperatureTo = 1000.0f;                     //!< degrees Celsius

    /** \brief The start-up values: everything shown but mode 0, times from 100 days before to 10 days after
     * `start`. */
    static FilterSettings defaults(const platform::OleDateTime& start);

    /** \brief Whether compaction mode m (0 to 7) is shown; modes 5 to 7 never are. */
    bool modeShown(int mode) const;
};
