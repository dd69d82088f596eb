#pragma once

#include "core/GraphicWindowState.h"
#include "mapview/CellModel.h"

#include <cstdint>

/** \brief What a pass fill added: cells that had no pass, and passes gained (a replaced pass gains none). */
struct PassFillCounts
{
    int64_t Covered = 0;
    int64_t PassSum = 0;
};

/** \brief The pass window's fill walk: record `own` adds its pass to the cells of rows from to to - 1.
 *
 * Each cell of a row between its bounds (held to 0 and `width`) gains one
 * pass, L1 takes L0 and L0 becomes `own`; a cell that `prev` (not 0)
 * covered last has prev's pass replaced instead and keeps its L1. L3 is
 * left as it is. The rows must lie inside the raster, `cells` holding
 * `width` cells per row, rows top-down.
 */
void AddPassToRows(Cell* cells, int width, const CellRows& rows, int from, int to, uint32_t own,
                   uint32_t prev, PassFillCounts& counts);

/** \brief The same walk one cell at a time: what `AddPassToRows` does where the processor has no vector
 * walk. */
void AddPassToRowsCellByCell(Cell* cells, int width, const CellRows& rows, int from, int to, uint32_t own,
                             uint32_t prev, PassFillCounts& counts);

/** \brief Whether `AddPassToRows` walks two cells at a time on this processor. */
bool PassFillIsVectorised();
