#include "mapview/RecordsAtPoint.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace maptest;

namespace {

// At 2500 display pixels per metre the scratch view has 100 pixels per metre: a 2 m drum is 200 pixels wide.
PointQueryFrame frameOf(double rotation = NorthUpRotation)
{
    return {800, 600, rotation, kDisplayPixelsPerMetre};
}

double latAt(double north)
{
    return kLat0 + north * DegreesLatitudePerMetre;
}

double lonAt(double east)
{
    return kLon0 + east / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
}

class RecordsAtPointTest : public testing::Test
{
protected:
    void SetUp() override
    {
        data = makeProject();
        data->MachineCount.store(6);
    }

    POSITION at(double north, double east, uint8_t machine, uint8_t layer = 1)
    {
        MeasurementRecord r = recordAt(north, east, machine);
        r.Schicht = layer;
        return append(*data, filter, r);
    }

    //! Both answers, which must agree; the plain walk's is returned.
    std::vector<POSITION> query(double north, double east, int layer = -1, double rotation = NorthUpRotation)
    {
        const auto scan = RecordsAtPointScan(*data, frameOf(rotation), lonAt(east), latAt(north), layer);
        EXPECT_EQ(index->recordsAtPoint(*data, frameOf(rotation), lonAt(east), latAt(north), layer), scan)
            << "index and walk disagree at " << north << ", " << east;
        return scan;
    }

    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;
    std::unique_ptr<PointRecordIndex> index = std::make_unique<PointRecordIndex>();
};

} // namespace

TEST_F(RecordsAtPointTest, ConsecutiveRecordsOfOneMachineAreOnePassAndAnotherMachineBetweenSplitsThem)
{
    // Machine 1 drives north over the point in 0.25 m steps: one pass, the last covering record stands for
    // it.
    std::vector<POSITION> run;
    for (int i = -8; i <= 8; ++i)
        run.push_back(at(0.25 * i, 0.0, 1));
    const auto onePass = query(0.0, 0.0);
    ASSERT_EQ(onePass.size(), 1u);
    EXPECT_EQ(onePass[0], run[9]) << "the record whose area from its predecessor covers the point";

    // The same again on a fresh project, with another machine's record between the two covering ones.
    data = makeProject();
    data->MachineCount.store(6);
    index = std::make_unique<PointRecordIndex>();
    POSITION onPoint = 0;
    for (int i = -5; i <= 0; ++i)
        onPoint = at(0.25 * i, 0.0, 1);
    EXPECT_EQ(query(0.0, 0.0), (std::vector<POSITION>{onPoint}));
    const POSITION other = at(0.0, 0.5, 2);
    const POSITION next = at(0.25, 0.0, 1);
    EXPECT_EQ(query(0.0, 0.0), (std::vector<POSITION>{next, other, onPoint}));
}

TEST_F(RecordsAtPointTest, PassesComeNewestFirstAndTheLayerChoosesWhichCount)
{
    // Three passes along a lane, back, forth and back; the middle one on layer 2.
    std::vector<std::vector<POSITION>> passes(3);
    data->LayerCount = 3;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i <= 40; ++i) {
            const double north = -5.0 + 0.25 * (pass % 2 == 0 ? i : 40 - i);
            passes[static_cast<std::size_t>(pass)].push_back(at(north, 0.1 * pass, 1, pass == 1 ? 2 : 1));
        }
    const auto all = query(0.05, 0.0);
    ASSERT_EQ(all.size(), 3u);
    for (int pass = 0; pass < 3; ++pass) {
        const auto& lane = passes[static_cast<std::size_t>(pass)];
        EXPECT_NE(std::find(lane.begin(), lane.end(), all[static_cast<std::size_t>(2 - pass)]), lane.end())
            << "entry " << 2 - pass << " belongs to pass " << pass;
    }
    EXPECT_EQ(query(0.05, 0.0, 2), (std::vector<POSITION>{all[1]}));
    EXPECT_EQ(query(0.05, 0.0, 1).size(), 2u);
    EXPECT_TRUE(query(0.05, 0.0, 0).empty());
    EXPECT_TRUE(query(0.05, 3.0).empty()) << "beside the lane";

    // Records whose machine or layer the tables do not hold are never looked up.
    data->LayerCount = 2;
    EXPECT_EQ(query(0.05, 0.0).size(), 2u);
}

