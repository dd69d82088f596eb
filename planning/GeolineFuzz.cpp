// The fuzz entry point of the geoline readers: everything a geoline file's
// bytes reach, without files, a font or the geodetic library.
#include "planning/DesignHeight.h"
#include "planning/Geoline.h"
#include "planning/GeolineDrawing.h"
#include "planning/GeolineSet.h"

#include "core/GraphicWindowState.h"
#include "core/MeasurementRecord.h"
#include "core/WindowTransform.h"
#include "platform/TextFiles.h"

#include <QImage>
#include <QPainter>

namespace {
constexpr int FuzzDensifyBudget = 2000;
}

int FuzzGeolineFiles(const uint8_t* data, std::size_t size)
{
    const QString text = platform::decodeTextFile(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    GeolineDescription d;
    ParseGeolineHeaderText(text, d);
    GeolineLabelMetrics metrics;
    metrics.LineHeight = 12;
    metrics.Width = [](const QString& name) {
        return 6 * static_cast<int>(std::min<qsizetype>(name.size(), 1000));
    };
    if (!ReadGeolineStations(text, d, metrics))
        return 0;
    // The library's stand-in that always answers: east and north are metres from longitude and latitude 0,
    // as in a projected system, so stations a few digits apart lie metres apart and not hundreds of
    // kilometres (far apart stations stay reachable and cost at most the densifying cap).
    GeolineTransform identity;
    identity.Available = [] { return true; };
    identity.ToGeographic = [](double east, double north, const KSN&, double& lon, double& lat) {
        lon = east * DegreesLatitudePerMetre;
        lat = north * DegreesLatitudePerMetre;
        return true;
    };
    UpdateGeolinePositions(d, identity);
    // A smaller budget than the program's: the same code paths, including the cap, at a fraction of the
    // cost per input, so the fuzzer spends its time on new inputs rather than on long interpolated lines.
    DensifyGeoline(d, FuzzDensifyBudget);
    AddGeolineSidePoints(d);
    d.EastShift += 1.0;
    d.Rotation += 0.5;
    UpdateGeolinePositions(d, identity);
    (void)GeolineHeaderText(d);

    GeolineSnapshot snapshot;
    snapshot.Lines.push_back(std::move(d));
    snapshot.EditMode = true;
    const GeolinePoint& first = snapshot.Lines.front().Stations.front().Points.front();
    DesignHeightPoints points;
    (void)DesignHeightAt(snapshot, first.Longitude + 1e-5, first.Latitude + 1e-5, &points);
    MeasurementRecord r{};
    r.Longitude = first.Longitude;
    r.Latitude = first.Latitude;
    DesignHeightCache cache;
    (void)DesignHeightAt(snapshot, r, 1, cache);

    GraphicWindowState window;
    window.RasterWidth = 64;
    window.RasterHeight = 48;
    WindowView view;
    view.ZoomValue = 250;
    view.CentreLongitude = first.Longitude;
    view.CentreLatitude = first.Latitude;
    view.Rotation = NorthUpRotation;
    DeriveWindowView(window, view, 2500.0);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawGeolines(window, painter, snapshot, 2, true, 1);
    return 0;
}
