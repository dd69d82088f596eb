#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

/** \brief Longitude and latitude bounds in degrees; the bounds themselves are inside. */
struct KsnGeoArea
{
    double LonMin = -180.0;
    double LonMax = 180.0;
    double LatMin = -90.0;
    double LatMax = 90.0;

    bool operator==(const KsnGeoArea&) const = default;
    bool contains(double lon, double lat) const
    {
        return lon >= LonMin && lon <= LonMax && lat >= LatMin && lat <= LatMax;
    }
};

/** \brief East and north bounds of project coordinates (offsets included); the bounds are inside. */
struct KsnProjArea
{
    double EastMin = -180.0;
    double EastMax = 180.0;
    double NorthMin = -90.0;
    double NorthMax = 90.0;

    bool operator==(const KsnProjArea&) const = default;
    bool contains(double east, double north) const
    {
        return east >= EastMin && east <= EastMax && north >= NorthMin && north <= NorthMax;
    }
};

/** \brief One coordinate system in which positions are shown and entered.
 *
 * The persistent part (the first eleven fields, 54 bytes of data) names the
 * entry of the coordinate-system list, the geodetic library's system and
 * datum numbers, the decimals of a formatted projected coordinate and a
 * linear correction per axis (project = library x factor + offset). It is
 * stored only as the "KSN;" text line (`FormatKsnLine`, `ParseKsnLine`).
 * The run-time part is computed from the list and the library and never
 * stored (`CalcCoordArea` in planning/). System 6 with datum 10 is the
 * geographic system: x longitude, y latitude in degrees. Plain value; the
 * project's block is shared through `ProjectCoordinateSystem`.
 */
struct KSN
{
    static constexpr uint16_t GeographicSystem = 6;
    static constexpr uint16_t GeographicDatum = 10;
    //! Bytes of data in the persistent part: four int32, three uint16, four doubles.
    static constexpr int PersistentBytes = 4 * 4 + 3 * 2 + 4 * 8;
    static_assert(PersistentBytes == 54);
    //! The largest number of decimals the coordinate-system dialog accepts.
    static constexpr uint16_t MaxDecimals = 16;

    // Persistent part, in the order of the text line.
    int32_t ContinentIndex = 7;
    int32_t CountryIndex = 0;
    int32_t SystemIndex = 12;
    int32_t DatumIndex = 0;
    uint16_t SystemNumber = GeographicSystem;
    uint16_t DatumNumber = GeographicDatum;
    uint16_t Decimals = 11;
    double FactorEast = 1.0;
    double OffsetEast = 0.0; //!< in the unit of the library's result, added after the factor
    double FactorNorth = 1.0;
    double OffsetNorth = 0.0;

    // Run-time part.
    int32_t TextResult = 0; //!< 1 when the system answers with texts instead of numbers
    KsnGeoArea GeoArea;     //!< the system's area as the list gives it
    KsnProjArea ProjArea;   //!< project coordinates the library produced inside `GeoArea`

    bool operator==(const KSN&) const = default;

    /** \brief The project's default: indices 7, 0, 12, 0, the geographic system, 11 decimals, no correction.
     */
    static KSN ProjectDefault() { return KSN{}; }
    /** \brief The default of a geoline being imported: as the project's, with 3 decimals. */
    static KSN GeolineDefault()
    {
        KSN k;
        k.Decimals = 3;
        return k;
    }

    /** \brief True when the persistent parts are equal (the run-time parts are not compared). */
    bool samePersistentPart(const KSN& other) const;
    /** \brief Takes the persistent part of `other`; the run-time part stays. */
    void setPersistentPart(const KSN& other);
    bool isGeographic() const { return SystemNumber == GeographicSystem && DatumNumber == GeographicDatum; }
};

/** \brief The block's text line "KSN;%u;...;%.15lf;...;" (seven integers, four doubles with 15 decimals).
 *
 * C locale: the decimal separator is always a point. The line ends with ";"
 * and carries no line end.
 */
QString FormatKsnLine(const KSN& ksn);

/** \brief The same line with the doubles in "%.15lG", as the geoline description writes it. */
QString FormatKsnLineShort(const KSN& ksn);

/** \brief Reads a "KSN;" line into the persistent part of `ksn`; all or nothing.
 *
 * The pattern is "KSN;%u;%u;%u;%u;%u;%u;%u;%lf;%lf;%lf;%lf;" in the C
 * locale: blanks before a number are skipped, the trailing ";" is not
 * required and the rest of the text is ignored. The three 16-bit fields keep
 * the low 16 bits of the number read. A line where a value does not convert,
 * or where a factor or offset is not a finite number, changes nothing and
 * gives false.
 */
bool ParseKsnLine(QStringView text, KSN& ksn);
