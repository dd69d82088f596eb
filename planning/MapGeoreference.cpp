/*
 * Works out which bitmap pixel lies at a position on the ground, and keeps the placement this
 * needs as a text description next to the bitmap. The placement is a plain value:
 * ImportGeoreference builds a first one, and each mouse edit returns a changed copy, so a caller
 * can drop the result and still hold the old one. Edits that need a pixel get it from
 * MapToBitmapPixel, which rounds the projection of MapToBitmapPoint. FormatMapHeader and
 * ParseMapHeader share their keys, and FuzzMapHeader checks that the pair agrees.
 */
#include "planning/MapGeoreference.h"

#include "core/GraphicWindowState.h"
#include "core/ScanText.h"
#include "core/WindowTransform.h"
#include "planning/MapBitmap.h"
#include "planning/MapEdits.h"
#include "planning/MapRendering.h"
#include "platform/TextFiles.h"
#include "texts/SectionedText.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <numbers>

namespace {

// Writes 17 significant digits, enough for any finite double to read back as the same value. The
// longest finite result has 24 characters, such as -1.7976931348623157e+308, so the buffer has
// room to spare. to_chars adds no terminating null, hence the length from r.ptr.
QByteArray exponentForm(double value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
    return QByteArray(buffer, static_cast<qsizetype>(r.ptr - buffer));
}

// The keys carry their own colon, so a base column of 120 becomes tab, "Base X:", tab, "120", CR
// LF.
void appendLine(QByteArray& out, QStringView key, const QByteArray& value)
{
    out += '\t';
    out += platform::toWindows1252(key);
    out += '\t';
    out += value;
    out += "\r\n";
}

bool readInt(QStringView section, QStringView key, int32_t& field)
{
    const QString value = GetKeyValue(section, key);
    ScanText scan(value);
    int32_t v = 0;
    if (!scan.scanInt(v))
        return false;
    field = v;
    return true;
}

bool readDouble(QStringView section, QStringView key, double& field)
{
    return LeadingFiniteDouble(GetKeyValue(section, key), field);
}

// A scale of 0 or below would put every pixel of the window on the reference pixel: one colour.
bool readScale(QStringView section, QStringView key, double& field)
{
    // Read into a local first, so that a number which reads but is 0 or negative leaves the
    // default scale in the field.
    double v = 0.0;
    if (!readDouble(section, key, v) || !(v > 0.0))
        return false;
    field = v;
    return true;
}

} // namespace

QByteArray FormatMapHeader(const MapGeoreference& geo)
{
    using namespace MapDescription;
    QByteArray out;
    out += '[';
    out += platform::toWindows1252(Section);
    out += "]\r\n";
    appendLine(out, BaseXKey, QByteArray::number(geo.BaseX));
    appendLine(out, BaseYKey, QByteArray::number(geo.BaseY));
    appendLine(out, BaseLongitudeKey, exponentForm(geo.BaseLongitude));
    appendLine(out, BaseLatitudeKey, exponentForm(geo.BaseLatitude));
    appendLine(out, AngleKey, exponentForm(geo.Angle));
    appendLine(out, PixelsPerMetreKey, exponentForm(geo.PixelsPerMetre));
    return out;
}

bool ParseMapHeader(QStringView text, MapGeoreference& geo)
{
    using namespace MapDescription;
    geo = MapGeoreference{};
    const QString section = GetSection(text, Section);
    // Every reader runs, so each value that reads replaces its default.
    int read = 0;
    // Each reader returns a bool that adds 1 on success and leaves its field alone on failure. A
    // new key therefore needs the 6 below raised with it.
    read += readInt(section, BaseXKey, geo.BaseX);
    read += readInt(section, BaseYKey, geo.BaseY);
    read += readDouble(section, BaseLongitudeKey, geo.BaseLongitude);
    read += readDouble(section, BaseLatitudeKey, geo.BaseLatitude);
    read += readDouble(section, AngleKey, geo.Angle);
    read += readScale(section, PixelsPerMetreKey, geo.PixelsPerMetre);
    return !section.isEmpty() && read == 6;
}

int32_t ReadMapHeader(const QString& basePath, MapGeoreference& geo)
{
    // The result of the read is not passed on: 0 alone does not tell an unreadable file from an
    // incomplete description. MapHeaderUnreadable answers that separately.
    QByteArray bytes;
    platform::readWholeFile(basePath + QString::fromUtf16(MapDescription::DescriptionExtension), bytes,
                            platform::MaxSettingsFileBytes);
    return ParseMapHeader(platform::decodeTextFile(bytes), geo) ? 1 : 0;
}

