#include "mapview/MapNavigation.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MapNavigation {

int NiceZoomValue(int zoom, bool outwards)
{
    double e = zoom;
    double m = 1.0;
    while (e > 25.0) {
        e /= 10.0;
        m *= 10.0;
    }
    double f = 0.0;
    if (outwards)
        f = e < 5.0 ? 5.0 * m : e < 10.0 ? 10.0 * m : e < 25.0 ? 25.0 * m : 50.0 * m;
    else
        f = e > 10.0 ? 10.0 * m : e > 5.0 ? 5.0 * m : 2.5 * m;
    if (!(f > MinZoom))
        f = MinZoom;
    if (!(f < MaxZoom))
        f = MaxZoom;
    return static_cast<int>(f);
}

int ZoomTargetWindow(int activeWindow, bool splitScreen)
{
    return splitScreen && activeWindow == 1 ? 1 : 0;
}

WindowView ZoomStepView(const GraphicWindowState& s, bool inwards)
{
    using namespace ChartRange;
    WindowView v = s.View;
    // A range grown past what a double holds would turn into no number on the way back in: such a step
    // leaves that range as it is.
    if (s.WindowType == WindowTypes::SectionChart) {
        auto& r = v.SectionRange;
        for (const int lo : {XMin, YMin}) {
            const double d = (r[lo + 1] - r[lo]) / (inwards ? 5.0 : 3.0);
            const double from = r[lo] + (inwards ? d : -d);
            const double to = r[lo + 1] - (inwards ? d : -d);
            if (std::isfinite(from) && std::isfinite(to) && std::isfinite(to - from)) {
                r[lo] = from;
                r[lo + 1] = to;
            }
        }
        return v;
    }
    if (s.WindowType == WindowTypes::Histogram) {
        auto& r = v.HistogramRange;
        const double top = r[YMax] + (inwards ? -r[YMax] / 5.0 : r[YMax] / 4.0);
        if (std::isfinite(top))
            r[YMax] = top;
        r[YMin] = 0.0;
        return v;
    }
    v.ZoomValue = NiceZoomValue(v.ZoomValue, !inwards);
    return v;
}

WindowView ZoomToDataView(const GraphicWindowState& s, const DataExtent& extent,
                          const std::optional<SectionDataRange>& section, double displayPixelsPerMetre)
{
    using namespace ChartRange;
    WindowView v = s.View;
    if (s.WindowType == WindowTypes::SectionChart) {
        auto& r = v.SectionRange;
        if (section) {
            const double dx = (section->LastDistance - section->FirstDistance) / 25.0;
            const double dy = (section->MaxValue - section->MinValue) / 25.0;
            r[XMin] = section->FirstDistance - dx;
            r[XMax] = section->LastDistance + dx;
            // Limits that are no number (values of a damaged file) keep the value range as it is.
            if (std::isfinite(section->MinValue - dy) && std::isfinite(section->MaxValue + dy)) {
                r[YMin] = section->MinValue - dy;
                r[YMax] = section->MaxValue + dy;
            }
        } else {
            r[XMin] = 0.0;
            r[XMax] = 1.0;
        }
        return v;
    }
    if (s.WindowType == WindowTypes::Histogram) {
        v.HistogramRange[YMin] = 0.0;
        v.HistogramRange[YMax] *= 0.8;
        return v;
    }
    v.CentreLongitude = (extent.MinLongitude + extent.MaxLongitude) / 2.0;
    v.CentreLatitude = (extent.MinLatitude + extent.MaxLatitude) / 2.0;
    const double north = (extent.MaxLatitude - v.CentreLatitude) * MetresPerDegreeLatitude;
    const double east = (extent.MaxLongitude - v.CentreLongitude) * MetresPerDegreeLatitude *
                        std::cos(s.View.CentreLatitude * RadiansPerDegree);
    // A side without pixels (a minimised window) says nothing about the scale.
    double zoom = -1.0;
    // Both diagonals: turned by other than a quarter, the one to the north-west corner may need more room
    // across the window than the one to the north-east. North up (or by quarters) both need the same.
    for (const double side : {east, -east}) {
        Polar p = ToPolar(north, side);
        p.Angle += s.View.Rotation;
        p.Radius = (p.Radius + 5.0) * displayPixelsPerMetre;
        const auto [dx, dy] = FromPolar(p.Radius, p.Angle);
        if (s.RasterWidth > 0)
            zoom = std::max(zoom, std::abs(static_cast<double>(RoundHalfAway(2.0 * dx / s.RasterWidth))));
        if (s.RasterHeight > 0)
            zoom = std::max(zoom, std::abs(static_cast<double>(RoundHalfAway(2.0 * dy / s.RasterHeight))));
    }
    if (zoom >= 0.0)
        v.ZoomValue = static_cast<int32_t>(std::min(zoom, static_cast<double>(MaxZoom)));
    return v;
}

