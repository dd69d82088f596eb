// Geolines and design heights across the 180th meridian, where a few metres on the ground are a longitude
// step from about 180 to about -180.
#include "GeolineTestSupport.h"

#include "core/MeasurementRecord.h"
#include "planning/DesignHeight.h"
#include "planning/GeolineSet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geolinetest;

namespace {

constexpr double kMetresPerDegreeAtEquator = MetresPerDegreeLatitude;

/** The longitude `east` metres east of `lon0` on the equator, brought into -180 ... 180. */
double lonOn(double lon0, double east)
{
    double lon = lon0 + east / kMetresPerDegreeAtEquator;
    if (lon > 180.0)
        lon -= 360.0;
    return lon;
}

/** An axis going east along the equator through `lon0`, rising, each station with its side point 15 m south.
 */
GeolineDescription axisThrough(double lon0)
{
    GeolineDescription d;
    const double east[] = {-4.0, -1.0, 2.0, 5.0};
    const float height[] = {100.0f, 101.0f, 103.0f, 106.0f};
    for (int i = 0; i < 4; ++i) {
        GeolinePoint p;
        p.Longitude = lonOn(lon0, east[i]);
        p.Latitude = 0.0;
        p.Height = height[i];
        GeolinePoint side = p;
        side.Latitude = -15.0 / MetresPerDegreeLatitude;
        GeolineStation s;
        s.Name = QStringLiteral("S%1").arg(i);
        s.Points = {p, side};
        d.Stations.push_back(s);
    }
    return d;
}

GeolineSnapshot snapshotOf(GeolineDescription d)
{
    GeolineSnapshot s;
    s.Lines.push_back(std::move(d));
    return s;
}

MeasurementRecord recordOn(double lon0, double east, double north, bool joined)
{
    MeasurementRecord r{};
    r.Longitude = lonOn(lon0, east);
    r.Latitude = north / MetresPerDegreeLatitude;
    r.Maschine = 0;
    r.DatenStatus = joined ? static_cast<uint16_t>(2u << RecordStatus::JoinShift) : 0;
    return r;
}

/** Metres east of `lon0` on the equator, the short way round. */
double eastOf(double lon, double lon0)
{
    return std::remainder(lon - lon0, 360.0) * kMetresPerDegreeAtEquator;
}

} // namespace

TEST(GeolineDatelineTest, DesignHeightsAcrossTheDatelineAreThoseOfTheSameAxisElsewhere)
{
    // The same axis once about longitude 10 and once about 180, where its stations lie on both sides.
    const GeolineSnapshot home = snapshotOf(axisThrough(10.0));
    const GeolineSnapshot dateline = snapshotOf(axisThrough(180.0));
    ASSERT_GT(dateline.Lines[0].Stations[1].Points[0].Longitude, 179.0);
    ASSERT_LT(dateline.Lines[0].Stations[2].Points[0].Longitude, -179.0);

    struct Case
    {
        double East;
        double North;
    };
    const Case cases[] = {{-4.5, 0.0}, {-2.0, -3.0}, {-0.5, 1.0}, {0.3, -1.0},
                          {1.0, 0.0},  {3.7, 2.0},   {6.0, -5.0}};
    DesignHeightCache homeCache;
    DesignHeightCache datelineCache;
    bool joined = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "east " << c.East << ", north " << c.North);
        DesignHeightPoints a;
        DesignHeightPoints b;
        const MeasurementRecord r10 = recordOn(10.0, c.East, c.North, joined);
        const MeasurementRecord r180 = recordOn(180.0, c.East, c.North, joined);
        const double expected = DesignHeightAt(home, r10.Longitude, r10.Latitude, &a);
        EXPECT_NEAR(DesignHeightAt(dateline, r180.Longitude, r180.Latitude, &b), expected, 1e-6);
        // The same three points, on the ground.
        EXPECT_NEAR(eastOf(b.LongitudeA, 180.0), eastOf(a.LongitudeA, 10.0), 1e-6);
        EXPECT_NEAR(eastOf(b.LongitudeC, 180.0), eastOf(a.LongitudeC, 10.0), 1e-6);
        // The cached form walks along the track the same way.
        EXPECT_NEAR(DesignHeightAt(dateline, r180, 1, datelineCache), DesignHeightAt(home, r10, 1, homeCache),
                    1e-6);
        joined = true;
    }
}
