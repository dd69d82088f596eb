/*
 * Finds a height by choosing the geoline station closest to a position and evaluating a plane
 * there. Distances are measured in a flat frame centred on the position, so the plane is asked for
 * its height at the origin. One entry point scans the stations of the usable lines; the other
 * keeps a station index per machine and line and moves it by at most one station per call. Both
 * then go through heightAtStation and PlaneHeight.
 */
#include "planning/DesignHeight.h"

#include "core/MeasurementRecord.h"
#include "core/WindowTransform.h"
#include "planning/GeolineSet.h"

#include <cmath>

namespace {

// The plane frame around one position.
struct Frame
{
    double Longitude;
    double Latitude;
    double M; //!< metres per degree of longitude

    Frame(double lon, double lat)
        : Longitude(lon), Latitude(lat), M(std::cos(lat * RadiansPerDegree) * MetresPerDegreeLatitude)
    {
    }
    PlanePoint of(const GeolinePoint& p) const
    {
        return {LongitudeStep(p.Longitude, Longitude) * M, (p.Latitude - Latitude) * MetresPerDegreeLatitude,
                static_cast<double>(p.Height)};
    }
    double distance2(const GeolineStation& s) const
    {
        // An empty station or a NaN distance counts as infinitely far: a NaN kept as the best
        // value would lose no comparison and block nearer stations.
        if (s.Points.empty())
            return HUGE_VAL;
        const PlanePoint q = of(s.Points[0]);
        const double d = q.X * q.X + q.Y * q.Y;
        return std::isnan(d) ? HUGE_VAL : d;
    }
};

bool counts(const GeolineDescription& d)
{
    return d.Stations.size() >= 2;
}

int nearestByScan(const GeolineDescription& d, const Frame& f, double& best)
{
    int index = 0;
    best = f.distance2(d.Stations[0]);
    for (std::size_t i = 1; i < d.Stations.size(); ++i) {
        const double dist = f.distance2(d.Stations[i]);
        if (dist < best) {
            best = dist;
            index = static_cast<int>(i);
        }
    }
    return index;
}

double heightAtStation(const GeolineDescription& d, int s, const Frame& f, DesignHeightPoints* points)
{
    const std::vector<GeolineStation>& st = d.Stations;
    const int last = static_cast<int>(st.size()) - 1;
    int neighbour = 0;
    // Needs two stations or more, which counts() ensures; otherwise index 1 would not exist.
    // Equally distant neighbours give s + 1.
    if (s == 0)
        neighbour = 1;
    else if (s == last)
        neighbour = s - 1;
    else
        neighbour = f.distance2(st[static_cast<std::size_t>(s - 1)]) <
                            f.distance2(st[static_cast<std::size_t>(s + 1)])
                        ? s - 1
                        : s + 1;
    const GeolineStation& here = st[static_cast<std::size_t>(s)];
    if (here.Points.empty() || st[static_cast<std::size_t>(neighbour)].Points.empty())
        return 0.0;
    const GeolinePoint& a = here.Points[0];
    // A station with one point uses it twice, which leaves no plane, so PlaneHeight returns the
    // mean: heights 10, 10 and 13 give 11.
    const GeolinePoint& b = here.Points.size() > 1 ? here.Points[1] : here.Points[0];
    const GeolinePoint& c = st[static_cast<std::size_t>(neighbour)].Points[0];
    if (points) {
        *points = {a.Longitude, a.Latitude, b.Longitude, b.Latitude, c.Longitude, c.Latitude};
    }
    return PlaneHeight(0.0, 0.0, f.of(a), f.of(b), f.of(c));
}

bool usable(const GeolineDescription& d)
{
    return counts(d);
}

} // namespace

