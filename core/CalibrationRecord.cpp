/*
 * Moves calibrations between their file, the record in memory and the layer that uses them, and
 * handles the text file with the default target conditions. Reading goes from a checked title to a
 * path, then to a length check and a plain byte copy. What the numbers hold is judged later, where
 * a layer is refreshed. Defaults are parsed as a whole and fall back to the built-in values. The
 * last part decides whether a measuring point fits a record's target conditions.
 */
#include "core/CalibrationRecord.h"

#include "core/LayerEntry.h"
#include "core/MeasuringPoint.h"
#include "core/ModelRecord.h"
#include "core/SaveRecord.h"
#include "core/ScanText.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

bool IsUsableCalibrationTitle(const QString& title)
{
    static const QString forbidden = QStringLiteral("\\\"/:*?<>|");
    if (title.isEmpty() || title == QStringLiteral(".") || title == QStringLiteral(".."))
        return false;
    for (const QChar c : title)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            return false;
    return true;
}

// The title goes into the path unchecked. Callers holding a title from a project file have to pass
// it through IsUsableCalibrationTitle first, as RefreshLayerFromCalibrationFile and
// ReadLayerCalibration do.
QString CalibrationFilePath(const QString& siteFolder, const QString& title)
{
    return siteFolder + QStringLiteral("/Calibration/") + title + QStringLiteral(".clb");
}

std::optional<CalibrationRecord> DecodeCalibrationRecord(const QByteArray& bytes)
{
    // The record is the file's bytes as they stand; fields of a packed struct are not bound by reference.
    static_assert(std::endian::native == std::endian::little, "the calibration file is little-endian");
    // Length is the sole test, and it keeps the copy below within the bytes. Slopes that are
    // infinite or not a number get through here.
    if (bytes.size() != CalibrationRecord::Size)
        return std::nullopt;
    CalibrationRecord r;
    std::memcpy(&r, bytes.constData(), sizeof r);
    return r;
}

QByteArray EncodeCalibrationRecord(const CalibrationRecord& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

std::optional<CalibrationRecord> ReadCalibrationFile(const QString& path)
{
    QFile f;
    // The size is compared before reading, so a huge file is not loaded; a read that comes back
    // short is then refused by the decoder's own length test.
    if (!platform::openRegularFile(f, path) || f.size() != CalibrationRecord::Size)
        return std::nullopt;
    return DecodeCalibrationRecord(f.read(CalibrationRecord::Size));
}

bool WriteCalibrationFile(const QString& path, const CalibrationRecord& record)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return platform::writeFileAtomically(path, EncodeCalibrationRecord(record));
}

CalibrationRecord DefaultCalibrationRecord(const CalibrationDefaults& defaults)
{
    CalibrationRecord r;
    // The members have no initialisers. Zeroing gives offsets, correlations and computed flags
    // their 0 and empties the comment, and it keeps stray memory out of the file, since the record
    // is written byte for byte.
    std::memset(&r, 0, sizeof r);
    for (int k = 0; k < 10; ++k) {
        r.ChangeDate[k] = CalibrationNeverChanged;
        r.Slope[k] = 1.0;
    }
    r.TargetSpeed = defaults.Speed;
    r.TargetAmplitude = defaults.Amplitude;
    r.TargetFrequency = defaults.Frequency;
    r.SpeedTolerance = 1.5;
    r.AmplitudeTolerance = 0.7;
    r.FrequencyTolerance = 2.0;
    r.TargetDirection = static_cast<int32_t>(defaults.Direction);
    return r;
}

QString CalibrationComment(const CalibrationRecord& record)
{
    const char16_t* units = record.Comment;
    // The search is bounded by the array, so a comment without a 0 unit yields all 4000 units
    // instead of running past the record.
    const auto* end = std::find(units, units + CalibrationRecord::CommentUnits, u'\0');
    return QString(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(end - units));
}

void SetCalibrationComment(CalibrationRecord& record, const QString& text)
{
    qsizetype n = std::min<qsizetype>(text.size(), CalibrationRecord::MaxCommentLength);
    // A character beyond the basic plane takes two units: the first alone would be no character at all.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    // Copying the whole zeroed buffer wipes the rest of a longer earlier comment and leaves at
    // least two 0 units at the end (4000 - 3998).
    char16_t units[CalibrationRecord::CommentUnits] = {};
    std::memcpy(units, text.utf16(), static_cast<std::size_t>(n) * sizeof(char16_t));
    std::memcpy(record.Comment, units, sizeof units);
}

