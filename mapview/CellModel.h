#pragma once

#include "core/MeasurementRecord.h"
#include "core/ModelRecord.h"
#include "mapview/PriorityTable.h"

#include <array>
#include <cstdint>
#include <functional>

struct GlobalDataBlock;
struct GraphicWindowState;

/** \brief Calls the compaction model with a record: 0 when it computed field 20, -1 when no library is
 * loaded.
 *
 * Stands for the model binding's call, which holds the model lock.
 */
using ModelCallFn = std::function<int(ModelRecord&)>;

/** \brief The calibrated value of end value j (0 to 9) of a record; false when it has none.
 *
 * By default the record-channel accessor with the cooling prognosis.
 */
using CalibratedValueFn = std::function<bool(const GlobalDataBlock& data, const MeasurementRecord& record,
                                             int endValue, float& value)>;

/** \brief The design height in metres at a record's position (0 without geolines). Stands for the planning
 * code. */
using DesignHeightFn = std::function<double(const RecordListEntry& entry)>;

/** \brief Fills the model's inputs from a record (fields 2 to 17): its measured values, layer and machine.
 *
 * The degree before the pass (field 0) and the pass number (field 1) are
 * the caller's. The layer and machine indices are not checked: their tables
 * have 256 entries each.
 */
void FillModelRecord(ModelRecord& m, const GlobalDataBlock& data, const MeasurementRecord& r);

/** \brief 18 class counts of a histogram window. */
using HistogramCounts = std::array<int64_t, 18>;

/** \brief The cell model: writes records into the cells of a window, takes them back, and colours the cells.
 *
 * One instance belongs to the main view; it holds the model members that the
 * map windows use (`ModelInput`, `MeanPassesX100`) and the processing
 * priority table. Its functions run on the render thread while painting and
 * on the GUI thread for the histogram; they take no lock: the render pause
 * and `DrawingLock` keep the callers apart, and the record-list holder
 * serialises the list.
 */
class CellModel
{
public:
    CellModel();
    CellModel(const CellModel&) = delete; // the class count pointers may point into this object
    CellModel& operator=(const CellModel&) = delete;

    /** \brief Writes entry r into every cell of rows top to bottom - 1 inside the row bounds, by window type.
     *
     * An entry joined to its machine's previous record replaces that record's
     * pass in cells it painted last instead of adding one.
     */
    void MapBereichAusfuellen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                              const RecordListEntry& r);

    /** \brief Takes the previous record of r's machine back from the cells of the area that it painted last.
     */
    void MapBereichLoeschen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                            const RecordListEntry& r);

    /** \brief Paints the element at `pos` into a window: 1 when it painted an area, else 0.
     *
     * Skips records the filter hides and records outside the window's bounds;
     * an entry joined to an isolated predecessor first takes the predecessor's
     * disc back in front of its drum line.
     */
    int PaintRecord(GraphicWindowState& s, const GlobalDataBlock& data, POSITION pos);

    /** \brief Priority class 1 to 4 by this model's table. */
    int PriorityClass(int temperature, int passes, int compaction) const;

    ModelRecord ModelInput;     //!< the record of the map windows' model calls
    int32_t MeanPassesX100 = 0; //!< mean pass count x 100 of the area of the last model call
    PriorityTable Priority;     //!< processing-priority classification (a profile setting)

    ModelCallFn CallModel;             //!< default: no library (-1)
    CalibratedValueFn CalibratedValue; //!< default: the calibrated value with its prognosis
    //! When not 0, the local time (days) the default prognosis cools to instead of reading the clock each
    //! time
    double FixedNowDays = 0.0;
    DesignHeightFn DesignHeightAt; //!< default: 0 (no geolines)

    /** \brief The class counts of the histogram blocks of window 0 and window 1; point at the view's blocks.
     */
    std::array<HistogramCounts*, 2> ClassCounts{};

private:
    HistogramCounts mOwnCounts[2]{};
};
