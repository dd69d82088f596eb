#pragma once

#include "acquisition/MeasurementRecord.h"
#include "platform/OleDateTime.h"

#include <array>
#include <cstdint>
#include <vector>

struct GlobalDataBlock;

/** \brief The display filter: which records the map windows paint.
 *
 * Held by the main view as its member `Filter` and edited by the filter
 * dialog; not stored in any file. The GUI thread writes it while the render
 * thread is paused; the record insert reads it.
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

/** \brief What the filter test reads besides the filter and the record. */
struct FilterContext
{
    bool BarsShown = true;  //!< menu, toolbar and status bar shown: the filter applies only then
    bool Recording = false; //!< while recording the end time is not applied
    int32_t CurrentLayer = 0;
    int32_t LayerCount = 0;   //!< layers of the project; a record on a layer beyond is never shown
    int32_t MachineCount = 0; //!< machine-table entries; a record of a machine beyond is never shown
};

/** \brief The filter context of the running program: bars, recording, current layer and table sizes. */
FilterContext CurrentFilterContext(const GlobalDataBlock& data);

/** \brief Whether a record passes the filter (with the filter off: whether it lies on the current layer).
 *
 * Layer or machine indices beyond the project's tables, or beyond the
 * filter's shown arrays while the filter is on, count as hidden.
 */
bool RecordPassesFilter(const FilterSettings& filter, const MeasurementRecord& r,
                        const FilterContext& context);

/** \brief The per-record step at insertion: filter test, shown bit, record extent, heading and link bits.
 *
 * Called by the record-list insert for every inserted element, under the
 * record-list lock: on the render thread while records arrive, on the GUI
 * thread while a project loads. Clears bit 10, sets or clears the shown bit
 * 9, widens the extent of the shown records, then sets heading and link bits
 * 11-12.
 */
void EndWerteUmrechnen(GlobalDataBlock& data, const FilterSettings& filter, POSITION pos);

/** \brief Refilters every element of the record list from head to tail and rebuilds the extent.
 *
 * GUI thread. Sets `RenderPause` first; the view then applies the unit
 * texts and gives both windows their views again, which rebuilds them and
 * ends the pause. Headings, link bits and bit 10 stay as they are. Takes the
 * record-list lock.
 */
void ApplyFilterToAll(GlobalDataBlock& data, const FilterSettings& filter);

/** \brief While recording with the filter on, moves the end time forward to a newer processed record. */
void ExtendFilterEndTime(FilterSettings& filter, PackedTime recordTime);
