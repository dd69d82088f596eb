/*
 * Turns a column text and its description into a geoline with geographic positions. The
 * description is needed first, because ReadGeolineStations takes its columns and first data line
 * from it. UpdateGeolinePositions then transforms the file points, and rotates and shifts them
 * around the reference station. DensifyGeoline works on those positions and inserts interpolated
 * stations, and AddGeolineSidePoints gives single-track stations a second point. A later
 * UpdateGeolinePositions recomputes the file stations and derives the inserted stations and side
 * points from them again.
 */
#include "planning/Geoline.h"

#include "core/DrawTextFormat.h"
#include "core/ScanText.h"
#include "core/TextHelpers.h"
#include "core/WindowTransform.h"
#include "platform/TextFiles.h"
#include "texts/SectionedText.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The thirteen keys of the description, in file order.
constexpr char16_t kShowNames[] = u"Stationsname einblenden:";
constexpr char16_t kFirstLine[] = u"Anfangszeile(Index):";
constexpr char16_t kNameColumn[] = u"Stationsname(Spalte):";
constexpr char16_t kEastColumn[] = u"Ostkoordinate(Spalte):";
constexpr char16_t kNorthColumn[] = u"Nordkoordinate(Spalte):";
constexpr char16_t kHeightColumn[] = u"Hoehe-Werte(Spalte):";
constexpr char16_t kReference[] = u"Bezugspunkt(Index):";
constexpr char16_t kEastShift[] = u"Ostverschiebung(Meter):";
constexpr char16_t kNorthShift[] = u"Nordverschiebung(Meter):";
constexpr char16_t kRotation[] = u"Drehwinkel(Radian):";
constexpr char16_t kColour[] = u"Linienfarbe(Hexadezimal):";
constexpr char16_t kAlignment[] = u"Textausrichtung(0..3):";
constexpr char16_t kCoordinates[] = u"Koordinatensystem:";

// A comma separates columns, so a number written "12,5" is read as two columns, 12 and 5.
bool isSeparator(QChar c)
{
    return c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char(';');
}

// "%u" into a signed field: a written -1 reads back as -1.
bool scanUnsignedInto(QStringView value, int32_t& out)
{
    ScanText scan(value);
    uint32_t v = 0;
    // On failure out keeps its value, which lets the header parser leave a default in place.
    if (!scan.scanUnsigned(v))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// "%X": blanks, an optional sign and "0x", hexadecimal digits; the value modulo 2^32.
bool scanHex(QStringView value, uint32_t& out)
{
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace())
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-'))) {
        negative = value[i] == QLatin1Char('-');
        ++i;
    }
    // The prefix is skipped only when a hexadecimal digit follows. A bare "0x" is thus read as the
    // digit 0 and stops at the x, giving 0 rather than a failure.
    if (i + 2 < value.size() && value[i] == QLatin1Char('0') &&
        (value[i + 1] == QLatin1Char('x') || value[i + 1] == QLatin1Char('X')) &&
        std::isxdigit(static_cast<unsigned char>(value[i + 2].toLatin1())))
        i += 2;
    uint32_t v = 0;
    bool any = false;
    for (; i < value.size(); ++i) {
        const char c = value[i].toLatin1();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        // Unsigned arithmetic drops the upper bits, so only the last eight digits count:
        // "1FF00FF00" gives FF00FF00.
        v = v * 16u + static_cast<uint32_t>(digit);
        any = true;
    }
    if (!any)
        return false;
    out = negative ? 0u - v : v;
    return true;
}

QString keyLine(QStringView key, const QString& value)
{
    return QLatin1Char('\t') + key.toString() + QLatin1Char('\t') + value + QStringLiteral("\r\n");
}

// The counterpart of scanUnsignedInto: -1 is written as 4294967295 and reads back as -1.
QString unsignedText(int32_t value)
{
    return QString::number(static_cast<uint32_t>(value));
}

// The points of a station that are tracks (a station with one track may carry its side point after it).
std::size_t trackPoints(const GeolineDescription& d, const GeolineStation& s)
{
    return std::min(s.Points.size(), static_cast<std::size_t>(std::max(d.PointsPerStation, 1)));
}

