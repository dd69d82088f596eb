#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

struct LayerEntry;
struct MeasuringPoint;

#pragma pack(push, 1)
/** \brief The calibration of one layer: 8412 bytes, little-endian, the whole content of a ".clb" file.
 *
 * Line k (one per end value) is end value = Slope[k] x ZSW + Offset[k].
 * Targets and tolerances are metric (km/h, mm, Hz).
 */
struct CalibrationRecord
{
    static constexpr int Size = 8412;
    static constexpr int CommentUnits = 4000;
    //! Characters a comment keeps; the unit after them is the terminating 0.
    static constexpr int MaxCommentLength = 3998;

    double ChangeDate[10]; //!< days since 30 December 1899 of the last change of line k
    double Slope[10];
    double Offset[10];
    int32_t Computed[10];           //!< 1 computed by regression, 0 typed or never computed
    double Correlation[10];         //!< r of line k; 0 for a typed line
    double TargetSpeed;             //!< km/h
    double TargetAmplitude;         //!< mm
    double TargetFrequency;         //!< Hz
    double SpeedTolerance;          //!< km/h
    double AmplitudeTolerance;      //!< mm
    double FrequencyTolerance;      //!< Hz
    int32_t TargetDirection;        //!< 0 any, 1 forward, 2 backward
    char16_t Comment[CommentUnits]; //!< UTF-16LE, ended by a 0 unit
};
#pragma pack(pop)

static_assert(sizeof(CalibrationRecord) == 8412, "the calibration is a file format");

/** \brief The target conditions a new calibration starts with ("Default.txt"); metric. */
struct CalibrationDefaults
{
    double Speed = 2.5;      //!< km/h
    double Amplitude = 2.1;  //!< mm
    double Frequency = 44.0; //!< Hz
    uint32_t Direction = 1;  //!< 0 any, 1 forward, 2 backward

    bool operator==(const CalibrationDefaults&) const = default;
};

/** \brief What reading "Default.txt" gave: the values in use and whether they came from the file. */
struct CalibrationDefaultsRead
{
    CalibrationDefaults Values;
    bool Taken = false; //!< false: the file was missing, unreadable, too long or invalid; built-in values
};

//! Days since 30 December 1899 of 1 January 2000, midnight: the date of a line never changed.
constexpr double CalibrationNeverChanged = 36526.0;
//! "Default.txt" of 10000 bytes or more is not read.
constexpr int CalibrationDefaultsMaxBytes = 10000;

/** \brief True when a calibration title can name a file in the job site's calibration folder as it stands.
 *
 * Not empty, no path separator or other character a file name cannot hold,
 * no control character, and neither "." nor "..". A title from a project
 * file that fails this names no file: nothing is read for it.
 */
bool IsUsableCalibrationTitle(const QString& title);

/** \brief `<job-site folder>/Calibration/<title>.clb`. */
QString CalibrationFilePath(const QString& siteFolder, const QString& title);

/** \brief Decodes a calibration from exactly 8412 bytes; nullopt for any other length. */
std::optional<CalibrationRecord> DecodeCalibrationRecord(const QByteArray& bytes);

/** \brief The 8412 bytes of a calibration file. */
QByteArray EncodeCalibrationRecord(const CalibrationRecord& record);

/** \brief Reads a calibration file; nullopt when it cannot be opened or is not exactly 8412 bytes long. */
std::optional<CalibrationRecord> ReadCalibrationFile(const QString& path);

/** \brief Writes a calibration file whole (temporary file, sync, rename), creating its folder.
 *
 * False when the folder or the file cannot be made or written; an older
 * file of that name then stays as it was.
 */
bool WriteCalibrationFile(const QString& path, const CalibrationRecord& record);

/** \brief A new calibration: every line a = 1, b = 0 dated 1 January 2000, the defaults' targets, the
 * tolerances 1.5 km/h, 0.7 mm and 2.0 Hz, no comment. */
CalibrationRecord DefaultCalibrationRecord(const CalibrationDefaults& defaults);

