// The geodetic library as the program meets it, against PROJ's own
// command-line tool.
#include "GeoDllTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

using geodlltest::realLibrary;

// Calls the built geodetic library through realLibrary and compares its results with PROJ's tools
// cs2cs and proj, run as child processes. Most tests go from WGS84 longitude and latitude to a
// projected system and back, with tolerances in metres or degrees. The library takes longitude or
// east first, while cs2cs follows the axis order of the EPSG system, so values are swapped between
// the two. Other tests cover failures, area bounds, threads, the exported symbols and use from C.
// The fixture asserts that the library and its two functions are loaded before a test body runs.
extern "C" int geodll_header_constants(void);
extern "C" int geodll_c_transform(GeoDllCoordTransFunction coordTrans, uint16_t system, uint16_t datum,
                                  double* east, double* north);

namespace {

constexpr uint16_t Geo = GEODLL_GEOGRAPHIC_SYSTEM;
constexpr uint16_t Wgs84 = GEODLL_GEOGRAPHIC_DATUM;
constexpr uint16_t Etrs89 = 11;
constexpr uint16_t Dhdn = 12;
constexpr uint16_t GkZone3 = 2003;
constexpr uint16_t GkZone4 = 2004;
// In the cases below, UTM north numbers are 1000 plus the zone and UTM south numbers 1100 plus the
// zone: 1032 is zone 32 north, 1155 zone 55 south.
constexpr uint16_t Utm32North = 1032;

/** \brief Runs one of PROJ's tools on one point; the first two numbers it writes. */
std::optional<std::pair<double, double>> runProjTool(const QString& tool, const QStringList& arguments,
                                                     double a, double b)
{
    QProcess process;
    // Ten decimals keep the rounding of the tool's output far below the tolerances of the
    // comparisons.
    process.start(tool, QStringList{QStringLiteral("-f"), QStringLiteral("%.10f")} + arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    // The 'f' format rules out exponents, and arg writes a decimal point whatever the locale is.
    process.write(QStringLiteral("%1 %2\n").arg(a, 0, 'f', 12).arg(b, 0, 'f', 12).toLatin1());
    // The tools read points until their input ends. Without closing the channel they would wait
    // for more, and the call would run into its 30-second limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    // simplified turns tabs and line ends into single blanks, so one split is enough. cs2cs may
    // write a height as a third value, which is ignored.
    const QStringList parts =
        QString::fromLatin1(process.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (parts.size() < 2)
        return std::nullopt;
    bool okA = false;
    bool okB = false;
    const double first = parts[0].toDouble(&okA);
    const double second = parts[1].toDouble(&okB);
    // PROJ writes an asterisk for a point it cannot transform. That is not a number, so the caller
    // gets no result instead of a zero.
    if (!okA || !okB)
        return std::nullopt;
    return std::make_pair(first, second);
}

/** \brief cs2cs on one point; the two numbers in the target's own axis order. */
std::optional<std::pair<double, double>> cs2cs(const QString& from, const QString& to, double a, double b)
{
    return runProjTool(QStringLiteral("cs2cs"), {from, to}, a, b);
}

// Metres between two geographic positions close to each other.
double metresBetween(double lon1, double lat1, double lon2, double lat2)
{
    // The length of one degree at the equator. Degrees of longitude shrink with the cosine of the
    // latitude, to 55660 metres at 60 degrees. The difference is not wrapped at the 180th
    // meridian, so both positions have to lie on the same side of it.
    const double perDegree = 111320.0;
    const double dx = (lon1 - lon2) * perDegree * std::cos(lat1 * M_PI / 180.0);
    const double dy = (lat1 - lat2) * perDegree;
    return std::hypot(dx, dy);
}

class GeoDll32Test : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can call
        // the library without checking the pointers again.
        ASSERT_NE(realLibrary().Handle, nullptr) << ::dlerror();
        ASSERT_NE(realLibrary().SetCoordArea, nullptr);
        ASSERT_NE(realLibrary().CoordTrans, nullptr);
    }
};

TEST_F(GeoDll32Test, SetCoordAreaReportsTheLibraryReady)
{
    EXPECT_NE(realLibrary().SetCoordArea(0), 0);
}

TEST_F(GeoDll32Test, TransformsToGaussKruegerUtmAndNationalGridsAndBackLikeProj)
{
    const struct
    {
        double lon, lat;
        uint16_t system, datum;
        const char* epsg;
        bool northFirst; // the EPSG system's own axis order, as cs2cs writes it
    } cases[] = {
        {8.0, 50.0, GkZone3, Dhdn, "EPSG:31467", true},
        {11.0, 50.0, GkZone4, Dhdn, "EPSG:31468", true},
        {11.0, 50.0, GkZone3, Dhdn, "EPSG:31467", true}, // one neighbouring zone's half width beyond
        {8.0, 50.0, Utm32North, Etrs89, "EPSG:25832", false},
        {11.0, 50.0, Utm32North, Etrs89, "EPSG:25832", false},
        {8.0, 50.0, Utm32North, Wgs84, "EPSG:32632", false},
        {11.0, 50.0, Utm32North, Wgs84, "EPSG:32632", false},
        {-122.5, 45.0, 1010, 13, "EPSG:26910", false},    // UTM 10 north on NAD83
        {147.0, -35.0, 1155, Wgs84, "EPSG:32755", false}, // UTM 55 south
        {-1.5, 53.0, 3001, 17, "EPSG:27700", false},      // British National Grid on OSGB36
        {2.35, 48.85, 3002, 18, "EPSG:2154", false},      // Lambert-93
        {5.1, 52.1, 3003, 19, "EPSG:28992", false},       // RD New on Amersfoort
        {7.45, 46.95, 3004, 15, "EPSG:2056", false},      // LV95
        {7.45, 46.95, 3005, 16, "EPSG:21781", false},     // LV03
        {13.0, 47.8, 3007, 14, "EPSG:31258", true},       // Austria GK M31 on MGI
        {4.35, 50.85, 3009, Etrs89, "EPSG:3812", false},  // Belgian Lambert 2008
        {21.0, 52.2, 3010, Etrs89, "EPSG:2180", true},    // Poland CS92
        {18.0, 59.3, 3011, 20, "EPSG:3006", true},        // SWEREF99 TM
        {14.4, 50.1, 3012, 21, "EPSG:5514", false},       // Krovak East North on S-JTSK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " N " << c.lon << " E to " << c.epsg);
        // EPSG:4326 has latitude first, hence the order of the last two arguments.
        const auto expected = cs2cs(QStringLiteral("EPSG:4326"), QString::fromLatin1(c.epsg), c.lat, c.lon);
        ASSERT_TRUE(expected) << "cs2cs failed";
        // Brings PROJ's pair into east and north. For EPSG:31467 the first number is the northing,
        // so east is taken from the second.
        const double expectedEast = c.northFirst ? expected->second : expected->first;
        const double expectedNorth = c.northFirst ? expected->first : expected->second;

        double east = 0.0;
        double north = 0.0;
        // An impossible pointer as start value: finding null afterwards shows that the library
        // itself wrote it on success.
        char* text = reinterpret_cast<char*>(1);
        ASSERT_NE(realLibrary().transform(c.lon, c.lat, Geo, Wgs84, east, north, c.system, c.datum, &text),
                  0);
        EXPECT_NEAR(east, expectedEast, 0.001);
        EXPECT_NEAR(north, expectedNorth, 0.001);
        EXPECT_EQ(text, nullptr);

        // Back from PROJ's projected values, against PROJ's inverse.
        const auto back =
            cs2cs(QString::fromLatin1(c.epsg), QStringLiteral("EPSG:4326"),
                  c.northFirst ? expectedNorth : expectedEast, c.northFirst ? expectedEast : expectedNorth);
        ASSERT_TRUE(back) << "cs2cs failed";
        double lon = 0.0;
        double lat = 0.0;
        ASSERT_NE(
            realLibrary().transform(expectedEast, expectedNorth, c.system, c.datum, lon, lat, Geo, Wgs84), 0);
        // cs2cs returns latitude first here as well, so the longitude is back->second.
        EXPECT_LT(metresBetween(lon, lat, back->second, back->first), 0.001);
        // PROJ inverts a Helmert shift only approximately: millimetres, not nanometres.
        EXPECT_LT(metresBetween(lon, lat, c.lon, c.lat), 0.005);
    }
}

/** \brief PROJ's projection tool on one geographic position; east and north. */
std::optional<std::pair<double, double>> projectWithProj(const QStringList& definition, double lon,
                                                         double lat)
{
    // Unlike cs2cs with EPSG codes, proj takes longitude before latitude and writes east before
    // north, so nothing is swapped.
    return runProjTool(QStringLiteral("proj"), definition, lon, lat);
}

TEST_F(GeoDll32Test, ASystemOnAnotherDatumIsItsProjectionAfterThatDatumsShift)
{
    // Each case puts a projection on a datum of the caller's choice, for which one EPSG code does
    // not serve as reference. The expected value is therefore made in two steps: cs2cs moves the
    // position to the datum, then proj projects it on that datum's ellipsoid.
    const struct
    {
        const char* legend;
        double lon, lat;
        uint16_t system, datum;
        const char* datumEpsg;  // the datum's geographic system, for PROJ's shift
        const char* projection; // the system's projection on the datum's ellipsoid
        bool shifts;            // the datum lies metres away from WGS84
    } cases[] = {
        {"Gauss-Krueger zone 3 on WGS84", 9.5, 50.0, GkZone3, Wgs84, nullptr,
         "+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=WGS84", false},
        {"UTM 32 north on DHDN", 8.0, 50.0, Utm32North, Dhdn, "EPSG:4314", "+proj=utm +zone=32 +ellps=bessel",
         true},
        {"British National Grid on ETRS89", -1.5, 53.0, 3001, Etrs89, "EPSG:4258",
         "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=GRS80", false},
        {"UTM 1 north on DHDN, far outside Germany", -175.5, 42.0, 1001, Dhdn, "EPSG:4314",
         "+proj=utm +zone=1 +ellps=bessel", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        double lon = c.lon;
        double lat = c.lat;
        // Without a datum code the position is already on WGS84 and goes to proj unchanged.
        if (c.datumEpsg) {
            const auto shifted =
                cs2cs(QStringLiteral("EPSG:4326"), QString::fromLatin1(c.datumEpsg), c.lat, c.lon);
            ASSERT_TRUE(shifted) << "cs2cs failed";
            lat = shifted->first;
            lon = shifted->second;
            // Guards the reference itself: if PROJ applied no shift, the comparison below would
            // still run but prove nothing about the datum.
            if (c.shifts) {
                EXPECT_GT(metresBetween(lon, lat, c.lon, c.lat), 1.0) << "the datum's own shift, not none";
            }
        }
        // The definition is split at blanks because the tool expects each +key=value as an
        // argument of its own.
        const auto expected =
            projectWithProj(QString::fromLatin1(c.projection).split(QLatin1Char(' ')), lon, lat);
        ASSERT_TRUE(expected) << "proj failed";
        double east = 0.0;
        double north = 0.0;
        ASSERT_NE(realLibrary().transform(c.lon, c.lat, Geo, Wgs84, east, north, c.system, c.datum), 0);
        EXPECT_NEAR(east, expected->first, 0.001);
        EXPECT_NEAR(north, expected->second, 0.001);
        double backLon = 0.0;
        double backLat = 0.0;
        ASSERT_NE(realLibrary().transform(east, north, c.system, c.datum, backLon, backLat, Geo, Wgs84), 0);
        // Half a metre, against 0.005 in the test above; this table also uses the German datum far
        // outside Germany.
        EXPECT_LT(metresBetween(backLon, backLat, c.lon, c.lat), 0.5);
    }
}

TEST_F(GeoDll32Test, GeographicToItselfIsTheIdentity)
{
    const double lon = 8.123456789012345;
    const double lat = 50.98765432109876;
    double x = 0.0;
    double y = 0.0;
    ASSERT_NE(realLibrary().transform(lon, lat, Geo, Wgs84, x, y, Geo, Wgs84), 0);
    // Exact comparison: the values have to come through bit for bit, which a detour through
    // radians could already spoil.
    EXPECT_EQ(x, lon);
    EXPECT_EQ(y, lat);
    // The corner of the valid range is accepted, and -180 must not come back as 180.
    ASSERT_NE(realLibrary().transform(-180.0, -90.0, Geo, Wgs84, x, y, Geo, Wgs84), 0);
    EXPECT_EQ(x, -180.0);
}

TEST_F(GeoDll32Test, FailuresReturnZeroAndWriteNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Covers unknown numbers, positions outside a system's area and values that are no position at
    // all. In the projected case the easting 3900000 lies 400 km east of the false easting
    // 3500000. At 50 degrees north, with about 71.6 km to a degree, that is some 5.6 degrees
    // beyond the central meridian 9, so near 14.6 and past the bound of 12.
    const struct
    {
        const char* what;
        double x, y;
        uint16_t fromSystem, fromDatum, toSystem, toDatum;
    } cases[] = {
        {"unknown datum of a projected system", 8.0, 50.0, Geo, Wgs84, GkZone3, 99},
        {"unknown system", 8.0, 50.0, Geo, Wgs84, 9999, Wgs84},
        {"unknown datum", 8.0, 50.0, Geo, 99, Geo, Wgs84},
        {"east of Gauss-Krueger zone 3", 30.0, 50.0, Geo, Wgs84, GkZone3, Dhdn},
        {"south of Gauss-Krueger zone 3", 8.0, 20.0, Geo, Wgs84, GkZone3, Dhdn},
        {"west of UTM zone 40", 8.0, 50.0, Geo, Wgs84, 1040, Wgs84},
        {"UTM north south of the equator", 8.0, -10.0, Geo, Wgs84, Utm32North, Wgs84},
        {"projected point outside its zone", 3900000.0, 5540000.0, GkZone3, Dhdn, Geo, Wgs84},
        {"latitude beyond the pole", 8.0, 95.0, Geo, Wgs84, Geo, Wgs84},
        {"longitude beyond 180", 181.0, 50.0, Geo, Wgs84, Geo, Wgs84},
        {"not a number", nan, 50.0, Geo, Wgs84, Utm32North, Wgs84},
        {"infinite", std::numeric_limits<double>::infinity(), 50.0, Geo, Wgs84, Geo, Wgs84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Distinct start values for x, y and text make a write visible even when the call reports
        // failure.
        double x = -1.0;
        double y = -2.0;
        char* text = reinterpret_cast<char*>(1);
        EXPECT_EQ(
            realLibrary().transform(c.x, c.y, c.fromSystem, c.fromDatum, x, y, c.toSystem, c.toDatum, &text),
            0);
        EXPECT_EQ(x, -1.0);
        EXPECT_EQ(y, -2.0);
        EXPECT_EQ(text, reinterpret_cast<char*>(1));
    }
    // Calls the bound function directly with null for its pointer arguments; it has to return 0.
    EXPECT_EQ(realLibrary().CoordTrans(8.0, 50.0, nullptr, Geo, Wgs84, nullptr, nullptr, nullptr, Utm32North,
                                       Wgs84, 0),
              0);
}

TEST_F(GeoDll32Test, AreaBoundsAreInside)
{
    double x = 0.0;
    double y = 0.0;
    // Gauss-Krueger zone 3: longitude 6 to 12, latitude 47 to 56.
    EXPECT_NE(realLibrary().transform(12.0, 47.0, Geo, Wgs84, x, y, GkZone3, Dhdn), 0);
    // nextafter gives the next double above 12, so this pins the bound exactly: 12 is inside and
    // the smallest step beyond it is refused.
    EXPECT_EQ(realLibrary().transform(std::nextafter(12.0, 13.0), 47.0, Geo, Wgs84, x, y, GkZone3, Dhdn), 0);
    // Every corner's coordinates come back, although PROJ's inverse lands a hair beside the bound.
    for (const auto& [lon, lat] : {std::pair{6.0, 47.0}, {12.0, 47.0}, {6.0, 56.0}, {12.0, 56.0}}) {
        SCOPED_TRACE(testing::Message() << lon << ", " << lat);
        ASSERT_NE(realLibrary().transform(lon, lat, Geo, Wgs84, x, y, GkZone3, Dhdn), 0);
        double backLon = 0.0;
        double backLat = 0.0;
        ASSERT_NE(realLibrary().transform(x, y, GkZone3, Dhdn, backLon, backLat, Geo, Wgs84), 0);
        // 1e-8 degrees is about a millimetre.
        EXPECT_NEAR(backLon, lon, 1e-8);
        EXPECT_NEAR(backLat, lat, 1e-8);
    }
    // A position well outside stays outside on the way back too.
    ASSERT_NE(realLibrary().transform(12.0, 47.0, Geo, Wgs84, x, y, GkZone3, Dhdn), 0);
    double lon = 0.0;
    double lat = 0.0;
    // Ten metres east of the bound is refused, so whatever margin the way back allows has to be
    // smaller than that.
    EXPECT_EQ(realLibrary().transform(x + 10.0, y, GkZone3, Dhdn, lon, lat, Geo, Wgs84), 0);
}

TEST_F(GeoDll32Test, AZonesBoundsOnADatumFarFromHomeAndOnThe180thMeridianComeBack)
{
    // The bounds hold for WGS84 positions, but on another datum the same point has a slightly
    // different longitude, which can fall across the bound or the 180th meridian. UTM zone 10 has
    // its central meridian at -123, so -117 lies 6 degrees east of it.
    const struct
    {
        const char* legend;
        double lon;
        double lat;
        uint16_t system;
        uint16_t datum;
    } cases[] = {
        {"UTM 10 south on MGI, east bound near the pole", -117.0, -80.0, 1110, 14},
        {"UTM 8 south on DHDN, west bound near the pole", -129.0, -80.0, 1108, Dhdn},
        {"UTM 1 north on DHDN, the 180th meridian", -180.0, 42.0, 1001, Dhdn},
        {"UTM 1 south on CH1903+, the 180th meridian", -180.0, -40.0, 1101, 15},
        {"UTM 60 south on OSGB36, the 180th meridian", 180.0, -40.0, 1160, 17},
        {"UTM 60 north on DHDN, the 180th meridian", 180.0, 42.0, 1060, Dhdn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        double east = 0.0;
        double north = 0.0;
        ASSERT_NE(realLibrary().transform(c.lon, c.lat, Geo, Wgs84, east, north, c.system, c.datum), 0);
        double lon = 0.0;
        double lat = 0.0;
        ASSERT_NE(realLibrary().transform(east, north, c.system, c.datum, lon, lat, Geo, Wgs84), 0);
        // On the zone's own side of the meridian, within a metre.
        EXPECT_NEAR(lon, c.lon, 1e-5);
        EXPECT_NEAR(lat, c.lat, 1e-5);
    }
    // Ten metres beyond the bound stay outside.
    double east = 0.0;
    double north = 0.0;
    ASSERT_NE(realLibrary().transform(-180.0, 42.0, Geo, Wgs84, east, north, 1001, Dhdn), 0);
    double lon = 0.0;
    double lat = 0.0;
    // Moving west from -180 leaves zone 1, so the position must be refused and not wrapped round
    // to the eastern side.
    EXPECT_EQ(realLibrary().transform(east - 10.0, north, 1001, Dhdn, lon, lat, Geo, Wgs84), 0);
}

TEST_F(GeoDll32Test, ProjectedToProjectedAcrossDatums)
{
    double gkEast = 0.0;
    double gkNorth = 0.0;
    ASSERT_NE(realLibrary().transform(8.0, 50.0, Geo, Wgs84, gkEast, gkNorth, GkZone3, Dhdn), 0);
    double utmEast = 0.0;
    double utmNorth = 0.0;
    // Goes from one projected system and datum to another in a single call, without a geographic
    // result in between.
    ASSERT_NE(realLibrary().transform(gkEast, gkNorth, GkZone3, Dhdn, utmEast, utmNorth, Utm32North, Etrs89),
              0);
    // Gauss-Krueger is passed north first, and EPSG:25832 answers with east first, so only the
    // input is swapped.
    const auto expected = cs2cs(QStringLiteral("EPSG:31467"), QStringLiteral("EPSG:25832"), gkNorth, gkEast);
    ASSERT_TRUE(expected);
    EXPECT_NEAR(utmEast, expected->first, 0.001);
    EXPECT_NEAR(utmNorth, expected->second, 0.001);
}

TEST_F(GeoDll32Test, CallsFromSeveralThreadsGiveTheSingleThreadedResults)
{
    struct Result
    {
        double east = 0, north = 0, lon = 0, lat = 0;
        int ok = 0;
    };
    // Spreads the points over a grid: longitudes 6.5 to 11.4 and, through the whole-number
    // division, latitudes 48.0 to 48.7. For i = 123 that gives 8.8 and 48.2, and since 123 is odd,
    // Gauss-Krueger zone 3 on DHDN.
    auto run = [](int i) {
        Result r;
        const double lon = 6.5 + (i % 50) * 0.1;
        const double lat = 48.0 + (i / 50) * 0.1;
        const uint16_t system = i % 2 ? GkZone3 : Utm32North;
        const uint16_t datum = i % 2 ? Dhdn : Etrs89;
        // If the forward call fails, the second one is not made and ok stays 0.
        r.ok = realLibrary().transform(lon, lat, Geo, Wgs84, r.east, r.north, system, datum) &&
               realLibrary().transform(r.east, r.north, system, datum, r.lon, r.lat, Geo, Wgs84);
        return r;
    };
    constexpr int Count = 400;
    std::vector<Result> expected(Count);
    // The reference results are computed before the first thread starts, on the main thread alone.
    for (int i = 0; i < Count; ++i)
        expected[i] = run(i);

    // Has its full size from the start, so the threads write to separate elements and need no
    // lock.
    std::vector<Result> actual(Count);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&actual, &run, t] {
            // Thread t takes t, t + 4, t + 8 and so on. As 4 is even, threads 0 and 2 work on UTM
            // and threads 1 and 3 on Gauss-Krueger, so different systems are in use at the same
            // time.
            for (int i = t; i < Count; i += 4)
                actual[i] = run(i);
        });
    }
    // The threads hold references to actual and run, so they have to end before the results are
    // read and before these go out of scope.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].ok, 1);
        // Equality without tolerance: the same input has to give the same bits, whichever thread
        // makes the call.
        EXPECT_EQ(actual[i].east, expected[i].east);
        EXPECT_EQ(actual[i].north, expected[i].north);
        EXPECT_EQ(actual[i].lon, expected[i].lon);
        EXPECT_EQ(actual[i].lat, expected[i].lat);
    }
}

