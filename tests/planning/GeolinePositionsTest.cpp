// Geoline positions: densifying, side points, and moving and rotating a
// geoline through the geodetic library's stand-in.
#include "GeolineTestSupport.h"
#include "PlanningTestSupport.h"
#include "support/TempHome.h"

#include "core/ProjectCoordinates.h"
#include "planning/GeolineDrag.h"
#include "planning/GeolineSet.h"
#include "support/geodll_double/GeoDllDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace geolinetest;

namespace {

std::vector<const GeolineStation*> interpolated(const GeolineDescription& d)
{
    std::vector<const GeolineStation*> out;
    for (const GeolineStation& s : d.Stations)
        if (s.Origin == 1)
            out.push_back(&s);
    return out;
}

/** The stand-in's linear system: east = 100000 x longitude + 500000, north = 100000 x latitude. */
KSN linearSystem()
{
    KSN k = KSN::GeolineDefault();
    k.SystemNumber = GEODLL_DOUBLE_LINEAR_SYSTEM;
    k.DatumNumber = GEODLL_DOUBLE_DATUM;
    k.GeoArea = {0.0, 20.0, 40.0, 60.0};
    k.ProjArea = {500000.0, 2500000.0, 4000000.0, 6000000.0};
    return k;
}

QString linearText(const std::vector<Metres>& at)
{
    QString text;
    for (std::size_t i = 0; i < at.size(); ++i)
        text += QStringLiteral("P%1 %2 %3 %4\r\n")
                    .arg(i)
                    .arg(100000.0 * lonAt(at[i].East) + 500000.0, 0, 'f', 6)
                    .arg(100000.0 * latAt(at[i].North), 0, 'f', 6)
                    .arg(200.0 + static_cast<double>(i), 0, 'f', 2);
    return text;
}

/** Switches the stand-in back on when it goes. */
struct DoubleControlGuard
{
    planningtest::DoubleControl control;
    ~DoubleControlGuard()
    {
        if (control.Reset)
            control.Reset();
    }
};

} // namespace

