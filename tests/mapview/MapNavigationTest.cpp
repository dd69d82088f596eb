/*
 * Checks the view arithmetic behind zooming, panning and turning, for maps and for the section and
 * histogram charts. The functions under test take a window's state and hand back a new WindowView
 * without drawing it. Where a test has to see the result on the ground, it passes that view to
 * DeriveWindowView and then projects points with LatLonToPixel. The window states are built on the
 * spot, by setupWindow or by hand, so no render thread and no project data take part.
 */
#include "mapview/MapNavigation.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace maptest;
using namespace MapNavigation;

// A start value between two steps goes to its neighbour in the asked direction: 300 gives 500
// outwards and 250 inwards. At the ends the value stays put (25 inwards, 1000000000 outwards), and
// 24, which lies below the series, comes back as 25 even when zooming in.
TEST(MapNavigationTest, ZoomStepsFollowTheSeriesAndStopAtItsLimits)
{
    const struct
    {
        int from;
        bool outwards;
        int to;
    } steps[] = {
        {25, true, 50},
        {50, true, 100},
        {100, true, 250},
        {250, true, 500},
        {500, true, 1000},
        {1000, true, 2500},
        {250, false, 100},
        {100, false, 50},
        {50, false, 25},
        {25, false, 25},
        {300, true, 500},
        {300, false, 250},
        {1000000000, true, 1000000000},
        {1000000000, false, 500000000},
        {1000, false, 500},
        {24, false, 25},
    };
    for (const auto& s : steps)
        EXPECT_EQ(NiceZoomValue(s.from, s.outwards), s.to) << s.from << (s.outwards ? " out" : " in");
}

