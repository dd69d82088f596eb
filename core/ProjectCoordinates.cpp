/*
 * Converts between geographic and project coordinates through the geodetic library and formats the
 * result for display. The free functions do the work on a given library and KSN;
 * ProjectCoordinateSystem supplies the shared library pointer and, except for the way back to
 * geographic, a copy of the project's KSN taken under its lock. The int32_t result of
 * TransformToProject is meant to be handed to FormatCoordinate, which shows stars for 0.
 */
#include "core/ProjectCoordinates.h"

#include "core/GeodeticLibrary.h"

#include <algorithm>

int32_t TransformToProject(GeodeticLibrary* library, const KSN& ksn, double lon, double lat, double& east,
                           double& north, QString& text)
{
    text.clear();
    // Gives the outputs defined values for the early returns below: without a library or outside
    // the area, they hold the input degrees.
    east = lon;
    north = lat;
    if (!library || !library->available())
        return 0;
    QString answer;
    // With a text result the library's own text is the answer, so the area check and the factor
    // and offset are skipped.
    if (ksn.TextResult != 0) {
        const bool ok = library->CoordTrans(lon, lat, KSN::GeographicSystem, KSN::GeographicDatum, east,
                                            north, answer, ksn.SystemNumber, ksn.DatumNumber);
        if (ok)
            text = answer;
        return ok ? 1 : 0;
    }
    if (!ksn.GeoArea.contains(lon, lat))
        return 0;
    if (!library->CoordTrans(lon, lat, KSN::GeographicSystem, KSN::GeographicDatum, east, north, answer,
                             ksn.SystemNumber, ksn.DatumNumber))
        return 0;
    // Factor first, then offset: 5000 with factor 0.1 and offset 20 gives 520.
    // TransformToGeographic undoes the two in reverse order.
    east = east * ksn.FactorEast + ksn.OffsetEast;
    north = north * ksn.FactorNorth + ksn.OffsetNorth;
    return 1;
}

QString FormatCoordinate(const KSN& ksn, double value, int32_t transformed, const QString& text)
{
    if (transformed == 0)
        return QStringLiteral("***");
    // The text already is the finished answer here; value and the decimals are not used.
    if (ksn.TextResult != 0)
        return text;
    // A settings file may hold any 16-bit count; more than the dialog allows adds nothing readable.
    const int decimals = std::min<int>(ksn.Decimals, KSN::MaxDecimals);
    return QString::asprintf("%.*f", decimals, value);
}

int32_t TransformToGeographic(GeodeticLibrary* library, const KSN& ksn, double east, double north,
                              double& lon, double& lat)
{
    if (!library || !library->available())
        return 0;
    // The area is compared with the scaled and shifted values, so the check must come before the
    // offset and factor are taken out.
    if (!ksn.ProjArea.contains(east, north))
        return 0;
    const double x = (east - ksn.OffsetEast) / ksn.FactorEast;
    const double y = (north - ksn.OffsetNorth) / ksn.FactorNorth;
    QString ignored;
    return library->CoordTrans(x, y, ksn.SystemNumber, ksn.DatumNumber, lon, lat, ignored,
                               KSN::GeographicSystem, KSN::GeographicDatum)
               ? 1
               : 0;
}

KSN ProjectCoordinateSystem::ProjectKSN() const
{
    std::lock_guard lock(mLock);
    return mKsn;
}

void ProjectCoordinateSystem::SetProjectKSN(const KSN& ksn)
{
    std::lock_guard lock(mLock);
    mKsn = ksn;
}

bool ProjectCoordinateSystem::LibraryAvailable() const
{
    // A single load, so the null check and the call use the same pointer even if another thread
    // stores a new one.
    GeodeticLibrary* library = mLibrary.load();
    return library && library->available();
}

int32_t ProjectCoordinateSystem::TransformToProject(double lon, double lat, double& east, double& north,
                                                    QString& text) const
{
    // ProjectKSN() returns a copy, so mLock is already free while the library works. The leading
    // :: is needed because the member hides the free function of the same name.
    return ::TransformToProject(mLibrary.load(), ProjectKSN(), lon, lat, east, north, text);
}

QString ProjectCoordinateSystem::FormatCoordinate(double value, int32_t transformed,
                                                  const QString& text) const
{
    return ::FormatCoordinate(ProjectKSN(), value, transformed, text);
}

int32_t ProjectCoordinateSystem::TransformToGeographic(double east, double north, const KSN& ksn, double& lon,
                                                       double& lat) const
{
    // Uses the caller's ksn, not mKsn, and therefore takes no lock.
    return ::TransformToGeographic(mLibrary.load(), ksn, east, north, lon, lat);
}

ProjectCoordinateSystem& projectCoordinates()
{
    static ProjectCoordinateSystem system;
    return system;
}
