/*
 * Converts between positions on the earth or in a chart and window pixels, and derives the view
 * values those conversions need. `DeriveWindowView` comes first: it fills the scales, centre pixel
 * and metres-per-degree factors that the other functions read from the view. Forward, a position
 * becomes a north/east offset in metres, then a bearing and distance, which is rotated, scaled and
 * rounded about the centre pixel; `PixelToWorld` runs the same steps backwards.
 * `FromPolarToPixels` and `PixelProjector` are faster routes that fall back to the exact one near
 * a rounding boundary, so their pixels match it.
 */
#include "core/WindowTransform.h"

#include "core/GraphicWindowState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The order matters: the lower bound is fixed first, because the span is judged from it and the
// scales divide by the span. With `clampYMin`, y from -5 to 0 becomes 0 to 0, then 0 to 0.01, and
// a height of 400 gives a y scale of 40000. The negated comparisons also catch a NaN maximum,
// which a plain `<=` would let through.
void normaliseChartRange(std::array<double, 6>& r, int width, int height, bool clampYMin)
{
    using namespace ChartRange;
    if (clampYMin && !(r[YMin] > 0.0))
        r[YMin] = 0.0;
    if (!(r[XMax] - r[XMin] > 0.01))
        r[XMax] = r[XMin] + 0.01;
    if (!(r[YMax] - r[YMin] > 0.01))
        r[YMax] = r[YMin] + 0.01;
    r[XScale] = width / (r[XMax] - r[XMin]);
    r[YScale] = height / (r[YMax] - r[YMin]);
}

} // namespace

Polar ToPolar(double x, double y)
{
    Polar p;
    p.Radius = std::hypot(x, y);
    // Handled apart because y / x would divide by zero.
    if (x == 0.0) {
        p.Angle = y < 0.0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    } else {
        // `atan` covers just the right half-plane, so the left half is shifted by half a turn
        // towards the sign of y: (-1, 1) gives -pi/4 + pi = 3pi/4, and (-1, -1) gives pi/4 - pi =
        // -3pi/4.
        p.Angle = std::atan(y / x);
        if (x < 0.0)
            p.Angle += y >= 0.0 ? std::numbers::pi : -std::numbers::pi;
    }
    return p;
}