void RefreshLayerFromCalibration(const CalibrationRecord& record, LayerEntry& layer)
{
    // Dates, correlations, tolerances and the comment stay behind in the record; a layer takes the
    // lines and the target conditions.
    for (std::size_t k = 0; k < 10; ++k) {
        layer.Slope[k] = record.Slope[k];
        layer.Offset[k] = record.Offset[k];
        layer.Calibrated[k] = record.Computed[k];
    }
    layer.CalibrationSpeed = record.TargetSpeed;
    layer.CalibrationAmplitude = record.TargetAmplitude;
    layer.CalibrationFrequency = record.TargetFrequency;
    layer.CalibrationDirection = record.TargetDirection;
}

void RefreshLayerFromFiniteLines(const CalibrationRecord& record, LayerEntry& layer)
{
    // Such a line would colour every record of the layer and go into the project file.
    const auto slope = layer.Slope;
    const auto offset = layer.Offset;
    const auto calibrated = layer.Calibrated;
    // Overwrites all ten lines, which is why the copies are taken before it. The loop then puts
    // back the bad ones, while the target conditions come from the record even if some lines are
    // bad.
    RefreshLayerFromCalibration(record, layer);
    for (std::size_t k = 0; k < 10; ++k)
        if (!std::isfinite(record.Slope[k]) || !std::isfinite(record.Offset[k])) {
            layer.Slope[k] = slope[k];
            layer.Offset[k] = offset[k];
            layer.Calibrated[k] = calibrated[k];
        }
}

bool RefreshLayerFromCalibrationFile(const QString& siteFolder, LayerEntry& layer)
{
    if (siteFolder.isEmpty() || !IsUsableCalibrationTitle(layer.CalibrationTitle))
        return false;
    const auto record = ReadCalibrationFile(CalibrationFilePath(siteFolder, layer.CalibrationTitle));
    if (!record)
        return false;
    // A line that is no number would colour every record of the layer and replace the stored line in the
    // project file: the layer keeps its stored line, as for a damaged file. The calibration dialog still
    // shows such a file as it is, for the user to mend.
    for (int k = 0; k < 10; ++k)
        if (!std::isfinite(record->Slope[k]) || !std::isfinite(record->Offset[k]))
            return false;
    // Reached only when all ten lines are finite: one bad line keeps the whole layer unchanged,
    // unlike RefreshLayerFromFiniteLines, which decides line by line.
    RefreshLayerFromCalibration(*record, layer);
    return true;
}

CalibrationRecord ReadLayerCalibration(const QString& siteFolder, const QString& title,
                                       const CalibrationDefaults& defaults)
{
    // The file's record is returned as it stands, without a test for finite lines; the defaults
    // serve only when no record could be read.
    if (!siteFolder.isEmpty() && IsUsableCalibrationTitle(title))
        if (const auto record = ReadCalibrationFile(CalibrationFilePath(siteFolder, title)))
            return *record;
    return DefaultCalibrationRecord(defaults);
}

std::optional<CalibrationDefaults> ParseCalibrationDefaults(const QByteArray& bytes)
{
    // The line is read as a C string: a 0 byte ends it.
    const QByteArray line = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    ScanText scan(platform::fromWindows1252(line));
    CalibrationDefaults d;
    // The order of the four names is fixed. Nothing after the direction is looked at, so a missing
    // last semicolon or trailing text does no harm. A failure midway drops the values scanned so
    // far.
    if (!scan.literal("DefaultGeschwindigkeit=") || !scan.scanDouble(d.Speed) || !scan.literal(";") ||
        !scan.literal("DefaultAmplitude=") || !scan.scanDouble(d.Amplitude) || !scan.literal(";") ||
        !scan.literal("DefaultFrequenz=") || !scan.scanDouble(d.Frequency) || !scan.literal(";") ||
        !scan.literal("DefaultFahrtrichtung=") || !scan.scanUnsigned(d.Direction))
        return std::nullopt;
    // Not a number and infinity are refused with the negative values, so no condition window is ever
    // unbounded or empty by accident.
    for (const double v : {d.Speed, d.Amplitude, d.Frequency})
        if (!std::isfinite(v) || v < 0.0)
            return std::nullopt;
    if (d.Direction > 2)
        return std::nullopt;
    return d;
}