bool MapHeaderUnreadable(const QString& basePath)
{
    const QString path = basePath + QString::fromUtf16(MapDescription::DescriptionExtension);
    QByteArray bytes;
    // A file that does not exist is not unreadable: the answer is false, since there is no
    // description to lose.
    return QFileInfo::exists(path) && !platform::readWholeFile(path, bytes, platform::MaxSettingsFileBytes);
}

bool WriteMapHeader(const QString& basePath, const MapGeoreference& geo)
{
    return platform::writeFileAtomically(basePath + QString::fromUtf16(MapDescription::DescriptionExtension),
                                         FormatMapHeader(geo));
}

QPointF MapToBitmapPoint(double longitude, double latitude, const MapGeoreference& geo)
{
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it counts half.
    // The cosine is taken at the reference latitude for the whole map, which keeps the projection
    // linear. StretchedPixelsPerMetre uses the same factor, and the two must stay alike for a
    // stretched pixel to land at the release distance.
    const double east = std::cos(geo.BaseLatitude * RadiansPerDegree) * (longitude - geo.BaseLongitude) *
                        geo.PixelsPerMetre / DegreesLatitudePerMetre;
    const double north = (latitude - geo.BaseLatitude) * geo.PixelsPerMetre / DegreesLatitudePerMetre;
    Polar p = ToPolar(east, north);
    // Turns the ground direction into the bitmap's own axes. With Angle at pi/2 the columns run
    // north, so a point 10 pixels north ends up at dx = 10, dy = 0.
    p.Angle -= geo.Angle;
    const auto [dx, dy] = FromPolar(p.Radius, p.Angle);
    return {geo.BaseX + dx, geo.BaseY + dy};
}

QPoint MapToBitmapPixel(double longitude, double latitude, const MapGeoreference& geo)
{
    const QPointF p = MapToBitmapPoint(longitude, latitude, geo);
    // A distance beyond the range of doubles turns into no number, which would round to pixel 0: such a
    // position lies beyond every bitmap.
    if (std::isnan(p.x()) || std::isnan(p.y()))
        return {PixelLimit, PixelLimit};
    return {RoundToPixel(p.x()), RoundToPixel(p.y())};
}

MapGeoreference WithReferenceAt(const MapGeoreference& geo, double longitude, double latitude)
{
    MapGeoreference g = geo;
    // Uses the old placement, before the copy's reference is overwritten. Angle and scale stay, so
    // the map keeps its place apart from the rounding to a whole pixel and the cosine now taken at
    // the new latitude.
    const QPoint pixel = MapToBitmapPixel(longitude, latitude, geo);
    g.BaseX = pixel.x();
    g.BaseY = pixel.y();
    g.BaseLongitude = longitude;
    g.BaseLatitude = latitude;
    return g;
}

MapGeoreference MovedBy(const MapGeoreference& geo, double pressLongitude, double pressLatitude,
                        double releaseLongitude, double releaseLatitude)
{
    MapGeoreference g = geo;
    // The step is added in plain degrees: a drag from 11.0 to 11.5 moves a reference at 10.0 to
    // 10.5. Pixel, angle and scale stay as they are.
    g.BaseLongitude += releaseLongitude - pressLongitude;
    g.BaseLatitude += releaseLatitude - pressLatitude;
    return g;
}

std::optional<MapGeoreference> StretchedTo(const MapGeoreference& geo, double pressLongitude,
                                           double pressLatitude, double releaseLongitude,
                                           double releaseLatitude)
{
    // The grabbed pixel is a whole one, so a press that rounds to the reference pixel has distance
    // 0 and gives no edit. Angle plays no part, as only distances are compared: a pixel 100 away
    // from the reference, released 50 metres from it, gives 2 pixels per metre.
    const QPoint grabbed = MapToBitmapPixel(pressLongitude, pressLatitude, geo);
    const std::optional<double> scale =
        StretchedPixelsPerMetre(geo.BaseLongitude, geo.BaseLatitude, QPointF(geo.BaseX, geo.BaseY),
                                QPointF(grabbed), releaseLongitude, releaseLatitude);
    if (!scale)
        return std::nullopt;
    MapGeoreference g = geo;
    g.PixelsPerMetre = *scale;
    return g;
}

