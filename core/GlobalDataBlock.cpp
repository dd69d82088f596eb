/*
 * Provides the program-wide project record and hands out copies of its table entries, taken under
 * the record-list lock so that they stay valid after it is released.
 */
#include "core/GlobalDataBlock.h"

GlobalDataBlock& globalData()
{
    // Built on first use and kept until the process ends, after every thread is gone.
    static auto* block = new GlobalDataBlock;
    return *block;
}

MachineEntry MachineEntryAt(const GlobalDataBlock& data, int index)
{
    std::lock_guard lock(data.RecordStore.Lock);
    if (index < 0 || index >= data.MachineCount.load())
        return {};
    return data.Machines[static_cast<std::size_t>(index)];
}

std::vector<MachineEntry> MachineTableCopy(const GlobalDataBlock& data)
{
    std::lock_guard lock(data.RecordStore.Lock);
    // Read under the lock, so the count and the entries copied belong to the same state of the
    // table.
    const int count = data.MachineCount.load();
    return {data.Machines.begin(), data.Machines.begin() + count};
}

QString LayerNameAt(const GlobalDataBlock& data, int index)
{
    std::lock_guard lock(data.RecordStore.Lock);
    if (index < 0 || index >= data.LayerCount)
        return {};
    return data.Layers[static_cast<std::size_t>(index)].Name;
}