double PlaneHeight(double x, double y, const PlanePoint& p1, const PlanePoint& p2, const PlanePoint& p3)
{
    const PlanePoint d12{p1.X - p2.X, p1.Y - p2.Y, p1.Z - p2.Z};
    const PlanePoint d23{p2.X - p3.X, p2.Y - p3.Y, p2.Z - p3.Z};
    const PlanePoint d13{p1.X - p3.X, p1.Y - p3.Y, p1.Z - p3.Z};
    const PlanePoint* a = nullptr;
    const PlanePoint* b = nullptr;
    // The pair is picked so that a->X and b->Y are not zero, because q is found by dividing by
    // b->Y.
    if (d12.X != 0.0 && (d23.Y != 0.0 || d13.Y != 0.0)) {
        a = &d12;
        b = d23.Y != 0.0 ? &d23 : &d13;
    } else if (d23.X != 0.0 && (d12.Y != 0.0 || d13.Y != 0.0)) {
        a = &d23;
        b = d12.Y != 0.0 ? &d12 : &d13;
    } else if (d13.X != 0.0 && (d12.Y != 0.0 || d23.Y != 0.0)) {
        a = &d13;
        b = d12.Y != 0.0 ? &d12 : &d23;
    }
    // The determinant is zero when the points lie on one line in plan. Otherwise p and q are the
    // slopes east and north: (0,0,10), (4,0,12), (0,5,15) give p = 0.5, q = 1, r = 10, so the
    // height at (2,1) is 12.
    if (a && a->X * b->Y != b->X * a->Y) {
        const double p = (a->Z * b->Y - b->Z * a->Y) / (a->X * b->Y - b->X * a->Y);
        const double q = (b->Z - p * b->X) / b->Y;
        const double r = p1.Z - p * p1.X - q * p1.Y;
        return p * x + q * y + r;
    }
    return (p1.Z + p2.Z + p3.Z) / 3.0;
}

double DesignHeightAt(const GeolineSnapshot& geolines, double longitude, double latitude,
                      DesignHeightPoints* points)
{
    const Frame f(longitude, latitude);
    const GeolineDescription* bestLine = nullptr;
    int bestStation = 0;
    double best = 0.0;
    for (const GeolineDescription& d : geolines.Lines) {
        if (!usable(d))
            continue;
        double dist = 0.0;
        const int s = nearestByScan(d, f, dist);
        // The first usable line is taken even at infinite distance, so best holds a real value
        // before it is compared.
        if (!bestLine || dist < best) {
            bestLine = &d;
            bestStation = s;
            best = dist;
        }
    }
    return bestLine ? heightAtStation(*bestLine, bestStation, f, points) : 0.0;
}

double DesignHeightAt(const GeolineSnapshot& geolines, const MeasurementRecord& record, int machineCount,
                      DesignHeightCache& cache)
{
    if (geolines.Lines.empty())
        return 0.0;
    const std::size_t machines = static_cast<std::size_t>(std::max(machineCount, 0));
    if (cache.size() != machines) {
        cache.clear();
        cache.resize(machines);
    }
    // A machine number outside the table has no cache row, so it gets the full scan.
    if (record.Maschine >= cache.size())
        return DesignHeightAt(geolines, record.Longitude, record.Latitude);
    std::vector<int32_t>& entry = cache[record.Maschine];
    const bool joined = (record.DatenStatus & RecordStatus::JoinMask) != 0;
    if (entry.size() != geolines.Lines.size() || !joined)
        entry.assign(geolines.Lines.size(), -1);

    const Frame f(record.Longitude, record.Latitude);
    const GeolineDescription* bestLine = nullptr;
    int bestStation = 0;
    double best = 0.0;
    for (std::size_t g = 0; g < geolines.Lines.size(); ++g) {
        const GeolineDescription& d = geolines.Lines[g];
        if (!usable(d))
            continue;
        const int last = static_cast<int>(d.Stations.size()) - 1;
        int32_t& i = entry[g];
        double dist = 0.0;
        // Besides -1, this catches an index beyond the end of a line that now has fewer stations.
        if (i < 0 || i > last) {
            i = nearestByScan(d, f, dist);
        } else {
            dist = f.distance2(d.Stations[static_cast<std::size_t>(i)]);
            auto tryStation = [&](int k) {
                const double dk = f.distance2(d.Stations[static_cast<std::size_t>(k)]);
                if (dk < dist) {
                    dist = dk;
                    i = k;
                }
            };
            // tryStation changes i, so the start is copied. From 5, if station 4 is nearer, i + 1
            // would test 5 again instead of 6.
            const int start = i;
            if (start == 0) {
                tryStation(1);
            } else if (start == last) {
                tryStation(last - 1);
            } else {
                tryStation(start - 1);
                tryStation(start + 1);
            }
        }
        if (!bestLine || dist < best) {
            bestLine = &d;
            bestStation = i;
            best = dist;
        }
    }
    return bestLine ? heightAtStation(*bestLine, bestStation, f, nullptr) : 0.0;
}
