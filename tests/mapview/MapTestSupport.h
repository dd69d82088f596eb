#pragma once

// Small record sequences for the map window tests: a project with one layer
// and machines, a window of 10 pixels per metre, and records appended to the
// record list the way the insert does it.
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/CellModel.h"
#include "mapview/DisplayFilter.h"
#include "mapview/Footprint.h"

#include <QImage>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace maptest {

constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;
constexpr double kDisplayPixelsPerMetre = 2500.0; // zoom 250 gives 10 pixels per metre

// A record position a damaged project file can hold.
struct DamagedPosition
{
    const char* name;
    double latitude;
    double longitude;
};

// Positions that are no finite number, with the other coordinate in the field.
inline std::vector<DamagedPosition> positionsNoNumber()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    return {{"latitude NaN", nan, kLon0},
            {"longitude NaN", kLat0, nan},
            {"latitude infinite", inf, kLon0},
            {"longitude minus infinite", kLat0, -inf}};
}

// Default legend colour series (0x00BBGGRR), class 0 first.
inline constexpr std::array<uint32_t, 18> kSeriesA{
    0xFFFFFF, 0x3A35DE, 0x3A54E2, 0x396FE6, 0x3588EB, 0x2E9EF0, 0x20B4F6, 0x00C8FB, 0x00DAFF,
    0x00EDFF, 0x00D7E0, 0x0AC1B9, 0x25AD93, 0x319969, 0x37863A, 0x397500, 0x3A6600, 0x323232};
inline constexpr std::array<uint32_t, 18> kSeriesB{
    0xFFFFFF, 0xE9DDFA, 0xDBCBF7, 0xCBB8F5, 0xBBA3F2, 0xAB8DEF, 0x9A76EB, 0x8B5DE9, 0x7D41E6,
    0x7013E4, 0x7049C9, 0x6E60AC, 0x686D8D, 0x5E726A, 0x527141, 0x466D00, 0x3A6600, 0x323232};
inline constexpr std::array<uint32_t, 18> kSeriesC{
    0x646464, 0x006400, 0x00FF00, 0x00FFFF, 0x0000FF, 0x646464, 0x646464, 0x646464, 0x646464,
    0x646464, 0x646464, 0x646464, 0x646464, 0x646464, 0x646464, 0x646464, 0x646464, 0x646464};
inline constexpr std::array<uint32_t, 18> kSeriesD{
    0xFFFFFF, 0xB4710A, 0xAD824E, 0xA19374, 0x93A495, 0x7DB5B4, 0x61C7D1, 0x33D9EC, 0x00EDFF,
    0x00DAFF, 0x00C8FB, 0x20B4F6, 0x2E9EF0, 0x3588EB, 0x396FE6, 0x3A54E2, 0x3A35DE, 0x323232};

inline LegendPalette makePalette(int type, float min, float max, const std::array<uint32_t, 18>& series)
{
    LegendPalette p{};
    p.WindowType = type;
    p.MinValue = min;
    p.MaxValue = max;
    p.ReferenceValue = -1.0f;
    for (std::size_t k = 0; k < 18; ++k)
        p.BackColor[k] = series[k];
    return p;
}

/** The default palettes of a new project. */
inline void setDefaultPalettes(GlobalDataBlock& data)
{
    auto& p = data.LegendPalettes;
    p[0] = makePalette(0, 1.0f, 17.0f, kSeriesA);
    p[1] = makePalette(1, 0.0f, 16.0f, kSeriesB);
    p[2] = makePalette(2, 85.0f, 101.0f, kSeriesB);
    p[3] = makePalette(3, 100.0f, 0.0f, kSeriesB);
    p[4] = makePalette(4, -16.0f, 16.0f, kSeriesB);
    p[5] = makePalette(5, -100.0f, 1700.0f, kSeriesB);
    p[6] = makePalette(6, -7.0f, 9.0f, kSeriesB);
    p[7] = makePalette(7, 0.0f, 16.0f, kSeriesC);
    p[8] = makePalette(8, -1.0f, -17.0f, kSeriesA);
    p[9] = makePalette(9, 0.0f, 16.0f, kSeriesB);
    for (int t = 10; t < 20; ++t)
        p[static_cast<std::size_t>(t)] = makePalette(t, 0.0f, 16.0f, kSeriesD);
}

