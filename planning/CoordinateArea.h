#pragma once

#include "core/KSN.h"

class GeodeticLibrary;
struct CoordSystemList;

/** \brief Fills the run-time part of `ksn`: its `GeoArea`, `TextResult` and `ProjArea`.
 *
 * `GeoArea` is the area text of the list entry at the block's indices (the
 * indices clamped as the coordinate-system dialog clamps them), or the
 * whole world when that text does not read. Without an available library
 * `ProjArea` equals `GeoArea` and `TextResult` is 0. With it the library
 * transforms samples of the area: 500 along the diagonal from the south-west
 * corner (the first one's result, when it succeeds, starts the bounds;
 * otherwise the geographic bounds do) and 501 along each edge, corners
 * included, which widen the bounds, so that a valid coordinate at a corner
 * of the area also transforms back. A sample answered with a text sets
 * `TextResult` and stops the sampling. The offsets are added to the bounds
 * at the end; the factors are not applied. The persistent part is not
 * changed. Up to about 2,500 library calls; GUI thread.
 */
void CalcCoordArea(KSN& ksn, GeodeticLibrary* library, const CoordSystemList& list);