/** \brief The comment: the units up to the first 0 (all 4000 when a file has none). */
QString CalibrationComment(const CalibrationRecord& record);
/** \brief Stores at most 3998 characters of `text` and a terminating 0; the units after it become 0. */
void SetCalibrationComment(CalibrationRecord& record, const QString& text);

/** \brief Copies slopes, offsets, computed flags, target speed, amplitude, frequency and direction into a
 * layer. */
void RefreshLayerFromCalibration(const CalibrationRecord& record, LayerEntry& layer);

/** \brief As `RefreshLayerFromCalibration`, except that a line whose slope or offset is no finite number (a
 * damaged file) keeps the layer's own slope, offset and flag. */
void RefreshLayerFromFiniteLines(const CalibrationRecord& record, LayerEntry& layer);

/** \brief Refreshes a layer from its own calibration file, as a project load does.
 *
 * Only when the job-site folder is set, the layer's calibration title is a
 * usable file name and the file is exactly 8412 bytes long with a finite
 * slope and offset for every line; otherwise the layer keeps its stored
 * line. Returns whether the layer was refreshed.
 * Nothing is reported either way.
 */
bool RefreshLayerFromCalibrationFile(const QString& siteFolder, LayerEntry& layer);

/** \brief The calibration a layer names read over the default record: the file's record when the title is
 * usable and the file exactly 8412 bytes long, else `DefaultCalibrationRecord(defaults)`. */
CalibrationRecord ReadLayerCalibration(const QString& siteFolder, const QString& title,
                                       const CalibrationDefaults& defaults);

/** \brief Parses the one line of "Default.txt", all or nothing.
 *
 * The text (Windows-1252) must read
 * "DefaultGeschwindigkeit=%lf;DefaultAmplitude=%lf;DefaultFrequenz=%lf;DefaultFahrtrichtung=%u;"
 * as far as the fourth number, with speed, amplitude and frequency finite
 * and not negative and the direction 0, 1 or 2; nullopt otherwise.
 */
std::optional<CalibrationDefaults> ParseCalibrationDefaults(const QByteArray& bytes);

/** \brief The line "Default.txt" holds for these values, six decimals each, no line end. */
QByteArray FormatCalibrationDefaults(const CalibrationDefaults& defaults);

/** \brief "Default.txt" in the calibration defaults folder: the profile value "Calibration" of section
 * "Settings" (a folder with its trailing separator; empty: the current folder) followed directly by the name.
 */
QString CalibrationDefaultsPath();

/** \brief Reads "Default.txt" at `path`: the file's values when it is a regular file below 10000 bytes that
 * parses, else the built-in values. */
CalibrationDefaultsRead ReadCalibrationDefaults(const QString& path);
/** \brief `ReadCalibrationDefaults` of `CalibrationDefaultsPath()`. */
CalibrationDefaultsRead ReadCalibrationDefaults();

/** \brief Rewrites "Default.txt" with the built-in values (one byte per character, no line end); false when
 * it cannot be written. */
bool WriteBuiltInCalibrationDefaults(const QString& path);

/** \brief True when `value` lies within target - tolerance to target + tolerance, both ends included.
 *
 * The bounds are sums of decimal fractions (2.1 + 0.7 is not exactly 2.8 in
 * binary), so a value that differs from a bound only in the last digits of
 * its binary form counts as on it. Not a number is never inside.
 */
bool WithinTolerance(double value, double target, double tolerance);

/** \brief True when a measuring point was taken under the calibration's conditions.
 *
 * Its speed (0.1 km/h), amplitude (0.01 mm) and frequency (0.1 Hz) from
 * its roller values each lie within their target and tolerance, and the
 * calibration's direction is 0 (any) or the point's own (1 forward, 2
 * backward).
 */
bool MeetsCalibrationConditions(const MeasuringPoint& point, const CalibrationRecord& record);

/** \brief Entry point a fuzzer can call unchanged: decodes arbitrary bytes as a calibration file and as
 * "Default.txt"; never fails. */
int FuzzCalibrationFiles(const uint8_t* data, std::size_t size);
