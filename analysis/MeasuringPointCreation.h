#pragma once

#include "core/MeasuringPoint.h"
#include "core/MyListForData.h"

#include <QString>

#include <utility>
#include <vector>

struct GlobalDataBlock;
struct GraphicWindowState;
struct MeasurementRecord;

/** \brief How the capture, the manual entry and the map's context menu make a measuring point, and which
 * recorded pass lies under a place.
 *
 * Plain functions over the data block and a record; the callers take the
 * record-list lock for the records they hand in and the drawing lock for
 * the cell look-ups. GUI thread.
 */
namespace MeasuringPointCreation {

/** \brief "MP" and the number of points in the project + 1. */
QString DefaultName(const GlobalDataBlock& data);

/** \brief The new point of the manual entry: default name, information point, active, white label, the
 * current machine and layer (thickness and the degree behind the paver of that layer), direction forward,
 * time `nowDays`. */
MeasuringPoint ManualEntryPoint(const GlobalDataBlock& data, double nowDays);

/** \brief The point of a right click at a position: time `nowDays`, current machine and layer, not active;
 * with a pass under the cell, its altitude, machine, time, layer and roller values. */
MeasuringPoint ContextPoint(const GlobalDataBlock& data, double latitude, double longitude, double nowDays,
                            const MeasurementRecord* covering);

/** \brief The capture's "calibration point, last measurement": the pass's time, reference values (its end
 * values' source channels), machine and roller values; position, altitude and the machine sentence's values
 * stay. The kind becomes 1. */
void TakeLastMeasurement(MeasuringPoint& point, const GlobalDataBlock& data, const MeasurementRecord& record);

/** \brief The manual entry's values of a found pass: time, altitude, machine, layer, speed, frequency,
 * amplitude, ZSW, RMV and direction. */
void TakeRecordValues(MeasuringPoint& point, const MeasurementRecord& record);

/** \brief The record-list position that cell (x, y) of a map window last painted; 0 outside the raster, for
 * a chart window, or where no pass covered the cell. The caller holds the drawing lock. */
POSITION CellRecord(const GraphicWindowState& window, int x, int y);

/** \brief The last pass under a position: the left window's cell, else the right window's (charts skipped).
 * The caller holds the drawing lock. */
POSITION LastMeasurementAt(const GraphicWindowState& left, const GraphicWindowState& right, double latitude,
                           double longitude);

/** \brief The manual entry's "found" list: one entry per run of passes on one layer. */
struct LayerRuns
{
    std::vector<POSITION> Positions; //!< the newest pass of each run
    std::vector<int> Layers;         //!< the run's layer
    int Selected = -1;               //!< the (last) run on the current layer, else the first; -1 when empty
};

/** \brief Groups passes (newest first, each with its layer) into runs: a pass whose layer differs from the
 * run before starts a run (a first run on layer 0 does not). */
LayerRuns GroupPassesByLayer(const std::vector<std::pair<POSITION, int>>& passes, int currentLayer);

} // namespace MeasuringPointCreation