double NextRotation(double rotation)
{
    double r = rotation - std::numbers::pi / 4.0;
    if (r < 0.0)
        r += 2.0 * std::numbers::pi;
    return r;
}

PartnerFollow PartnerFollowRule(int changedType, int partnerType, bool zoomSynchron, bool splitScreen)
{
    if (partnerType == WindowTypes::SectionChart)
        return PartnerFollow::Nothing;
    if (partnerType == WindowTypes::Histogram)
        return PartnerFollow::RecomputeView;
    // A chart keeps the zoom value and centre of the map it was made from (or none at all): taken over,
    // they would move the map to a stale place.
    const bool changedIsMap =
        changedType != WindowTypes::SectionChart && changedType != WindowTypes::Histogram;
    return changedIsMap && zoomSynchron && splitScreen ? PartnerFollow::TakeZoomAndCentre
                                                       : PartnerFollow::Nothing;
}

WindowView FollowedView(const WindowView& partner, const WindowView& changed)
{
    WindowView v = partner;
    v.ZoomValue = changed.ZoomValue;
    v.CentreLongitude = changed.CentreLongitude;
    v.CentreLatitude = changed.CentreLatitude;
    return v;
}

bool FarOutside(QPoint p, int width, int height)
{
    return p.x() < -CrossMargin || p.x() > width + CrossMargin || p.y() < -CrossMargin ||
           p.y() > height + CrossMargin;
}

WindowView CentredOn(const WindowView& view, double longitude, double latitude)
{
    WindowView v = view;
    v.CentreLongitude = longitude;
    v.CentreLatitude = latitude;
    return v;
}

Polar ToPolarBetween(double x1, double y1, double x2, double y2)
{
    return ToPolar(x2 - x1, y2 - y1);
}

void RotatePoints(double cx, double cy, double angle, std::span<QPointF> points)
{
    for (QPointF& p : points) {
        Polar polar = ToPolarBetween(cx, cy, p.x(), p.y());
        polar.Angle += angle;
        p = QPointF(cx + polar.Radius * std::cos(polar.Angle), cy + polar.Radius * std::sin(polar.Angle));
    }
}

int DragLength(QPoint press, QPoint release)
{
    const double dx = static_cast<double>(release.x()) - press.x();
    const double dy = static_cast<double>(release.y()) - press.y();
    return static_cast<int>(std::min(std::sqrt(dx * dx + dy * dy), static_cast<double>(PixelLimit)));
}

WindowView ZoomAreaView(const GraphicWindowState& s, QPoint press, int d)
{
    WindowView v = s.View;
    const auto [latitude, longitude] = PixelToWorld(s, press.x(), press.y());
    v.CentreLongitude = std::clamp(longitude, -180.0, 180.0);
    v.CentreLatitude = std::clamp(latitude, -90.0, 90.0);
    if (s.RasterWidth > 0) {
        const double zoom = static_cast<double>(s.View.ZoomValue) * 2.0 * d / s.RasterWidth;
        v.ZoomValue = static_cast<int32_t>(
            RoundHalfAway(std::clamp(zoom, static_cast<double>(MinZoom), static_cast<double>(MaxZoom))));
    }
    return v;
}

WindowView PanView(const GraphicWindowState& s, QPoint press, QPoint release)
{
    WindowView v = s.View;
    const auto [lat0, lon0] = PixelToWorld(s, press.x(), press.y());
    const auto [lat1, lon1] = PixelToWorld(s, release.x(), release.y());
    // Held on the globe as the zoom area holds it: beyond a pole the map would show east and west swapped.
    v.CentreLongitude = std::clamp(v.CentreLongitude - (lon1 - lon0), -180.0, 180.0);
    v.CentreLatitude = std::clamp(v.CentreLatitude - (lat1 - lat0), -90.0, 90.0);
    return v;
}

WindowView ChartDragView(const GraphicWindowState& s, QPoint press, QPoint release, bool zoomToRectangle)
{
    using namespace ChartRange;
    WindowView v = s.View;
    const auto [x0, y0] = PixelToWorld(s, press.x(), press.y());
    const auto [x1, y1] = PixelToWorld(s, release.x(), release.y());
    auto& r = v.SectionRange;
    if (zoomToRectangle) {
        r[XMin] = std::min(x0, x1);
        r[XMax] = std::max(x0, x1);
        r[YMin] = std::min(y0, y1);
        r[YMax] = std::max(y0, y1);
    } else {
        // As the zoom steps: a shift past what a double holds leaves that range where it is.
        for (const auto& [lo, shift] : {std::pair{XMin, x1 - x0}, std::pair{YMin, y1 - y0}}) {
            const double from = r[lo] - shift;
            const double to = r[lo + 1] - shift;
            if (std::isfinite(from) && std::isfinite(to) && std::isfinite(to - from)) {
                r[lo] = from;
                r[lo + 1] = to;
            }
        }
    }
    return v;
}

} // namespace MapNavigation
