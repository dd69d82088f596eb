/*
 * Moves measuring points between the project and TAB-separated text, and writes the head parts of
 * a text report. On import, `ReadSource` bounds the size and `DecodeSource` picks the encoding;
 * `Lines`, `LineAt` and `FieldAt` give access to single parts, while `ImportPoints` cuts the text
 * itself and hands the assigned cells to `takeField`. A mapping names the column of each field, a
 * negative number meaning none, and has its own small file format. `Table` writes its columns in
 * the order in which `takeField` numbers the fields, so both have to change together.
 */
#include "analysis/MeasuringPointTable.h"

#include "core/ScanText.h"
#include "core/TextHelpers.h"
#include "platform/OleDateTime.h"
#include "platform/TextFiles.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace MeasuringPointTable {

namespace {

QString number(int32_t v)
{
    return QString::number(v);
}

// At least two digits, with negative values raised to 0 first, since the cast to unsigned would
// turn -1 into 4294967295.
QString two(int v)
{
    return QString::asprintf("%02u", static_cast<unsigned>(std::max(v, 0)));
}

int16_t low16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

bool readLimited(const QString& path, qint64 limit, QByteArray& out, bool& tooLarge)
{
    tooLarge = false;
    QFile file;
    if (!platform::openRegularFile(file, path))
        return false;
    // Testing the size first avoids reading a huge file at all; `tooLarge` lets the caller tell
    // this case from a file that does not open.
    if (file.size() > limit) {
        tooLarge = true;
        return false;
    }
    // One byte more than allowed is asked for, so a file that grew after the size test is still
    // noticed instead of being cut off silently.
    out = file.read(limit + 1);
    if (out.size() > limit) {
        tooLarge = true;
        return false;
    }
    return true;
}

/** One field of a line into the point; false when a non-empty field does not convert. */
bool takeField(int field, const QString& text, MeasuringPoint& p)
{
    // The name is handled ahead of the empty-cell test and without a scanner: any text is a valid
    // name, so this field cannot fail a line.
    if (field == 1) {
        // A cell of megabytes (a file without line ends) would be laid out at every redraw of the maps, and
        // the project file keeps only its start: the point takes what the file keeps.
        p.Name = UnescapeName(text).left(MeasuringPoint::MaxTextLength());
        return true;
    }
    if (text.isEmpty())
        return true; // an empty cell keeps the field's default
    ScanText scan(text);
    double d = 0.0;
    int32_t i = 0;
    uint32_t u = 0;
    // The table's own numbers come back, the largest doubles too, which its 15 digits round past the range.
    const auto real = [&] { return scan.scanWrittenDouble(d) && std::isfinite(d); };
    // Fields count from 1 in the column order of `Table`. In each case the comma expression stores
    // the value and yields true, and it is reached after a successful conversion, so a bad cell
    // leaves its member alone.
    switch (field) {
    case 2:
        return real() && (p.Longitude = d, true);
    case 3:
        return real() && (p.Latitude = d, true);
    case 4:
        return real() && (p.Altitude = d, true);
    case 5:
        // The scanner is not asked whether text is left over, which is what lets a cell such as
        // "1(kind text)", as `Table` writes it, be read as 1.
        return scan.scanInt(i) && (p.CalibrationPoint = i, true);
    case 6:
        return scan.scanInt(i) && (p.Active = i, true);
    case 7:
        return scan.scanUnsigned(u) && (p.TextColour = u, true);
    case 8:
        return scan.scanUnsigned(u) && (p.BackColour = u, true);
    case 9:
        return scan.scanInt(i) && (p.TextAlignment = low16(i), true);
    case 10:
        return scan.scanInt(i) && (p.DisplayMode = low16(i), true);
    case 11:
        return real() && (p.Time = d, true);
    case 12:
        return scan.scanInt(i) && (p.RollerValues[8] = low16(i), true);
    case 13:
        return scan.scanInt(i) && (p.RollerValues[9] = low16(i), true);
    case 14:
        return scan.scanInt(i) && (p.RollerValues[3] = low16(i), true);
    case 15:
        return scan.scanInt(i) && (p.RollerValues[7] = low16(i), true);
    case 16:
        return scan.scanInt(i) && (p.RollerValues[6] = low16(i), true);
    case 17:
        return scan.scanInt(i) && (p.RollerValues[4] = low16(i), true);
    default:
        // Fields from 18 on are the reference values: 18 goes to index 0 and 27 to index 9, the
        // last one the array has. A new field needs its own case before this one.
        return real() && (p.ReferenceValues[static_cast<std::size_t>(field - 18)] = d, true);
    }
}

} // namespace

Mapping IdentityMapping()
{
    // Field and column are both counted from 0 here, so this mapping fits a table written by
    // `Table`.
    Mapping m{};
    for (int f = 0; f < FieldCount; ++f)
        m[static_cast<std::size_t>(f)] = f;
    return m;
}

