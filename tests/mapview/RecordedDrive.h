#pragma once

// A recorded roller drive for the picture comparisons: machines 1 and 2 are
// the front and rear drum of one roller (3 m apart, same time stamps),
// driving 30 m lanes north and south 1.6 m apart at 0.2 m per record with a
// slight weave, turning at each lane end. The record stream holds what a real
// section holds: a stop (zero steps), a gap of 8 m, jump marks, backward
// lanes, all compaction modes, varied values, records of layer 0 (hidden by
// the filter) and of machine 7 (beyond the machine table).
#include "MapTestSupport.h"

#include <cstdint>
#include <vector>

namespace maptest {

/** A byte hash (FNV-1a, 64 bit) fed piece by piece. */
class Fnv
{
public:
    void add(const void* bytes, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < n; ++i) {
            mHash ^= p[i];
            mHash *= 0x100000001B3ull;
        }
    }
    template <typename T> void add(const T& value) { add(&value, sizeof(T)); }
    uint64_t value() const { return mHash; }

private:
    uint64_t mHash = 0xCBF29CE484222325ull;
};

/** The records of `passes` passes over the field, in time order. */
inline std::vector<MeasurementRecord> recordedDrive(int passes = 2)
{
    constexpr int lanes = 8;
    constexpr int steps = 150; // 30 m at 0.2 m
    std::vector<MeasurementRecord> out;
    int i = 0;
    int centis = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int lane = 0; lane < lanes; ++lane) {
            const bool south = lane % 2 == 1;
            for (int step = 0; step < steps; ++step) {
                int along = south ? steps - 1 - step : step;
                if (lane == 3 && step >= 70 && step < 75)
                    along = south ? steps - 1 - 70 : 70; // a stop: five records at one place
                double north = -15.0 + 0.2 * along;
                if (lane == 5 && step >= 90)
                    north += 8.0; // a gap: the drum reappears 8 m further on
                const double weave = 0.15 * std::sin(0.07 * step + lane);
                const double east = -13.0 + 1.6 * lane + 0.4 * pass + weave;
                centis += 10;
                for (int drum = 0; drum < 2; ++drum) {
                    const double behind = drum == 0 ? 0.0 : (south ? 3.0 : -3.0);
                    MeasurementRecord r = recordAt(north + behind, east, static_cast<uint8_t>(1 + drum));
                    const int seconds = centis / 100;
                    r.Time = EncodeRecordTime(15, 6, 2024, 10 + seconds / 3600, seconds / 60 % 60,
                                              seconds % 60, centis % 100);
                    const int mode = 1 + (lane + pass) % 4;
                    r.DatenStatus =
                        static_cast<uint16_t>(0xFE00u | (mode << RecordStatus::CompactionModeShift) |
                                              (south ? RecordStatus::Backward : 0u) | 4u);
                    r.Bandagenbreite = static_cast<int16_t>(drum == 0 ? 2130 : 2000);
                    r.ZSW = static_cast<int16_t>(i % 53 == 0 ? 0 : 20 + (i * 37) % 180);
                    r.RMV = static_cast<int16_t>((i * 11) % 90);
                    r.Temperatur = static_cast<int16_t>(900 + (i * 13) % 700);
                    r.Altitude = static_cast<float>(100.0 + 0.01 * (i % 500) - 0.5 * lane);
                    r.Geschwindigkeit = static_cast<int16_t>(30 + i % 20);
                    r.Frequenz = static_cast<int16_t>(280 + i % 40);
                    r.Amplitude = static_cast<int16_t>(50 + i % 30);
                    r.QlmStatus = i % 37 == 0 ? 0x2u : 0u;
                    if (i % 50 == 49)
                        r.Schicht = 0; // another layer: hidden by the filter
                    if (i % 97 == 96)
                        r.Maschine = 7; // beyond the machine table: never painted
                    out.push_back(r);
                    ++i;
                }
            }
        }
    }
    return out;
}

/** Appends the drive to a project's record list as a load does (time order, the insert step on each). */
inline void appendDrive(GlobalDataBlock& data, const FilterSettings& filter,
                        const std::vector<MeasurementRecord>& drive)
{
    for (const MeasurementRecord& r : drive)
        append(data, filter, r);
}

/** The settings of the comparisons: jump colour on, an unknown-value colour, end values as a reset gives. */
inline void configureDriveProject(GlobalDataBlock* data)
{
    data->SettingSlots.setInt(ProjectSettings::JumpModeColourOn, 1);
    data->SettingSlots.setInt(ProjectSettings::JumpModeColour, 0x00123456);
    data->UnknownValueColour = 0x00C0C0C0;
    data->AlternativeValues = DefaultAlternativeValues();
    data->Layers[1].DegreeAfterPaver = 84.0;
    data->Layers[1].Thickness = 40;
    data->Layers[1].CompactionResistance = 55;
    data->Machines[1].DrumDiameter = 1200;
    data->Machines[1].AxleLoad = 9000;
    data->Machines[2].DrumDiameter = 1100;
    data->Machines[2].AxleLoad = 8000;
    data->SettingSlots.setFloat(ProjectSettings::PriorityStartDegree, 82.5f);
}

/** The project of `makeProject` with the settings of the comparisons. */
inline std::unique_ptr<GlobalDataBlock> makeDriveProject()
{
    auto data = makeProject();
    configureDriveProject(data.get());
    return data;
}

/** A background as an overlay leaves it: a masked block of map colour and an unmasked band below the data. */
inline void paintBackground(GraphicWindowState& s)
{
    const std::size_t n = static_cast<std::size_t>(s.RasterWidth) * static_cast<std::size_t>(s.RasterHeight);
    std::fill_n(s.DibPixels.begin(), n, WhitePixel);
    std::fill_n(s.CellMask.begin(), n, uint8_t{0});
    for (int y = 0; y < s.RasterHeight; ++y)
        for (int x = 0; x < s.RasterWidth; ++x) {
            const std::size_t di = DibIndex(s, x, y);
            if (x >= s.RasterWidth / 3 && x < s.RasterWidth / 3 + 40 && y >= 60 && y < 90) {
                s.CellMask[di] = 1;
                s.DibPixels[di] = 0x00336699;
            } else if (y >= 200 && y < 210) {
                s.DibPixels[di] = 0x00AABBCC; // a map below the data
            }
        }
}

/** The picture and the cells of a window: the memory bitmap after a whole blit, the DIB, the four layers. */
inline uint64_t windowHash(GraphicWindowState& s)
{
    CopyDibToBitmap(s, QRect(0, 0, s.RasterWidth, s.RasterHeight));
    Fnv h;
    for (int y = 0; y < s.RasterHeight; ++y)
        h.add(s.MemoryBitmap.constScanLine(y), static_cast<std::size_t>(s.RasterWidth) * 4);
    for (int y = 0; y < s.RasterHeight; ++y)
        for (int x = 0; x < s.RasterWidth; ++x) {
            h.add(DibPixel(s, x, y));
            h.add(s.CellMask[DibIndex(s, x, y)]);
            for (int k = 0; k < 4; ++k)
                h.add(CellLayer(s, k, x, y));
        }
    h.add(s.CoveredCells.load());
    h.add(s.PassSum.load());
    return h.value();
}

} // namespace maptest
