#pragma once

struct GraphicWindowState;
struct MapBitmap;
struct MapGeoreference;

/** \brief Paints a background map into a map window's DIB, where it is still white.
 *
 * The bitmap corners under the window's bottom-left, bottom-right and
 * top-right pixels give a column and a row step; every window pixel that is
 * still white (0x00FFFFFF or above) samples one block of b + 1 by b + 1
 * bitmap pixels (b the bitmap pixels per window pixel, rounded up) with the
 * sampler of the bitmap's depth, clipped to the bitmap, and takes its first
 * non-white colour. White bitmap pixels are transparent, so a map never
 * covers what an earlier one painted, and the window's rotation and zoom
 * are followed through `PixelToWorld`. Nothing is read outside the bitmap
 * or written outside the DIB. The caller holds the drawing lock.
 */
void RenderBackgroundMap(GraphicWindowState& s, const MapBitmap& bitmap, const MapGeoreference& geo);
