/*
 * Formats the header and data lines of the IC exchange files and writes a cell list as a set of
 * numbered part files. The writer puts the header into each part, appends one line per cell point
 * and opens the next part once the byte count passes the limit. All parts stay open as temporary
 * files until the last line is out; only then are they committed in order, and surplus parts of an
 * earlier set are deleted after that. A failure before the commits therefore discards the
 * temporary files, while a cancel commits what was written.
 */
#include "export/IcExportFile.h"

#include "core/MeasurementRecord.h"
#include "export/CellEvaluation.h"
#include "export/ExportProgress.h"
#include "export/RecordSnapshot.h"
#include "export/SentenceFields.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace IcExport {

namespace {

QString line(int number, const char* key, const QString& value)
{
    return QString::number(number) + QLatin1Char('\t') + QLatin1String(key) + QLatin1Char('\t') + value +
           QStringLiteral("\r\n");
}

// The width is a minimum: longer numbers are not cut, so callers first reduce the value with a
// modulo to the digits they want.
QString zeroPadded(uint64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Two bytes go out per UTF-16 code unit, in the byte order of the machine. A short write counts as
// a failure.
bool writeUtf16(QSaveFile& file, const QString& text)
{
    const auto bytes = static_cast<qint64>(text.size()) * 2;
    return file.write(reinterpret_cast<const char*>(text.utf16()), bytes) == bytes;
}

} // namespace

QString HeaderText(const HeaderFields& h)
{
    using SentenceFields::Fixed;
    const auto tile = QString::number(static_cast<uint32_t>(h.TileSizeMm));
    QString s;
    s += line(1, "Project name", h.ProjectName);
    s += line(2, "Section name", h.SectionName);
    s += line(3, "Layer name", h.LayerName);
    s += line(4, "Machine trade name", QStringLiteral("DORV"));
    s += line(5, "Machine type", QStringLiteral("double drum"));
    s += line(6, "Machine model", h.MachineModel);
    // The table and record values are in millimetres, so a width of 2130 is written as "2.130 m".
    s += line(7, "Drum width", Fixed(h.DrumWidthMm * 0.001, 3) + QStringLiteral(" m"));
    s += line(8, "Drum diameter", Fixed(h.DrumDiameter * 0.001, 3) + QStringLiteral(" m"));
    s += line(9, "Axis load", Fixed(static_cast<double>(h.AxleLoad), 3) + QStringLiteral(" kg"));
    s += line(10, "Name index of intelligent compaction measurements values (ICMV)", QStringLiteral("ZSW"));
    s += line(11, "Unit index for ICMV", QStringLiteral("unitless"));
    s += line(12,
              "Reporting resolution for independent ICMV's - 90 degrees to the roller moving direction (mm)",
              tile);
    s += line(13, "Reporting resolution for independent ICMV's - in the roller moving direction (mm)", tile);
    s += line(14, "UTM Zone", QStringLiteral("0"));
    s += line(15, "Offset to UTC (hrs)", QStringLiteral("0"));
    s += line(16, "Number of IC data points", QString::number(static_cast<uint32_t>(h.PointCount)));
    // A project value of 1 gives material type 1, and 0 gives type 2.
    s += line(17, "Material Type", QString::number(static_cast<uint32_t>(2 - h.AsphaltProject)));
    s += QStringLiteral(
        "Date Stamp;Time Stamp;Longitude;Latitude;Height(m);Roller pass number;Direction index;"
        "Roller speed(km/h);Compaction mode;Frequency;Amplitude(mm);Surface temperature(°C);"
        "ICMV\r\n");
    return s;
}

QString DataLine(double longitude, double latitude, int32_t passCount, const MeasurementRecord& r)
{
    using SentenceFields::Fixed;
    // The time is a decimal number with the digits YYYYMMDDhhmmss and two for hundredths; its sign
    // is dropped. Negating in unsigned arithmetic keeps even the smallest 64-bit value from
    // overflowing. For 2024051709304257 the date becomes "20240517" and the time "093042.570", the
    // hundredths being multiplied by 10 to fill three digits.
    const uint64_t t = r.Time < 0 ? 0 - static_cast<uint64_t>(r.Time) : static_cast<uint64_t>(r.Time);
    QString s;
    s.reserve(128);
    s += zeroPadded((t / 1000000000000ULL) % 10000, 4) + zeroPadded((t / 10000000000ULL) % 100, 2) +
         zeroPadded((t / 100000000ULL) % 100, 2) + QLatin1Char(';');
    s += zeroPadded((t / 1000000ULL) % 100, 2) + zeroPadded((t / 10000ULL) % 100, 2) +
         zeroPadded((t / 100ULL) % 100, 2) + QLatin1Char('.') + zeroPadded((t % 100) * 10, 3) +
         QLatin1Char(';');
    s += Fixed(longitude, 12) + QLatin1Char(';');
    s += Fixed(latitude, 12) + QLatin1Char(';');
    s += Fixed(static_cast<double>(r.Altitude), 6) + QLatin1Char(';');
    s += QString::number(static_cast<uint32_t>(passCount)) + QLatin1Char(';');
    s += QString::number(RecordBackward(r) ? 2 : 1) + QLatin1Char(';');
    // The record holds scaled integers: speed, frequency, temperature and ZSW in tenths, amplitude
    // in hundredths. A speed of 45 is written as "4.500", an amplitude of 62 as "0.620".
    s += Fixed(r.Geschwindigkeit * 0.1, 3) + QLatin1Char(';');
    s += QString::number(RecordCompactionMode(r)) + QLatin1Char(';');
    s += Fixed(r.Frequenz * 0.1, 1) + QLatin1Char(';');
    s += Fixed(r.Amplitude * 0.01, 3) + QLatin1Char(';');
    s += Fixed(r.Temperatur * 0.1, 0) + QLatin1Char(';');
    s += Fixed(r.ZSW * 0.1, 1) + QStringLiteral("\r\n");
    return s;
}

// Section "A", machine "M1" and layer 2 give "A_IC_M1(2)_1_amd.vexp" and then "A_IC_M1(2)_2.txt".
// Layer 0 is a real layer; only negative numbers select the proof form.
QString PartFileName(const QString& section, const QString& machine, int layer, int part)
{
    const QString n = QString::number(part);
    if (layer >= 0) {
        const QString stem = section + QStringLiteral("_IC_") + machine + QLatin1Char('(') +
                             QString::number(layer) + QStringLiteral(")_") + n;
        return stem + (part == 1 ? QStringLiteral("_amd.vexp") : QStringLiteral(".txt"));
    }
    const QString stem = section + QStringLiteral("_IC_") + machine + QLatin1Char('_') + n;
    return stem + (part == 1 ? QStringLiteral("_pmd.vexp") : QStringLiteral(".txt"));
}

namespace {

/** Removes the parts after `result.Parts` that an earlier set of the same name, written in more parts, left
 * behind: read with this set they would pass for its data. Stops at the first part number not there. */
void removeLaterParts(const QString& folder, const QString& section, const QString& machine, int layer,
                      WriteResult& result)
{
    for (int part = result.Parts + 1;; ++part) {
        const QString path = folder + PartFileName(section, machine, layer, part);
        if (!QFileInfo(path).isFile())
            return;
        // A part that cannot be deleted turns the whole result into a failure, although the new
        // parts are already in place by then.
        if (!QFile::remove(path)) {
            result.Ok = false;
            result.FailedPath = path;
            return;
        }
    }
}

} // namespace

WriteResult WriteFileSet(const QString& folder, const QString& section, const QString& machine, int layer,
                         const HeaderFields& header, const CellPointList& list, const RecordSnapshot& records,
                         ExportProgress& progress, int64_t partLimit)
{
    WriteResult result;
    const QString head = HeaderText(header);
    // Two bytes for the byte-order mark and two for each code unit of the header; each part's
    // count starts from this.
    const int64_t headBytes = 2 + 2 * static_cast<int64_t>(head.size());
    // Every part goes to a temporary file beside its place; the parts replace the earlier set only when all
    // are written (or cut off by a cancel), so a set that fails keeps the earlier one whole.
    std::vector<std::unique_ptr<QSaveFile>> parts;
    int64_t bytes = 0;
    auto fail = [&](const QSaveFile& part) {
        result.Ok = false;
        result.FailedPath = part.fileName();
    };
    // Opens the given part and writes the mark and the header into it. The part number is recorded
    // before the open, so after a failure it still counts as begun.
    auto begin = [&](int part) {
        // The part's buffered rest goes out here; the commit's own flush does not report a full disk.
        if (!parts.empty() && !parts.back()->flush()) {
            fail(*parts.back());
            return false;
        }
        parts.push_back(std::make_unique<QSaveFile>(folder + PartFileName(section, machine, layer, part)));
        QSaveFile& file = *parts.back();
        result.Parts = part;
        if (!file.open(QIODevice::WriteOnly) || !writeUtf16(file, QString(QChar(0xFEFF))) ||
            !writeUtf16(file, head)) {
            fail(file);
            return false;
        }
        bytes = headBytes;
        return true;
    };
    if (!begin(1))
        return result; // the part drops its temporary file
    progress.setRange(ExportProgress::Output, list.count());
    for (int i = 0; i < list.count(); ++i) {
        // True for entries 0, 256, 512 and so on. Entry 0 is included, so a cancel that is already
        // pending ends the set with a header and no data.
        if ((i & 0xFF) == 0) {
            progress.setValue(ExportProgress::Output, i + 1);
            progress.pump();
            if (progress.cancelled()) {
                result.Cancelled = true;
                break;
            }
        }
        const CellPoint& p = list.at(i);
        const QString text = DataLine(p.Longitude, p.Latitude, p.PassCount, records.record(p.LastRecord));
        if (!writeUtf16(*parts.back(), text)) {
            fail(*parts.back());
            break;
        }
        bytes += 2 * static_cast<int64_t>(text.size());
        // The limit is tested after the line is written, so lines are never split between parts.
        if (bytes > partLimit && !begin(result.Parts + 1))
            break;
    }
    // The loop reports only every 256th entry: with 300 entries it shows 1 and 257, and this step
    // brings the bar to 300.
    if (result.Ok && !result.Cancelled)
        progress.setValue(ExportProgress::Output, list.count());
    // The last part has no successor whose start would flush it, so a write error in its buffered
    // rest has to be caught here, before the first commit.
    if (result.Ok && !parts.back()->flush())
        fail(*parts.back());
    if (!result.Ok)
        return result; // the parts drop their temporary files
    for (const auto& part : parts) {
        if (!part->commit()) {
            fail(*part);
            return result;
        }
    }
    // This relies on the final part count and comes after the commits, so a set that fails to be
    // written leaves the earlier set's later parts alone.
    removeLaterParts(folder, section, machine, layer, result);
    return result;
}

} // namespace IcExport