QByteArray FormatCalibrationDefaults(const CalibrationDefaults& d)
{
    // The names and separators have to match what ParseCalibrationDefaults expects. The built-in
    // values give
    // "DefaultGeschwindigkeit=2.500000;DefaultAmplitude=2.100000;DefaultFrequenz=44.000000;DefaultFahrtrichtung=1;".
    return QString::asprintf("DefaultGeschwindigkeit=%f;DefaultAmplitude=%f;DefaultFrequenz=%f;"
                             "DefaultFahrtrichtung=%u;",
                             d.Speed, d.Amplitude, d.Frequency, d.Direction)
        .toLatin1();
}

QString CalibrationDefaultsPath()
{
    return platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("Calibration")) +
           QStringLiteral("Default.txt");
}

CalibrationDefaultsRead ReadCalibrationDefaults(const QString& path)
{
    CalibrationDefaultsRead out;
    QFile f;
    // On each failure the result goes back as constructed: built-in values with Taken false.
    if (!platform::openRegularFile(f, path) || f.size() >= CalibrationDefaultsMaxBytes)
        return out;
    if (const auto parsed = ParseCalibrationDefaults(f.read(CalibrationDefaultsMaxBytes))) {
        out.Values = *parsed;
        out.Taken = true;
    }
    return out;
}

CalibrationDefaultsRead ReadCalibrationDefaults()
{
    return ReadCalibrationDefaults(CalibrationDefaultsPath());
}

bool WriteBuiltInCalibrationDefaults(const QString& path)
{
    // Written when the calibration dialog opens: a pipe in the file's place must not hold the dialog.
    QFile f;
    if (!platform::openRegularFileToWrite(f, path))
        return false;
    const QByteArray line = FormatCalibrationDefaults(CalibrationDefaults{});
    // The write may only fill QFile's buffer, so the flush is part of the result: without it a
    // full disk could pass as success.
    return f.write(line) == line.size() && f.flush();
}

bool WithinTolerance(double value, double target, double tolerance)
{
    const double low = target - tolerance;
    const double high = target + tolerance;
    // Grows with the larger bound but is at least 1e-9. For 2.1 + 0.7 it is about 2.8e-9, far
    // above binary rounding and far below the 0.01 mm step of a stored amplitude.
    const double slack = 1e-9 * std::max({1.0, std::fabs(low), std::fabs(high)});
    return value >= low - slack && value <= high + slack;
}

bool MeetsCalibrationConditions(const MeasuringPoint& point, const CalibrationRecord& record)
{
    const auto roller = [&point](int field) { return static_cast<double>(point.RollerValues[field]); };
    // Roller values are whole numbers in fractions of the unit, the record's targets are in full
    // units. With the default record, raw speeds 10 to 40 (1.0 to 4.0 km/h), amplitudes 140 to 280
    // (1.4 to 2.8 mm) and frequencies 420 to 460 (42 to 46 Hz) pass, ends included.
    const double speed = roller(ModelRecord::Geschw) * 0.1;
    const double amplitude = roller(ModelRecord::Amplitude) * 0.01;
    const double frequency = roller(ModelRecord::Frequenz) * 0.1;
    const int direction = point.RollerValues[ModelRecord::Direction];
    return WithinTolerance(speed, record.TargetSpeed, record.SpeedTolerance) &&
           WithinTolerance(amplitude, record.TargetAmplitude, record.AmplitudeTolerance) &&
           WithinTolerance(frequency, record.TargetFrequency, record.FrequencyTolerance) &&
           (record.TargetDirection == 0 || record.TargetDirection == direction);
}

int FuzzCalibrationFiles(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto record = DecodeCalibrationRecord(bytes)) {
        (void)CalibrationComment(*record);
        LayerEntry layer;
        // Uses the refresh without the finite test on purpose of reach: arbitrary bit patterns get
        // into the layer and through its save and load.
        RefreshLayerFromCalibration(*record, layer);
        // The refreshed layer goes into the project file with the next save.
        SaveRecord saved;
        layer.ToSaveRecord(saved);
        LayerEntry again;
        again.FromSaveRecord(saved);
    }
    (void)ParseCalibrationDefaults(bytes);
    return 0;
}
