// The design height: the plane through three geoline points near a position,
// with and without the per-machine cache of nearest stations.
#include "GeolineTestSupport.h"

#include "core/MeasurementRecord.h"
#include "planning/DesignHeight.h"
#include "planning/GeolineSet.h"

#include <gtest/gtest.h>

using namespace geolinetest;

namespace {

GeolineSnapshot snapshotOf(std::vector<GeolineDescription> lines)
{
    GeolineSnapshot s;
    s.Lines = std::move(lines);
    return s;
}

MeasurementRecord recordAt(double east, double north, uint8_t machine, bool joined)
{
    MeasurementRecord r{};
    r.Longitude = lonAt(east);
    r.Latitude = latAt(north);
    r.Maschine = machine;
    r.DatenStatus = joined ? static_cast<uint16_t>(2u << RecordStatus::JoinShift) : 0;
    return r;
}

} // namespace

TEST(DesignHeightTest, PlaneHeightOfThreePoints)
{
    const PlanePoint a{0, 0, 10};
    const PlanePoint b{10, 0, 11};
    const PlanePoint c{0, 10, 12};
    EXPECT_DOUBLE_EQ(PlaneHeight(0, 0, a, b, c), 10.0);
    EXPECT_DOUBLE_EQ(PlaneHeight(5, 5, a, b, c), 11.5);
    // Any order of the points spans the same plane.
    EXPECT_NEAR(PlaneHeight(5, 5, c, a, b), 11.5, 1e-12);
    EXPECT_NEAR(PlaneHeight(5, 5, b, c, a), 11.5, 1e-12);
    EXPECT_NEAR(PlaneHeight(-3, 7, b, a, c), 10.0 - 0.3 + 1.4, 1e-12);
}

