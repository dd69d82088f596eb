#pragma once

#include <QString>

#include <cstdint>

/** \brief The outside geodetic library as the coordinate operations call it.
 *
 * planning/'s `GeoLibrary` binds the real library and implements this; the
 * operations in core/ reach it through `ProjectCoordinateSystem`, so every
 * subsystem can transform without knowing how the library is bound. An
 * implementation serialises its calls, so any thread may call.
 */
class GeodeticLibrary
{
public:
    virtual ~GeodeticLibrary() = default;

    /** \brief True while the library is loaded, bound and its last `SetCoordArea` succeeded. */
    virtual bool available() const = 0;

    /** \brief Transforms one position; false (outputs untouched) when the library is off or refuses.
     *
     * A text answer (a system whose coordinates are texts) is copied into
     * `targetText`; it is empty when the library gave none.
     */
    virtual bool CoordTrans(double sourceX, double sourceY, uint16_t sourceSystem, uint16_t sourceDatum,
                            double& targetX, double& targetY, QString& targetText, uint16_t targetSystem,
                            uint16_t targetDatum) = 0;
};
