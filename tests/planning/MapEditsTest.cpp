#include "planning/MapEdits.h"

#include "core/WindowTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kLat = 50.0;
constexpr double kLon = 11.0;

double eastDegrees(double metres)
{
    return metres * DegreesLatitudePerMetre / std::cos(kLat * RadiansPerDegree);
}

} // namespace

TEST(MapEditsTest, StretchingPutsTheGrabbedPixelAtTheReleaseDistance)
{
    // The pixel 300 bitmap pixels right of the reference is dragged to 60 m east of it: 5 pixels per metre.
    const auto scale = StretchedPixelsPerMetre(kLon, kLat, QPointF(100, 100), QPointF(400, 100),
                                               kLon + eastDegrees(60.0), kLat);
    ASSERT_TRUE(scale.has_value());
    EXPECT_NEAR(*scale, 5.0, 1e-9);
    // The direction does not matter: 30 m north and 40 m east is 50 m.
    const auto diagonal =
        StretchedPixelsPerMetre(kLon, kLat, QPointF(0, 0), QPointF(0, 100), kLon + eastDegrees(40.0),
                                kLat + 30.0 * DegreesLatitudePerMetre);
    ASSERT_TRUE(diagonal.has_value());
    EXPECT_NEAR(*diagonal, 2.0, 1e-9);
}

TEST(MapEditsTest, AStretchWithoutADistanceIsIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(StretchedPixelsPerMetre(kLon, kLat, QPointF(100, 100), QPointF(400, 100), kLon, kLat))
        << "released on the reference point";
    EXPECT_FALSE(
        StretchedPixelsPerMetre(kLon, kLat, QPointF(100, 100), QPointF(100, 100), kLon + 0.001, kLat))
        << "the reference pixel itself grabbed";
    EXPECT_FALSE(StretchedPixelsPerMetre(kLon, kLat, QPointF(100, 100), QPointF(400, 100), nan, kLat));
}
