// The geodetic library's paths between two projected systems, with coordinates PROJ cannot invert, and
// on an installation whose PROJ database is missing.
#include "GeoDllTestSupport.h"

#include "platform/geodll/CoordSystemTable.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <limits>

using geodlltest::realLibrary;

namespace {

constexpr uint16_t Geo = GEODLL_GEOGRAPHIC_SYSTEM;
constexpr uint16_t Wgs84 = GEODLL_GEOGRAPHIC_DATUM;
constexpr uint16_t Etrs89 = 11;
constexpr uint16_t Dhdn = 12;
constexpr uint16_t GkZone3 = 2003;
constexpr uint16_t Utm32North = 1032;

class TransformPathsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(realLibrary().Handle, nullptr) << ::dlerror();
        ASSERT_NE(realLibrary().CoordTrans, nullptr);
        ASSERT_NE(realLibrary().transform(8.0, 50.0, Geo, Wgs84, gkEast, gkNorth, GkZone3, Dhdn), 0);
    }

    // A position near Frankfurt in Gauss-Krueger zone 3 on DHDN.
    double gkEast = 0.0;
    double gkNorth = 0.0;
};

TEST_F(TransformPathsTest, APairToItselfGivesTheSameCoordinatesAndAnotherPairTheSameAnswerEachTime)
{
    // A project that stays in its own system: nothing may move, not even by PROJ's rounding.
    double x = 0.0;
    double y = 0.0;
    ASSERT_NE(realLibrary().transform(gkEast, gkNorth, GkZone3, Dhdn, x, y, GkZone3, Dhdn), 0);
    EXPECT_EQ(x, gkEast);
    EXPECT_EQ(y, gkNorth);
    ASSERT_NE(realLibrary().transform(8.25, 50.5, Geo, Dhdn, x, y, Geo, Dhdn), 0);
    EXPECT_EQ(x, 8.25);
    EXPECT_EQ(y, 50.5);

    // Every call between two other pairs gives what the first one gave.
    double firstEast = 0.0;
    double firstNorth = 0.0;
    ASSERT_NE(
        realLibrary().transform(gkEast, gkNorth, GkZone3, Dhdn, firstEast, firstNorth, Utm32North, Etrs89),
        0);
    for (int i = 0; i < 3; ++i) {
        double east = 0.0;
        double north = 0.0;
        ASSERT_NE(realLibrary().transform(gkEast, gkNorth, GkZone3, Dhdn, east, north, Utm32North, Etrs89),
                  0);
        EXPECT_EQ(east, firstEast);
        EXPECT_EQ(north, firstNorth);
    }
    // And the way back lands where it started, within PROJ's grid inversion.
    double east = 0.0;
    double north = 0.0;
    ASSERT_NE(realLibrary().transform(firstEast, firstNorth, Utm32North, Etrs89, east, north, GkZone3, Dhdn),
              0);
    EXPECT_NEAR(east, gkEast, 0.01);
    EXPECT_NEAR(north, gkNorth, 0.01);
}