TEST_F(GeoDll32Test, ExportsOnlyTheTwoBoundFunctions)
{
    QProcess nm;
    // Lists the dynamic symbols the library defines itself, leaving out those it takes from
    // others. The test needs the nm tool on the machine.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    geodlltest::binFolder() + QStringLiteral("/libGeoDll32.so")});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0);
    QSet<QString> names;
    for (const QString& line :
         QString::fromLatin1(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.insert(line.section(QLatin1Char(' '), -1));
    // Comparing the whole set means that an extra exported symbol fails the test just as a missing
    // one does.
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("setcoordarea"), QStringLiteral("coordtrans")}));
}

TEST_F(GeoDll32Test, HeaderWorksFromC)
{
    EXPECT_EQ(geodll_header_constants(), 6010);
    double east = 0.0;
    double north = 0.0;
    // The C function gets just the function pointer, the system and the datum, so it supplies the
    // position itself. The exact comparison below holds only while that position is 8 east and 50
    // north, the one used for the expected values.
    ASSERT_NE(geodll_c_transform(realLibrary().CoordTrans, Utm32North, Wgs84, &east, &north), 0);
    double expectedEast = 0.0;
    double expectedNorth = 0.0;
    realLibrary().transform(8.0, 50.0, Geo, Wgs84, expectedEast, expectedNorth, Utm32North, Wgs84);
    EXPECT_EQ(east, expectedEast);
    EXPECT_EQ(north, expectedNorth);
}

} // namespace