// Interpolated stations take their place between the file stations around them.
void interpolateGaps(GeolineDescription& d)
{
    const std::size_t n = d.Stations.size();
    std::size_t p = 0;
    while (p < n) {
        // p stands on a file station and q searches for the next one; the stations between them
        // are the gap to fill. This relies on the first station coming from the file.
        std::size_t q = p + 1;
        while (q < n && d.Stations[q].Origin != 0)
            ++q;
        // Interpolated stations with no file station after them have no second end to interpolate
        // to and stay as they are.
        if (q >= n)
            break;
        const std::size_t gap = q - p - 1;
        const GeolineStation& a = d.Stations[p];
        const GeolineStation& b = d.Stations[q];
        for (std::size_t s = 1; s <= gap; ++s) {
            GeolineStation& mid = d.Stations[p + s];
            const std::size_t k = std::min({trackPoints(d, a), trackPoints(d, b), trackPoints(d, mid)});
            // Stations are spread evenly between the ends: a gap of three gets t = 0.25, 0.5 and
            // 0.75.
            const double t = static_cast<double>(s) / static_cast<double>(gap + 1);
            for (std::size_t j = 0; j < k; ++j) {
                const GeolinePoint& pa = a.Points[j];
                const GeolinePoint& pb = b.Points[j];
                GeolinePoint& pm = mid.Points[j];
                // LongitudeStep takes the short way across the 180th meridian. From 179.9 to
                // -179.9 the step is 0.2, so t = 0.75 gives 180.05; the result is not wrapped
                // back.
                pm.Longitude = pa.Longitude + LongitudeStep(pb.Longitude, pa.Longitude) * t;
                pm.Latitude = pa.Latitude + (pb.Latitude - pa.Latitude) * t;
                pm.Height = static_cast<float>(pa.Height + (static_cast<double>(pb.Height) - pa.Height) * t);
            }
        }
        p = q;
    }
}

// The comparison is exact: stations a tiny distance apart still give a direction, and only
// identical coordinates do not.
bool samePlace(const GeolinePoint& a, const GeolinePoint& b)
{
    return a.Longitude == b.Longitude && a.Latitude == b.Latitude;
}

// Places the side point (point 1) of every station with one track.
void placeSidePoints(GeolineDescription& d)
{
    if (d.PointsPerStation != 1)
        return;
    std::vector<GeolineStation>& st = d.Stations;
    const int n = static_cast<int>(st.size());
    // Reads point 0 of whichever station is asked for, so no station may be without points here.
    auto place = [&st](int i) -> const GeolinePoint& { return st[static_cast<std::size_t>(i)].Points[0]; };
    // The nearest station along the line on another place, after and before each station (-1 none); found in
    // two passes, so long runs of stations on one place cost no more than others.
    std::vector<int> after(static_cast<std::size_t>(n), -1);
    std::vector<int> before(static_cast<std::size_t>(n), -1);
    // Runs backwards because each entry may copy the one after it. For places A, A, B, station 1
    // gets 2, and station 0 takes that 2 over.
    for (int i = n - 2; i >= 0; --i)
        after[static_cast<std::size_t>(i)] =
            samePlace(place(i + 1), place(i)) ? after[static_cast<std::size_t>(i + 1)] : i + 1;
    // The same idea forwards, copying from the station before.
    for (int i = 1; i < n; ++i)
        before[static_cast<std::size_t>(i)] =
            samePlace(place(i - 1), place(i)) ? before[static_cast<std::size_t>(i - 1)] : i - 1;

    for (int i = 0; i < n; ++i) {
        GeolineStation& station = st[static_cast<std::size_t>(i)];
        // Without a second point there is no slot to write to; AddGeolineSidePoints creates it
        // beforehand.
        if (station.Points.size() < 2)
            continue;
        const GeolinePoint& here = station.Points[0];
        // Starting from a copy gives the side point the height of the track point, so the surface
        // is level across the line. If no direction is found, the two points coincide.
        GeolinePoint side = here;
        // The direction of travel: to the next station, at the end from the previous one; stations on the
        // same place give none, so the nearest station on another place along the line stands in.
        int from = -1;
        int to = -1;
        if (i + 1 < n && after[static_cast<std::size_t>(i)] >= 0) {
            from = i;
            to = after[static_cast<std::size_t>(i)];
        } else if (before[static_cast<std::size_t>(i)] >= 0) {
            from = before[static_cast<std::size_t>(i)];
            to = i;
        }
        // Metres per degree of longitude shrink to nothing at the poles; the check against 1e-9
        // protects the division by m below.
        const double m = std::cos(here.Latitude * RadiansPerDegree) * MetresPerDegreeLatitude;
        if (from >= 0 && std::abs(m) > 1e-9) {
            const GeolinePoint& a = place(from);
            const GeolinePoint& b = place(to);
            const double dx = LongitudeStep(b.Longitude, a.Longitude) * m;
            const double dy = (b.Latitude - a.Latitude) * MetresPerDegreeLatitude;
            const double length = std::sqrt(dx * dx + dy * dy);
            if (std::isfinite(length) && length > 0.0) {
                // The travel direction (dx, dy) is turned to its right, (dy, -dx), and scaled to
                // SidePointDistance metres. On a line running north dx is 0, so the side point
                // lies due east.
                const double s = GeolineFiles::SidePointDistance / length;
                side.Longitude = here.Longitude + dy * s / m;
                side.Latitude = here.Latitude - dx * s / MetresPerDegreeLatitude;
            }
        }
        // The copy brought along the track point's source flag, but this point is derived and has
        // no transformed source of its own.
        side.SourceValid = false;
        station.Points[1] = side;
    }
}

} // namespace