TEST(GeolinePositionsTest, StationsMoreThanTwoMetresApartAreDensified)
{
    struct Case
    {
        const char* legend;
        double gap;
        int interpolated;
    };
    const Case cases[] = {{"5 m: two stations", 5.0, 2},
                          {"exactly 2 m: none", 2.0, 0},
                          {"1 m: none", 1.0, 0},
                          {"10 m: five", 10.0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const GeolineDescription d = placedGeoline(stationText({{0, 0}, {0, c.gap}}, 100.0, 3.0));
        const auto mids = interpolated(d);
        ASSERT_EQ(static_cast<int>(mids.size()), c.interpolated);
        const int n = c.interpolated;
        for (int s = 1; s <= n; ++s) {
            const GeolineStation& mid = *mids[static_cast<std::size_t>(s - 1)];
            EXPECT_TRUE(mid.Name.isEmpty());
            EXPECT_EQ(mid.LabelWidth, 0);
            EXPECT_EQ(mid.Points[0].East, 0.0);
            EXPECT_NEAR(metresOf(mid.Points[0]).North, c.gap * s / (n + 1), 1e-6);
            EXPECT_NEAR(mid.Points[0].Height, 100.0 + 3.0 * s / (n + 1), 1e-4);
        }
    }
    // 5 m: at 5/3 m and 10/3 m from the first station.
    const GeolineDescription five = placedGeoline(stationText({{0, 0}, {0, 5.0}}));
    EXPECT_NEAR(metresOf(five.Stations[1].Points[0]).North, 5.0 / 3.0, 1e-6);
    EXPECT_NEAR(metresOf(five.Stations[2].Points[0]).North, 10.0 / 3.0, 1e-6);
}

TEST(GeolinePositionsTest, DensifyingIsCappedForVeryLongGaps)
{
    // Two stations 2,000 km apart would ask for a million interpolated stations.
    GeolineDescription d;
    ReadGeolineStations(QStringLiteral("A 0 40 1\r\nB 0 58 2\r\nC 0 58.00001 3\r\n"), d, fixedMetrics());
    UpdateGeolinePositions(d, identityTransform());
    EXPECT_TRUE(DensifyGeoline(d));
    EXPECT_EQ(static_cast<int>(interpolated(d).size()), GeolineFiles::MaxInterpolatedPoints);
    EXPECT_EQ(d.fileStationCount(), 3);
    // The stations stay in order along the line.
    for (std::size_t i = 1; i < d.Stations.size(); ++i)
        EXPECT_GE(d.Stations[i].Points[0].Latitude, d.Stations[i - 1].Points[0].Latitude);
}

TEST(GeolinePositionsTest, ATinyHostileFileGetsNoMorePointsThanTheCap)
{
    // A few bytes naming stations thousands of kilometres apart, with one track and with three.
    const struct
    {
        const char* text;
        std::size_t filePoints;
    } cases[] = {
        {"A 0 -80 1\r\nB 0 80 2\r\nC 170 80 3\r\n", 3},
        {"MAXTRACK=3\r\nA 0 -80 1\r\nA1 1 -80 1\r\nA2 2 -80 1\r\nB 0 80 2\r\nB1 1 80 2\r\nB2 2 80 2\r\n", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const GeolineDescription d = placedGeoline(QString::fromLatin1(c.text));
        std::size_t points = 0;
        std::size_t held = 0;
        for (const GeolineStation& s : d.Stations) {
            points += s.Points.size();
            held += s.Points.capacity();
        }
        // Every interpolated point of one track carries its side point, and nothing is held beyond that.
        // 50,000 interpolated points at most: some megabytes, not hundreds.
        const std::size_t bound = 2 * (c.filePoints + 50000);
        EXPECT_LE(points, bound);
        EXPECT_LE(held, bound);
        EXPECT_GT(interpolated(d).size(), 0u);
    }
}

TEST(GeolinePositionsTest, ALineBelowTheCapKeepsTwoMetreSpacing)
{
    // 90 km between two stations: the longest lines of a job site still get a station every 2 m.
    GeolineDescription d;
    ReadGeolineStations(stationText({{0, 0}, {0, 90000.0}}), d, fixedMetrics());
    UpdateGeolinePositions(d, identityTransform());
    EXPECT_FALSE(DensifyGeoline(d));
    EXPECT_EQ(interpolated(d).size(), 45000u);
}

TEST(GeolinePositionsTest, SidePointsLieFifteenMetresRightOfTheDirectionOfTravel)
{
    // North, then east, then a station on the same place as the one before, then east again.
    const GeolineDescription d =
        placedGeoline(stationText({{0, 0}, {0, 1.5}, {1.5, 1.5}, {1.5, 1.5}, {3, 1.5}}));
    ASSERT_EQ(d.Stations.size(), 5u);
    struct Expected
    {
        double east;
        double north;
    };
    // Right of north is east, right of east is south; a station on its successor's place looks further on,
    // and the last one takes the direction from its predecessor.
    const Expected side[] = {{15, 0}, {0, 1.5 - 15}, {1.5, 1.5 - 15}, {1.5, 1.5 - 15}, {3, 1.5 - 15}};
    for (std::size_t i = 0; i < d.Stations.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(d.Stations[i].Points.size(), 2u);
        const Metres m = metresOf(d.Stations[i].Points[1]);
        EXPECT_TRUE(std::isfinite(m.East) && std::isfinite(m.North));
        EXPECT_NEAR(m.East, side[i].east, 0.01);
        EXPECT_NEAR(m.North, side[i].north, 0.01);
        EXPECT_EQ(d.Stations[i].Points[1].Height, d.Stations[i].Points[0].Height);
    }
}

TEST(GeolinePositionsTest, StationsAllOnOnePlaceGetNoNanSidePoints)
{
    const GeolineDescription d = placedGeoline(stationText({{3, 3}, {3, 3}, {3, 3}}));
    for (const GeolineStation& s : d.Stations) {
        ASSERT_EQ(s.Points.size(), 2u);
        EXPECT_EQ(s.Points[1].Longitude, s.Points[0].Longitude);
        EXPECT_EQ(s.Points[1].Latitude, s.Points[0].Latitude);
    }
    // A long run of stations on one place before the line goes on: each takes the direction to the first
    // station beyond the run (found in one pass, not by a search from every station).
    std::vector<Metres> run(50000, Metres{0, 0});
    run.push_back({0, 1});
    const GeolineDescription many = placedGeoline(stationText(run));
    ASSERT_EQ(many.Stations.size(), 50001u);
    EXPECT_NEAR(metresOf(many.Stations[0].Points[1]).East, 15.0, 0.01);
    EXPECT_NEAR(metresOf(many.Stations[49999].Points[1]).East, 15.0, 0.01);
}

class GeolineTransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bound.Loaded);
        ASSERT_TRUE(bound.Library->SetCoordArea(0));
        env.Transform.Available = [this] { return bound.Library->available(); };
        env.Transform.ToGeographic = [this](double e, double n, const KSN& k, double& lon, double& lat) {
            return TransformToGeographic(bound.Library.get(), k, e, n, lon, lat) != 0;
        };
        env.CalcCoordArea = [](KSN& k) {
            const KSN area = linearSystem();
            k.GeoArea = area.GeoArea;
            k.ProjArea = area.ProjArea;
        };
        env.Metrics = fixedMetrics;
    }

    /** A geoline in the stand-in's linear system, with its description. */
    void parse(const std::vector<Metres>& at, const QString& name = QStringLiteral("Achse"))
    {
        GeolineDescription d;
        d.Path = home.file(name);
        d.Ksn = linearSystem();
        ASSERT_TRUE(WriteGeolineHeaderFile(d));
        ASSERT_EQ(set->ParseGeoline(linearText(at), d.Path + QStringLiteral(".hgl")).Added, 1);
    }

    TempHome home;
    planningtest::BoundLibrary bound{QStringLiteral("geodll_double")};
    GeolineSet::Environment env;
    std::unique_ptr<GeolineSet> set;
};

