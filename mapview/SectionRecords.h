#pragma once

#include <cstdint>
#include <vector>

struct GlobalDataBlock;
struct GraphicWindowState;

/** \brief The records whose footprint covers a point, one per pass, newest first.
 *
 * The footprints are rasterised at scale 1:25 around the point in the
 * geometry of `window` (its type, raster size and rotation); consecutive
 * records of one machine over the point count as one pass, represented by
 * the later record. `layer` >= 0 keeps only that layer's records. Takes the
 * record-list lock. GUI thread.
 */
std::vector<uint32_t> SectionRecordsAtPoint(const GlobalDataBlock& data, const GraphicWindowState& window,
                                            double displayPixelsPerMetre, double longitude, double latitude,
                                            int layer);
