/*
 * Builds measuring points from project settings and recorded passes, and finds the pass under a
 * place on the maps. The creators start from one blank point and add the current machine and
 * layer; a record, where `ContextPoint` gets one, then overwrites most of that. The two take
 * functions apply a record to a point that already exists. Roller values are addressed by slot
 * number, and a quantity keeps its slot across the functions. The cell look-ups yield a list
 * position, not a record, so the caller fetches the record before handing it in.
 */
#include "analysis/MeasuringPointCreation.h"

#include "acquisition/RecordChannels.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/MeasurementRecord.h"
#include "core/WindowTransform.h"
#include "platform/NumberConversion.h"

namespace MeasuringPointCreation {

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

// Narrows a 32-bit value to a roller slot by keeping its low 16 bits: -1 stays -1, 65537 becomes
// 1.
int16_t low16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

// The index comes from a setting or a record and may lie outside the used entries; null then lets
// the callers store 0. The pointer leads into the data block and owns nothing.
const LayerEntry* layerAt(const GlobalDataBlock& data, int index)
{
    return index >= 0 && index < data.LayerCount ? &data.Layers[static_cast<std::size_t>(index)] : nullptr;
}

const MachineEntry* machineAt(const GlobalDataBlock& data, int index)
{
    return index >= 0 && index < data.MachineCount.load() ? &data.Machines[static_cast<std::size_t>(index)]
                                                          : nullptr;
}

int16_t thicknessOf(const LayerEntry* layer)
{
    return layer ? low16(layer->Thickness) : 0;
}

// The slot holds tenths, so a degree of 95.5 is stored as 955; without a layer entry it is 0.
int16_t paverDegreeOf(const LayerEntry* layer)
{
    return layer ? low16(platform::clampToInteger<int32_t>(layer->DegreeAfterPaver * 10.0)) : 0;
}

/** What every creator sets alike: empty texts, the white label, alignment and display mode 0. */
MeasuringPoint blankPoint(double nowDays)
{
    MeasuringPoint p;
    p.resetFixedPart(nowDays);
    p.BackColour = kWhite;
    p.TextColour = 0;
    return p;
}

// The fallback differs by caller: the current time for a new point, the time the point already has
// in the take functions.
double timeOf(const MeasurementRecord& r, double fallback)
{
    const platform::OleDateTime t = RecordTime(r.Time);
    return t.isValid() ? t.days() : fallback;
}

} // namespace

QString DefaultName(const GlobalDataBlock& data)
{
    return QStringLiteral("MP%1").arg(data.MeasuringPoints.size() + 1);
}

MeasuringPoint ManualEntryPoint(const GlobalDataBlock& data, double nowDays)
{
    MeasuringPoint p = blankPoint(nowDays);
    p.Name = DefaultName(data);
    p.Active = 1;
    p.Machine = data.SettingSlots.intAt(ProjectSettings::CurrentMachine);
    const int layer = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    const LayerEntry* entry = layerAt(data, layer);
    p.RollerValues[7] = 1;
    p.RollerValues[11] = thicknessOf(entry);
    p.RollerValues[12] = low16(layer);
    p.RollerValues[16] = paverDegreeOf(entry);
    return p;
}

MeasuringPoint ContextPoint(const GlobalDataBlock& data, double latitude, double longitude, double nowDays,
                            const MeasurementRecord* r)
{
    MeasuringPoint p = blankPoint(nowDays);
    p.Active = 0;
    p.Latitude = latitude;
    p.Longitude = longitude;
    p.Machine = data.SettingSlots.intAt(ProjectSettings::CurrentMachine);
    const int layer = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    const LayerEntry* current = layerAt(data, layer);
    // These values stand when no pass lies under the click; with a record, slots 11 and 12 are
    // overwritten below.
    p.RollerValues[11] = thicknessOf(current);
    p.RollerValues[12] = low16(layer);
    p.RollerValues[16] = paverDegreeOf(current);
    if (!r)
        return p;
    p.Altitude = r->Altitude;
    p.Machine = r->Maschine;
    p.Time = timeOf(*r, nowDays);
    auto& v = p.RollerValues;
    v[2] = r->Temperatur;
    v[3] = r->Geschwindigkeit;
    v[4] = r->Frequenz;
    v[5] = static_cast<int16_t>(RecordCompactionMode(*r));
    v[6] = r->Amplitude;
    v[7] = RecordBackward(*r) ? 2 : 1;
    v[8] = r->ZSW;
    v[9] = r->RMV;
    v[12] = r->Schicht;
    // The thickness is looked up again for the record's own layer, which can differ from the
    // current one; a layer number outside the table gives 0.
    v[11] = thicknessOf(layerAt(data, r->Schicht));
    v[13] = r->Bandagenbreite;
    const MachineEntry* machine = machineAt(data, r->Maschine);
    v[14] = machine ? low16(machine->DrumDiameter) : 0;
    v[15] = machine ? low16(machine->AxleLoad) : 0;
    return p;
}

