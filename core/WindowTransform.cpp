#include "core/WindowTransform.h"

#include "core/GraphicWindowState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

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
    if (x == 0.0) {
        p.Angle = y < 0.0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    } else {
        p.Angle = std::atan(y / x);
        if (x < 0.0)
            p.Angle += y >= 0.0 ? std::numbers::pi : -std::numbers::pi;
    }
    return p;
}

Polar PixelDeltaToPolar(int x1, int y1, int x2, int y2)
{
    return ToPolar(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
}

std::pair<double, double> FromPolar(double radius, double angle)
{
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

namespace {

QPoint polarPixel(const WindowView& v, double longitude, double latitude)
{
    const double n = (latitude - v.CentreLatitude) * MetresPerDegreeLatitude;
    const double e = (longitude - v.CentreLongitude) * v.MetresPerDegreeLongitude;
    Polar p = ToPolar(n, e);
    p.Radius *= v.PixelsPerMetre;
    p.Angle += v.Rotation;
    const int x = RoundToPixel(std::cos(p.Angle) * p.Radius) + v.CentrePixelX;
    const int y = RoundToPixel(std::sin(p.Angle) * p.Radius) + v.CentrePixelY;
    return {x, y};
}

} // namespace

QPoint LatLonToPixel(const GraphicWindowState& s, double longitude, double latitude)
{
    return polarPixel(s.View, longitude, latitude);
}

PixelProjector::PixelProjector(const WindowView& view)
    : mCentreLatitude(view.CentreLatitude), mCentreLongitude(view.CentreLongitude),
      mMetresPerDegreeLongitude(view.MetresPerDegreeLongitude), mPixelsPerMetre(view.PixelsPerMetre),
      mRotation(view.Rotation), mCos(std::cos(view.Rotation)), mSin(std::sin(view.Rotation)),
      mCentrePixelX(view.CentrePixelX), mCentrePixelY(view.CentrePixelY)
{
}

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
    if (v.ZoomValue < 25)
        v.ZoomValue = 25;
    v.CosCentreLatitude = std::cos(v.CentreLatitude * RadiansPerDegree);
    v.MetresPerDegreeLongitude = v.CosCentreLatitude * MetresPerDegreeLatitude;
    v.DegreesLongitudePerMetre = 1.0 / v.MetresPerDegreeLongitude;
    v.CentrePixelX = w / 2;
    v.CentrePixelY = h / 2;
    v.PixelsPerMetre = displayPixelsPerMetre / v.ZoomValue;
    v.MetresPerPixel = 1.0 / v.PixelsPerMetre;
    s.View = v;

    const int cornersX[4] = {0, w, w, 0};
    const int cornersY[4] = {0, 0, h, h};
    double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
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
