/*
 * Decides which measurement records are shown and stores the answer as a bit in each record. One
 * pure test serves two paths: newly inserted records are filtered as they arrive and get their
 * heading and link bits as well, while a changed filter runs over the whole list. Both paths hold
 * the record-list lock, take one context for the whole run and widen the map extent by the records
 * that pass.
 */
#include "mapview/DisplayFilter.h"

#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "mapview/Footprint.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

FilterContext CurrentFilterContext(const GlobalDataBlock& data)
{
    FilterContext c;
    c.BarsShown = sharedRuntime().BarsShown.load() != 0;
    c.Recording = sharedRuntime().Recording.load() != 0;
    c.CurrentLayer = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    c.LayerCount = data.LayerCount;
    c.MachineCount = data.MachineCount.load(std::memory_order_relaxed);
    return c;
}

bool RecordPassesFilter(const FilterSettings& filter, const MeasurementRecord& r,
                        const FilterContext& context)
{
    const int layer = r.Schicht;
    const int machine = r.Maschine;
    if (layer >= context.LayerCount || machine >= context.MachineCount)
        return false;

    // With the filter off or the bars hidden, the current layer alone decides and none of the
    // later tests run.
    if (!(context.BarsShown && filter.FilterActive))
        return layer == context.CurrentLayer;

    if (static_cast<std::size_t>(layer) >= filter.LayerShown.size() ||
        !filter.LayerShown[static_cast<std::size_t>(layer)])
        return false;
    if (static_cast<std::size_t>(machine) >= filter.MachineShown.size() ||
        !filter.MachineShown[static_cast<std::size_t>(machine)])
        return false;

    const float altitude = r.Altitude;
    // The negated form hides a record whose altitude is NaN; the temperature test works the same
    // way.
    if (!(filter.AltitudeFrom <= altitude && altitude <= filter.AltitudeTo))
        return false;

    const platform::OleDateTime time = RecordTime(r.Time);
    // An invalid time, in the record or as a limit, skips the comparison instead of hiding the
    // record.
    if (time.isValid() && filter.TimeFrom.isValid() && time < filter.TimeFrom)
        return false;
    if (!context.Recording && time.isValid() && filter.TimeTo.isValid() && filter.TimeTo < time)
        return false;

    // The record holds tenths of a degree: 235 is compared as 23.5.
    const float temperature = static_cast<float>(r.Temperatur * 0.1);
    if (!(filter.TemperatureFrom <= temperature && temperature <= filter.TemperatureTo))
        return false;

    const int direction = (r.DatenStatus & RecordStatus::Backward) ? 1 : 0;
    // 0 lets both directions pass, 1 only forward and 2 only backward records.
    if (filter.DirectionFilter != 0 && filter.DirectionFilter - 1 != direction)
        return false;

    const int mode = (r.DatenStatus & RecordStatus::CompactionModeMask) >> RecordStatus::CompactionModeShift;
    if (!filter.modeShown(mode))
        return false;

    const bool jump = (r.QlmStatus & 0x2u) != 0;
    // 1 keeps only records with the jump bit, 2 only those without it; other values do not filter.
    if (filter.JumpFilter == 1 && !jump)
        return false;
    if (filter.JumpFilter == 2 && jump)
        return false;
    return true;
}

namespace {

void filterOne(GlobalDataBlock& data, const FilterSettings& filter, const FilterContext& context,
               RecordListEntry& e)
{
    if (RecordPassesFilter(filter, e.Record, context)) {
        e.Record.DatenStatus = static_cast<uint16_t>(e.Record.DatenStatus | RecordStatus::Shown);
        const double latitude = e.Record.Latitude;
        const double longitude = e.Record.Longitude;
        // The extent only ever grows here. A position off the globe is left out of it, though its
        // record stays marked as shown.
        if (RecordStore::onGlobe(latitude, longitude))
            data.RecordStore.widenExtent(latitude, longitude);
    } else {
        e.Record.DatenStatus = static_cast<uint16_t>(e.Record.DatenStatus & ~RecordStatus::Shown);
    }
}

} // namespace

void EndWerteUmrechnen(GlobalDataBlock& data, const FilterSettings& filter, std::span<const POSITION> added)
{
    std::lock_guard lock(data.RecordStore.Lock);
    auto& records = data.RecordStore.Records;
    const FilterContext context = CurrentFilterContext(data);
    // Lives for the whole batch, because it carries each machine's last latitude and cosine on to
    // that machine's next record.
    HeadingSteps steps;
    for (const POSITION pos : added) {
        if (!records.isLinked(pos))
            continue;
        RecordListEntry& e = records.GetAt(pos);
        e.Record.DatenStatus = static_cast<uint16_t>(e.Record.DatenStatus & ~RecordStatus::FilterCleared);
        filterOne(data, filter, context, e);
        // Reads the link bits of the machine's preceding record, so the positions must be worked
        // through in the order they were linked.
        SetHeadingAndLinkBits(data, pos, steps);
    }
}

std::function<void(GlobalDataBlock&, std::span<const POSITION>)> FilterStepWith(const FilterSettings& filter)
{
    return [&filter](GlobalDataBlock& data, std::span<const POSITION> added) {
        EndWerteUmrechnen(data, filter, added);
    };
}

void ApplyFilterToAll(GlobalDataBlock& data, const FilterSettings& filter)
{
    // The pause is raised before the lock is requested.
    sharedRuntime().RenderPause.store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(data.RecordStore.Lock);
    // Without this reset the old extent would survive, since filtering can widen it but not shrink
    // it.
    data.RecordStore.ExtentValid = 0;
    const FilterContext context = CurrentFilterContext(data);
    auto& records = data.RecordStore.Records;
    for (POSITION p = records.GetHeadPosition(); p != 0;) {
        // `GetNext` returns the element at p and moves p on; p becomes 0 after the tail.
        RecordListEntry& e = records.GetNext(p);
        filterOne(data, filter, context, e);
    }
}

void ExtendFilterEndTime(FilterSettings& filter, PackedTime recordTime)
{
    if (!filter.FilterActive)
        return;
    const platform::OleDateTime t = RecordTime(recordTime);
    // An unset end time is replaced by the first valid record time. After that it only moves
    // forward: an end of 10:00 becomes 10:05 for a record of 10:05 but stays for one of 9:58.
    if (t.isValid() && (!filter.TimeTo.isValid() || filter.TimeTo < t))
        filter.TimeTo = t;
}
