// The main view's entries for coordinate systems: the geodetic library's
// binding at start-up and the transformations between geographic positions
// and the project's coordinates (the work is in core/ProjectCoordinates).
#include "app/DorvView.h"

#include "acquisition/AcquisitionHooks.h"
#include "core/KSN.h"
#include "core/ProjectCoordinates.h"
#include "planning/GeoLibrary.h"
#include "platform/DorvHome.h"

int32_t CDorvView::TransformToProject(double lon, double lat, double& east, double& north,
                                      QString& text) const
{
    return projectCoordinates().TransformToProject(lon, lat, east, north, text);
}

QString CDorvView::FormatCoordinate(double value, int32_t transformed, const QString& text) const
{
    return projectCoordinates().FormatCoordinate(value, transformed, text);
}

int32_t CDorvView::TransformToGeographic(double east, double north, const KSN& ksn, double& lon,
                                         double& lat) const
{
    return projectCoordinates().TransformToGeographic(east, north, ksn, lon, lat);
}

void CDorvView::LoadGeoLibrary()
{
    if (!GeoLib->Load(platform::programFolder()))
        return;
    if (Hooks.ReadCoordinateSystem)
        Hooks.ReadCoordinateSystem(); // ends with the library's SetCoordArea
    else
        GeoLib->SetCoordArea(0);
    if (!GeoLib->available())
        GeoLib->ShowSetCoordAreaFailure();
}

void CDorvView::wireCoordinateSystems()
{
    projectCoordinates().SetLibrary(GeoLib.get());
    // The serial receiver's position text: project coordinates through the same path as the GUI's.
    AcquisitionHooks& acq = acquisitionHooks();
    acq.setTransformToProject([](double lon, double lat, double& x, double& y, QString& text) {
        return projectCoordinates().TransformToProject(lon, lat, x, y, text) != 0;
    });
    acq.setFormatCoordinate([](double value, bool ok, const QString& text) {
        return projectCoordinates().FormatCoordinate(value, ok ? 1 : 0, text);
    });
}

void CDorvView::unwireCoordinateSystems()
{
    // The library goes with the view; nothing may call it afterwards.
    if (projectCoordinates().Library() == GeoLib.get())
        projectCoordinates().SetLibrary(nullptr);
    acquisitionHooks().setTransformToProject({});
    acquisitionHooks().setFormatCoordinate({});
}
