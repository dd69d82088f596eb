#pragma once

#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>

struct WindowView;

/** \brief Where a background map lies on the ground: one bitmap pixel at a position, a turn and a scale.
 *
 * (`BaseX`, `BaseY`) is the reference pixel (columns from the left, rows
 * from the bottom row of the bitmap); it lies at (`BaseLongitude`,
 * `BaseLatitude`) in degrees. The bitmap's column direction points `Angle`
 * radians counter-clockwise from east; `PixelsPerMetre` is its resolution
 * on the ground. The defaults are those of a map without a description.
 */
struct MapGeoreference
{
    int32_t BaseX = 0;
    int32_t BaseY = 0;
    double BaseLongitude = 11.0;
    double BaseLatitude = 50.0;
    double Angle = 0.0;
    double PixelsPerMetre = 10.0;

    bool operator==(const MapGeoreference&) const = default;
};

namespace MapDescription {
inline constexpr char16_t Section[] = u"DORV Landkartenbeschreibung";
inline constexpr char16_t BaseXKey[] = u"Base X:";
inline constexpr char16_t BaseYKey[] = u"Base Y:";
inline constexpr char16_t BaseLongitudeKey[] = u"Base Longitude:";
inline constexpr char16_t BaseLatitudeKey[] = u"Base Latitude:";
inline constexpr char16_t AngleKey[] = u"Winkel (Radian):";
inline constexpr char16_t PixelsPerMetreKey[] = u"Pixel pro Meter:";
inline constexpr char16_t DescriptionExtension[] = u".hdr";
inline constexpr char16_t BitmapExtension[] = u".hlk";
} // namespace MapDescription

/** \brief The description file's text: the section line and six key lines, CR LF each, one byte per
 * character; doubles with 16 decimals in exponent form, written in the C locale.
 */
QByteArray FormatMapHeader(const MapGeoreference& geo);

/** \brief Reads a description's text into `geo`: all six fields get their defaults first, then every value
 * that reads replaces its default ("%d" for the pixel, "%lf" for the others; a value that is not a finite
 * number counts as not read). True when the section is not empty and all six values were read.
 */
bool ParseMapHeader(QStringView text, MapGeoreference& geo);

/** \brief Reads `basePath` + ".hdr" (UTF-16 with byte-order mark or 8-bit text) into `geo`; 1 when it
 * was complete, else 0 (with the defaults for what did not read). Any thread.
 */
int32_t ReadMapHeader(const QString& basePath, MapGeoreference& geo);

/** \brief Whether `basePath` + ".hdr" is there but cannot be read (no permission, far too large to be a
 * description). What it holds is unknown: the defaults are never written over it. Any thread.
 */
bool MapHeaderUnreadable(const QString& basePath);

/** \brief Writes `geo` to `basePath` + ".hdr", replacing the file whole (a crash leaves the old or the new
 * description); false when it could not be written. Any thread.
 */
bool WriteMapHeader(const QString& basePath, const MapGeoreference& geo);

/** \brief The bitmap position (column, row from the bottom) at a position (degrees), not rounded: NaN when
 * the distance is beyond the range of doubles. */
QPointF MapToBitmapPoint(double longitude, double latitude, const MapGeoreference& geo);

/** \brief The bitmap pixel (column, row from the bottom) at a position (degrees), rounded half away from
 * zero; it may lie outside the bitmap. Held within +-2^24 like window pixels.
 */
QPoint MapToBitmapPixel(double longitude, double latitude, const MapGeoreference& geo);

// --- Edits by mouse: each takes positions in degrees and gives the changed georeference ---------------

/** \brief The reference moved to the bitmap pixel under a position, which becomes the reference position;
 * the map stays where it lies. */
MapGeoreference WithReferenceAt(const MapGeoreference& geo, double longitude, double latitude);

/** \brief The map shifted by the step from the press to the release position. */
MapGeoreference MovedBy(const MapGeoreference& geo, double pressLongitude, double pressLatitude,
                        double releaseLongitude, double releaseLatitude);

/** \brief The map scaled about its reference point so that the bitmap pixel under the press lies at the
 * release position's distance from the reference position.
 *
 * Pixels per metre := bitmap pixels from the reference pixel to the pixel
 * under the press / metres from the reference position to the release. A
 * release on the reference position or a press on the reference pixel (a
 * distance of 0), or positions that are no numbers, give nothing: the edit
 * is ignored and the map keeps its scale.
 */
std::optional<MapGeoreference> StretchedTo(const MapGeoreference& geo, double pressLongitude,
                                           double pressLatitude, double releaseLongitude,
                                           double releaseLatitude);

/** \brief The angle (radians, in (-pi, pi]) that a point swept counter-clockwise on the screen about
 * `centre` from `from` to `to`; screen rows grow downwards. 0 when either point is the centre. */
double ScreenSweep(QPoint centre, QPoint from, QPoint to);

/** \brief A map placed for import into a window: the reference pixel at the bitmap's centre (integer
 * halves) on the window's centre, no turn, and the scale at which the whole bitmap fits the window.
 *
 * The window covers raster width x zoom / display pixels per metre metres
 * across, likewise down. A window without a ground size (no zoom, no
 * raster) keeps the default scale.
 */
MapGeoreference ImportGeoreference(int32_t bitmapWidth, int32_t bitmapHeight, const WindowView& view,
                                   int32_t rasterWidth, int32_t rasterHeight, double displayPixelsPerMetre);

/** \brief Entry point a fuzzer can call unchanged: reads arbitrary bytes as a description file, draws a
 * small map with what was read into two windows, and writes it back; 1 only when a complete description
 * does not read back as it was written.
 */
int FuzzMapHeader(const uint8_t* data, std::size_t size);
