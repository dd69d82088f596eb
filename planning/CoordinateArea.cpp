/*
 * Works out which geographic area the chosen coordinate system covers and which range of projected
 * coordinates belongs to it. The area comes from the list by way of a temporary
 * CoordSystemSelection; the range comes from sending sample points through the geodetic library
 * and widening the bounds in the KSN block. The diagonal is sampled first because its first point
 * starts the bounds, and the edges then only widen them.
 */
#include "planning/CoordinateArea.h"

#include "core/GeodeticLibrary.h"
#include "planning/CoordSystemList.h"
#include "planning/CoordSystemSelection.h"

#include <algorithm>

namespace {

constexpr int DiagonalSamples = 500;
constexpr int EdgeSteps = 500;

//! The bounds the samples widen; stops at a text answer.
class AreaSampler
{
public:
    AreaSampler(KSN& ksn, GeodeticLibrary& library) : mKsn(ksn), mLibrary(library) {}

    //! Transforms one sample; false once a text answer ended the sampling.
    bool sample(double lon, double lat, bool first)
    {
        double east = 0.0;
        double north = 0.0;
        QString text;
        // A point that cannot be transformed is passed over and the sampling goes on.
        if (!mLibrary.CoordTrans(lon, lat, KSN::GeographicSystem, KSN::GeographicDatum, east, north, text,
                                 mKsn.SystemNumber, mKsn.DatumNumber))
            return true;
        if (!text.isEmpty()) {
            mKsn.TextResult = 1;
            return false;
        }
        KsnProjArea& a = mKsn.ProjArea;
        // The first point replaces the bounds, which until then hold degrees and not projected
        // coordinates.
        if (first) {
            a = {east, east, north, north};
            return true;
        }
        a.EastMin = std::min(a.EastMin, east);
        a.EastMax = std::max(a.EastMax, east);
        a.NorthMin = std::min(a.NorthMin, north);
        a.NorthMax = std::max(a.NorthMax, north);
        return true;
    }

private:
    KSN& mKsn;
    GeodeticLibrary& mLibrary;
};

// The diagonal from the south-west corner towards the north-east one (that corner not included).
bool sampleDiagonal(AreaSampler& sampler, const KsnGeoArea& g)
{
    const double dx = (g.LonMax - g.LonMin) / DiagonalSamples;
    const double dy = (g.LatMax - g.LatMin) / DiagonalSamples;
    double x = g.LonMin;
    double y = g.LatMin;
    // For longitudes 6 to 12 the step is 0.012 and the last sample lies at 11.988.
    for (int i = 0; i < DiagonalSamples; ++i) {
        if (!sampler.sample(x, y, i == 0))
            return false;
        x += dx;
        y += dy;
    }
    return true;
}

// A projection's coordinates take their extremes on the area's edges, corners included.
bool sampleEdges(AreaSampler& sampler, const KsnGeoArea& g)
{
    for (int i = 0; i <= EdgeSteps; ++i) {
        const double t = static_cast<double>(i) / EdgeSteps;
        // Exact bounds at both ends, whatever the rounding of the steps.
        const double lon = i == EdgeSteps ? g.LonMax : g.LonMin + t * (g.LonMax - g.LonMin);
        const double lat = i == EdgeSteps ? g.LatMax : g.LatMin + t * (g.LatMax - g.LatMin);
        // One step serves all four edges, in the order south, north, west, east. With the diagonal
        // this makes at most 500 + 4 * 501 = 2504 library calls.
        if (!sampler.sample(lon, g.LatMin, false) || !sampler.sample(lon, g.LatMax, false) ||
            !sampler.sample(g.LonMin, lat, false) || !sampler.sample(g.LonMax, lat, false))
            return false;
    }
    return true;
}

} // namespace

void CalcCoordArea(KSN& ksn, GeodeticLibrary* library, const CoordSystemList& list)
{
    // Set first, so these defaults remain when the area text does not read.
    ksn.GeoArea = KsnGeoArea{};
    CoordSystemSelection selection(list);
    selection.ContinentIndex = ksn.ContinentIndex;
    selection.CountryIndex = ksn.CountryIndex;
    selection.SystemIndex = ksn.SystemIndex;
    selection.DatumIndex = ksn.DatumIndex;
    // Clamps only the selection's own indices; those in ksn stay as stored.
    selection.Open();
    if (const auto area = ParseAreaText(selection.AreaText()))
        ksn.GeoArea = *area;

    ksn.TextResult = 0;
    const KsnGeoArea& g = ksn.GeoArea;
    ksn.ProjArea = {g.LonMin, g.LonMax, g.LatMin, g.LatMax};
    if (!library || !library->available())
        return;
    AreaSampler sampler(ksn, *library);
    if (sampleDiagonal(sampler, g))
        sampleEdges(sampler, g);
    // Added after the sampling, so that the samples are compared without offsets. This also
    // happens when a text answer ended the sampling early.
    ksn.ProjArea.EastMin += ksn.OffsetEast;
    ksn.ProjArea.EastMax += ksn.OffsetEast;
    ksn.ProjArea.NorthMin += ksn.OffsetNorth;
    ksn.ProjArea.NorthMax += ksn.OffsetNorth;
}