Polar PixelDeltaToPolar(int x1, int y1, int x2, int y2)
{
    // Converted to double before subtracting, so distant pixels cannot overflow int.
    return ToPolar(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
}

std::pair<double, double> FromPolar(double radius, double angle)
{
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

namespace {

// Sine and cosine on [-pi/4, pi/4] by the minimax polynomials of the classic public-domain math library's
// kernels: within a few ulps of libm, which the rounding below allows for.
double sinNear0(double x)
{
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    return x + z * x * (S1 + z * r);
}

double cosNear0(double x)
{
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    // The small term is taken from z/2 before the subtraction from 1, which loses fewer bits than
    // adding the terms one by one.
    return 1.0 - (0.5 * z - z * r);
}

} // namespace

std::pair<int, int> FromPolarToPixels(double radius, double angle)
{
    double slack = 0.0;
    return FromPolarToPixels(radius, angle, slack);
}

std::pair<int, int> FromPolarToPixels(double radius, double angle, double& slack)
{
    // Set before the fast path so that the exact fallback at the end reports "not known".
    slack = 0.0;
    // Every drum line of a paint takes one sine and cosine; libm's cost as much as the rest of the line.
    if (std::fabs(angle) < 64.0 && std::fabs(radius) < 1e6) {
        // The nearest multiple of pi/2 (adding 1.5 * 2^52 rounds to an integer), then the rest from a
        // two-part pi/2 whose first part times any k here is exact.
        constexpr double round = 0x1.8p52;
        const double k = (angle * (2.0 / std::numbers::pi) + round) - round;
        constexpr double halfPi1 = 1.57079632673412561417e+00;
        constexpr double halfPi1Tail = 6.07710050650619224932e-11;
        // Two steps keep the remainder accurate although k * pi/2 cancels most of the angle. For
        // angle 2.0, k is 1 and x is about 0.4292; case 1 below then gives cosine -sin(x) = -0.416
        // and sine cos(x) = 0.909.
        const double x = (angle - k * halfPi1) - k * halfPi1Tail;
        const double s = sinNear0(x);
        const double c = cosNear0(x);
        double cosine = c;
        double sine = s;
        // The low two bits select the quarter turn for negative k as well: k = -1 gives 3.
        switch (static_cast<int>(k) & 3) {
        case 1:
            cosine = -s;
            sine = c;
            break;
        case 2:
            cosine = -c;
            sine = -s;
            break;
        case 3:
            cosine = s;
            sine = -c;
            break;
        default:
            break;
        }
        // Both ways agree to about 1e-15 of the radius; a billionth of a pixel leaves ample room.
        const double margin = 1e-9 * (1.0 + std::fabs(radius));
        int ix = 0;
        int iy = 0;
        const double ox = radius * cosine;
        const double oy = radius * sine;
        // Offsets 10.2 and -3.4 round to 10 and -3, leaving 0.3 and 0.1 to the nearest half, so
        // the slack is just under 0.1. If either offset is unclear, both are computed again below.
        if (RoundsClearlyToPixel(ox, margin, ix) && RoundsClearlyToPixel(oy, margin, iy)) {
            // Each offset changes by at most radius x the change of angle; twice the margin covers the
            // error of this value and of the one it is compared with.
            slack = std::min(0.5 - std::fabs(ox - ix), 0.5 - std::fabs(oy - iy)) - 2.0 * margin;
            return {ix, iy};
        }
    }
    const auto [dx, dy] = FromPolar(radius, angle);
    return {RoundToPixel(dx), RoundToPixel(dy)};
}

std::pair<double, double> PixelOffsetFromCentre(const WindowView& v, double longitude, double latitude)
{
    const double n = (latitude - v.CentreLatitude) * MetresPerDegreeLatitude;
    const double e = (longitude - v.CentreLongitude) * v.MetresPerDegreeLongitude;
    // North goes in as x and east as y, making the angle a bearing. With the north-up rotation
    // 3pi/2, a point due north ends at angle 3pi/2, offset (0, -r), above the centre; one due east
    // ends at 2pi, offset (r, 0), to its right.
    const Polar p = ToPolar(n, e);
    return FromPolar(p.Radius * v.PixelsPerMetre, p.Angle + v.Rotation);
}

namespace {

QPoint polarPixel(const WindowView& v, double longitude, double latitude)
{
    const auto [x, y] = PixelOffsetFromCentre(v, longitude, latitude);
    // Rounding comes before the centre is added, as in `PixelProjector::pixel`. The order shows at
    // halves: -0.5 with centre 100 gives 99, while rounding 99.5 would give 100.
    return {RoundToPixel(x) + v.CentrePixelX, RoundToPixel(y) + v.CentrePixelY};
}

} // namespace

QPoint LatLonToPixel(const GraphicWindowState& s, double longitude, double latitude)
{
    return polarPixel(s.View, longitude, latitude);
}

// Copies the values, so a later change of the view does not reach an existing projector.
PixelProjector::PixelProjector(const WindowView& view)
    : mCentreLatitude(view.CentreLatitude), mCentreLongitude(view.CentreLongitude),
      mMetresPerDegreeLongitude(view.MetresPerDegreeLongitude), mPixelsPerMetre(view.PixelsPerMetre),
      mRotation(view.Rotation), mCos(std::cos(view.Rotation)), mSin(std::sin(view.Rotation)),
      mCentrePixelX(view.CentrePixelX), mCentrePixelY(view.CentrePixelY)
{
}

// Rebuilds just the view fields that `polarPixel` and `PixelOffsetFromCentre` read. If either
// starts to read another one, it must be stored and copied here too, or the two routes drift
// apart.
QPoint PixelProjector::exactPixel(double longitude, double latitude) const
{
    WindowView v;
    v.CentreLatitude = mCentreLatitude;
    v.CentreLongitude = mCentreLongitude;
    v.MetresPerDegreeLongitude = mMetresPerDegreeLongitude;
    v.PixelsPerMetre = mPixelsPerMetre;
    v.Rotation = mRotation;
    v.CentrePixelX = mCentrePixelX;
    v.CentrePixelY = mCentrePixelY;
    return polarPixel(v, longitude, latitude);
}

std::pair<double, double> PixelToWorld(const GraphicWindowState& s, int x, int y)
{
    using namespace ChartRange;
    const WindowView& v = s.View;
    if (s.WindowType == WindowTypes::SectionChart || s.WindowType == WindowTypes::Histogram) {
        const auto& r = s.WindowType == WindowTypes::SectionChart ? v.SectionRange : v.HistogramRange;
        // Pixel y grows downwards, so it is subtracted from the maximum. The scales must already
        // be set by `DeriveWindowView`, since they are divisors here.
        return {r[XMin] + x / r[XScale], r[YMax] - y / r[YScale]};
    }
    Polar p = PixelDeltaToPolar(v.CentrePixelX, v.CentrePixelY, x, y);
    p.Angle -= v.Rotation;
    p.Radius *= v.MetresPerPixel;
    const auto [n, e] = FromPolar(p.Radius, p.Angle);
    return {n * DegreesLatitudePerMetre + v.CentreLatitude,
            e * v.DegreesLongitudePerMetre + v.CentreLongitude};
}

void DeriveWindowView(GraphicWindowState& s, const WindowView& view, double displayPixelsPerMetre)
{
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    // Working on a copy lets a caller pass the window's own view.
    WindowView v = view;
    if (s.WindowType == WindowTypes::SectionChart) {
        normaliseChartRange(v.SectionRange, w, h, false);
        s.View = v;
        return;
    }
    if (s.WindowType == WindowTypes::Histogram) {
        normaliseChartRange(v.HistogramRange, w, h, true);
        s.View = v;
        return;
    }
    // Must precede the scale below: 4000 display pixels per metre at zoom 1000 give 4 pixels per
    // metre and 0.25 m per pixel.
    if (v.ZoomValue < 25)
        v.ZoomValue = 25;
    v.CosCentreLatitude = std::cos(v.CentreLatitude * RadiansPerDegree);
    v.MetresPerDegreeLongitude = v.CosCentreLatitude * MetresPerDegreeLatitude;
    v.DegreesLongitudePerMetre = 1.0 / v.MetresPerDegreeLongitude;
    v.CentrePixelX = w / 2;
    v.CentrePixelY = h / 2;
    v.PixelsPerMetre = displayPixelsPerMetre / v.ZoomValue;
    v.MetresPerPixel = 1.0 / v.PixelsPerMetre;
    // Stored before the corner loop because `PixelToWorld` reads the window's view, not `v`.
    s.View = v;

    const int cornersX[4] = {0, w, w, 0};
    const int cornersY[4] = {0, 0, h, h};
    double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
    // In a turned view any corner can hold an extreme, so all four are compared; the first seeds
    // the bounds.
    for (int i = 0; i < 4; ++i) {
        const auto [lat, lon] = PixelToWorld(s, cornersX[i], cornersY[i]);
        if (i == 0 || lat < latMin)
            latMin = lat;
        if (i == 0 || lat > latMax)
            latMax = lat;
        if (i == 0 || lon < lonMin)
            lonMin = lon;
        if (i == 0 || lon > lonMax)
            lonMax = lon;
    }
    s.View.LatitudeMin = latMin - 0.000045;
    s.View.LatitudeMax = latMax + 0.000045;
    s.View.LongitudeMin = lonMin - 5.0 * s.View.DegreesLongitudePerMetre;
    s.View.LongitudeMax = lonMax + 5.0 * s.View.DegreesLongitudePerMetre;
}

// The rotation is compared as given, without wrapping, so it should lie in 0 to 2pi: -pi/2 would
// take the last table, not the north-up one. At rotation pi east points up, so a label stored as
// right (0) goes above (2).
int RotatedLabelSide(int stored, double rotation)
{
    constexpr double pi = std::numbers::pi;
    if (stored < 0 || stored > 3)
        stored = 0;
    // The side for a stored right, left, above, below label, per quarter of the rotation.
    static constexpr int kNorthUp[4] = {0, 1, 2, 3};
    static constexpr int kSouthUp[4] = {2, 3, 1, 0};
    static constexpr int kEastUp[4] = {1, 0, 3, 2};
    static constexpr int kOther[4] = {3, 2, 0, 1};
    if (rotation > 5 * pi / 4 && rotation < 7 * pi / 4)
        return kNorthUp[stored];
    if (rotation > 3 * pi / 4 && rotation < 5 * pi / 4)
        return kSouthUp[stored];
    if (rotation > pi / 4 && rotation < 3 * pi / 4)
        return kEastUp[stored];
    return kOther[stored];
}