TEST_F(GeolineTransformTest, StationsAreTransformedFromTheGeolinesOwnSystem)
{
    set = std::make_unique<GeolineSet>(env);
    parse({{0, 0}, {1.5, 0}, {1.5, 1.5}});
    const GeolineDescription& d = set->at(0);
    ASSERT_EQ(d.Stations.size(), 3u);
    EXPECT_NEAR(d.Stations[0].Points[0].Longitude, kLon0, 1e-9);
    EXPECT_NEAR(d.Stations[0].Points[0].Latitude, kLat0, 1e-9);
    EXPECT_NEAR(metresOf(d.Stations[1].Points[0]).East, 1.5, 1e-3);
    EXPECT_NEAR(metresOf(d.Stations[2].Points[0]).North, 1.5, 1e-3);
}

TEST_F(GeolineTransformTest, MovingShiftsEveryPointInterpolatedAndSidePointsIncluded)
{
    set = std::make_unique<GeolineSet>(env);
    parse({{0, 0}, {0, 11}}); // five interpolated stations between
    const GeolineDescription before = set->at(0);
    ASSERT_EQ(before.Stations.size(), 7u);

    set->MoveCurrent(3.0, -4.0);
    const GeolineDescription& after = set->at(0);
    EXPECT_DOUBLE_EQ(after.EastShift, 3.0);
    EXPECT_DOUBLE_EQ(after.NorthShift, -4.0);
    for (std::size_t i = 0; i < after.Stations.size(); ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            SCOPED_TRACE(testing::Message() << "station " << i << " point " << j);
            const Metres a = metresOf(before.Stations[i].Points[j]);
            const Metres b = metresOf(after.Stations[i].Points[j]);
            EXPECT_NEAR(b.East - a.East, 3.0, 0.01);
            EXPECT_NEAR(b.North - a.North, -4.0, 0.01);
        }
    // The published snapshot is the moved geoline.
    EXPECT_EQ(set->snapshot()->Lines[0].Stations[3].Points[0].Latitude, after.Stations[3].Points[0].Latitude);
}

