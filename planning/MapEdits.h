#pragma once

#include <QPointF>

#include <optional>

/** \brief The scale edit of a background map: the bitmap feature grabbed at the press lands at the release
 * point's distance from the map's reference point.
 *
 * `baseLongitude`, `baseLatitude` (degrees) and `basePixel` are the map's
 * reference point on the ground and in the bitmap; `grabbedPixel` is the
 * bitmap pixel under the press point and (`releaseLongitude`,
 * `releaseLatitude`) the release point. Returns the new bitmap pixels per
 * metre. A release on the reference point (no ground distance), a grab of
 * the reference pixel itself (no bitmap distance) or positions that are no
 * numbers give nothing: the edit is ignored and the map keeps its scale.
 */
std::optional<double> StretchedPixelsPerMetre(double baseLongitude, double baseLatitude, QPointF basePixel,
                                              QPointF grabbedPixel, double releaseLongitude,
                                              double releaseLatitude);