void TakeLastMeasurement(MeasuringPoint& p, const GlobalDataBlock& data, const MeasurementRecord& r)
{
    p.CalibrationPoint = 1;
    p.Time = timeOf(r, p.Time);
    for (std::size_t i = 0; i < p.ReferenceValues.size(); ++i) {
        float value = 0.0f;
        // A source channel without a value for this record stores 0.0, so no reference value of an
        // earlier measurement stays behind.
        p.ReferenceValues[i] = ChannelValue(r, data.AlternativeValues[i].Source, value) ? value : 0.0;
    }
    p.Machine = r.Maschine;
    auto& v = p.RollerValues;
    v[2] = r.Temperatur;
    v[3] = r.Geschwindigkeit;
    v[4] = r.Frequenz;
    v[5] = static_cast<int16_t>(RecordCompactionMode(r));
    v[6] = r.Amplitude;
    v[7] = RecordBackward(r) ? 2 : 1;
    v[8] = r.ZSW;
    v[9] = r.RMV;
    v[11] = thicknessOf(layerAt(data, r.Schicht));
    v[12] = r.Schicht;
    v[13] = r.Bandagenbreite;
}

void TakeRecordValues(MeasuringPoint& p, const MeasurementRecord& r)
{
    p.Time = timeOf(r, p.Time);
    p.Altitude = r.Altitude;
    p.Machine = r.Maschine;
    auto& v = p.RollerValues;
    v[12] = r.Schicht;
    v[3] = r.Geschwindigkeit;
    v[4] = r.Frequenz;
    v[6] = r.Amplitude;
    v[8] = r.ZSW;
    v[9] = r.RMV;
    v[7] = RecordBackward(r) ? 2 : 1;
}

POSITION CellRecord(const GraphicWindowState& s, int x, int y)
{
    if (s.WindowType == WindowTypes::SectionChart || s.WindowType == WindowTypes::Histogram)
        return 0;
    // The pixel may lie off the raster, negative coordinates included, so it is tested before an
    // index is formed. The index is then held against both the cell count and the real size of the
    // vector.
    if (x < 0 || y < 0 || x >= s.RasterWidth || y >= s.RasterHeight)
        return 0;
    const std::size_t index = LayerIndex(s, x, y);
    if (index >= static_cast<std::size_t>(s.CellCount) || index >= s.Cells.size())
        return 0;
    return s.Cells[index].layer(0);
}

POSITION LastMeasurementAt(const GraphicWindowState& left, const GraphicWindowState& right, double latitude,
                           double longitude)
{
    for (const GraphicWindowState* s : {&left, &right}) {
        if (s->WindowType == WindowTypes::SectionChart || s->WindowType == WindowTypes::Histogram)
            continue;
        // The conversion takes longitude first, the reverse of this function's own parameters. A
        // result of 0 from the left window's cell means no pass there, and the search goes on to
        // the right window.
        const QPoint p = LatLonToPixel(*s, longitude, latitude);
        if (const POSITION pos = CellRecord(*s, p.x(), p.y()))
            return pos;
    }
    return 0;
}

LayerRuns GroupPassesByLayer(const std::vector<std::pair<POSITION, int>>& passes, int currentLayer)
{
    LayerRuns runs;
    int remembered = 0;
    for (const auto& [position, layer] : passes) {
        // Layers 3, 3, 2, 3 give the entries 3, 2, 3, so a layer can appear more than once. As
        // `remembered` starts at 0, leading passes on layer 0 are passed over: 0, 0, 2, 0 gives 2,
        // 0.
        if (layer == remembered)
            continue;
        runs.Positions.push_back(position);
        runs.Layers.push_back(layer);
        remembered = layer;
    }
    if (runs.Positions.empty())
        return runs;
    runs.Selected = 0;
    // The loop runs on after a match, so the last one wins: entries 3, 2, 3 with current layer 3
    // select index 2. Without a match the selection stays at 0.
    for (std::size_t i = 0; i < runs.Layers.size(); ++i)
        if (runs.Layers[i] == currentLayer)
            runs.Selected = static_cast<int>(i);
    return runs;
}

} // namespace MeasuringPointCreation