// In the section chart both ends of an axis move by a share of its span. A span of 15 loses a
// fifth at either end when zooming in (0 to 15 becomes 3 to 12) and gains a third at either end
// when zooming out (-5 to 20). As 3/5 and 5/3 cancel, a step in undoes a step out.
TEST(MapNavigationTest, ZoomStepsOfChartsChangeTheirRanges)
{
    using namespace ChartRange;
    GraphicWindowState s;
    s.WindowType = WindowTypes::SectionChart;
    s.View.SectionRange = {0.0, 15.0, 10.0, 25.0, 0.0, 0.0};
    WindowView in = ZoomStepView(s, true);
    EXPECT_DOUBLE_EQ(in.SectionRange[XMin], 3.0);
    EXPECT_DOUBLE_EQ(in.SectionRange[XMax], 12.0);
    EXPECT_DOUBLE_EQ(in.SectionRange[YMin], 13.0);
    WindowView out = ZoomStepView(s, false);
    EXPECT_DOUBLE_EQ(out.SectionRange[XMin], -5.0);
    EXPECT_DOUBLE_EQ(out.SectionRange[YMax], 30.0);

    // The histogram stands on 0 and scales its upper end: 40 x 4/5 = 32 inwards and 40 x 5/4 = 50
    // outwards. The stored lower end of -3 does not enter the sum and is replaced by 0.
    s.WindowType = WindowTypes::Histogram;
    s.View.HistogramRange = {0.0, 17.0, -3.0, 40.0, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(ZoomStepView(s, true).HistogramRange[YMax], 32.0);
    EXPECT_DOUBLE_EQ(ZoomStepView(s, false).HistogramRange[YMax], 50.0);
    EXPECT_DOUBLE_EQ(ZoomStepView(s, false).HistogramRange[YMin], 0.0);
}

TEST(MapNavigationTest, EightTurnsOfTheCompassBringNorthUpAgain)
{
    const double pi = std::numbers::pi;
    // A turn takes off pi/4. From pi/4 it reaches 0, the next step wraps to 7 pi/4 instead of
    // going negative, and the eighth lands on the starting value again.
    const double expected[] = {5 * pi / 4, pi, 3 * pi / 4, pi / 2, pi / 4, 0.0, 7 * pi / 4, 3 * pi / 2};
    double r = 3 * pi / 2;
    for (const double e : expected) {
        r = NextRotation(r);
        EXPECT_NEAR(r, e, 1e-12);
        // An exact bound, because the tolerance above would also accept a tiny negative rounding
        // rest in place of 0.
        EXPECT_GE(r, 0.0);
    }
}

TEST(MapNavigationTest, ZoomAreaShowsTheDraggedCircleAcrossTheWindow)
{
    GraphicWindowState s;
    setupWindow(s, 800, 600, WindowTypes::Passes, 1000);
    const QPoint press(200, 150);
    const auto [lat, lon] = PixelToWorld(s, press.x(), press.y());
    // The drag of (60, 80) is 100 pixels long and is the radius of the circle. Its diameter of 200
    // pixels has to fill the 800 columns, so the scale becomes 1000 x 200 / 800 = 250, centred on
    // the ground under the press.
    const WindowView v = ZoomAreaView(s, press, DragLength(press, press + QPoint(60, 80)));
    EXPECT_EQ(v.ZoomValue, 250) << "100 pixels of 800 at 1:1000";
    EXPECT_DOUBLE_EQ(v.CentreLatitude, lat);
    EXPECT_DOUBLE_EQ(v.CentreLongitude, lon);

    // Both ends are clamped: one pixel would ask for 1000 x 2 / 800 = 2.5, and 790 pixels at
    // 1:900000000 for nearly twice that scale.
    EXPECT_EQ(ZoomAreaView(s, press, 1).ZoomValue, MinZoom);
    s.View.ZoomValue = 900000000;
    EXPECT_EQ(ZoomAreaView(s, press, 790).ZoomValue, MaxZoom);
}

TEST(MapNavigationTest, TheHandKeepsTheGroundPointUnderThePointer)
{
    GraphicWindowState s;
    // The window is turned by an odd angle, so that a pan which forgot the rotation would miss the
    // release point by far more than the one pixel allowed for rounding.
    setupWindow(s, 800, 600, WindowTypes::Passes, 500, NorthUpRotation + 0.4);
    const QPoint press(300, 200), release(420, 350);
    const auto [lat, lon] = PixelToWorld(s, press.x(), press.y());
    DeriveWindowView(s, PanView(s, press, release), kDisplayPixelsPerMetre);
    // LatLonToPixel takes the longitude first, while PixelToWorld hands back the latitude first.
    const QPoint now = LatLonToPixel(s, lon, lat);
    EXPECT_NEAR(now.x(), release.x(), 1);
    EXPECT_NEAR(now.y(), release.y(), 1);
}

TEST(MapNavigationTest, ChartDragsZoomToTheRectangleFromAnyCornerOrPan)
{
    using namespace ChartRange;
    GraphicWindowState s;
    s.WindowType = WindowTypes::SectionChart;
    s.RasterWidth = 400;
    s.RasterHeight = 200;
    // Window type and raster size are set before the view is derived. 40 units over 400 columns
    // and 20 units over 200 rows make 0.1 unit a pixel on both axes.
    DeriveWindowView(
        s,
        [] {
            WindowView v;
            v.SectionRange = {0.0, 40.0, 0.0, 20.0, 0.0, 0.0};
            return v;
        }(),
        kDisplayPixelsPerMetre);
    // Columns 100 and 300 are 10 and 30 units. Rows count downwards while the axis grows upwards,
    // so row 50 is 20 - 5 = 15 and row 150 is 5. The second drag swaps press and release and must
    // give the same range, with the minimum still below the maximum.
    const WindowView a = ChartDragView(s, QPoint(100, 50), QPoint(300, 150), true);
    const WindowView b = ChartDragView(s, QPoint(300, 150), QPoint(100, 50), true);
    EXPECT_EQ(a.SectionRange, b.SectionRange);
    EXPECT_DOUBLE_EQ(a.SectionRange[XMin], 10.0);
    EXPECT_DOUBLE_EQ(a.SectionRange[XMax], 30.0);
    EXPECT_DOUBLE_EQ(a.SectionRange[YMin], 5.0);
    EXPECT_DOUBLE_EQ(a.SectionRange[YMax], 15.0);
    // With the last argument false the same gesture pans: 100 pixels to the right shift the range
    // by -10 units, and a level drag leaves the Y axis alone.
    const WindowView pan = ChartDragView(s, QPoint(100, 50), QPoint(200, 50), false);
    EXPECT_DOUBLE_EQ(pan.SectionRange[XMin], -10.0);
    EXPECT_DOUBLE_EQ(pan.SectionRange[YMax], 20.0);
}

TEST(MapNavigationTest, ZoomToDataFitsTheExtentAndAMinimisedWindowKeepsItsZoom)
{
    GraphicWindowState s;
    setupWindow(s, 800, 600, WindowTypes::Passes, 5000);
    // 100 m north to south, 40 m east to west, around a point 1 km away.
    DataExtent e;
    e.MinLatitude = kLat0 + 950.0 * DegreesLatitudePerMetre;
    e.MaxLatitude = kLat0 + 1050.0 * DegreesLatitudePerMetre;
    // A degree of longitude shrinks with the cosine of the latitude, so a metre eastwards is more
    // degrees than a metre northwards.
    const double perMetre = 1.0 / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
    e.MinLongitude = kLon0 - 20.0 * perMetre;
    e.MaxLongitude = kLon0 + 20.0 * perMetre;
    const WindowView v = ZoomToDataView(s, e, std::nullopt, kDisplayPixelsPerMetre);
    EXPECT_NEAR(v.CentreLatitude, kLat0 + 1000.0 * DegreesLatitudePerMetre, 1e-12);
    EXPECT_NEAR(v.CentreLongitude, kLon0, 1e-12);
    // Half diagonal 53.85 m + 5 m at 2500 px/m: 2 x 147,000 px over 600 rows is the larger need.
    const double corner = (std::hypot(50.0, 20.0) + 5.0) * kDisplayPixelsPerMetre;
    // The 5 m margin lengthens the half diagonal, and the result is split again by direction.
    // Northwards that is 58.85 x 50 / 53.85 = 54.6 m, about 136,600 px, and 2 x 136,600 / 600
    // gives 455. Eastwards 21.9 m over 800 columns would need just 137, so the rows decide.
    const double north = corner * 50.0 / std::hypot(50.0, 20.0);
    EXPECT_NEAR(v.ZoomValue, std::round(2.0 * north / 600.0), 1.0);

    s.RasterWidth = 0;
    s.RasterHeight = 0;
    EXPECT_EQ(ZoomToDataView(s, e, std::nullopt, kDisplayPixelsPerMetre).ZoomValue, 5000)
        << "no pixels, no new scale";
    // Rows without columns: the height alone sets the scale. It was the larger need at 800 x 600
    // as well, hence the same value as before.
    s.RasterHeight = 600;
    EXPECT_EQ(ZoomToDataView(s, e, std::nullopt, kDisplayPixelsPerMetre).ZoomValue, v.ZoomValue);

    // Charts: a section without passes shows 0 to 1; a histogram loses a fifth of its height.
    using namespace ChartRange;
    s.WindowType = WindowTypes::SectionChart;
    // The odd Y range of 7 to 9 shows that it is kept when there is no section data, while X is
    // reset to 0 to 1.
    s.View.SectionRange = {3.0, 4.0, 7.0, 9.0, 0.0, 0.0};
    const WindowView none = ZoomToDataView(s, e, std::nullopt, kDisplayPixelsPerMetre);
    EXPECT_EQ(none.SectionRange[XMin], 0.0);
    EXPECT_EQ(none.SectionRange[XMax], 1.0);
    EXPECT_EQ(none.SectionRange[YMin], 7.0);
    // The data gets a margin of 1/25 of its span at either end: 50 / 25 = 2 puts the left end at
    // -2, and 25 / 25 = 1 puts the top at 36.
    const WindowView some =
        ZoomToDataView(s, e, SectionDataRange{0.0, 50.0, 10.0, 35.0}, kDisplayPixelsPerMetre);
    EXPECT_DOUBLE_EQ(some.SectionRange[XMin], -2.0);
    EXPECT_DOUBLE_EQ(some.SectionRange[YMax], 36.0);
    s.WindowType = WindowTypes::Histogram;
    s.View.HistogramRange = {0.0, 17.0, 5.0, 50.0, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(ZoomToDataView(s, e, std::nullopt, kDisplayPixelsPerMetre).HistogramRange[YMax], 40.0);
}

// Turned by an eighth, one diagonal of the extent lies along a window side and the other across it: the
// scale must hold both, or zoom to data leaves records outside a window that is taller than wide (split
// screen) or wider than tall.
TEST(MapNavigationTest, ZoomToDataShowsTheWholeExtentWhateverTheTurn)
{
    const double perMetre = 1.0 / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
    DataExtent e;
    // A square of 120 m reaches 60 m from its centre when north is up, but about 85 m towards the
    // window sides when turned by an eighth.
    e.MinLatitude = kLat0 - 60.0 * DegreesLatitudePerMetre;
    e.MaxLatitude = kLat0 + 60.0 * DegreesLatitudePerMetre;
    e.MinLongitude = kLon0 - 60.0 * perMetre;
    e.MaxLongitude = kLon0 + 60.0 * perMetre;
    const struct
    {
        int width, height;
    } shapes[] = {{400, 800}, {800, 400}, {600, 600}};
    for (const auto& shape : shapes)
        for (int turn = 0; turn < 8; ++turn) {
            double rotation = NorthUpRotation;
            for (int k = 0; k < turn; ++k)
                rotation = NextRotation(rotation);
            SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << ", turn " << turn);
            GraphicWindowState s;
            setupWindow(s, shape.width, shape.height, WindowTypes::Passes, 250, rotation);
            // The new view is applied before the corners are projected, so they are measured at
            // the scale just found and not at the 1:250 of the setup.
            DeriveWindowView(s, ZoomToDataView(s, e, std::nullopt, kDisplayPixelsPerMetre),
                             kDisplayPixelsPerMetre);
            for (const double lat : {e.MinLatitude, e.MaxLatitude})
                for (const double lon : {e.MinLongitude, e.MaxLongitude}) {
                    const QPoint p = LatLonToPixel(s, lon, lat);
                    // The far edges count as inside, which leaves a corner room to round up to the
                    // full width or height.
                    EXPECT_TRUE(p.x() >= 0 && p.x() <= shape.width && p.y() >= 0 && p.y() <= shape.height)
                        << "corner at " << p.x() << ", " << p.y() << " outside, 1:" << s.View.ZoomValue;
                }
        }
}

TEST(MapNavigationTest, PartnersFollowByTheirTypeAndTheSwitches)
{
    const struct
    {
        // A map partner takes zoom and centre when the changed window is a map too and both
        // switches are on. A histogram partner recomputes its view whatever the switches say, and
        // a section chart does nothing.
        int changed, type;
        bool synchron, split;
        PartnerFollow rule;
    } cases[] = {
        {WindowTypes::Passes, WindowTypes::SectionChart, true, true, PartnerFollow::Nothing},
        {WindowTypes::Passes, WindowTypes::Histogram, false, false, PartnerFollow::RecomputeView},
        {WindowTypes::Passes, WindowTypes::Passes, true, true, PartnerFollow::TakeZoomAndCentre},
        {WindowTypes::Passes, WindowTypes::Zsw, true, false, PartnerFollow::Nothing},
        {WindowTypes::Passes, WindowTypes::FirstEndValue, false, true, PartnerFollow::Nothing},
        {WindowTypes::FirstEndValue + 9, WindowTypes::Zsw, true, true, PartnerFollow::TakeZoomAndCentre},
        // A chart's zoom value and centre are no place on the ground: a map partner stays where it is.
        {WindowTypes::Histogram, WindowTypes::Passes, true, true, PartnerFollow::Nothing},
        {WindowTypes::SectionChart, WindowTypes::Zsw, true, true, PartnerFollow::Nothing},
        {WindowTypes::SectionChart, WindowTypes::Histogram, true, true, PartnerFollow::RecomputeView},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartnerFollowRule(c.changed, c.type, c.synchron, c.split), c.rule)
            << c.changed << " -> " << c.type;

    WindowView partner;
    partner.Rotation = 1.0;
    partner.ZoomValue = 100;
    WindowView changed;
    changed.ZoomValue = 500;
    changed.CentreLatitude = 3.0;
    changed.CentreLongitude = 4.0;
    changed.Rotation = 2.0;
    // The partner takes the zoom and the centre but keeps its own rotation, so two windows can
    // show the same place turned differently.
    const WindowView f = FollowedView(partner, changed);
    EXPECT_EQ(f.ZoomValue, 500);
    EXPECT_EQ(f.CentreLongitude, 4.0);
    EXPECT_EQ(f.Rotation, 1.0);
    // With the second argument false, a zoom meant for window 1 goes to window 0.
    EXPECT_EQ(ZoomTargetWindow(1, true), 1);
    EXPECT_EQ(ZoomTargetWindow(1, false), 0);
}

// The margin of 20 pixels belongs to the inside on all sides: -20 and 800 + 20 still pass, while
// -21 and 600 + 21 do not.
TEST(MapNavigationTest, TheMachineIsFarOutsideOnlyBeyondTwentyPixels)
{
    EXPECT_FALSE(FarOutside(QPoint(-20, 0), 800, 600));
    EXPECT_TRUE(FarOutside(QPoint(-21, 0), 800, 600));
    EXPECT_FALSE(FarOutside(QPoint(820, 620), 800, 600));
    EXPECT_TRUE(FarOutside(QPoint(400, 621), 800, 600));
    EXPECT_FALSE(FarOutside(QPoint(400, 300), 800, 600));
}

TEST(MapNavigationTest, PointsTurnAboutACentreClockwiseOnTheScreen)
{
    std::array<QPointF, 2> p = {QPointF(10.0, 0.0), QPointF(0.0, 0.0)};
    RotatePoints(0.0, 0.0, std::numbers::pi / 2, p);
    EXPECT_NEAR(p[0].x(), 0.0, 1e-12);
    EXPECT_NEAR(p[0].y(), 10.0, 1e-12) << "a quarter turn takes +x to +y (downwards)";
    EXPECT_NEAR(p[1].x(), 0.0, 1e-12);
    // From (1, 1) to (1, -2) is a step of -3 along y: radius 3, and the angle -pi/2 points up on
    // the screen, where y grows downwards.
    const Polar between = ToPolarBetween(1.0, 1.0, 1.0, -2.0);
    EXPECT_DOUBLE_EQ(between.Radius, 3.0);
    EXPECT_DOUBLE_EQ(between.Angle, -std::numbers::pi / 2);
}

// At about 2500 px/m, 400 pixels at 1:100000000 are 16,000 km, more than the 10,000 km from
// equator to pole, and 600 pixels at 1:1000000000 go round the earth six times. A single drag
// therefore already crosses a pole or the date line.
TEST(MapNavigationTest, TheHandHoldsTheCentreOnTheGlobe)
{
    const struct
    {
        const char* legend;
        int zoom;
        QPoint press;
        QPoint release;
    } drags[] = {
        {"northwards far out", 100000000, QPoint(400, 100), QPoint(410, 500)},
        {"southwards far out", 100000000, QPoint(400, 500), QPoint(390, 100)},
        {"eastwards far out", 1000000000, QPoint(100, 300), QPoint(700, 300)},
        {"westwards far out", 1000000000, QPoint(700, 300), QPoint(100, 300)},
        {"diagonally", 300000000, QPoint(100, 100), QPoint(700, 500)},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.legend);
        GraphicWindowState s;
        setupWindow(s, 800, 600, WindowTypes::Passes, d.zoom, NorthUpRotation);
        // Each drag starts from the view the last one left, so an error that builds up, or a
        // centre resting on a pole, also gets tested.
        for (int i = 0; i < 20; ++i) {
            DeriveWindowView(s, PanView(s, d.press, d.release), kDisplayPixelsPerMetre);
            ASSERT_GE(s.View.CentreLatitude, -90.0);
            ASSERT_LE(s.View.CentreLatitude, 90.0);
            ASSERT_GE(s.View.CentreLongitude, -180.0);
            ASSERT_LE(s.View.CentreLongitude, 180.0);
            // Beyond a pole the cosine turns negative and the map would show east and west swapped.
            ASSERT_GE(s.View.CosCentreLatitude, 0.0);
            // Next to a pole the cosine nears 0, and a longitude width divided by it can grow
            // without bound.
            ASSERT_TRUE(std::isfinite(s.View.LongitudeMin) && std::isfinite(s.View.LongitudeMax));
        }
    }
}