TEST(DesignHeightTest, CollinearOrCoincidingPointsGiveTheMeanHeight)
{
    struct Case
    {
        const char* legend;
        PlanePoint p1, p2, p3;
    };
    const Case cases[] = {
        {"on one line", {0, 0, 1}, {1, 1, 2}, {2, 2, 6}},
        {"on one north line", {0, 0, 1}, {0, 1, 2}, {0, 5, 6}},
        {"two on one place", {0, 0, 1}, {0, 0, 2}, {3, 1, 6}},
        {"all on one place", {4, 4, 1}, {4, 4, 2}, {4, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_DOUBLE_EQ(PlaneHeight(9, -9, c.p1, c.p2, c.p3), 3.0);
    }
}

TEST(DesignHeightTest, WithoutGeolinesTheDesignHeightIsZeroAndThePointsStay)
{
    DesignHeightPoints points{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(DesignHeightAt(GeolineSnapshot{}, kLon0, kLat0, &points), 0.0);
    EXPECT_EQ(points.LongitudeA, 1.0);
    EXPECT_EQ(points.LatitudeC, 6.0);
    DesignHeightCache cache;
    EXPECT_EQ(DesignHeightAt(GeolineSnapshot{}, recordAt(0, 0, 1, false), 3, cache), 0.0);
}

TEST(DesignHeightTest, TheHeightIsThatOfTheRoadSurfaceAcrossTheAxis)
{
    // An axis going north, rising 1 m per station 1.5 m apart; the side points carry the station's height, so
    // across the axis the surface is level.
    const GeolineSnapshot g =
        snapshotOf({placedGeoline(stationText({{0, 0}, {0, 1.5}, {0, 3}, {0, 4.5}}, 100.0, 1.0))});
    ASSERT_EQ(g.Lines[0].Stations.size(), 4u);
    DesignHeightPoints points;
    EXPECT_NEAR(DesignHeightAt(g, lonAt(3.0), latAt(0.75), &points), 100.5, 1e-3);
    EXPECT_NEAR(DesignHeightAt(g, lonAt(-8.0), latAt(3.75), nullptr), 102.5, 1e-3);
    // A: the nearest station (north 1.5 from (3, 1.95)); B: its side point; C: the nearer neighbour (north
    // 3).
    EXPECT_NEAR(DesignHeightAt(g, lonAt(3.0), latAt(1.95), &points), 101.3, 1e-3);
    EXPECT_NEAR(metresOf({0, 0, points.LongitudeA, points.LatitudeA}).North, 1.5, 1e-6);
    EXPECT_NEAR(metresOf({0, 0, points.LongitudeB, points.LatitudeB}).East, 15.0, 1e-3);
    EXPECT_NEAR(metresOf({0, 0, points.LongitudeC, points.LatitudeC}).North, 3.0, 1e-6);
    // The last station takes its predecessor as the third point.
    DesignHeightAt(g, lonAt(0.0), latAt(50.0), &points);
    EXPECT_NEAR(metresOf({0, 0, points.LongitudeA, points.LatitudeA}).North, 4.5, 1e-6);
    EXPECT_NEAR(metresOf({0, 0, points.LongitudeC, points.LatitudeC}).North, 3.0, 1e-6);
}

TEST(DesignHeightTest, TiesKeepTheEarlierStationAndTheEarlierGeoline)
{
    // Two geolines the same distance east and west of the position (exact binary offsets): the first wins.
    constexpr double d = 1.0 / 65536.0;
    auto line = [](double lon, float height) {
        GeolineDescription g;
        for (int i = 0; i < 2; ++i) {
            GeolineStation s;
            GeolinePoint p;
            p.Longitude = lon;
            p.Latitude = kLat0 + i * d;
            p.Height = height;
            s.Points = {p, p};
            g.Stations.push_back(s);
        }
        return g;
    };
    GeolineSnapshot g = snapshotOf({line(kLon0 - d, 10.0f), line(kLon0 + d, 20.0f)});
    EXPECT_EQ(DesignHeightAt(g, kLon0, kLat0, nullptr), 10.0);
    std::swap(g.Lines[0], g.Lines[1]);
    EXPECT_EQ(DesignHeightAt(g, kLon0, kLat0, nullptr), 20.0);
}

TEST(DesignHeightTest, TheCacheFollowsATrackOneStationPerRecordAndATrackStartScansAgain)
{
    const GeolineSnapshot g = snapshotOf(
        {placedGeoline(stationText({{0, 0}, {0, 1.5}, {0, 3}, {0, 4.5}, {0, 6}, {0, 7.5}}, 100.0, 1.0))});
    ASSERT_EQ(g.Lines[0].Stations.size(), 6u);
    DesignHeightCache cache;
    // A track starting near station 0 and driving north: cached and uncached agree at every step.
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE(step);
        const MeasurementRecord r = recordAt(2.0, step, 1, step > 0);
        EXPECT_NEAR(DesignHeightAt(g, r, 3, cache), DesignHeightAt(g, r.Longitude, r.Latitude), 1e-9);
    }
    ASSERT_EQ(cache.size(), 3u);
    ASSERT_EQ(cache[1].size(), 1u);
    EXPECT_EQ(cache[1][0], 5);
    EXPECT_TRUE(cache[2].empty()); // another machine's entry was never used

    // A joined record that jumps to the other end moves the remembered station by one only.
    DesignHeightAt(g, recordAt(2.0, 0.0, 1, true), 3, cache);
    EXPECT_EQ(cache[1][0], 4);
    // A record that starts a track scans all stations again.
    DesignHeightAt(g, recordAt(2.0, 0.0, 1, false), 3, cache);
    EXPECT_EQ(cache[1][0], 0);

    // An index that is no station counts as none; a changed machine count empties every entry.
    cache[1][0] = 4711;
    const MeasurementRecord far = recordAt(2.0, 10.0, 1, true);
    EXPECT_NEAR(DesignHeightAt(g, far, 3, cache), DesignHeightAt(g, far.Longitude, far.Latitude), 1e-9);
    EXPECT_EQ(cache[1][0], 5);
    DesignHeightAt(g, recordAt(2.0, 10.0, 2, true), 4, cache);
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_TRUE(cache[1].empty());
}

TEST(DesignHeightTest, InTheNeighbourStepTheStoredStationKeepsItsPlaceOnATie)
{
    // Stations at exact binary latitude offsets, so the half-way record is exactly as far from both.
    constexpr double d = 1.0 / 65536.0;
    GeolineDescription line;
    for (int i = 0; i < 3; ++i) {
        GeolineStation s;
        GeolinePoint p;
        p.Longitude = kLon0;
        p.Latitude = kLat0 + 2 * i * d;
        p.Height = 100.0f + static_cast<float>(i);
        s.Points = {p, p};
        line.Stations.push_back(s);
    }
    const GeolineSnapshot g = snapshotOf({line});
    auto record = [](double lat, bool joined) {
        MeasurementRecord r{};
        r.Longitude = kLon0;
        r.Latitude = lat;
        r.DatenStatus = joined ? static_cast<uint16_t>(2u << RecordStatus::JoinShift) : 0;
        return r;
    };
    DesignHeightCache cache;
    DesignHeightAt(g, record(kLat0 + 0.9 * d, false), 1, cache);
    EXPECT_EQ(cache[0][0], 0);
    DesignHeightAt(g, record(kLat0 + d, true), 1, cache); // as near to station 1 as to station 0
    EXPECT_EQ(cache[0][0], 0);
    DesignHeightAt(g, record(kLat0 + 1.1 * d, true), 1, cache);
    EXPECT_EQ(cache[0][0], 1);
}
