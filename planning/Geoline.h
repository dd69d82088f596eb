#pragma once

#include "core/KSN.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

/** \file
 * Geolines: planned lines of a job site (axis, edges, kerbs) as stations with
 * a name, east, north and height in a projected coordinate system. A geoline
 * is two files of one name: "<name>.hgl", a byte copy of an imported column
 * text, and "<name>.hdr", its description (column mapping, first data line,
 * shift, rotation, colour, label side and coordinate system). This file holds
 * the records, the readers and writers of both files and the computation of
 * the displayed positions; plain functions, any thread unless a function
 * says otherwise.
 */

/** \brief One point of a station: source coordinates as read and the displayed position. */
struct GeolinePoint
{
    double East = 0.0;      //!< as read; 0 for interpolated points
    double North = 0.0;     //!< as read; 0 for interpolated points
    double Longitude = 0.0; //!< degrees, after transformation, rotation and shift
    double Latitude = 0.0;  //!< degrees
    float Height = 0.0f;    //!< as read (metres)

    // The position of East/North in the geoline's system before rotation and shift; a cache that spares the
    // geodetic library a call for every point at every move of the geoline.
    double SourceLongitude = 0.0;
    double SourceLatitude = 0.0;
    bool SourceValid = false;
};

/** \brief One station: read from the file (origin 0) or interpolated between two such (origin 1). */
struct GeolineStation
{
    int32_t Origin = 0;     //!< 0 read from the file, 1 interpolated
    QString Name;           //!< empty for interpolated stations
    int32_t LabelWidth = 0; //!< pixels at scale 1, even; 0 for interpolated stations
    std::vector<GeolinePoint> Points;
};

/** \brief One geoline: its description and its stations. */
struct GeolineDescription
{
    QString Path;                      //!< folder, "/" and name, without extension
    int32_t FirstDataLine = 0;         //!< lines whose count is not above it are skipped
    int32_t NameColumn = 0;            //!< -1: the line count names the station
    int32_t EastColumn = 1;            //!< -1: east is 0
    int32_t NorthColumn = 2;           //!< -1: north is 0
    int32_t HeightColumn = 3;          //!< -1: height is 0
    int32_t ReferenceStation = 0;      //!< the station about which the geoline turns (index into `Stations`)
    double Rotation = 0.0;             //!< radians, counter-clockwise
    uint32_t LineColour = 0x00FF00FFu; //!< 0x00BBGGRR; magenta by default
    int32_t TextAlignment = 0;         //!< 0 right, 1 left, 2 above, 3 below
    int32_t PointsPerStation = 1;      //!< tracks per station, at least 1
    int32_t LabelHeight = 0;           //!< pixels at scale 1
    double EastShift = 0.0;            //!< metres, added after the rotation
    double NorthShift = 0.0;           //!< metres
    int32_t ShowStationNames = 1;      //!< this geoline's names are drawn (with the view's switch)
    KSN Ksn = KSN::GeolineDefault();   //!< the geoline's own coordinate system, run-time part included
    std::vector<GeolineStation> Stations;

    //! The block the cached source positions were computed with (see `GeolinePoint`).
    KSN SourceKsn;
    bool SourceKsnValid = false;

    /** \brief Sets every field the description file holds to its default. */
    void setDescriptionDefaults();
    /** \brief The name: the part of the path after the last separator. */
    QString name() const;
    /** \brief Number of stations read from the file. */
    int fileStationCount() const;
};

namespace GeolineFiles {
inline constexpr char16_t DataExtension[] = u".hgl";
inline constexpr char16_t DescriptionExtension[] = u".hdr";
inline constexpr char16_t SectionName[] = u"DORV Geolinienbeschreibung";
//! Interpolated stations are at most about this far apart (metres).
constexpr double DensifyStep = 2.0;
//! The side point lies this far right of the direction of travel (metres).
constexpr double SidePointDistance = 15.0;
//! Most interpolated points one geoline gets (100 km of one track at 2 m, beyond any job site); a longer
//! line gets fewer, wider spaced stations, so a hostile file with far apart stations stays cheap.
constexpr int MaxInterpolatedPoints = 50000;
//! Most data lines (points of all tracks) one geoline file gives: 1,000 km of one track at 1 m, beyond any
//! job site. Some 500 bytes each in memory, so a file of millions of points (a point cloud picked by
//! mistake) would not fit; such a file gives no geoline.
constexpr int MaxFilePoints = 1000000;
//! Characters of "MAXTRACK=" and its number that are scanned.
constexpr int MaxTrackScanLength = 20;
} // namespace GeolineFiles

/** \brief The longitude step from `from` to `to` the short way round, in degrees (-180 ... 180).
 *
 * Across the 180th meridian a few metres on the ground are a step of nearly
 * 360 degrees between the stored longitudes; every distance on a geoline is
 * taken with this step. Steps of at most 180 degrees are `to - from` exactly.
 */
double LongitudeStep(double to, double from);

/** \brief Column `column` (from 0) of a line; empty for a negative column or one past the last.
 *
 * Columns are separated by runs of separators (every character up to the
 * blank, the comma and the semicolon); a run counts as one and separators
 * at the start are ignored, so no column is empty.
 */
QString GetSpalte(QStringView line, int column);

/** \brief One line of a column text: its count (from 1, every line counts) and its text. */
struct GeolineTextLine
{
    int Count = 0;
    QString Text; //!< trailing blanks removed
};

