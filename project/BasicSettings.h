#pragma once

#include <QString>

#include <cstdint>

struct GlobalDataBlock;

/** \brief The project-wide settings of the basic settings dialog, in the units the dialog shows them.
 *
 * Lengths are metres with metric length units and feet with US ones; the
 * project stores millimetres. GUI thread.
 */
struct BasicSettingsFields
{
    bool Asphalt = false;
    QString Comment;
    double MinPathDifference = 0.0; //!< m or ft
    bool VibrationOnly = false;
    bool HalvePassCount = false;
    int32_t LocalTimeMode = 0; //!< 0 none, 1 the system's time zone, 2 the hours below
    double LocalTimeHours = 0.0;
    double IcTileSize = 0.0; //!< m or ft
    bool IcExportVibrationOnly = false;
    bool JumpModeColourOn = false;
    bool MarshallEnabled = false;
};

/** \brief Millimetres per shown length unit: 1000 (metres) or 304.8 (feet) by the project's length flag. */
double BasicSettingsLengthFactor(const GlobalDataBlock& data);

/** \brief Whether the job site's local-time file keeps these hours as they are; it reads hours beyond its
 * range as 0. */
bool LocalTimeHoursStorable(double hours);

/** \brief The most characters of the project comment that the project file keeps. */
int MaxProjectCommentLength();

/** \brief The fields as the project holds them now. */
BasicSettingsFields ReadBasicSettings(const GlobalDataBlock& data);

/** \brief Stores the fields in the project: the minimum path difference in millimetres, the IC tile size in
 * whole millimetres (rounded half away from zero, at least 1), the switches as 0 or 1, the comment cut to
 * what the project file keeps, and the local-time offset of the new mode.
 */
void StoreBasicSettings(GlobalDataBlock& data, const BasicSettingsFields& fields);
