// Records whose position is no number or lies off the globe (a damaged
// project file) pass the filter like any other, but they cannot say where
// the data lies: the extent of the shown records, which zoom to data and the
// histogram of all data start from, comes from the positions on the globe.
#include "mapview/DisplayFilter.h"

#include "MapTestSupport.h"
#include "core/SharedRuntimeState.h"
#include "mapview/Histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace maptest;

TEST(DisplayFilterDamagedPositionTest, TheExtentComesFromThePositionsThatAreNumbers)
{
    std::vector<DamagedPosition> cases = positionsNoNumber();
    cases.insert(cases.end(), {{"latitude far off the globe", 1.5e150, kLon0},
                               {"longitude far off the globe", kLat0, -3.0e200},
                               {"latitude beyond the pole", 95.0, kLon0},
                               {"longitude beyond the date line", kLat0, 181.0}});
    for (const DamagedPosition& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GlobalDataBlock> data = makeProject();
        FilterSettings filter; // off: the records of the current layer are shown
        MeasurementRecord damaged = recordAt(0.0, 0.0);
        damaged.Latitude = c.latitude;
        damaged.Longitude = c.longitude;
        const POSITION first = append(*data, filter, damaged); // the first record sets the extent
        EXPECT_TRUE(entryAt(*data, first).Record.DatenStatus & RecordStatus::Shown);
        append(*data, filter, recordAt(10.0, -20.0));
        append(*data, filter, recordAt(-30.0, 40.0));

        auto check = [&] {
            const RecordStore& r = data->RecordStore;
            ASSERT_TRUE(r.ExtentValid);
            EXPECT_NEAR((r.MaxLatitude - r.MinLatitude) * MetresPerDegreeLatitude, 40.0, 1e-6);
            EXPECT_NEAR(r.MinLatitude, kLat0 - 30.0 * DegreesLatitudePerMetre, 1e-12);
            EXPECT_LT(r.MinLongitude, kLon0);
            EXPECT_GT(r.MaxLongitude, kLon0);
            GraphicWindowState none;
            const HistogramArea whole = HistogramAreaOf(*data, none, true);
            EXPECT_NEAR(whole.Height, 40.0, 1e-6);
            EXPECT_NEAR(whole.Width, 60.0, 1e-3);
        };
        check();
        ApplyFilterToAll(*data, filter); // refiltering builds the extent again
        sharedRuntime().RenderPause.store(0);
        check();
    }
}