TEST_F(TransformPathsTest, CoordinatesNoSystemCanHoldAreRefusedAndTheNextCallStillWorks)
{
    const double huge = 1e30;
    const double max = std::numeric_limits<double>::max();
    const struct
    {
        const char* what;
        double x, y;
        uint16_t fromSystem, fromDatum, toSystem, toDatum;
    } cases[] = {
        {"projected far beyond the zone, to another projected system", gkEast + 5e6, gkNorth, GkZone3, Dhdn,
         Utm32North, Etrs89},
        {"projected far beyond the zone, to geographic on another datum", gkEast + 5e6, gkNorth, GkZone3,
         Dhdn, Geo, Etrs89},
        {"projected from a zone to itself, far outside", gkEast + 5e6, gkNorth, GkZone3, Dhdn, GkZone3, Dhdn},
        {"huge projected values to WGS84", huge, huge, Utm32North, Wgs84, Geo, Wgs84},
        {"huge projected values to another system", huge, -huge, GkZone3, Dhdn, Utm32North, Etrs89},
        {"the largest double", max, max, Utm32North, Etrs89, Geo, Wgs84},
        {"geographic on a datum outside the target's area", 30.0, 50.0, Geo, Dhdn, GkZone3, Dhdn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double x = -1.0;
        double y = -2.0;
        char* text = reinterpret_cast<char*>(1);
        EXPECT_EQ(
            realLibrary().transform(c.x, c.y, c.fromSystem, c.fromDatum, x, y, c.toSystem, c.toDatum, &text),
            0);
        EXPECT_EQ(x, -1.0) << "nothing written";
        EXPECT_EQ(y, -2.0);
        EXPECT_EQ(text, reinterpret_cast<char*>(1));

        // A refusal leaves no state behind: the same pairs transform the next position.
        const bool fromGeographic = c.fromSystem == Geo;
        const double goodX = fromGeographic ? 8.0 : (c.fromSystem == GkZone3 ? gkEast : 450000.0);
        const double goodY = fromGeographic ? 50.0 : (c.fromSystem == GkZone3 ? gkNorth : 5540000.0);
        EXPECT_NE(
            realLibrary().transform(goodX, goodY, c.fromSystem, c.fromDatum, x, y, c.toSystem, c.toDatum), 0);
    }
}

TEST(CoordSystemTableTest, EverySystemNamesTheDatumItsOwnDefinitionStandsOnAndUnknownOnesNothing)
{
    for (const uint16_t system : geodll::KnownSystems()) {
        SCOPED_TRACE(system);
        const auto native = geodll::NativeDatum(system);
        ASSERT_TRUE(native);
        const auto crs = geodll::FindCrs(system, *native);
        ASSERT_TRUE(crs);
        EXPECT_TRUE(crs->NativeDatum);
        for (const uint16_t datum : geodll::KnownDatums()) {
            if (datum != *native) {
                EXPECT_FALSE(geodll::FindCrs(system, datum)->NativeDatum) << datum;
            }
        }
    }
    for (const uint16_t unknown :
         {uint16_t{0}, uint16_t{7}, uint16_t{1061}, uint16_t{2001}, uint16_t{9999}}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(geodll::NativeDatum(unknown));
        EXPECT_FALSE(geodll::SystemArea(unknown));
        EXPECT_FALSE(geodll::FindCrs(unknown, Wgs84));
    }
}

// The library is loaded afresh (a copy under another name has its own state) in a child process whose
// PROJ finds no database, as on an installation without PROJ's data files.
TEST(TransformWithoutDatabaseTest, TheLibraryReportsItselfNotReadyAndTransformsNothing)
{
    TempHome home;
    const QString copy = home.file(QStringLiteral("libGeoDll32-copy.so"));
    ASSERT_TRUE(QFile::copy(geodlltest::binFolder() + QStringLiteral("/libGeoDll32.so"), copy));
    const QString empty = home.file(QStringLiteral("no-proj-data"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QByteArray emptyPath = QFile::encodeName(empty);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, without the test program's threads
    EXPECT_EXIT(
        {
            ::setenv("PROJ_DATA", emptyPath.constData(), 1);
            ::setenv("PROJ_LIB", emptyPath.constData(), 1);
            const geodlltest::GeoLibrary library(copy);
            if (!library.SetCoordArea || !library.CoordTrans)
                std::_Exit(10);
            if (library.SetCoordArea(0) != 0)
                std::_Exit(11); // claims to be ready
            int code = 0;
            // Each kind of step, asked twice: a failure stays one and never writes.
            for (int round = 0; round < 2; ++round) {
                double x = -1.0;
                double y = -2.0;
                if (library.transform(8.0, 50.0, Geo, Wgs84, x, y, GkZone3, Dhdn) != 0)
                    code |= 1;
                if (library.transform(3450000.0, 5540000.0, GkZone3, Dhdn, x, y, Geo, Wgs84) != 0)
                    code |= 2;
                if (library.transform(3450000.0, 5540000.0, GkZone3, Dhdn, x, y, Utm32North, Etrs89) != 0)
                    code |= 4;
                if (x != -1.0 || y != -2.0)
                    code |= 8;
            }
            // Geographic WGS84 to itself needs no PROJ at all.
            double x = 0.0;
            double y = 0.0;
            if (library.transform(8.0, 50.0, Geo, Wgs84, x, y, Geo, Wgs84) == 0 || x != 8.0 || y != 50.0)
                code |= 16;
            std::_Exit(code);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