double ScreenSweep(QPoint centre, QPoint from, QPoint to)
{
    // The centre has no direction; atan2 would return 0 for it and the sweep would be measured
    // from due right.
    if (from == centre || to == centre)
        return 0.0;
    // Rows grow downwards: the y difference is turned over for a counter-clockwise angle.
    const double a0 = std::atan2(static_cast<double>(centre.y() - from.y()), from.x() - centre.x());
    const double a1 = std::atan2(static_cast<double>(centre.y() - to.y()), to.x() - centre.x());
    double sweep = a1 - a0;
    // Both angles lie within -pi to pi, so one full turn is enough to correct the difference. From
    // 170 to -170 degrees it is -340, which becomes 20, the short way round. Exactly -pi becomes
    // pi.
    if (sweep > std::numbers::pi)
        sweep -= 2 * std::numbers::pi;
    else if (sweep <= -std::numbers::pi)
        sweep += 2 * std::numbers::pi;
    return sweep;
}

MapGeoreference ImportGeoreference(int32_t bitmapWidth, int32_t bitmapHeight, const WindowView& view,
                                   int32_t rasterWidth, int32_t rasterHeight, double displayPixelsPerMetre)
{
    MapGeoreference g;
    g.BaseX = bitmapWidth / 2;
    g.BaseY = bitmapHeight / 2;
    g.BaseLongitude = view.CentreLongitude;
    g.BaseLatitude = view.CentreLatitude;
    g.Angle = 0.0;
    const double widthMetres = static_cast<double>(rasterWidth) * view.ZoomValue / displayPixelsPerMetre;
    const double heightMetres = static_cast<double>(rasterHeight) * view.ZoomValue / displayPixelsPerMetre;
    // More pixels per metre make the map smaller on the ground, so the larger ratio is the one
    // that fits both ways. For a 1000 x 500 bitmap in a window of 2000 x 500 metres the ratios are
    // 0.5 and 1; at 1 the map covers 1000 x 500 metres, while at 0.5 it would be 1000 metres high.
    const double scale = std::max(bitmapWidth / widthMetres, bitmapHeight / heightMetres);
    // A ground size of 0 gives an infinite ratio, and a display resolution of 0 makes the ground
    // infinite and the ratio 0; both keep the default.
    if (std::isfinite(scale) && scale > 0.0)
        g.PixelsPerMetre = scale;
    return g;
}

namespace {

// A 2 x 2 map of 24 bits, every pixel black: rows of 8 bytes (6 and 2 of padding).
QByteArray tinyBitmap()
{
    // The zero fill also supplies header fields: compression 0 means uncompressed, and image size
    // 0 stands for 70 - 54 = 16 bytes, the two rows.
    QByteArray file(MapBitmapFormat::HeadersSize + 16, '\0');
    // BMP numbers are stored lowest byte first, whatever the byte order of the machine.
    auto put = [&file](int at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<uint32_t>(file.size()), 4);
    put(10, MapBitmapFormat::HeadersSize, 4);
    put(14, MapBitmapFormat::InfoHeaderSize, 4);
    put(18, 2, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return file;
}

void drawInto(const MapBitmap& bitmap, const MapGeoreference& geo, double longitude, double latitude)
{
    GraphicWindowState s;
    s.WindowType = WindowTypes::Passes;
    s.RasterWidth = 8;
    s.RasterHeight = 6;
    // One entry for each pixel of the 8 x 6 raster; the count has to follow the two sizes above.
    s.DibPixels.assign(48, WhitePixel);
    WindowView v;
    v.ZoomValue = 1000;
    v.CentreLongitude = longitude;
    v.CentreLatitude = latitude;
    v.Rotation = NorthUpRotation;
    DeriveWindowView(s, v, 1000.0);
    RenderBackgroundMap(s, bitmap, geo);
}

} // namespace

int FuzzMapHeader(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    MapGeoreference geo;
    const bool complete = ParseMapHeader(platform::decodeTextFile(bytes), geo);
    // A map is drawn with what its description gave, complete or not: once where the program's windows
    // usually look, once at the map's own reference position when that is a place on the earth.
    static const MapBitmap bitmap = [] {
        // Parsed once, on the first call, and then shared read-only by later runs.
        MapBitmap b;
        ParseMapBitmap(tinyBitmap(), b);
        return b;
    }();
    const MapGeoreference defaults;
    drawInto(bitmap, geo, defaults.BaseLongitude, defaults.BaseLatitude);
    // Finite values far off the earth can be read, so the range is tested before the reference
    // position serves as a window centre.
    if (std::abs(geo.BaseLongitude) <= 180.0 && std::abs(geo.BaseLatitude) <= 90.0)
        drawInto(bitmap, geo, geo.BaseLongitude, geo.BaseLatitude);
    if (!complete)
        return 0;
    MapGeoreference again;
    // The comparison is exact, doubles included, and so depends on the digits exponentForm writes.
    if (!ParseMapHeader(platform::decodeTextFile(FormatMapHeader(geo)), again) || !(again == geo))
        return 1; // a description the program saves must read back unchanged
    return 0;
}
