// Geolines and design heights across the 180th meridian, where a few metres on the ground are a longitude
// step from about 180 to about -180.
#include "GeolineTestSupport.h"
#include "support/TempHome.h"

#include "core/MeasurementRecord.h"
#include "planning/DesignHeight.h"
#include "planning/GeolineSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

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

namespace {

/** A column text in degrees of stations `east` metres along the equator from `lon0`. */
QString equatorText(double lon0, const std::vector<double>& east)
{
    QString text;
    for (std::size_t i = 0; i < east.size(); ++i)
        text += QStringLiteral("S%1 %2 0 %3\r\n").arg(i).arg(lonOn(lon0, east[i]), 0, 'f', 12).arg(100 + i);
    return text;
}

} // namespace

TEST(GeolineDatelineTest, AGeolineAcrossTheDatelineIsPlacedAsTheSameGeolineElsewhere)
{
    // Two stations 5 m apart: two interpolated stations between, side points 15 m right (south), wherever
    // the geoline lies.
    for (const double lon0 : {10.0, 180.0}) {
        SCOPED_TRACE(lon0);
        const GeolineDescription d = placedGeoline(equatorText(lon0, {-2.5, 2.5}));
        ASSERT_EQ(d.Stations.size(), 4u);
        for (std::size_t i = 0; i < d.Stations.size(); ++i) {
            SCOPED_TRACE(i);
            const GeolineStation& s = d.Stations[i];
            ASSERT_EQ(s.Points.size(), 2u);
            EXPECT_NEAR(eastOf(s.Points[0].Longitude, lon0), -2.5 + 5.0 * static_cast<double>(i) / 3.0, 1e-6);
            EXPECT_NEAR(eastOf(s.Points[1].Longitude, lon0), eastOf(s.Points[0].Longitude, lon0), 1e-6);
            EXPECT_NEAR(s.Points[1].Latitude * MetresPerDegreeLatitude, -15.0, 1e-6);
        }
        // An unturned file station keeps the longitude it was given.
        EXPECT_NEAR(d.Stations[3].Points[0].Longitude, lonOn(lon0, 2.5), 1e-9);
    }
}

TEST(GeolineDatelineTest, TurningAndMovingAcrossTheDatelineKeepsTheGeolinesShape)
{
    TempHome home;
    for (const double lon0 : {10.0, 180.0}) {
        SCOPED_TRACE(lon0);
        GeolineSet set(identityEnvironment());
        const QString path = home.file(QStringLiteral("A%1.hgl").arg(lon0));
        ASSERT_EQ(set.ParseGeoline(equatorText(lon0, {-2.5, 2.5}), path).Added, 1);
        // A quarter turn about the first station: the last goes 5 m north of it.
        set.RotateCurrent(std::numbers::pi / 2.0);
        const GeolineDescription& turned = set.at(0);
        EXPECT_NEAR(eastOf(turned.Stations[3].Points[0].Longitude, lon0), -2.5, 1e-4);
        EXPECT_NEAR(turned.Stations[3].Points[0].Latitude * MetresPerDegreeLatitude, 5.0, 1e-4);
        // Back, and 4 m east: the whole line lies 4 m further east.
        set.RotateCurrent(-std::numbers::pi / 2.0);
        set.MoveCurrent(4.0, 0.0);
        const GeolineDescription& moved = set.at(0);
        for (std::size_t i = 0; i < moved.Stations.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(eastOf(moved.Stations[i].Points[0].Longitude, lon0),
                        1.5 + 5.0 * static_cast<double>(i) / 3.0, 1e-4);
            EXPECT_NEAR(moved.Stations[i].Points[0].Latitude, 0.0, 1e-9);
        }
        // A click on the last station picks it, and the line stays where it lies.
        const GeolinePoint last = moved.Stations[3].Points[0];
        ASSERT_TRUE(set.PickReferenceStation(last.Latitude, last.Longitude));
        EXPECT_EQ(set.at(0).ReferenceStation, 3);
        EXPECT_NEAR(eastOf(set.at(0).Stations[0].Points[0].Longitude, lon0), 1.5, 1e-4);
        EXPECT_NEAR(eastOf(set.at(0).Stations[3].Points[0].Longitude, lon0), 6.5, 1e-4);
    }
}