QString EscapeName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
        // The percent sign is escaped as well, or a name that really contains "%09" would come
        // back with a TAB. It is written as "%2509", which `UnescapeName` turns into "%09" again.
        case '%':
            out += QStringLiteral("%25");
            break;
        case '\t':
            out += QStringLiteral("%09");
            break;
        case '\r':
            out += QStringLiteral("%0D");
            break;
        case '\n':
            out += QStringLiteral("%0A");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString UnescapeName(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Two characters must follow the percent sign. A cut-off "%2" at the end and unknown codes
        // such as "%41" stay as they stand, so tables with plain percent signs can be read too.
        if (field[i] == u'%' && i + 2 < field.size()) {
            const QStringView code = field.mid(i + 1, 2);
            const char16_t c = code.compare(u"25", Qt::CaseInsensitive) == 0   ? u'%'
                               : code.compare(u"09", Qt::CaseInsensitive) == 0 ? u'\t'
                               : code.compare(u"0D", Qt::CaseInsensitive) == 0 ? u'\r'
                               : code.compare(u"0A", Qt::CaseInsensitive) == 0 ? u'\n'
                                                                               : u'\0';
            // NUL stands for "no known code", as none of the four codes yields it. The loop's own
            // increment steps over the percent sign, the 2 added here over the code. Output is not
            // scanned again, so "%2509" does not end up as a TAB.
            if (c != u'\0') {
                out += QChar(c);
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

QString Table(const QList<MeasuringPoint>& points, const TableTexts& texts)
{
    QString out = texts.Headers.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (const MeasuringPoint& p : points) {
        const auto& r = p.RollerValues;
        QStringList f;
        // The order is that of the fields in `takeField`, roller slots 8, 9, 3, 7, 6, 4 included.
        // The header texts are joined as given, so the caller supplies them in this order. The
        // name is escaped because a TAB or line end in it would break the row.
        f << EscapeName(p.Name) << FormatDouble(p.Longitude) << FormatDouble(p.Latitude)
          << FormatDouble(p.Altitude)
          << QStringLiteral("%1(%2)")
                 .arg(static_cast<uint32_t>(p.CalibrationPoint))
                 .arg(p.CalibrationPoint != 0 ? texts.CalibrationKind : texts.InformationKind)
          << number(p.Active) << QString::number(p.TextColour) << QString::number(p.BackColour)
          << number(p.TextAlignment) << number(p.DisplayMode) << FormatDouble(p.Time) << number(r[8])
          << number(r[9]) << number(r[3]) << number(r[7]) << number(r[6]) << number(r[4]);
        for (double v : p.ReferenceValues)
            f << FormatDouble(v);
        out += f.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return out;
}

QString ReportHeader(const QString& projectComment, const QString& projectVersion)
{
    return QStringLiteral("[Project]\r\n\tName:\t\t") + projectComment +
           QStringLiteral("\r\n[Version]\r\n\tName:\t\t") + projectVersion +
           QStringLiteral("\r\n[Vorhandene Positionsdaten]\r\n");
}

QString ReportPointHead(const MeasuringPoint& p, double timeDays)
{
    const platform::OleDateTime t(timeDays);
    QString out = QStringLiteral("\t<Geoposition>\r\n");
    out += QStringLiteral("\t\tLatitude:\t") + FormatDouble(p.Latitude) + QStringLiteral("\r\n");
    out += QStringLiteral("\t\tLongitude:\t") + FormatDouble(p.Longitude) + QStringLiteral("\r\n");
    out += QStringLiteral("\t\tBezeichnung:\t") + p.Name + QStringLiteral("\r\n");
    // The parts of an invalid time are not asked for; the report then shows 00.00.0000 and
    // 00:00:00.
    const bool valid = t.isValid();
    out += QStringLiteral("\t\tDatum:\t%1.%2.%3\r\n")
               .arg(two(valid ? t.day() : 0), two(valid ? t.month() : 0),
                    QString::asprintf("%04u", static_cast<unsigned>(valid ? t.year() : 0)));
    out += QStringLiteral("\t\tZeit:\t%1:%2:%3\r\n")
               .arg(two(valid ? t.hour() : 0), two(valid ? t.minute() : 0), two(valid ? t.second() : 0));
    return out;
}

Source DecodeSource(QByteArrayView bytes)
{
    Source s;
    s.Status = SourceStatus::Ok;
    if (bytes.size() > MaxSourceBytes) {
        s.Status = SourceStatus::TooLarge;
        return s;
    }
    // Marks with NUL bytes need their lengths: as C strings they would be empty.
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
        bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)) || bytes.startsWith("\xFE\xFF")) {
        s.Status = SourceStatus::WrongEncoding;
        return s;
    }
    // The UTF-32 mark FF FE 00 00 begins with these same two bytes, so it has to be tested above;
    // in the other order such a file would be read as UTF-16.
    if (bytes.startsWith("\xFF\xFE")) {
        s.Text = platform::fromUtf16Le(bytes.sliced(2));
        return s;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        s.Text = QString::fromUtf8(bytes.sliced(3));
        return s;
    }
    // This test comes after the marks because UTF-16 text is full of NUL bytes: "A" is 41 00.
    // Without a mark, a NUL byte rules the file out as text.
    if (bytes.contains('\0')) {
        s.Status = SourceStatus::Binary;
        return s;
    }
    s.Text = platform::fromWindows1252(bytes);
    return s;
}

Source ReadSource(const QString& path)
{
    QByteArray bytes;
    bool tooLarge = false;
    if (!readLimited(path, MaxSourceBytes, bytes, tooLarge)) {
        // The text stays empty here; the status tells the caller which of the two failures it was.
        Source s;
        s.Status = tooLarge ? SourceStatus::TooLarge : SourceStatus::CannotOpen;
        return s;
    }
    return DecodeSource(bytes);
}

QStringList Lines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        // "a\r\nb\n" gives "a", "b" and an empty last line, and an empty text gives one empty
        // line. A CR is removed just before an LF; one at the very end of the text belongs to the
        // line.
        const qsizetype lf = text.indexOf(u'\n', start);
        QStringView line = text.mid(start, lf < 0 ? -1 : lf - start);
        if (lf >= 0 && line.endsWith(u'\r'))
            line.chop(1);
        lines << line.toString();
        if (lf < 0)
            return lines;
        start = lf + 1;
    }
}

