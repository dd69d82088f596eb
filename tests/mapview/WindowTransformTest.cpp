/*
 * Checks the conversions between ground, polar and chart coordinates and window pixels.
 * setupWindow or DeriveWindowView must first fill the View of a window state, from which
 * LatLonToPixel and PixelToWorld then work in opposite directions. The last two tests hold
 * PixelProjector and FromPolarToPixels to the exact pixels of the plain calculations, using many
 * generated inputs as well as chosen edge cases.
 */
#include "core/WindowTransform.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>

using namespace maptest;

// The angle is that of atan2(y, x), so (-1, 1) gives 3 * pi / 4. The origin is the exception: it
// gives pi / 2, where std::atan2 returns 0.
TEST(WindowTransformTest, ToPolarGivesTheBearingOfTwoArgumentArctangent)
{
    struct Case
    {
        double x, y, angle;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {0.0, 0.0, pi / 2}, {0.0, 3.0, pi / 2},      {0.0, -3.0, -pi / 2},      {-2.0, 0.0, pi},
        {1.0, 1.0, pi / 4}, {-1.0, 1.0, 3 * pi / 4}, {-1.0, -1.0, -3 * pi / 4}, {2.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const Polar p = ToPolar(c.x, c.y);
        EXPECT_NEAR(p.Angle, c.angle, 1e-15);
        EXPECT_DOUBLE_EQ(p.Radius, std::hypot(c.x, c.y));
    }
}

TEST(WindowTransformTest, NorthIsUpAndEastIsRightAtNorthUpRotation)
{
    GraphicWindowState s;
    setupWindow(s, 200, 100, WindowTypes::Passes);
    ASSERT_DOUBLE_EQ(s.View.PixelsPerMetre, 10.0);
    EXPECT_EQ(s.View.CentrePixelX, 100);
    EXPECT_EQ(s.View.CentrePixelY, 50);

    // At 10 pixels per metre, 3 m are 30 pixels. Pixel rows count downwards, so north goes from
    // row 50 to row 20.
    const MeasurementRecord north = recordAt(3.0, 0.0);
    const MeasurementRecord east = recordAt(0.0, 3.0);
    EXPECT_EQ(LatLonToPixel(s, kLon0, kLat0), QPoint(100, 50));
    EXPECT_EQ(LatLonToPixel(s, north.Longitude, north.Latitude), QPoint(100, 20));
    EXPECT_EQ(LatLonToPixel(s, east.Longitude, east.Latitude), QPoint(130, 50));

    s.View.Rotation = 0.0; // north points to the right
    EXPECT_EQ(LatLonToPixel(s, north.Longitude, north.Latitude), QPoint(130, 50));

    // Mind the order: LatLonToPixel takes the longitude first, while PixelToWorld returns the
    // latitude first.
    const auto [lat, lon] = PixelToWorld(s, 100, 50);
    EXPECT_DOUBLE_EQ(lat, kLat0);
    EXPECT_DOUBLE_EQ(lon, kLon0);
}

TEST(WindowTransformTest, PixelsRoundHalfAwayFromZero)
{
    GraphicWindowState s;
    setupWindow(s, 200, 100, WindowTypes::Passes);
    // 0.25 m is 2.5 pixels: +2.5 becomes +3, -2.5 becomes -3.
    const MeasurementRecord east = recordAt(0.0, 0.25);
    // The offset from the centre is rounded before the centre is added: 100 - 3 = 97. Rounding the
    // sum, 97.5, away from zero would give 98 instead.
    const MeasurementRecord west = recordAt(0.0, -0.25);
    EXPECT_EQ(LatLonToPixel(s, east.Longitude, east.Latitude).x(), 103);
    EXPECT_EQ(LatLonToPixel(s, west.Longitude, west.Latitude).x(), 97);
}

TEST(WindowTransformTest, PixelToWorldAndBackIsExactAtSeveralZoomsAndRotations)
{
    const int zooms[] = {25, 100, 250, 1000, 5000};
    const double rotations[] = {0.0, 0.3, std::numbers::pi / 4, 2.0, std::numbers::pi, NorthUpRotation, 5.9};
    for (const int zoom : zooms) {
        for (const double rotation : rotations) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << rotation);
            GraphicWindowState s;
            setupWindow(s, 640, 480, WindowTypes::Zsw, zoom, rotation);
            // The grid reaches 40 pixels beyond each edge, because the round trip must also hold
            // outside the window.
            for (int y = -40; y <= 520; y += 37) {
                for (int x = -40; x <= 680; x += 29) {
                    const auto [lat, lon] = PixelToWorld(s, x, y);
                    ASSERT_EQ(LatLonToPixel(s, lon, lat), QPoint(x, y)) << x << ", " << y;
                }
            }
            // From the ground to a pixel and back lands within half a pixel diagonal.
            for (int k = 0; k < 50; ++k) {
                const MeasurementRecord r = recordAt(-20.0 + 0.83 * k, 15.0 - 0.61 * k);
                const QPoint p = LatLonToPixel(s, r.Longitude, r.Latitude);
                const auto [lat, lon] = PixelToWorld(s, p.x(), p.y());
                const double dn = (lat - r.Latitude) * MetresPerDegreeLatitude;
                const double de = (lon - r.Longitude) * s.View.MetresPerDegreeLongitude;
                // Rounding moves each axis by at most half a pixel, so the distance is at most
                // sqrt(0.5) = 0.70711 pixels. The limit is slightly larger to leave room for
                // floating-point error.
                EXPECT_LE(std::hypot(dn, de), 0.7072 * s.View.MetresPerPixel);
            }
        }
    }
}