TEST_F(RecordsAtPointTest, AMachinesFirstRecordNeverTakesAnotherMachinesPass)
{
    // Machines 1 and 2 stop just short of the point: the rectangle in front of their second drum line takes
    // their first discs back there. Then machine 4 starts on the point. Machine 3's pass stays counted.
    const POSITION c0 = at(0.0, 0.0, 3);
    at(-0.9, 0.1, 2);
    at(-0.9, 0.0, 1);
    at(-0.5, 0.0, 1);
    at(-0.5, 0.1, 2);
    const POSITION d1 = at(0.0, 0.0, 4);
    EXPECT_EQ(query(0.0, 0.0), (std::vector<POSITION>{d1, c0}));
}

TEST_F(RecordsAtPointTest, TheIndexAgreesWithTheWalkOverRandomDrivesAndFollowsTheList)
{
    std::mt19937 random(20240615);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    data->MachineCount.store(4);
    std::array<double, 4> north{}, east{}, heading{};
    auto drive = [&](int records) {
        for (int i = 0; i < records; ++i) {
            const auto m = static_cast<uint8_t>(1 + random() % 3);
            if (unit(random) < 0.02) { // now and then a jump: the run breaks
                north[m] = -6.0 + 12.0 * unit(random);
                east[m] = -6.0 + 12.0 * unit(random);
            }
            heading[m] += (unit(random) - 0.5) * 0.6;
            const double step = 0.05 + 0.4 * unit(random);
            north[m] += step * std::cos(heading[m]);
            east[m] += step * std::sin(heading[m]);
            MeasurementRecord r = recordAt(north[m], east[m], m);
            r.Bandagenbreite = static_cast<int16_t>(unit(random) < 0.1 ? 0 : 800 + 2000 * unit(random));
            r.Schicht = static_cast<uint8_t>(unit(random) < 0.2 ? 0 : 1);
            append(*data, filter, r);
        }
    };
    auto compareAt = [&](int points, double rotation) {
        int nonEmpty = 0;
        for (int i = 0; i < points; ++i) {
            const double n = -7.0 + 14.0 * unit(random);
            const double e = -7.0 + 14.0 * unit(random);
            const int layer = static_cast<int>(random() % 3) - 1;
            nonEmpty += !query(n, e, layer, rotation).empty();
        }
        return nonEmpty;
    };

    drive(600);
    EXPECT_GT(compareAt(150, NorthUpRotation), 30) << "the points should mostly hit records";
    EXPECT_EQ(index->builds(), 1);
    drive(300); // appended at the tail: taken in without a rebuild
    compareAt(150, NorthUpRotation + 0.7);
    EXPECT_EQ(index->builds(), 1);
    EXPECT_EQ(index->indexedRecords(), 900u);

    // A removal in the middle and an insert before the tail make it start again.
    auto& records = data->RecordStore.Records;
    POSITION p = records.GetHeadPosition();
    for (int i = 0; i < 200; ++i)
        records.GetNext(p);
    const RecordListEntry removed = records.GetAt(p);
    data->MachineRows[removed.Record.Maschine].PositionList.RemoveAt(removed.MachinePosition);
    records.RemoveAt(p);
    compareAt(100, NorthUpRotation);
    EXPECT_EQ(index->builds(), 2);
    EXPECT_EQ(index->indexedRecords(), 899u);

    data->MachineCount.store(5); // a new machine: rebuilt, since previous records may now be found
    compareAt(20, NorthUpRotation);
    EXPECT_EQ(index->builds(), 3);
}

TEST_F(RecordsAtPointTest, NothingIsFoundWithoutADisplayScaleOrAtANonsensePoint)
{
    at(0.0, 0.0, 1);
    PointQueryFrame frame = frameOf();
    frame.DisplayPixelsPerMetre = 0.0;
    EXPECT_TRUE(RecordsAtPointScan(*data, frame, kLon0, kLat0, -1).empty());
    EXPECT_TRUE(index->recordsAtPoint(*data, frame, kLon0, kLat0, -1).empty());
    EXPECT_TRUE(index->recordsAtPoint(*data, frameOf(), std::nan(""), kLat0, -1).empty());
    EXPECT_TRUE(index->recordsAtPoint(*data, frameOf(), 1e300, 1e300, -1).empty());

    // A window without a raster (minimised) still answers, with a raster of its own.
    frame = frameOf();
    frame.RasterWidth = 0;
    frame.RasterHeight = 0;
    EXPECT_EQ(RecordsAtPointScan(*data, frame, kLon0, kLat0, -1).size(), 1u);
    EXPECT_EQ(index->recordsAtPoint(*data, frame, kLon0, kLat0, -1).size(), 1u);
}