// Follows the line rules of `Lines` without building the whole list, so both agree on what line
// `index` is. An index past the last line gives an empty string.
QString LineAt(QStringView text, int index)
{
    if (index < 0)
        return {};
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype lf = text.indexOf(u'\n', start);
        if (lf < 0)
            return {};
        start = lf + 1;
    }
    const qsizetype lf = text.indexOf(u'\n', start);
    QStringView line = text.mid(start, lf < 0 ? -1 : lf - start);
    if (lf >= 0 && line.endsWith(u'\r'))
        line.chop(1);
    return line.toString();
}

// Columns count from 0, as in a mapping. An empty cell and a missing column both come back as an
// empty string.
QString FieldAt(QStringView line, int column)
{
    if (column < 0)
        return {};
    qsizetype start = 0;
    for (int i = 0; i < column; ++i) {
        const qsizetype tab = line.indexOf(u'\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    const qsizetype tab = line.indexOf(u'\t', start);
    return line.mid(start, tab < 0 ? -1 : tab - start).toString();
}

QList<MeasuringPoint> ImportPoints(QStringView text, const ImportChoice& choice, qsizetype room)
{
    QList<MeasuringPoint> points;
    // Stays -1 when no column is assigned; the loops and tests below depend on that value.
    int highest = -1;
    for (int32_t c : choice.Columns)
        highest = std::max(highest, c);
    // Counts every line, the empty ones too, so that `FirstDataLine` means the same line as an
    // index into `Lines` or `LineAt`.
    int index = -1;
    qsizetype start = 0;
    // `start` equal to the text size is still a valid, empty last line; after a line without LF it
    // is set one past the size, which ends the loop. `room` limits the points made, not the lines
    // read.
    while (start <= text.size() && points.size() < room) {
        const qsizetype lf = text.indexOf(u'\n', start);
        QStringView line = text.mid(start, lf < 0 ? -1 : lf - start);
        start = lf < 0 ? text.size() + 1 : lf + 1;
        if (lf >= 0 && line.endsWith(u'\r'))
            line.chop(1);
        ++index;
        if (line.isEmpty() || index < choice.FirstDataLine)
            continue;
        // Only the fields up to the highest assigned column are cut out; a line with fewer is not usable.
        std::vector<QStringView> fields;
        // With a highest column of 2, at most three fields are cut, however long the line is. With
        // -1 the body is not entered and `fields` stays empty.
        for (qsizetype from = 0; static_cast<int>(fields.size()) <= highest;) {
            const qsizetype tab = line.indexOf(u'\t', from);
            fields.push_back(line.mid(from, tab < 0 ? -1 : tab - from));
            if (tab < 0)
                break;
            from = tab + 1;
        }
        if (static_cast<int>(fields.size()) <= highest)
            continue;
        // A spreadsheet writes its empty rows as TABs alone; such a row holds no point.
        const auto empty = [](QStringView f) { return f.isEmpty(); };
        // `all_of` is true for an empty range, so without the test of `highest` a mapping that
        // assigns no column would have its lines skipped here. The cells looked at are those up to
        // the highest assigned column, not the whole row.
        if (highest >= 0 && std::all_of(fields.begin(), fields.end(), empty))
            continue;

        // Every line starts from a fresh point, so a field without a column, or with an empty
        // cell, has its default and not the value of the line before.
        MeasuringPoint p;
        p.resetFixedPart(choice.NowDays);
        p.Active = 0;
        p.BackColour = 0x00FFFFFFu;
        bool usable = true;
        // One cell that does not convert drops the whole line; no half-filled point enters the
        // list. The column is at most `highest`, so the access to `fields` stays within the cells
        // that were cut.
        for (int f = 1; f <= FieldCount && usable; ++f) {
            const int32_t column = choice.Columns[static_cast<std::size_t>(f - 1)];
            if (column >= 0)
                usable = takeField(f, fields[static_cast<std::size_t>(column)].toString(), p);
        }
        if (!usable)
            continue;
        // No table column carries layer or machine; both come from the choice and are the same for
        // all points of one import.
        p.RollerValues[MeasuringPoint::RollerLayer] = low16(choice.Layer);
        p.Machine = choice.Machine;
        points.append(std::move(p));
    }
    return points;
}

bool ParseMappingText(QStringView text, MappingFile& out)
{
    ScanText scan(text);
    Mapping m{};
    for (int f = 0; f < FieldCount; ++f) {
        if (f > 0 && !scan.literal(","))
            return false;
        if (!scan.scanInt(m[static_cast<std::size_t>(f)]))
            return false;
    }
    // Only a column of a real table counts; anything below 0 is no column.
    for (int32_t& c : m)
        if (c < 0)
            c = -1;
    // `out` is written after the last number has converted, so a failed parse leaves the caller's
    // mapping and path as they were.
    out.Columns = m;
    const qsizetype comma = text.lastIndexOf(u',');
    out.SourcePath = comma < 0 ? QString() : text.mid(comma + 1).toString();
    return true;
}

QByteArray MappingFileBytes(const MappingFile& file)
{
    QStringList parts;
    for (int32_t c : file.Columns)
        parts << QString::number(c);
    parts << file.SourcePath;
    // The mark in front lets `ReadMappingFile` recognise UTF-16LE, which keeps path characters
    // that Windows-1252 does not have.
    return QByteArrayLiteral("\xFF\xFE") + platform::toUtf16Le(parts.join(QLatin1Char(',')));
}

bool ReadMappingFile(const QString& path, MappingFile& out)
{
    QByteArray bytes;
    bool tooLarge = false;
    if (!readLimited(path, MaxMappingBytes, bytes, tooLarge))
        return false;
    QString text;
    // Files from `WriteMappingFile` take this branch. A text without the mark is read as
    // Windows-1252, which suits a plain list of numbers.
    if (bytes.startsWith("\xFF\xFE"))
        text = platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
    else if (!bytes.contains('\0'))
        text = platform::fromWindows1252(bytes);
    else
        return false; // a project file or other binary file is no assignment
    MappingFile read;
    if (!ParseMappingText(text, read))
        return false;
    out = read;
    return true;
}

bool WriteMappingFile(const QString& path, const MappingFile& file)
{
    return platform::writeFileAtomically(path, MappingFileBytes(file));
}

int FuzzImportTable(const uint8_t* data, std::size_t size)
{
    // The status is not looked at: a refused input leaves an empty text, which the calls below
    // have to cope with as well.
    const Source source =
        DecodeSource(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QString line = LineAt(source.Text, 1);
    std::size_t sink = static_cast<std::size_t>(FieldAt(line, 3).size());
    ImportChoice choice;
    choice.FirstDataLine = 1;
    sink += static_cast<std::size_t>(ImportPoints(source.Text, choice, 1000).size());
    // A sparse assignment reads far more lines as usable.
    choice.Columns.fill(-1);
    // Name from column 0, longitude from column 2, latitude from column 1: three cells are enough
    // for a line to count.
    choice.Columns[0] = 0;
    choice.Columns[1] = 2;
    choice.Columns[2] = 1;
    for (const MeasuringPoint& p : ImportPoints(source.Text, choice, 1000))
        sink += static_cast<std::size_t>(p.Name.size());
    // Using `sink` in the result keeps the calls above from being pure waste to the optimiser; the
    // return value carries no verdict.
    return sink == static_cast<std::size_t>(-1) ? 1 : 0;
}

int FuzzImportMapping(const uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    MappingFile file;
    const bool read = ParseMappingText(platform::fromWindows1252(bytes), file) ||
                      ParseMappingText(platform::fromUtf16Le(bytes), file);
    // A size is not negative, so the result is 0 for any input; the expression merely uses what
    // was parsed. The UTF-16 reading is tried when the Windows-1252 one fails.
    return read && file.SourcePath.size() < 0 ? 1 : 0;
}

} // namespace MeasuringPointTable