TEST_F(GeolineTransformTest, RotatingTurnsCounterClockwiseAboutTheReferenceStation)
{
    set = std::make_unique<GeolineSet>(env);
    parse({{0, 0}, {11, 0}, {11, 1}}); // five interpolated stations between the first two
    set->RotateCurrent(std::numbers::pi / 2.0);
    const GeolineDescription& d = set->at(0);
    // A station 11 m east of the reference goes 11 m north; the reference stays.
    EXPECT_NEAR(metresOf(d.Stations[0].Points[0]).East, 0.0, 1e-6);
    const GeolineStation* east = nullptr;
    for (const GeolineStation& s : d.Stations)
        if (s.Name == QStringLiteral("P1"))
            east = &s;
    ASSERT_NE(east, nullptr);
    EXPECT_NEAR(metresOf(east->Points[0]).East, 0.0, 0.01);
    EXPECT_NEAR(metresOf(east->Points[0]).North, 11.0, 0.01);
    // Interpolated stations stay on the turned line and keep their spacing.
    for (std::size_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.Stations[i].Origin, 1);
        EXPECT_NEAR(metresOf(d.Stations[i].Points[0]).East, 0.0, 0.01);
        EXPECT_NEAR(metresOf(d.Stations[i].Points[0]).North, 11.0 * static_cast<double>(i) / 6.0, 0.01);
        // The side point is 15 m right of north-going travel: east.
        EXPECT_NEAR(metresOf(d.Stations[i].Points[1]).East, 15.0, 0.05);
    }
    // Turning back puts it where it was.
    set->RotateCurrent(-std::numbers::pi / 2.0);
    EXPECT_NEAR(metresOf(set->at(0).Stations[6].Points[0]).East, 11.0, 0.01);
    EXPECT_NEAR(metresOf(set->at(0).Stations[6].Points[0]).North, 0.0, 0.01);
}

TEST_F(GeolineTransformTest, NoRestoresEveryGeolineFromItsDescriptionAndYesKeepsIt)
{
    set = std::make_unique<GeolineSet>(env);
    parse({{0, 0}, {1, 0}}, QStringLiteral("Eins"));
    parse({{0, 5}, {1, 5}}, QStringLiteral("Zwei"));
    ASSERT_EQ(set->current(), 1);
    set->setCurrent(0);
    set->MoveCurrent(5.0, 0.0);
    set->setCurrent(1);
    set->RotateCurrent(1.0);
    set->ApplySettings(0x000000FFu, 1, set->at(1).Ksn);

    EXPECT_TRUE(set->KeepOrRestore(false).isEmpty());
    EXPECT_EQ(set->at(0).EastShift, 0.0);
    EXPECT_EQ(set->at(1).Rotation, 0.0);
    EXPECT_EQ(set->at(1).LineColour, 0x00FF00FFu);
    EXPECT_NEAR(metresOf(set->at(0).Stations[0].Points[0]).East, 0.0, 1e-6);

    set->MoveCurrent(0.0, 2.0);
    EXPECT_TRUE(set->KeepOrRestore(true).isEmpty());
    EXPECT_DOUBLE_EQ(set->at(1).NorthShift, 2.0);
    GeolineDescription file;
    file.Path = set->at(1).Path;
    ASSERT_TRUE(ReadGeolineHeaderFile(file));
    EXPECT_DOUBLE_EQ(file.NorthShift, 2.0);
}

TEST_F(GeolineTransformTest, WithoutTheLibraryPositionsStayAsTheyWere)
{
    DoubleControlGuard guard;
    set = std::make_unique<GeolineSet>(env);
    parse({{0, 0}, {1, 0}});
    const double lat = set->at(0).Stations[1].Points[0].Latitude;
    guard.control.SetUnavailable(1);
    ASSERT_FALSE(bound.Library->SetCoordArea(0));
    set->MoveCurrent(100.0, 100.0);
    EXPECT_EQ(set->at(0).Stations[1].Points[0].Latitude, lat);
}

