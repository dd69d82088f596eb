/*
 * Moves the project's settings between their storage slots and the plain fields a dialog edits,
 * converting lengths on the way. Reading divides the stored millimetres by a factor and storing
 * multiplies by it; both take the factor from the project's length flag. That flag must therefore
 * be the same at both calls, or the lengths come back in the wrong unit. Storing also recalculates
 * the local-time offset.
 */
#include "project/BasicSettings.h"

#include "core/GlobalDataBlock.h"
#include "core/SaveRecord.h"
#include "core/TextHelpers.h"
#include "project/SettingsFiles.h"

#include <QDateTime>

#include <algorithm>
#include <climits>

namespace {
constexpr double kMillimetresPerMetre = 1000.0;
constexpr double kMillimetresPerFoot = 304.8;
} // namespace

double BasicSettingsLengthFactor(const GlobalDataBlock& data)
{
    return data.UnitFlags.Length == 1 ? kMillimetresPerFoot : kMillimetresPerMetre;
}

bool LocalTimeHoursStorable(double hours)
{
    // The hours go through the file's own formatter and parser, so the test follows whatever range
    // they accept. Mode 2 is the one that uses the hours.
    const std::optional<SettingsFiles::LocalTimeSettings> back =
        SettingsFiles::ParseLocalTime(SettingsFiles::FormatLocalTime({2, hours}));
    // Rejected hours come back as 0, so a 0 is a pass only when 0 was asked for.
    return back && (back->Hours != 0.0 || hours == 0.0);
}

int MaxProjectCommentLength()
{
    return SaveRecordBuilder::stringCap(1, 0); // the comment is a record of its own
}

BasicSettingsFields ReadBasicSettings(const GlobalDataBlock& data)
{
    const ProjectSettings& s = data.SettingSlots;
    const double factor = BasicSettingsLengthFactor(data);
    BasicSettingsFields f;
    f.Asphalt = s.intAt(ProjectSettings::AsphaltProject) == 1;
    f.Comment = data.ProjectComment;
    f.MinPathDifference = s.floatAt(ProjectSettings::MinPathDifference) / factor;
    f.VibrationOnly = s.intAt(ProjectSettings::VibrationOnly) != 0;
    f.HalvePassCount = s.intAt(ProjectSettings::HalvePassCount) != 0;
    f.LocalTimeMode = s.intAt(ProjectSettings::LocalTimeMode);
    f.LocalTimeHours = s.doubleAt(ProjectSettings::LocalTimeHours);
    // The division is done in double, so 500 mm shows as 0.5 m.
    f.IcTileSize = s.intAt(ProjectSettings::IcTileSize) / factor;
    f.IcExportVibrationOnly = s.intAt(ProjectSettings::IcExportVibrationOnly) != 0;
    f.JumpModeColourOn = s.intAt(ProjectSettings::JumpModeColourOn) != 0;
    f.MarshallEnabled = s.intAt(ProjectSettings::MarshallEnabled) != 0;
    return f;
}

void StoreBasicSettings(GlobalDataBlock& data, const BasicSettingsFields& f)
{
    ProjectSettings& s = data.SettingSlots;
    const double factor = BasicSettingsLengthFactor(data);
    s.setInt(ProjectSettings::AsphaltProject, f.Asphalt ? 1 : 0);
    const double pathDifference = f.MinPathDifference * factor;
    s.setFloat(ProjectSettings::MinPathDifference,
               static_cast<float>(FitsSinglePrecision(pathDifference).value_or(pathDifference)));
    // With feet, 1.5 becomes 457.2 and is stored as 457, which reads back as about 1.499. An entry
    // of 0 is stored as 1. The clamp works in 64 bits, before the value is narrowed to the slot's
    // 32.
    const int64_t tile = std::clamp<int64_t>(RoundHalfAway(f.IcTileSize * factor), 1, INT32_MAX);
    s.setInt(ProjectSettings::IcTileSize, static_cast<int32_t>(tile));
    s.setInt(ProjectSettings::VibrationOnly, f.VibrationOnly ? 1 : 0);
    s.setInt(ProjectSettings::IcExportVibrationOnly, f.IcExportVibrationOnly ? 1 : 0);
    s.setInt(ProjectSettings::HalvePassCount, f.HalvePassCount ? 1 : 0);
    data.ProjectComment = f.Comment.left(MaxProjectCommentLength());
    s.setInt(ProjectSettings::MarshallEnabled, f.MarshallEnabled ? 1 : 0);
    s.setInt(ProjectSettings::JumpModeColourOn, f.JumpModeColourOn ? 1 : 0);
    s.setInt(ProjectSettings::LocalTimeMode, f.LocalTimeMode);
    s.setDouble(ProjectSettings::LocalTimeHours, f.LocalTimeHours);
    // The offset follows at once, also when the settings cannot be written and read back.
    const SettingsFiles::LocalTimeSettings local{static_cast<uint32_t>(f.LocalTimeMode), f.LocalTimeHours};
    // The system's distance from UTC is taken in seconds at this moment, so the stored offset does
    // not follow a later clock change by itself.
    s.setDouble(ProjectSettings::LocalTimeOffset,
                SettingsFiles::LocalTimeOffsetDays(local, QDateTime::currentDateTime().offsetFromUtc()));
}
