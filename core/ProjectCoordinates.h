#pragma once

#include "core/KSN.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

class GeodeticLibrary;

/** \brief Transforms a geographic position (degrees) into the system of `ksn`.
 *
 * `east` and `north` start as longitude and latitude and `text` empty, so
 * they hold the input when nothing is transformed. Returns 0 without a
 * library call when the library is missing or off, or (for a system with
 * numbers) when the position lies outside the block's `GeoArea` (its bounds
 * inside). A text system returns the library's text and values as they
 * come, with no area check or correction; otherwise the correction is
 * applied (value x factor + offset) and a text the library returns is
 * ignored. Any thread.
 */
int32_t TransformToProject(GeodeticLibrary* library, const KSN& ksn, double lon, double lat, double& east,
                           double& north, QString& text);

/** \brief The text of one coordinate of a `TransformToProject` result.
 *
 * "***" when it was not transformed; the library's text for a text system;
 * else the value with the block's decimals (at most `KSN::MaxDecimals`),
 * in the C locale.
 */
QString FormatCoordinate(const KSN& ksn, double value, int32_t transformed, const QString& text);

/** \brief Transforms project coordinates of `ksn` back into longitude and latitude (degrees).
 *
 * Returns 0 without a library call when the library is missing or off, or
 * when the position lies outside the block's `ProjArea` (bounds inside).
 * The correction is removed before the call; the outputs are written only
 * by a successful call. A text system is not treated apart. Any thread.
 */
int32_t TransformToGeographic(GeodeticLibrary* library, const KSN& ksn, double east, double north,
                              double& lon, double& lat);

/** \brief The project's coordinate system (`ProjectKSN`) and the bound geodetic library.
 *
 * The GUI thread changes the block (reading the job site's settings file,
 * the coordinate-system dialog); the serial receiver reads it for its status
 * texts. Every reader takes a copy under the lock, so it never meets a block
 * half changed. The library is installed once by the main view and removed
 * when it goes; the object does not own it.
 */
class ProjectCoordinateSystem
{
public:
    /** \brief A copy of the project's block with its run-time part. */
    KSN ProjectKSN() const;
    /** \brief Replaces the project's block whole. GUI thread. */
    void SetProjectKSN(const KSN& ksn);

    /** \brief Installs the library (nullptr removes it). */
    void SetLibrary(GeodeticLibrary* library) { mLibrary.store(library); }
    GeodeticLibrary* Library() const { return mLibrary.load(); }
    /** \brief True when a library is installed and available. */
    bool LibraryAvailable() const;

    /** \brief `TransformToProject` with the project's block. */
    int32_t TransformToProject(double lon, double lat, double& east, double& north, QString& text) const;
    /** \brief `FormatCoordinate` with the project's block. */
    QString FormatCoordinate(double value, int32_t transformed, const QString& text) const;
    /** \brief `TransformToGeographic` with any block (a geoline's, or the project's). */
    int32_t TransformToGeographic(double east, double north, const KSN& ksn, double& lon, double& lat) const;

private:
    mutable std::mutex mLock;
    KSN mKsn = KSN::ProjectDefault();
    std::atomic<GeodeticLibrary*> mLibrary{nullptr};
};

/** \brief The program's one project coordinate system. */
ProjectCoordinateSystem& projectCoordinates();