TEST_F(GeolineTransformTest, AClickPicksTheNearestFileStationAsReference)
{
    set = std::make_unique<GeolineSet>(env);
    parse({{0, 0}, {6, 0}}, QStringLiteral("Eins"));
    parse({{0, 20}, {6, 20}}, QStringLiteral("Zwei"));
    // Nearest to (5, 19): station P1 of "Zwei" (an interpolated station is never picked).
    const std::optional<QString> name = set->PickReferenceStation(latAt(19.0), lonAt(5.0));
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, QStringLiteral("P1"));
    EXPECT_EQ(set->current(), 1);
    EXPECT_EQ(set->at(1).Stations[static_cast<std::size_t>(set->at(1).ReferenceStation)].Name,
              QStringLiteral("P1"));
}

TEST_F(GeolineTransformTest, APickedReferenceAndTheTurnAboutItSurviveAReload)
{
    const std::vector<Metres> at = {{0, 0}, {6, 0}, {6, 1}};
    set = std::make_unique<GeolineSet>(env);
    parse(at); // P0, three interpolated stations, P1, P2: P1 is station 4, beyond the three file stations
    ASSERT_TRUE(set->PickReferenceStation(latAt(0.0), lonAt(6.0)));
    ASSERT_EQ(set->at(0).ReferenceStation, 4);
    set->RotateCurrent(std::numbers::pi / 2.0);
    ASSERT_TRUE(set->KeepOrRestore(true).isEmpty());
    const GeolineDescription before = set->at(0);

    GeolineSet again(env);
    ASSERT_EQ(again.ParseGeoline(linearText(at), before.Path + QStringLiteral(".hgl")).Added, 1);
    const GeolineDescription& after = again.at(0);
    EXPECT_EQ(after.ReferenceStation, 4);
    ASSERT_EQ(after.Stations.size(), before.Stations.size());
    for (std::size_t i = 0; i < after.Stations.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(metresOf(after.Stations[i].Points[0]).East, metresOf(before.Stations[i].Points[0]).East,
                    0.01);
        EXPECT_NEAR(metresOf(after.Stations[i].Points[0]).North, metresOf(before.Stations[i].Points[0]).North,
                    0.01);
    }
    GeolineDescription file;
    file.Path = before.Path;
    ASSERT_TRUE(ReadGeolineHeaderFile(file));
    EXPECT_EQ(file.ReferenceStation, 4);
}

TEST_F(GeolineTransformTest, PickingAReferenceLeavesATurnedGeolineWhereItLies)
{
    set = std::make_unique<GeolineSet>(env);
    parse({{0, 0}, {6, 0}, {6, 6}});
    set->MoveCurrent(2.0, 1.0);
    set->RotateCurrent(0.3);
    const GeolineDescription before = set->at(0);
    const GeolineStation& last = before.Stations.back();
    ASSERT_EQ(last.Name, QStringLiteral("P2"));
    const Metres at = metresOf(last.Points[0]);

    ASSERT_TRUE(set->PickReferenceStation(latAt(at.North), lonAt(at.East)));
    const GeolineDescription& after = set->at(0);
    ASSERT_EQ(after.ReferenceStation, static_cast<int>(after.Stations.size()) - 1);
    for (std::size_t i = 0; i < after.Stations.size(); ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            SCOPED_TRACE(testing::Message() << "station " << i << " point " << j);
            EXPECT_NEAR(metresOf(after.Stations[i].Points[j]).East,
                        metresOf(before.Stations[i].Points[j]).East, 0.01);
            EXPECT_NEAR(metresOf(after.Stations[i].Points[j]).North,
                        metresOf(before.Stations[i].Points[j]).North, 0.01);
        }
    // Turning on turns about the picked station: it stays, the first station goes round it.
    set->RotateCurrent(std::numbers::pi / 2.0);
    EXPECT_NEAR(metresOf(set->at(0).Stations.back().Points[0]).East, at.East, 0.01);
    EXPECT_NEAR(metresOf(set->at(0).Stations.back().Points[0]).North, at.North, 0.01);
    const Metres first = metresOf(before.Stations[0].Points[0]);
    EXPECT_NEAR(metresOf(set->at(0).Stations[0].Points[0]).East, at.East - (first.North - at.North), 0.01);
    EXPECT_NEAR(metresOf(set->at(0).Stations[0].Points[0]).North, at.North + (first.East - at.East), 0.01);
}
