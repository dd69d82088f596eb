#pragma once

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <utility>

struct GraphicWindowState;
struct WindowView;

/** \brief Metres per degree of latitude (9e-6 degree per metre). */
constexpr double MetresPerDegreeLatitude = 111111.11111111111;
constexpr double DegreesLatitudePerMetre = 0.000009;
constexpr double RadiansPerDegree = 0.017453292519943295;
/** \brief The rotation that shows north up. */
constexpr double NorthUpRotation = 4.71238898038469;

/** \brief Pixel coordinates are held within this range. */
constexpr int PixelLimit = 1 << 24;

/** \brief Rounds half away from zero to a pixel offset held within +-`PixelLimit`; NaN gives 0. */
inline int RoundToPixel(double v)
{
    if (v != v)
        return 0;
    const double r = std::trunc(v >= 0.0 ? v + 0.5 : v - 0.5);
    return static_cast<int>(std::clamp(r, -static_cast<double>(PixelLimit), static_cast<double>(PixelLimit)));
}

/** \brief Rounds v half away from zero into `out` when every value within `margin` of v rounds the same way.
 *
 * False for a v near a half, for NaN and for |v| from 2^22 on: the caller then rounds the exact value.
 */
inline bool RoundsClearlyToPixel(double v, double margin, int& out)
{
    const double a = std::fabs(v);
    if (!(a < 4194304.0))
        return false;
    // Below 2^22 a conversion to int truncates exactly: floor and trunc without their long SSE2 expansions
    // (every record's pixel passes here twice).
    const double fraction = a - static_cast<int>(a);
    if (std::fabs(fraction - 0.5) <= margin)
        return false;
    out = static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5);
    return true;
}

/** \brief A distance and an angle (radians). */
struct Polar
{
    double Radius = 0.0;
    double Angle = 0.0;
};

/** \brief Radius and angle of (x, y); the angle lies in (-pi, pi], +pi/2 for x = 0 and y >= 0.
 *
 * Called with (north, east) the angle is a bearing: 0 north, clockwise.
 */
Polar ToPolar(double x, double y);
/** \brief `ToPolar` of the step from pixel (x1, y1) to pixel (x2, y2). */
Polar PixelDeltaToPolar(int x1, int y1, int x2, int y2);
/** \brief (radius * cos(angle), radius * sin(angle)). */
std::pair<double, double> FromPolar(double radius, double angle);
/** \brief `FromPolar` rounded with `RoundToPixel`: the same two pixel offsets, mostly without libm's sine
 * and cosine. Any thread. */
std::pair<int, int> FromPolarToPixels(double radius, double angle);
/** \brief `FromPolarToPixels`, and in `slack` how far radius x angle may move (the radius kept) with both
 * offsets certain to round as they do here; not above 0 when that is not known. */
std::pair<int, int> FromPolarToPixels(double radius, double angle, double& slack);

/** \brief The window pixel of a position (longitude first), rounded half away from zero.
 *
 * Reads only the window's view; any thread. Pixels far outside the window
 * are held within +-2^24 so that the shape code never overflows.
 */
QPoint LatLonToPixel(const GraphicWindowState& s, double longitude, double latitude);
/** \brief The offset (x, y) of a position from the window centre that `LatLonToPixel` rounds, neither
 * rounded nor held within bounds. */
std::pair<double, double> PixelOffsetFromCentre(const WindowView& v, double longitude, double latitude);

/** \brief `LatLonToPixel` for many positions in one view, without an angle function per position.
 *
 * Turning the offset (north, east) by the rotation with the rotation's
 * cosine and sine, taken once, is the same transform as the polar form of
 * `LatLonToPixel`; the two differ only in the last bits of a coordinate.
 * Where that could change the rounding (a coordinate within a billionth of
 * a pixel of a half, or one far outside the window) the position goes the
 * exact way, so every pixel is the one `LatLonToPixel` gives. A plain value:
 * any thread may use its own copy.
 */
class PixelProjector
{
public:
    PixelProjector() = default;
    explicit PixelProjector(const WindowView& view);

    /** \brief The same as `LatLonToPixel` in the projector's view (longitude first). */
    QPoint pixel(double longitude, double latitude) const
    {
        const double n = (latitude - mCentreLatitude) * MetresPerDegreeLatitude;
        const double e = (longitude - mCentreLongitude) * mMetresPerDegreeLongitude;
        const double x = mPixelsPerMetre * (n * mCos - e * mSin);
        const double y = mPixelsPerMetre * (n * mSin + e * mCos);
        // Both ways agree to about 1e-14 of the distance from the centre; a billionth leaves ample room.
        const double margin = 1e-9 * (1.0 + std::fabs(x) + std::fabs(y));
        int ix = 0;
        int iy = 0;
        // NaN and pixels far outside go the exact way, which clamps them.
        if (RoundsClearlyToPixel(x, margin, ix) && RoundsClearlyToPixel(y, margin, iy))
            return {ix + mCentrePixelX, iy + mCentrePixelY};
        return exactPixel(longitude, latitude);
    }

private:
    QPoint exactPixel(double longitude, double latitude) const;

    double mCentreLatitude = 0.0;
    double mCentreLongitude = 0.0;
    double mMetresPerDegreeLongitude = 0.0;
    double mPixelsPerMetre = 0.0;
    double mRotation = 0.0;
    double mCos = 1.0;
    double mSin = 0.0;
    int mCentrePixelX = 0;
    int mCentrePixelY = 0;
};

/** \brief The position of a window pixel: (latitude, longitude) for a map window, chart (x, y) for types 8
 * and 9. */
std::pair<double, double> PixelToWorld(const GraphicWindowState& s, int x, int y);

/** \brief Makes `view` the window's view and derives its dependent values.
 *
 * Section chart and histogram: ranges not above 0.01 become 0.01 (the
 * histogram's y minimum is never below 0), then the scales. Map windows: the
 * zoom is at least 25, then the centre pixel, metres per degree of longitude,
 * pixels per metre from `displayPixelsPerMetre` and the geographic bounds of
 * the corners widened by 0.000045 degree of latitude and 5 m of longitude.
 * Uses the window's current raster size. The caller has paused rendering.
 */
void DeriveWindowView(GraphicWindowState& s, const WindowView& view, double displayPixelsPerMetre);

/** \brief The side a label takes in a turned view: 0 right, 1 left, 2 above, 3 below.
 *
 * `stored` is the side chosen with north up (a value outside 0 to 3 counts
 * as right); the label keeps its side of the line when the view's rotation
 * (radians, 3 pi / 2 north up) lies in another quarter. The quarters' bounds
 * belong to the quarter of "below".
 */
int RotatedLabelSide(int stored, double rotation);