/** \brief The lines of a column text: maximal runs of characters from the blank up, leading blanks skipped.
 *
 * Tabs count as blanks; every character below the blank ends a line, so
 * empty lines and lines of blanks are not lines at all.
 */
std::vector<GeolineTextLine> GeolineTextLines(QStringView text);

/** \brief Points per station: the number after the first "MAXTRACK=", at least 1; 1 when there is none. */
int32_t GeolinePointsPerStation(QStringView text);

/** \brief One data line's values; `Valid` false when the line is no data line. */
struct GeolineDataLine
{
    bool Valid = false;
    QString Name;
    double East = 0.0;
    double North = 0.0;
    float Height = 0.0f;
};

/** \brief Reads one line with the description's columns.
 *
 * A data line has all four texts and east and north read as finite numbers
 * and the height as a finite single-precision number (a number followed by
 * other characters counts with its numeric prefix). "nan", "inf" and
 * numbers beyond the float range are refused.
 */
GeolineDataLine ReadGeolineDataLine(const GeolineTextLine& line, const GeolineDescription& d);

/** \brief The rotation brought into the open interval (-2 pi, 2 pi); a value that is not finite gives 0. */
double NormaliseGeolineRotation(double rotation);

/** \brief The description file's text (8-bit characters, CR LF), the rotation normalised. */
QString GeolineHeaderText(const GeolineDescription& d);

/** \brief Reads a description file's text into `d` after setting its defaults.
 *
 * True when the section was found and all thirteen values were read; a
 * value that does not read (a number that is not finite included) keeps its
 * default. The run-time part of the coordinate system is not touched.
 */
bool ParseGeolineHeaderText(QStringView text, GeolineDescription& d);

/** \brief Reads "<path>.hdr" (UTF-16 after a byte-order mark, else Windows-1252) into `d`.
 *
 * A missing or unreadable file gives the defaults and false. Only regular
 * files are read.
 */
bool ReadGeolineHeaderFile(GeolineDescription& d);

/** \brief True when "<path>.hdr" is there but cannot be read: its content is unknown, so the defaults must
 * not be written over it. */
bool GeolineHeaderUnreadable(const QString& path);

/** \brief Writes "<path>.hdr" as 8-bit text, replacing the file only when the whole text was written. */
bool WriteGeolineHeaderFile(const GeolineDescription& d);

/** \brief Reads a geoline's column text file: UTF-16 after a byte-order mark, else Windows-1252.
 *
 * Only regular files are read; an unreadable file gives an empty text.
 */
QString ReadGeolineText(const QString& path);

/** \brief Label sizes of station names at scale 1. */
struct GeolineLabelMetrics
{
    int LineHeight = 0;                       //!< the height of one line of the label font
    std::function<int(const QString&)> Width; //!< the width of a name
    /** \brief The label font's metrics (Arial of 9 pixels, weight 200); needs a GUI application. */
    static GeolineLabelMetrics labelFont();
};

/** \brief Reads the stations of a column text into `d` (replacing them) with its columns and first line.
 *
 * Every `PointsPerStation` consecutive data lines make one station named by
 * the first; an incomplete last station is dropped. Label widths and the
 * label height are measured with `metrics`. Positions are not computed. A
 * text of more than `GeolineFiles::MaxFilePoints` data lines gives no
 * stations (false, and `*tooManyPoints` set when given).
 */
bool ReadGeolineStations(QStringView text, GeolineDescription& d, const GeolineLabelMetrics& metrics,
                         bool* tooManyPoints = nullptr);

/** \brief Inserts interpolated stations so that consecutive stations are at most about 2 m apart.
 *
 * Works on the displayed positions; at most `maxPoints` interpolated points
 * are made (a gap beyond the budget gets as many stations as remain: `true`
 * is returned then).
 */
bool DensifyGeoline(GeolineDescription& d, int maxPoints = GeolineFiles::MaxInterpolatedPoints);

/** \brief Appends to every station with one point its side point, 15 m right of the direction of travel.
 *
 * The direction is to the next station (for the last from the previous);
 * where neighbours lie on the station the nearest distinct station along
 * the line gives it, and with none the side point lies on the station.
 */
void AddGeolineSidePoints(GeolineDescription& d);

/** \brief What the position computation needs of the geodetic library. */
struct GeolineTransform
{
    //! True while the library is available.
    std::function<bool()> Available;
    //! East and north of `ksn` into longitude and latitude; false when that fails.
    std::function<bool(double east, double north, const KSN& ksn, double& lon, double& lat)> ToGeographic;
};

/** \brief Recomputes the displayed positions of a geoline from its source, rotation and shift.
 *
 * The file stations are transformed (once per coordinate system), turned
 * counter-clockwise about the reference station and shifted; interpolated
 * stations and side points then follow from the file stations, so the
 * whole line moves together. A reference index outside the stations
 * becomes 0; one that names an interpolated station turns the line about
 * the file station before it. Without the library, or when the reference
 * does not transform, nothing changes.
 */
void UpdateGeolinePositions(GeolineDescription& d, const GeolineTransform& transform);

/** \brief Reads arbitrary bytes as a geoline's description and column text, places the stations as a parse
 * does (in degrees), writes the description text and asks for drawing and design heights; for fuzzing.
 *
 * Needs no files and no font. Returns 0.
 */
int FuzzGeolineFiles(const uint8_t* data, std::size_t size);