// --- The record ----------------------------------------------------------------------------------

void GeolineDescription::setDescriptionDefaults()
{
    // Resets the description fields alone; Path and Stations stay, so this can run on a geoline
    // that is already loaded.
    ShowStationNames = 1;
    FirstDataLine = 0;
    NameColumn = 0;
    EastColumn = 1;
    NorthColumn = 2;
    HeightColumn = 3;
    ReferenceStation = 0;
    EastShift = 0.0;
    NorthShift = 0.0;
    Rotation = 0.0;
    LineColour = 0x00FF00FFu;
    TextAlignment = 0;
    Ksn.setPersistentPart(KSN::GeolineDefault());
}

QString GeolineDescription::name() const
{
    // Accepts both kinds of slash. Without one, lastIndexOf gives -1 and the whole path is
    // returned.
    const qsizetype slash = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    return Path.mid(slash + 1);
}

int GeolineDescription::fileStationCount() const
{
    return static_cast<int>(std::count_if(Stations.begin(), Stations.end(),
                                          [](const GeolineStation& s) { return s.Origin == 0; }));
}

double LongitudeStep(double to, double from)
{
    const double step = to - from;
    // Steps beyond half a turn go the short way round: from 179.9 to -179.9 the difference is
    // -359.8 and the result 0.2.
    return step > 180.0 || step < -180.0 ? std::remainder(step, 360.0) : step;
}

// --- Column text ---------------------------------------------------------------------------------

