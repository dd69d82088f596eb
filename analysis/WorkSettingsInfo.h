#pragma once

#include <QString>

#include <cstdint>

struct GlobalDataBlock;

/** \brief What the work-settings information shows besides the project: versions, positioning quality and
 * the operating system's name. */
struct WorkSettingsSources
{
    uint32_t VersionMajor = 0;
    uint32_t VersionMinor = 0;
    uint32_t VersionBuild = 0;
    QString MeterVersion;     //!< the meter's software version, "--" before any meter reported one
    int GpsQuality = 0;       //!< 0 to 9
    int32_t ModelVersion = 0; //!< 0 without the model library or after a failed test call
    QString OperatingSystem;  //!< the system's own name for itself
};

/** \brief The texts of the work-settings information dialog.
 *
 * The required speed, frequency, amplitude and direction are the
 * calibration conditions of the current layer: speed in km/h or mph
 * ("%.2f"), amplitude in mm ("%.2f") or inches ("%.3f"), frequency in Hz
 * as its shortest form. Unit and direction texts come from the current
 * texts and the project's unit choice.
 */
struct WorkSettingsInfo
{
    QString Software;
    QString MeterVersion;
    QString GpsQuality;
    QString ModelVersion;
    QString OperatingSystem;
    QString Speed;
    QString SpeedUnit;
    QString Frequency;
    QString FrequencyUnit;
    QString Amplitude;
    QString AmplitudeUnit;
    QString Direction;
};

/** \brief The texts for the open project's current layer. GUI thread (reads the current texts). */
WorkSettingsInfo MakeWorkSettingsInfo(const GlobalDataBlock& data, const WorkSettingsSources& sources);
