#pragma once

#include "core/CalibrationRecord.h"
#include "export/PrintPageList.h"

#include <cstdint>
#include <vector>

class QPainter;
struct GlobalDataBlock;

/** \file
 * The calibration pages of a printout: one per layer that has usable
 * calibration points and per end value measured with ZSW. A page documents
 * the layer's calibration file (not the dialog): layer and method, the
 * points with their ZSW and reference values, the line with its
 * correlation and date, a scatter chart of the points with the line, and
 * the calibration's conditions with its comment. GUI thread.
 */

/** \brief The measuring points that belong on a layer's calibration pages, in list order.
 *
 * Calibration points of the layer that are active and were taken under the
 * conditions of the layer's calibration (its file read over the default
 * record). Returns 0 when there are none, else the number of end values
 * whose source channel is ZSW (the layer's page count).
 */
int32_t SelectCalibrationPoints(const GlobalDataBlock& data, std::vector<int>& points, int layer,
                                const CalibrationDefaults& defaults);

/** \brief The end values (0 to 9) whose source channel is ZSW: one calibration page each. */
std::vector<int32_t> CalibrationEndValues(const GlobalDataBlock& data);

/** \brief The layers (0 to the layer count - 1) that get calibration pages, in order. */
std::vector<int32_t> CalibrationLayers(const GlobalDataBlock& data, const CalibrationDefaults& defaults);

/** \brief Draws the calibration page of an entry of kind 32 into its content rectangle. */
void PrintCalibrationBlock(QPainter& painter, const PrintPageEntry& page, const GlobalDataBlock& data,
                           const CalibrationDefaults& defaults);
