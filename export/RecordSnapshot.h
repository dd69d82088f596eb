#pragma once

#include "core/MeasurementRecord.h"

#include <cstdint>
#include <functional>
#include <vector>

struct GlobalDataBlock;

/** \brief A copy of the time-ordered record list, taken for one export run.
 *
 * The render thread may insert records (from partner PCs or the test mode)
 * while an export runs on the GUI thread. The copy is taken in chunks under
 * the record-list lock, so the export never reads a half-linked list and
 * the render thread waits at most for one chunk; what arrives after a chunk
 * was copied is simply not part of this export. Each entry also knows the
 * index (in this copy) of its machine's previous record, which the cell
 * evaluations need for joined footprints.
 */
class RecordSnapshot
{
public:
    //! One copied element and its machine's previous record.
    struct Item
    {
        RecordListEntry Entry;
        int32_t Previous = -1; //!< index of the machine's previous record in this copy; -1 when none
    };

    //! Records copied per hold of the record-list lock.
    static constexpr int ChunkSize = 16384;

    RecordSnapshot() = default;

    /** \brief Copies the record list of `data` from its head. GUI thread.
     *
     * `between` runs after each chunk with the lock released (the dialogs
     * dispatch waiting messages there); it may be empty.
     */
    static RecordSnapshot take(const GlobalDataBlock& data, const std::function<void()>& between = {});

    /** \brief A copy of plain entries in list order, each joined to its machine's previous entry (for tests
     * and benchmarks that build records without a list). */
    static RecordSnapshot fromEntries(const std::vector<RecordListEntry>& entries);

    int count() const { return static_cast<int>(mItems.size()); }
    bool isEmpty() const { return mItems.empty(); }
    const Item& at(int i) const { return mItems[static_cast<std::size_t>(i)]; }
    const MeasurementRecord& record(int i) const { return at(i).Entry.Record; }
    const std::vector<Item>& items() const { return mItems; }

private:
    std::vector<Item> mItems;
};
