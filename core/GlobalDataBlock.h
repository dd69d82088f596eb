#pragma once

#include "core/AlternativeValue.h"
#include "core/LayerEntry.h"
#include "core/LegendPalette.h"
#include "core/MachineTable.h"
#include "core/MeasuringPointList.h"
#include "core/MyListForData.h"
#include "core/ProjectSettings.h"
#include "texts/Units.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

/** \brief The extent of the shown records, the replay state and the time-ordered record list. */
struct RecordStore
{
    RecordStore() : Records(MyListForData<RecordListEntry>::nodesPerLargePage()) {}
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    double MinLatitude = 0.0;
    double MaxLatitude = 0.0;
    double MinLongitude = 0.0;
    double MaxLongitude = 0.0;
    int32_t ExtentValid = 0;                //!< 1 once the bounds hold a record's position
    std::atomic<int32_t> ReplayActive{0};   //!< non-zero while the replay dialog runs
    std::atomic<int32_t> ReplayCursor{0};   //!< index limit of the replay
    MyListForData<RecordListEntry> Records; //!< every record of the project, ordered by time

    /** \brief The record-list lock: guards `Records` and the machines' position lists.
     *
     * Held by the insert (render thread, or the GUI thread while loading),
     * by deletion and clearing, and by the peer server while it collects a
     * machine's records. Recursive so that a holder may call helpers that
     * take it again.
     */
    mutable std::recursive_mutex Lock;

    /** \brief True for a position that can widen the extent: one that is no number or lies off the globe (a
     * damaged file) would make the whole extent no number or too large to show or count. */
    static bool onGlobe(double latitude, double longitude)
    {
        return std::abs(latitude) <= 90.0 && std::abs(longitude) <= 180.0;
    }

    /** \brief Widens the extent by one position (the first position sets all four bounds). */
    void widenExtent(double latitude, double longitude)
    {
        if (!ExtentValid) {
            MinLatitude = MaxLatitude = latitude;
            MinLongitude = MaxLongitude = longitude;
            ExtentValid = 1;
            return;
        }
        if (latitude < MinLatitude)
            MinLatitude = latitude;
        if (latitude > MaxLatitude)
            MaxLatitude = latitude;
        if (longitude < MinLongitude)
            MinLongitude = longitude;
        if (longitude > MaxLongitude)
            MaxLongitude = longitude;
    }
};

/** \brief The program's one project record: the open job site and section with all their data.
 *
 * One program-wide instance (`globalData()`); the new-project command builds
 * temporary ones of its own. Plain values start at zero and empty; the
 * project defaults give them their values. The block takes no lock of its
 * own: the record list has `RecordStore::Lock`, the queue its own lock.
 */
struct GlobalDataBlock
{
    GlobalDataBlock() = default;
    GlobalDataBlock(const GlobalDataBlock&) = delete;
    GlobalDataBlock& operator=(const GlobalDataBlock&) = delete;

    static constexpr int MaxMachines = 256;
    static constexpr int MaxLayers = 256;

    QString SiteFolder;  //!< full path of the open job site, no trailing separator; empty when none
    QString SectionName; //!< project file name without extension
    QString ProjectComment;
    QString ProjectVersion;
    QString ReceiverMachine; //!< chassis number the serial receiver currently hears
    std::array<QString, 3> PrintFooterLines;
    ::UnitTexts UnitTexts; //!< unit abbreviations
    ::UnitFlags UnitFlags; //!< unit systems per quantity
    QString ExportHost;    //!< target host of the online-export feed
    int32_t ExportPort = 0;
    QString ProjectKey; //!< 32 upper-case hexadecimal digits
    std::array<AlternativeValue, 10> AlternativeValues;
    std::array<LegendPalette, 20> LegendPalettes{};
    uint32_t UnknownValueColour = 0; //!< 0x00RRGGBB
    ProjectSettings SettingSlots;
    QStringList PartnerAddresses;
    //! The job site whose machine list was last read while the table could not be changed (its lock busy),
    //! and that list: the settings writer writes it in place of the table until a reading applies it. Empty
    //! when none. GUI thread.
    QString PendingMachinesSite;
    QStringList PendingMachineNames;
    std::atomic<uint8_t> MachineCount{0}; //!< used entries of Machines (entry 0 is the default machine)
    std::array<MachineEntry, MaxMachines> Machines;
    uint8_t LayerCount = 0; //!< used entries of Layers (entry 0 is the default layer)
    std::array<LayerEntry, MaxLayers> Layers;
    std::array<MachineRow, MaxMachines> MachineRows;
    MeasuringPointList MeasuringPoints; //!< changed whole on the GUI thread; other threads take snapshots
    //! Per map window, per machine, per geoline: the station nearest to that machine's previous record in
    //! that window's walk (-1 none). One per window, as each window walks the records on its own. Render
    //! thread only.
    std::array<std::vector<std::vector<int32_t>>, 2> DesignHeightCache;
    ::RecordStore RecordStore;
};

/** \brief The program's one project record. */
GlobalDataBlock& globalData();

/** \brief A copy of machine-table entry `index`; an empty entry when `index` is outside the table.
 *
 * Any thread. The serial receiver completes entries while other threads
 * read the table, and every writer of the table holds the record list's
 * lock: the copy is taken under it, so no string is read while it is
 * assigned. A reader that shows or stores an entry's strings takes them
 * through this or `MachineTableCopy`.
 */
MachineEntry MachineEntryAt(const GlobalDataBlock& data, int index);

/** \brief Copies of the used entries of the machine table, taken at once (see `MachineEntryAt`). */
std::vector<MachineEntry> MachineTableCopy(const GlobalDataBlock& data);

/** \brief A copy of the name of layer `index`; empty when `index` is outside the table.
 *
 * Any thread. The render thread names each record's layer in the online
 * export while the GUI thread changes the table (the layer dialog, a load,
 * the project reset); every writer of the table holds the record list's
 * lock, and the copy is taken under it (see `MachineEntryAt`).
 */
QString LayerNameAt(const GlobalDataBlock& data, int index);
