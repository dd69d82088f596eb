#pragma once

#include <cstdint>
#include <vector>

struct GeolineSnapshot;
struct MeasurementRecord;

/** \brief A point of the plane frame: east and north in metres around the position asked for, and a height.
 */
struct PlanePoint
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

/** \brief The height at (x, y) of the plane through three points.
 *
 * Two of the three differences between the points that span the plan are
 * chosen (exact comparisons); points on one straight line in plan, or
 * coinciding, give the mean of their heights.
 */
double PlaneHeight(double x, double y, const PlanePoint& p1, const PlanePoint& p2, const PlanePoint& p3);

/** \brief The longitude and latitude of the three geoline points a design height used. */
struct DesignHeightPoints
{
    double LongitudeA = 0.0, LatitudeA = 0.0;
    double LongitudeB = 0.0, LatitudeB = 0.0;
    double LongitudeC = 0.0, LatitudeC = 0.0;
};

/** \brief The per-machine cache of the nearest stations: per machine, per geoline a station index (-1 none).
 */
using DesignHeightCache = std::vector<std::vector<int32_t>>;

/** \brief The design height (metres) at a position: the plane through the nearest station's first point,
 * its second point and the nearer neighbouring station's first point.
 *
 * Every station of every geoline with at least two stations counts, at any
 * distance; ties keep the earlier station and geoline. 0 without geolines
 * (then `points` stays as it was). Any thread; reads only the snapshot.
 */
double DesignHeightAt(const GeolineSnapshot& geolines, double longitude, double latitude,
                      DesignHeightPoints* points = nullptr);

/** \brief The same for a record, with the nearest stations remembered per machine.
 *
 * Along a track the nearest station moves by at most one station per
 * record: a joined record compares only the neighbours of the station found
 * for its machine's previous record; a record that starts a track (link
 * bits 00), a new machine count or a new number of geolines starts a full
 * scan. `machineCount` is the machine table's count. The cache belongs to
 * the one thread that calls this (the render thread).
 */
double DesignHeightAt(const GeolineSnapshot& geolines, const MeasurementRecord& record, int machineCount,
                      DesignHeightCache& cache);