/** Pixel colour 0x00RRGGBB of class k of a series. */
inline uint32_t pixelOf(const std::array<uint32_t, 18>& series, int k)
{
    return SwapRedBlue(series[static_cast<std::size_t>(k)]);
}

/** The project: layers 0 and 1 (current layer 1), machines 0 to 2, default palettes. */
inline std::unique_ptr<GlobalDataBlock> makeProject()
{
    auto data = std::make_unique<GlobalDataBlock>();
    data->LayerCount = 2;
    data->Layers[0].Name = QStringLiteral("default");
    data->Layers[1].Name = QStringLiteral("Schicht 1");
    data->MachineCount.store(3);
    data->Machines[1].DrumName = QStringLiteral("1234F");
    data->Machines[1].VehicleType = QStringLiteral("HD+ 110");
    data->Machines[2].DrumName = QStringLiteral("1234R");
    data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    setDefaultPalettes(*data);
    return data;
}

/** Gives a window a raster, a type and a north-up view of `zoom` centred on (kLat0, kLon0). */
inline void setupWindow(GraphicWindowState& s, int width, int height, int type, int zoom = 250,
                        double rotation = NorthUpRotation)
{
    s.WindowType = type;
    s.RasterWidth = width;
    s.RasterHeight = height;
    GraphicWindowState other;
    AllocateWindowBuffers(s, other);
    sharedRuntime().RenderPause.store(0);
    WindowView v;
    v.ZoomValue = zoom;
    v.CentreLatitude = kLat0;
    v.CentreLongitude = kLon0;
    v.Rotation = rotation;
    DeriveWindowView(s, v, kDisplayPixelsPerMetre);
    ClearCells(s, s.Cells.size());
    s.CoveredCells = 0;
    s.PassSum = 0;
}

/** A record of machine `m` on layer 1, `north` and `east` metres from the window centre, 2 m drum. */
inline MeasurementRecord recordAt(double north, double east, uint8_t m = 1)
{
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(15, 6, 2024, 10, 0, 0, 0);
    r.Latitude = kLat0 + north * DegreesLatitudePerMetre;
    r.Longitude = kLon0 + east / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
    r.Maschine = m;
    r.Schicht = 1;
    r.Bandagenbreite = 2000;
    r.Temperatur = 1400;
    r.ZSW = 800;
    r.DatenStatus = static_cast<uint16_t>(1u << RecordStatus::CompactionModeShift);
    return r;
}

/** Appends a record to the list and its machine's list, then runs the insert step. */
inline POSITION append(GlobalDataBlock& data, const FilterSettings& filter, const MeasurementRecord& r)
{
    RecordListEntry e{};
    e.Record = r;
    e.Heading = IsolatedHeading;
    const POSITION p = data.RecordStore.Records.AddTail(e);
    const POSITION node = data.MachineRows[r.Maschine].PositionList.AddTail(p);
    data.RecordStore.Records.GetAt(p).MachinePosition = node;
    EndWerteUmrechnen(data, filter, {&p, 1});
    return p;
}

inline const RecordListEntry& entryAt(const GlobalDataBlock& data, POSITION p)
{
    return data.RecordStore.Records.GetAt(p);
}

/** Cells whose layer L0 is non-zero. */
inline int paintedCells(const GraphicWindowState& s)
{
    int n = 0;
    for (int y = 0; y < s.RasterHeight; ++y)
        for (int x = 0; x < s.RasterWidth; ++x)
            n += CellLayer(s, 0, x, y) != 0;
    return n;
}

/** A section chart of 200 x 100 pixels over 0..20 m and 0..25, on a white picture. */
struct ChartWindow
{
    ChartWindow()
    {
        s.WindowType = WindowTypes::SectionChart;
        s.RasterWidth = 200;
        s.RasterHeight = 100;
        WindowView v;
        v.SectionRange = {0.0, 20.0, 0.0, 25.0, 0, 0};
        DeriveWindowView(s, v, 3779.0);
        image = QImage(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    GraphicWindowState s;
    QImage image;
};

} // namespace maptest
