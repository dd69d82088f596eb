// A record whose position is no number (a damaged project file) lies nowhere:
// the map windows never paint it, and no point has it among its records.
#include "mapview/RecordsAtPoint.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace maptest;

// Puts three records into a new project for each damaged position: the damaged one of machine 1, a
// sound one of machine 2 at the centre, and a later one of machine 1. The plain walk and the index
// must then both return the sound record alone at the centre and nothing at two points away from
// it.
TEST(RecordsAtPointDamagedPositionTest, ARecordWithoutAPositionIsAtNoPoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<DamagedPosition> cases = positionsNoNumber();
    cases.push_back({"both NaN", nan, nan});
    cases.push_back({"both infinite", inf, -inf});
    const PointQueryFrame frame{800, 600, NorthUpRotation, kDisplayPixelsPerMetre};
    // A degree of longitude shrinks with the cosine of the latitude, so 30 m east spans more
    // degrees than 30 m north.
    const double east30 = 30.0 / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
    for (const DamagedPosition& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GlobalDataBlock> data = makeProject();
        FilterSettings filter;
        MeasurementRecord damaged = recordAt(0.0, 0.0, 1);
        // Overwritten after recordAt, so the position alone is damaged.
        damaged.Latitude = c.latitude;
        damaged.Longitude = c.longitude;
        append(*data, filter, damaged);
        const POSITION real = append(*data, filter, recordAt(0.0, 0.0, 2));
        // Its predecessor is the damaged record, and the area between the two must not reach the
        // queried points.
        append(*data, filter, recordAt(200.0, 0.0, 1)); // the damaged record's machine drives on elsewhere

        PointRecordIndex index;
        struct Point
        {
            double latitude, longitude;
            std::vector<POSITION> expected;
        };
        const Point points[] = {{kLat0, kLon0, {real}},
                                {kLat0 + 30.0 * DegreesLatitudePerMetre, kLon0 + east30, {}},
                                {kLat0 - 500.0 * DegreesLatitudePerMetre, kLon0, {}}};
        for (const Point& p : points) {
            // Layer -1 leaves the layer unrestricted.
            EXPECT_EQ(RecordsAtPointScan(*data, frame, p.longitude, p.latitude, -1), p.expected)
                << "walk at " << p.latitude << ", " << p.longitude;
            EXPECT_EQ(index.recordsAtPoint(*data, frame, p.longitude, p.latitude, -1), p.expected)
                << "index at " << p.latitude << ", " << p.longitude;
        }
    }
}