QString GetSpalte(QStringView line, int column)
{
    if (column < 0)
        return {};
    qsizetype i = 0;
    const qsizetype n = line.size();
    int current = 0;
    while (i < n) {
        // A run of separators counts as one, so an empty column cannot be expressed: in "a;;b"
        // column 1 is b. Columns count from 0.
        while (i < n && isSeparator(line[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !isSeparator(line[i]))
            ++i;
        if (current == column)
            return line.mid(start, i - start).toString();
        ++current;
    }
    return {};
}

namespace {

// Hands each line of a column text to `visit` (its count and text) until `visit` answers false, so a caller
// that needs some lines of a large text never holds all of them.
template <typename Visit> void visitGeolineTextLines(QStringView text, Visit visit)
{
    const qsizetype n = text.size();
    // Tabs are treated as blanks here; otherwise their code below 32 would end the line in the
    // loop below.
    auto code = [&text](qsizetype i) {
        const char16_t c = text[i].unicode();
        return c == u'\t' ? char16_t(u' ') : c;
    };
    qsizetype i = 0;
    int count = 0;
    while (i < n) {
        // Skips line ends, leading blanks and blank lines together, so blank lines are not
        // counted: "A", an empty line and "B" get the counts 1 and 2.
        while (i < n && code(i) < 33)
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && code(i) >= 32)
            ++i;
        QString line = text.mid(start, i - start).toString();
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        qsizetype end = line.size();
        // Trailing blanks are cut, including those that were tabs before the replacement.
        while (end > 0 && line[end - 1] == QLatin1Char(' '))
            --end;
        line.truncate(end);
        if (!visit(GeolineTextLine{++count, std::move(line)}))
            return;
    }
}

} // namespace

std::vector<GeolineTextLine> GeolineTextLines(QStringView text)
{
    std::vector<GeolineTextLine> lines;
    visitGeolineTextLines(text, [&lines](GeolineTextLine&& line) {
        lines.push_back(std::move(line));
        return true;
    });
    return lines;
}

int32_t GeolinePointsPerStation(QStringView text)
{
    // The first match anywhere in the text counts, not only one in a heading. Without it, or
    // without a number after it, the text has one point per station.
    const qsizetype at = text.indexOf(u"MAXTRACK=");
    if (at < 0)
        return 1;
    // Only a short piece is copied for scanning, however large the text is.
    QString field = text.mid(at, GeolineFiles::MaxTrackScanLength).toString();
    field.replace(QLatin1Char('\t'), QLatin1Char(' '));
    ScanText scan(field);
    int32_t value = 0;
    if (!scan.literal("MAXTRACK=") || !scan.scanInt(value))
        return 1;
    // The result is at least 1, so "MAXTRACK=0" also means one point per station.
    return std::max<int32_t>(1, value);
}

GeolineDataLine ReadGeolineDataLine(const GeolineTextLine& line, const GeolineDescription& d)
{
    GeolineDataLine out;
    // Column -1 stands for a value the text does not have: coordinates and height then read as 0,
    // and the name becomes the line's count.
    auto column = [&line](int c) { return c == -1 ? QStringLiteral("0") : GetSpalte(line.Text, c); };
    out.Name = d.NameColumn == -1 ? QString::number(static_cast<uint32_t>(line.Count))
                                  : GetSpalte(line.Text, d.NameColumn);
    const QString east = column(d.EastColumn);
    const QString north = column(d.NorthColumn);
    const QString height = column(d.HeightColumn);
    // Valid is still unset on the early returns, which is how headings and remarks among the data
    // get passed over. East and North may already be filled then, so test Valid first.
    if (out.Name.isEmpty() || east.isEmpty() || north.isEmpty() || height.isEmpty())
        return out;
    double h = 0.0;
    if (!LeadingFiniteDouble(east, out.East) || !LeadingFiniteDouble(north, out.North) ||
        !LeadingFiniteDouble(height, h))
        return out;
    // "%f" reads a float: a number beyond its range is no height.
    if (std::abs(h) > static_cast<double>(std::numeric_limits<float>::max()))
        return out;
    out.Height = static_cast<float>(h);
    out.Valid = true;
    return out;
}

// --- Description file ----------------------------------------------------------------------------

double NormaliseGeolineRotation(double rotation)
{
    if (!std::isfinite(rotation))
        return 0.0;
    // fmod keeps the sign, so a negative angle stays negative: 7.0 becomes about 0.717 and -7.0
    // about -0.717.
    rotation = std::fmod(rotation, kTwoPi); // the same result as subtracting 2 pi while it is 2 pi or more
    if (rotation <= -kTwoPi || rotation >= kTwoPi || rotation == 0.0)
        rotation = 0.0; // no "-0" in the file
    return rotation;
}

QString GeolineHeaderText(const GeolineDescription& d)
{
    QString t = QLatin1Char('[') + QString::fromUtf16(GeolineFiles::SectionName) + QStringLiteral("]\r\n");
    t += keyLine(kShowNames, QString::number(d.ShowStationNames != 0 ? 1 : 0));
    t += keyLine(kFirstLine, unsignedText(d.FirstDataLine));
    t += keyLine(kNameColumn, QString::number(d.NameColumn));
    t += keyLine(kEastColumn, QString::number(d.EastColumn));
    t += keyLine(kNorthColumn, QString::number(d.NorthColumn));
    t += keyLine(kHeightColumn, QString::number(d.HeightColumn));
    t += keyLine(kReference, unsignedText(d.ReferenceStation));
    t += keyLine(kEastShift, FormatDouble(d.EastShift));
    t += keyLine(kNorthShift, FormatDouble(d.NorthShift));
    t += keyLine(kRotation, FormatDouble(NormaliseGeolineRotation(d.Rotation)));
    // Six digits are a minimum, not a limit: 0xFF is written as 0000FF, while a value above FFFFFF
    // keeps its extra digits.
    t += keyLine(kColour, QStringLiteral("%1").arg(d.LineColour, 6, 16, QLatin1Char('0')).toUpper());
    t += keyLine(kAlignment, unsignedText(d.TextAlignment));
    t += keyLine(kCoordinates, FormatKsnLineShort(d.Ksn));
    return t;
}

bool ParseGeolineHeaderText(QStringView text, GeolineDescription& d)
{
    // The defaults go in first, so a missing or unreadable key leaves a usable value; the result
    // tells whether the description was complete.
    d.setDescriptionDefaults();
    const QString body = GetSection(text, GeolineFiles::SectionName);
    bool complete = !body.isEmpty();
    auto value = [&body](const char16_t* key) { return GetKeyValue(body, QStringView(key)); };

    KSN ksn = d.Ksn;
    if (ParseKsnLine(value(kCoordinates), ksn))
        d.Ksn.setPersistentPart(ksn);
    else
        complete = false;

    int32_t show = 1;
    if (scanUnsignedInto(value(kShowNames), show))
        d.ShowStationNames = show != 0 ? 1 : 0;
    else
        complete = false;
    // The scan stands left of && so that it runs even after an earlier key failed. The other way
    // round, one bad key would stop the following ones from being read.
    complete = scanUnsignedInto(value(kFirstLine), d.FirstDataLine) && complete;
    complete = scanUnsignedInto(value(kNameColumn), d.NameColumn) && complete;
    complete = scanUnsignedInto(value(kEastColumn), d.EastColumn) && complete;
    complete = scanUnsignedInto(value(kNorthColumn), d.NorthColumn) && complete;
    complete = scanUnsignedInto(value(kHeightColumn), d.HeightColumn) && complete;
    complete = scanUnsignedInto(value(kReference), d.ReferenceStation) && complete;
    complete = LeadingFiniteDouble(value(kEastShift), d.EastShift) && complete;
    complete = LeadingFiniteDouble(value(kNorthShift), d.NorthShift) && complete;
    complete = LeadingFiniteDouble(value(kRotation), d.Rotation) && complete;
    uint32_t colour = 0;
    if (scanHex(value(kColour), colour))
        d.LineColour = colour;
    else
        complete = false;
    int32_t alignment = 0;
    // The remainder is taken unsigned, so the result stays within 0 to 3: 5 becomes 1, and -1,
    // which is 4294967295 here, becomes 3.
    if (scanUnsignedInto(value(kAlignment), alignment))
        d.TextAlignment = static_cast<int32_t>(static_cast<uint32_t>(alignment) % 4u);
    else
        complete = false;
    return complete;
}

bool ReadGeolineHeaderFile(GeolineDescription& d)
{
    QByteArray bytes;
    // An unreadable file gives the defaults and false, the same answer as an incomplete
    // description; GeolineHeaderUnreadable tells the two apart when the file exists.
    if (!platform::readWholeFile(d.Path + QString::fromUtf16(GeolineFiles::DescriptionExtension), bytes,
                                 platform::MaxSettingsFileBytes)) {
        d.setDescriptionDefaults();
        return false;
    }
    return ParseGeolineHeaderText(platform::decodeTextFile(bytes), d);
}

bool GeolineHeaderUnreadable(const QString& path)
{
    const QString file = path + QString::fromUtf16(GeolineFiles::DescriptionExtension);
    QByteArray bytes;
    // A missing description answers false; only one that exists but cannot be read, for example
    // because it exceeds the size limit, answers true.
    return QFileInfo::exists(file) && !platform::readWholeFile(file, bytes, platform::MaxSettingsFileBytes);
}

bool WriteGeolineHeaderFile(const GeolineDescription& d)
{
    // QSaveFile writes to a temporary file and replaces the old description at commit, so a
    // failure before that leaves the old one in place.
    QSaveFile file(d.Path + QString::fromUtf16(GeolineFiles::DescriptionExtension));
    // Unbuffered: a write the disk cannot take fails here, not in the commit's unchecked flush, which would
    // put a cut description in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (!platform::writeText8(file, GeolineHeaderText(d))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString ReadGeolineText(const QString& path)
{
    QByteArray bytes;
    // The caller cannot tell a file that failed to read from an empty one, as both give an empty
    // text.
    if (!platform::readWholeFile(path, bytes, platform::MaxLineFileBytes))
        return {};
    return platform::decodeTextFile(bytes);
}

// --- Stations ------------------------------------------------------------------------------------

GeolineLabelMetrics GeolineLabelMetrics::labelFont()
{
    const QFontMetrics metrics(ControlFont(9));
    GeolineLabelMetrics m;
    m.LineHeight = metrics.height();
    // The lambda holds its own copy of the metrics, so it stays valid after this function returns.
    m.Width = [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    return m;
}

bool ReadGeolineStations(QStringView text, GeolineDescription& d, const GeolineLabelMetrics& metrics,
                         bool* tooManyPoints)
{
    d.Stations.clear();
    // New stations carry no transformed source positions, so the next UpdateGeolinePositions has
    // to call the transform again even for an unchanged coordinate system.
    d.SourceKsnValid = false;
    d.PointsPerStation = GeolinePointsPerStation(text);
    // Rounds the line height down to an even number and adds 3, so the label height is odd: 15
    // gives 17.
    d.LabelHeight = (metrics.LineHeight / 2) * 2 + 3;
    const int pointsPerStation = d.PointsPerStation;
    int inStation = 0;
    int points = 0;
    bool tooMany = false;
    visitGeolineTextLines(text, [&](const GeolineTextLine& line) {
        // FirstDataLine counts lines to skip, blank ones left out: with 2, reading starts at the
        // line counted 3.
        if (line.Count <= d.FirstDataLine)
            return true;
        const GeolineDataLine data = ReadGeolineDataLine(line, d);
        if (!data.Valid)
            return true;
        if (++points > GeolineFiles::MaxFilePoints) {
            tooMany = true;
            return false;
        }
        if (++inStation > pointsPerStation)
            inStation = 1;
        if (inStation == 1) {
            GeolineStation station;
            station.Origin = 0;
            station.Name = data.Name;
            const int width = metrics.Width ? metrics.Width(data.Name) : 0;
            // Rounds the width up to an even number: 37 gives 38, and 38 stays 38.
            station.LabelWidth = ((width + 1) / 2) * 2;
            d.Stations.push_back(std::move(station));
        }
        GeolinePoint point;
        point.East = data.East;
        point.North = data.North;
        point.Height = data.Height;
        d.Stations.back().Points.push_back(point);
        return true;
    });
    if (tooManyPoints)
        *tooManyPoints = tooMany;
    if (tooMany) {
        // Not a geoline but a mass of points (a point cloud, a log), which would not fit in memory.
        d.Stations.clear();
        return false;
    }
    // Only the last station can be short of points, when the text ends in the middle of it; it is
    // dropped so that the rest have equal counts.
    if (!d.Stations.empty() &&
        d.Stations.back().Points.size() < static_cast<std::size_t>(std::max(pointsPerStation, 1)))
        d.Stations.pop_back();
    return d.Stations.size() >= 2;
}

bool DensifyGeoline(GeolineDescription& d, int maxPoints)
{
    if (d.Stations.size() < 2 || d.Stations[0].Points.empty())
        return false;
    // One scale, taken at the first station, serves the whole line. It only affects how many
    // stations are inserted, not where they lie.
    const double m = std::cos(d.Stations[0].Points[0].Latitude * RadiansPerDegree) * MetresPerDegreeLatitude;
    // The budget counts points, not stations: a new station with k tracks uses up k of it.
    long long budget = std::max(maxPoints, 0);
    bool capped = false;
    std::vector<GeolineStation> dense;
    dense.reserve(d.Stations.size());
    dense.push_back(d.Stations[0]);
    for (std::size_t i = 1; i < d.Stations.size(); ++i) {
        const GeolineStation& prev = d.Stations[i - 1];
        const GeolineStation& cur = d.Stations[i];
        if (!prev.Points.empty() && !cur.Points.empty()) {
            const double dx = LongitudeStep(cur.Points[0].Longitude, prev.Points[0].Longitude) * m;
            const double dy = (cur.Points[0].Latitude - prev.Points[0].Latitude) * MetresPerDegreeLatitude;
            const double dist = std::sqrt(dx * dx + dy * dy);
            if (std::isfinite(dist) && dist > GeolineFiles::DensifyStep) {
                const std::size_t k = std::min(prev.Points.size(), cur.Points.size());
                const long long most = budget / static_cast<long long>(k);
                // A gap of 3.5 steps gets three stations at its quarter points, 0.875 of a step
                // apart.
                const double wanted = std::floor(dist / GeolineFiles::DensifyStep);
                // The limit is applied while the count is still a double, so a huge distance
                // cannot overflow the conversion to an integer.
                long long n = static_cast<long long>(std::min(wanted, static_cast<double>(most)));
                if (wanted > static_cast<double>(most))
                    capped = true;
                budget -= n * static_cast<long long>(k);
                for (long long s = 1; s <= n; ++s) {
                    GeolineStation mid;
                    // Origin 1 marks the station as interpolated: UpdateGeolinePositions does not
                    // transform it, and interpolateGaps places it.
                    mid.Origin = 1;
                    // Room for the side point a single track gets, so adding it allocates nothing.
                    mid.Points.reserve(d.PointsPerStation == 1 ? std::max<std::size_t>(k, 2) : k);
                    mid.Points.resize(k);
                    const double t = static_cast<double>(s) / static_cast<double>(n + 1);
                    for (std::size_t j = 0; j < k; ++j) {
                        const GeolinePoint& a = prev.Points[j];
                        const GeolinePoint& b = cur.Points[j];
                        GeolinePoint& p = mid.Points[j];
                        // The same formula as in interpolateGaps, so a later update of unchanged
                        // file stations puts the point back in the same place.
                        p.Longitude = a.Longitude + LongitudeStep(b.Longitude, a.Longitude) * t;
                        p.Latitude = a.Latitude + (b.Latitude - a.Latitude) * t;
                        p.Height =
                            static_cast<float>(a.Height + (static_cast<double>(b.Height) - a.Height) * t);
                    }
                    dense.push_back(std::move(mid));
                }
            }
        }
        dense.push_back(cur);
    }
    if (dense.size() > d.Stations.size())
        d.Stations = std::move(dense);
    return capped;
}

void AddGeolineSidePoints(GeolineDescription& d)
{
    // With several tracks a station already has its second point from the file.
    if (d.PointsPerStation != 1)
        return;
    // The copy only makes room for placeSidePoints to overwrite. Stations that already have two
    // points are left alone, so a repeated call adds nothing.
    for (GeolineStation& s : d.Stations)
        if (s.Points.size() == 1)
            s.Points.push_back(s.Points[0]);
    placeSidePoints(d);
}

// --- Positions -----------------------------------------------------------------------------------

void UpdateGeolinePositions(GeolineDescription& d, const GeolineTransform& transform)
{
    const int count = static_cast<int>(d.Stations.size());
    // Runs before the check of the transform, so the index is brought into range even when no
    // positions can be computed.
    if (d.ReferenceStation < 0 || d.ReferenceStation >= count)
        d.ReferenceStation = 0;
    if (count == 0 || !transform.Available || !transform.Available() || !transform.ToGeographic)
        return;

    // The geographic position of every track point in the geoline's own system, once per system.
    if (!d.SourceKsnValid || !(d.SourceKsn == d.Ksn)) {
        for (GeolineStation& s : d.Stations) {
            if (s.Origin != 0)
                continue;
            const std::size_t tracks = trackPoints(d, s);
            for (std::size_t j = 0; j < tracks; ++j) {
                GeolinePoint& p = s.Points[j];
                double lon = 0.0;
                double lat = 0.0;
                // A result that is not finite counts as a failed transform, so it does not enter
                // the arithmetic below.
                p.SourceValid = transform.ToGeographic(p.East, p.North, d.Ksn, lon, lat) &&
                                std::isfinite(lon) && std::isfinite(lat);
                if (p.SourceValid) {
                    p.SourceLongitude = lon;
                    p.SourceLatitude = lat;
                }
            }
        }
        // Changing only the shift, rotation or reference reuses the stored source positions.
        // Points that failed are not tried again until the system changes or the stations are read
        // anew.
        d.SourceKsn = d.Ksn;
        d.SourceKsnValid = true;
    }

    // An interpolated reference has no source: the file station before it stands in.
    int reference = d.ReferenceStation;
    while (reference > 0 && d.Stations[static_cast<std::size_t>(reference)].Origin != 0)
        --reference;
    const GeolineStation& ref = d.Stations[static_cast<std::size_t>(reference)];
    // Without a source position for the reference there is nothing to rotate around, so the
    // positions stay as they were.
    if (ref.Points.empty() || !ref.Points[0].SourceValid)
        return;
    const double lonR = ref.Points[0].SourceLongitude;
    const double latR = ref.Points[0].SourceLatitude;
    const double c = std::cos(d.Rotation);
    const double sn = std::sin(d.Rotation);

    for (GeolineStation& s : d.Stations) {
        if (s.Origin != 0)
            continue;
        const std::size_t tracks = trackPoints(d, s);
        for (std::size_t j = 0; j < tracks; ++j) {
            GeolinePoint& p = s.Points[j];
            if (!p.SourceValid)
                continue;
            // North and east offsets from the reference, in metres. East is scaled by the cosine
            // at the point's own latitude; the way back below uses the cosine at the new latitude,
            // so zero rotation and shift return the source position up to rounding.
            const double dN = (p.SourceLatitude - latR) / DegreesLatitudePerMetre;
            const double dE = std::cos(p.SourceLatitude * RadiansPerDegree) *
                              LongitudeStep(p.SourceLongitude, lonR) / DegreesLatitudePerMetre;
            // A positive angle turns from east towards north: with pi/2, a point 10 m east of the
            // reference ends up 10 m north. The shift is added afterwards, so it is not rotated,
            // and the reference point moves by exactly the shift.
            const double x = dE * c - dN * sn + d.EastShift;
            const double y = dN * c + dE * sn + d.NorthShift;
            const double lat = y * DegreesLatitudePerMetre + latR;
            const double lon = x * DegreesLatitudePerMetre / std::cos(lat * RadiansPerDegree) + lonR;
            if (!std::isfinite(lat) || !std::isfinite(lon))
                continue;
            p.Latitude = lat;
            // On the side of the 180th meridian where the library put the point, as records there are.
            const double step = lon - p.SourceLongitude;
            // With a source at 179.9 and a computed longitude of -179.9, this stores 180.1.
            p.Longitude = step > 180.0 || step < -180.0
                              ? p.SourceLongitude + LongitudeStep(lon, p.SourceLongitude)
                              : lon;
        }
    }
    // The order matters: inserted stations need the new file positions, and side points take their
    // direction from the neighbouring stations, inserted ones included.
    interpolateGaps(d);
    placeSidePoints(d);
}
