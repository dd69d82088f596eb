#pragma once

#include "core/FilterSettings.h"
#include "core/MeasurementRecord.h"

#include <cstdint>
#include <functional>
#include <span>

struct GlobalDataBlock;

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
 * Called by the record-list insert for the elements it linked, in the order
 * it linked them, under the record-list lock: on the render thread while
 * records arrive, on the GUI thread while a project loads. For each: clears
 * bit 10, sets or clears the shown bit 9, widens the extent of the shown
 * records, then sets heading and link bits 11-12.
 */
void EndWerteUmrechnen(GlobalDataBlock& data, const FilterSettings& filter, std::span<const POSITION> added);

/** \brief `EndWerteUmrechnen` with `filter` (which must outlive it), as the record-list insert's hook. */
std::function<void(GlobalDataBlock&, std::span<const POSITION>)> FilterStepWith(const FilterSettings& filter);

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