TEST(WindowTransformTest, DeriveWindowViewWidensTheCornerBounds)
{
    GraphicWindowState s;
    setupWindow(s, 200, 200, WindowTypes::Passes, 10);
    EXPECT_EQ(s.View.ZoomValue, 25) << "a map zoom below 25 is raised";
    // Half the window is 100 pixels. The bounds lie beyond it by 5 m in longitude and by 0.000045
    // degrees, about 5 m, in latitude.
    const double halfMetres = 100.0 / s.View.PixelsPerMetre;
    EXPECT_NEAR(s.View.LatitudeMax, kLat0 + halfMetres * DegreesLatitudePerMetre + 0.000045, 1e-12);
    EXPECT_NEAR(s.View.LatitudeMin, kLat0 - halfMetres * DegreesLatitudePerMetre - 0.000045, 1e-12);
    EXPECT_NEAR(s.View.LongitudeMax, kLon0 + (halfMetres + 5.0) * s.View.DegreesLongitudePerMetre, 1e-12);
    EXPECT_NEAR(s.View.LongitudeMin, kLon0 - (halfMetres + 5.0) * s.View.DegreesLongitudePerMetre, 1e-12);
}

TEST(WindowTransformTest, ChartWindowsGetAtLeastAHundredthAndReturnChartCoordinates)
{
    GraphicWindowState s;
    s.WindowType = WindowTypes::SectionChart;
    s.RasterWidth = 100;
    s.RasterHeight = 50;
    WindowView v;
    // The order is XMin, XMax, YMin, YMax and then the two scales, which DeriveWindowView fills
    // in. XMin equals XMax here, which would leave no width to divide by; XMax is raised to 2.01.
    v.SectionRange = {2.0, 2.0, -1.0, 4.0, 0, 0};
    DeriveWindowView(s, v, kDisplayPixelsPerMetre);
    EXPECT_DOUBLE_EQ(s.View.SectionRange[ChartRange::XMax], 2.01);
    EXPECT_NEAR(s.View.SectionRange[ChartRange::XScale], 100 / 0.01, 1e-6);
    // For a chart window the result is x, then y. 50 pixels at 10000 per unit give 2 + 0.005. The
    // height of 50 pixels over 5 units gives 10 per unit, and rows count down from YMax, so row 10
    // is 4 - 1 = 3.
    const auto [x, y] = PixelToWorld(s, 50, 10);
    EXPECT_NEAR(x, 2.005, 1e-12);
    EXPECT_NEAR(y, 4.0 - 10 / 10.0, 1e-12);

    s.WindowType = WindowTypes::Histogram;
    v.HistogramRange = {0.0, 16.0, -5.0, 20.0, 0, 0};
    DeriveWindowView(s, v, kDisplayPixelsPerMetre);
    EXPECT_DOUBLE_EQ(s.View.HistogramRange[ChartRange::YMin], 0.0) << "a histogram never starts below 0";
    // The scale uses the corrected minimum: 50 pixels over 0 .. 20 and not over -5 .. 20.
    EXPECT_DOUBLE_EQ(s.View.HistogramRange[ChartRange::YScale], 50 / 20.0);
}

