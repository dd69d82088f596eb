#pragma once

// What the map benchmarks paint: a project with graded palettes and one
// roller driving 100 m lanes 1.8 m apart, back and forth, 0.25 m per record,
// over a field of 30 lanes again and again.

#include "core/GlobalDataBlock.h"
#include "core/MeasurementRecord.h"
#include "core/WindowTransform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace benchdrive {

constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;

/** Two layers and two machines, layer 1 current, every palette graded over its 18 classes. */
inline void SetUpProject(GlobalDataBlock& data)
{
    data.LayerCount = 2;
    data.MachineCount.store(2);
    data.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    for (int t = 0; t < 20; ++t) {
        LegendPalette& p = data.LegendPalettes[static_cast<std::size_t>(t)];
        p.WindowType = t;
        p.MinValue = t == 0 ? 1.0f : 0.0f;
        p.MaxValue = t == 0 ? 17.0f : 16.0f;
        for (uint32_t k = 0; k < 18; ++k)
            p.BackColor[k] = 0x00102030u * (k + 1);
    }
}

/** Record `i` of the drive, of machine 1 on layer 1. */
inline MeasurementRecord DriveRecord(int i)
{
    const int perLane = 401;
    const int lanes = 30;
    const int step = i % (perLane * lanes);
    const int lane = step / perLane;
    const int along = step % perLane;
    const double north = -50.0 + 0.25 * (lane % 2 == 0 ? along : perLane - 1 - along);
    const double east = -27.0 + 1.8 * lane + 0.02 * std::sin(i * 0.01);
    const double cosLat = std::cos(kLat0 * RadiansPerDegree);
    MeasurementRecord r{};
    r.Time = 20240615100000LL + i;
    r.Latitude = kLat0 + north * DegreesLatitudePerMetre;
    r.Longitude = kLon0 + east / (cosLat * MetresPerDegreeLatitude);
    r.Maschine = 1;
    r.Schicht = 1;
    r.Bandagenbreite = 2000;
    r.Temperatur = static_cast<int16_t>(1200 + i % 300);
    r.ZSW = static_cast<int16_t>(i % 160);
    r.DatenStatus = static_cast<uint16_t>((1u << RecordStatus::CompactionModeShift) |
                                          (lane % 2 ? RecordStatus::Backward : 0));
    return r;
}

} // namespace benchdrive
