#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

struct LayerEntry;

#pragma pack(push, 1)
/** \brief The calibration of one layer: 8412 bytes, little-endian, the whole content of a ".clb" file.
 *
 * Line k (one per end value) is end value = Slope[k] x ZSW + Offset[k].
 * Targets and tolerances are metric (km/h, mm, Hz).
 */
struct CalibrationRecord
{
    static constexpr int Size = 8412;

    double ChangeDate[10]; //!< days since 30 December 1899 of the last change of line k
    double Slope[10];
    double Offset[10];
    int32_t Computed[10];      //!< 1 computed by regression, 0 typed or never computed
    double Correlation[10];    //!< r of line k; 0 for a typed line
    double TargetSpeed;        //!< km/h
    double TargetAmplitude;    //!< mm
    double TargetFrequency;    //!< Hz
    double SpeedTolerance;     //!< km/h
    double AmplitudeTolerance; //!< mm
    double FrequencyTolerance; //!< Hz
    int32_t TargetDirection;   //!< 0 any, 1 forward, 2 backward
    char16_t Comment[4000];    //!< UTF-16LE, ended by a 0 unit
};
#pragma pack(pop)

static_assert(sizeof(CalibrationRecord) == 8412, "the calibration is a file format");

/** \brief `<job-site folder>/Calibration/<title>.clb`. */
QString CalibrationFilePath(const QString& siteFolder, const QString& title);

/** \brief Decodes a calibration from exactly 8412 bytes; nullopt for any other length. */
std::optional<CalibrationRecord> DecodeCalibrationRecord(const QByteArray& bytes);

/** \brief Reads a calibration file; nullopt when it cannot be opened or is not exactly 8412 bytes long. */
std::optional<CalibrationRecord> ReadCalibrationFile(const QString& path);

/** \brief Copies slopes, offsets, computed flags, target speed, amplitude, frequency and direction into a
 * layer. */
void RefreshLayerFromCalibration(const CalibrationRecord& record, LayerEntry& layer);

/** \brief Refreshes a layer from its own calibration file, as a project load does.
 *
 * Only when the job-site folder and the layer's calibration title are both
 * set and the file is exactly 8412 bytes long; otherwise the layer keeps
 * its stored line. Returns whether the layer was refreshed. Nothing is
 * reported either way.
 */
bool RefreshLayerFromCalibrationFile(const QString& siteFolder, LayerEntry& layer);

/** \brief Decodes arbitrary bytes as a calibration file and, when they are one, refreshes a layer from it and
 *  encodes and decodes that layer as a project save would; for fuzzing. Returns 0.
 */
int FuzzCalibrationFile(const uint8_t* data, std::size_t size);