TEST(WindowTransformTest, TheProjectorGivesThePixelsOfTheExactTransform)
{
    struct View
    {
        int zoom;
        double rotation;
    };
    const View views[] = {{250, NorthUpRotation}, {250, NorthUpRotation + 0.3}, {90, 2.0}, {25, 0.0},
                          {2000, 5.123456789},    {1000, std::numbers::pi}};
    // A fixed seed gives the same generator sequence in each run, so a failure can be repeated.
    std::mt19937_64 random(28);
    std::uniform_real_distribution<double> metres(-400.0, 400.0);
    std::uniform_int_distribution<int> twentieths(-8000, 8000);
    int cases = 0;
    for (const View& v : views) {
        GraphicWindowState s;
        setupWindow(s, 320, 240, WindowTypes::Passes, v.zoom, v.rotation);
        // Built after setupWindow, since it takes the derived view.
        const PixelProjector projector(s.View);
        // Compares for equality without tolerance: a projector that is off by one pixel anywhere
        // fails the test.
        auto same = [&](double north, double east) {
            const MeasurementRecord r = recordAt(north, east);
            ++cases;
            return projector.pixel(r.Longitude, r.Latitude) == LatLonToPixel(s, r.Longitude, r.Latitude);
        };
        for (int i = 0; i < 200000; ++i)
            ASSERT_TRUE(same(metres(random), metres(random))) << i;
        // Offsets of whole twentieths of a metre land on half pixels at 10 pixels per metre in a north-up
        // view.
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE(same(twentieths(random) / 20.0, twentieths(random) / 20.0)) << i;
        EXPECT_TRUE(same(0.0, 0.0));
        EXPECT_TRUE(same(1e9, -1e9)) << "far outside: held within the pixel limit";
        // A NaN latitude must also end in the same pixel on both routes.
        EXPECT_EQ(projector.pixel(kLon0, std::nan("")), LatLonToPixel(s, kLon0, std::nan("")));
    }
    // Six views with 220001 or more comparisons each make over 1.3 million; the check notices if
    // the loops are cut down.
    EXPECT_GT(cases, 1000000);
}

TEST(WindowTransformTest, PolarPixelOffsetsAreThoseOfLibmRounded)
{
    // The reference result: the offset from FromPolar, with each part rounded on its own.
    auto libm = [](double radius, double angle) {
        const auto [dx, dy] = FromPolar(radius, angle);
        return std::pair{RoundToPixel(dx), RoundToPixel(dy)};
    };
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> radii(0.0, 400.0);
    std::uniform_real_distribution<double> angles(-8.0, 14.0);
    std::uniform_int_distribution<int> halves(0, 80);
    std::uniform_int_distribution<int> quarters(-12, 20);
    for (int i = 0; i < 1000000; ++i) {
        const double radius = radii(random);
        // Headings come as floats, turned by the view's rotation.
        const double angle = static_cast<double>(static_cast<float>(angles(random))) + NorthUpRotation;
        ASSERT_EQ(FromPolarToPixels(radius, angle), libm(radius, angle)) << radius << " " << angle;
    }
    // Offsets on a half pixel (a radius of n + 0.5 along an axis) and next to one.
    for (int i = 0; i < 20000; ++i) {
        const double radius = halves(random) + 0.5;
        const double angle = quarters(random) * (std::numbers::pi / 2);
        // The neighbouring doubles on each side of a tie matter most: just below 2.5 rounds to 2,
        // while 2.5 itself rounds to 3. The smallest error in FromPolarToPixels would show here.
        for (const double r : {radius, std::nextafter(radius, 0.0), std::nextafter(radius, 1e9)})
            ASSERT_EQ(FromPolarToPixels(r, angle), libm(r, angle)) << r << " " << angle;
    }
    const double nan = std::nan("");
    const std::pair<double, double> edges[] = {{0.0, 0.0},  {5.0, 0.0},   {5.0, -0.0},  {10.0, 1e6},
                                               {1e7, 0.3},  {1e30, 1.0},  {nan, 1.0},   {3.0, nan},
                                               {-2.5, 0.0}, {7.5, 63.99}, {7.5, -64.5}, {12.5, 1e-300}};
    // NaN is unequal to itself, so the NaN rows pass only if rounding turns them into ordinary,
    // equal numbers on both routes.
    for (const auto& [radius, angle] : edges)
        EXPECT_EQ(FromPolarToPixels(radius, angle), libm(radius, angle)) << radius << " " << angle;
}
