/*
 * Formats the version, positioning and calibration values that the information dialog shows.
 * Values from the sources are turned into text directly, while the calibration conditions come
 * from the current layer and are converted according to the project's unit flags. Numbers that
 * select a text are checked first and fall back to entry 0.
 */
#include "analysis/WorkSettingsInfo.h"

#include "core/GlobalDataBlock.h"
#include "core/TextHelpers.h"
#include "texts/TextTable.h"

namespace {

// Offset from the first channel unit text to the one shown beside the frequency.
constexpr int kFrequencyChannel = 3;

} // namespace

WorkSettingsInfo MakeWorkSettingsInfo(const GlobalDataBlock& data, const WorkSettingsSources& in)
{
    const AppTexts& texts = appTexts();
    WorkSettingsInfo out;
    out.Software = QString::asprintf("%u.%u.%u", in.VersionMajor, in.VersionMinor, in.VersionBuild);
    out.MeterVersion = in.MeterVersion.isEmpty() ? QStringLiteral("--") : in.MeterVersion;
    // A quality outside 0 to 9 would pick an unrelated entry of the text table, so 12, for
    // example, shows name 0.
    out.GpsQuality = texts.current(TextEntry::GpsQualityNames +
                                   (in.GpsQuality >= 0 && in.GpsQuality <= 9 ? in.GpsQuality : 0));
    out.ModelVersion = QString::asprintf("%u", static_cast<uint32_t>(in.ModelVersion));
    out.OperatingSystem = in.OperatingSystem;

    // A current layer outside the table shows the default layer's conditions.
    int current = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    if (current < 0 || current >= data.LayerCount)
        current = 0;
    const LayerEntry& layer = data.Layers[static_cast<std::size_t>(current)];
    // The layer stores km/h: 5.0 becomes 5000 / 1609.344 and shows as "3.11" in mph.
    out.Speed = data.UnitFlags.Speed == 1
                    ? QString::asprintf("%.2f", layer.CalibrationSpeed * 1000.0 / 1609.344)
                    : QString::asprintf("%.2f", layer.CalibrationSpeed);
    out.SpeedUnit = data.UnitTexts.Speed;
    // Inches get a third decimal because the values are small: 0.8 mm shows as "0.031".
    out.Amplitude = data.UnitFlags.Length == 1 ? QString::asprintf("%.3f", layer.CalibrationAmplitude / 25.4)
                                               : QString::asprintf("%.2f", layer.CalibrationAmplitude);
    out.AmplitudeUnit = data.UnitTexts.SmallLength;
    out.Frequency = FormatDouble(layer.CalibrationFrequency);
    out.FrequencyUnit = texts.current(TextEntry::ChannelUnits + kFrequencyChannel);
    const int direction =
        layer.CalibrationDirection >= 0 && layer.CalibrationDirection <= 2 ? layer.CalibrationDirection : 0;
    out.Direction = texts.current(TextEntry::DrivingDirections + direction);
    return out;
}
