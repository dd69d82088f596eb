#include "mapview/CellModel.h"

#include "acquisition/RecordChannels.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/TextHelpers.h"
#include "mapview/Footprint.h"
#include "platform/NumberConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr uint32_t kJumpBit = 0x2u;

// Asks for the cache lines of every row of the area before the walk, so that
// the misses of all rows overlap instead of costing one memory trip per row.
// `layers` has bit k set for each cell layer k the walk touches. Always
// inlined: as a function of its own the compiler sees no effect and drops it.
[[gnu::always_inline]] inline void prefetchArea(const GraphicWindowState& s, int top, int bottom,
                                                unsigned layers)
{
    const int w = s.RasterWidth;
    constexpr std::size_t line = 64;
    auto fetch = [](const void* from, std::size_t bytes) {
        const char* p = static_cast<const char*>(from);
        for (std::size_t off = 0; off < bytes; off += line)
            __builtin_prefetch(p + off, 0, 3);
        __builtin_prefetch(p + bytes - 1, 0, 3);
    };
    for (int y = top; y < bottom; ++y) {
        const int x0 = std::max(s.RowLeft[static_cast<std::size_t>(y)], 0);
        const int x1 = std::min(s.RowRight[static_cast<std::size_t>(y)], w);
        if (x0 >= x1)
            continue;
        const std::size_t n = static_cast<std::size_t>(x1 - x0);
        const std::size_t li = LayerIndex(s, x0, y);
        const std::size_t di = DibIndex(s, x0, y);
        for (unsigned k = 0; k < 4; ++k)
            if (layers & (1u << k))
                fetch(s.CellLayers[k].data() + li, n * sizeof(uint32_t));
        fetch(s.DibPixels.data() + di, n * sizeof(uint32_t));
        fetch(s.CellMask.data() + di, n);
    }
}

// Walks the cells of rows top to bottom - 1 inside the row bounds with running
// indices: fn(L0, L1, L2, L3, dib pixel, mask byte).
template <typename CellFn>
void walkArea(GraphicWindowState& s, int top, int bottom, unsigned layers, CellFn&& fn)
{
    const int w = s.RasterWidth;
    const int h = s.RasterHeight;
    top = std::clamp(top, 0, h);
    bottom = std::clamp(bottom, 0, h);
    prefetchArea(s, top, bottom, layers);
    uint32_t* l0 = s.CellLayers[0].data();
    uint32_t* l1 = s.CellLayers[1].data();
    uint32_t* l2 = s.CellLayers[2].data();
    uint32_t* l3 = s.CellLayers[3].data();
    uint32_t* dib = s.DibPixels.data();
    const uint8_t* mask = s.CellMask.data();
    for (int y = top; y < bottom; ++y) {
        const int x0 = std::max(s.RowLeft[static_cast<std::size_t>(y)], 0);
        const int x1 = std::min(s.RowRight[static_cast<std::size_t>(y)], w);
        if (x0 >= x1)
            continue;
        std::size_t li = LayerIndex(s, x0, y);
        std::size_t di = DibIndex(s, x0, y);
        for (int x = x0; x < x1; ++x, ++li, ++di)
            fn(l0[li], l1[li], l2[li], l3[li], dib[di], mask[di]);
    }
}

constexpr unsigned kAllLayers = 0xF;
constexpr unsigned kRecordLayers = 0x3; // L0 and L1

int legendClass(const GlobalDataBlock& data, int legend, double value)
{
    const LegendPalette& p = data.LegendPalettes[static_cast<std::size_t>(legend)];
    return ValueToClassIndex(p.MinValue, p.MaxValue, 16, value);
}

bool jumpColourApplies(const GlobalDataBlock& data, const MeasurementRecord& r)
{
    return data.SettingSlots.intAt(ProjectSettings::JumpModeColourOn) != 0 && (r.QlmStatus & kJumpBit) != 0;
}

uint32_t jumpColour(const GlobalDataBlock& data)
{
    return data.SettingSlots.raw(ProjectSettings::JumpModeColour);
}

int zswClass(const GlobalDataBlock& data, const MeasurementRecord& r)
{
    const float zsw = static_cast<float>(r.ZSW * 0.1);
    return legendClass(data, WindowTypes::Zsw, zsw);
}

bool recordsInRange(const GlobalDataBlock& data, const MeasurementRecord& r)
{
    return r.Schicht < data.LayerCount && r.Maschine < data.MachineCount.load(std::memory_order_relaxed);
}

uint16_t degreeOf(uint32_t v)
{
    return static_cast<uint16_t>(v & 0xFFFFu);
}

} // namespace

void FillModelRecord(ModelRecord& m, const GlobalDataBlock& data, const MeasurementRecord& r)
{
    const LayerEntry& layer = data.Layers[r.Schicht];
    const MachineEntry& machine = data.Machines[r.Maschine];
    m[ModelRecord::Temp] = r.Temperatur;
    m[ModelRecord::Geschw] = r.Geschwindigkeit;
    m[ModelRecord::Frequenz] = r.Frequenz;
    m[ModelRecord::Vost] =
        (r.DatenStatus & RecordStatus::CompactionModeMask) >> RecordStatus::CompactionModeShift;
    m[ModelRecord::Amplitude] = r.Amplitude;
    m[ModelRecord::Direction] = (r.DatenStatus & RecordStatus::Backward) ? 1 : 0;
    m[ModelRecord::Zsw] = r.ZSW;
    m[ModelRecord::Rmv] = r.RMV;
    m[ModelRecord::Resistance] = layer.CompactionResistance;
    m[ModelRecord::Thickness] = layer.Thickness;
    m[ModelRecord::Schicht] = r.Schicht;
    m[ModelRecord::BandageBr] = r.Bandagenbreite;
    m[ModelRecord::BandageDm] = machine.DrumDiameter;
    m[ModelRecord::Last] = machine.AxleLoad;
    m[ModelRecord::PaverDegree] = platform::clampToInteger<int32_t>(layer.DegreeAfterPaver * 10.0);
    m[ModelRecord::Zero17] = 0;
}

CellModel::CellModel()
    : Priority(PriorityTable::defaults()), CallModel([](ModelRecord&) { return -1; }),
      CalibratedValue([this](const GlobalDataBlock& d, const MeasurementRecord& r, int j, float& v) {
          return FixedNowDays != 0.0 ? ::CalibratedValue(d, r, j, v, FixedNowDays)
                                     : ::CalibratedValue(d, r, j, v);
      }),
      DesignHeightAt([](const RecordListEntry&) { return 0.0; })
{
    ClassCounts = {&mOwnCounts[0], &mOwnCounts[1]};
}

int CellModel::PriorityClass(int temperature, int passes, int compaction) const
{
    return ::PriorityClass(Priority, temperature, passes, compaction);
}

void CellModel::MapBereichAusfuellen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                                     const RecordListEntry& entry)
{
    if (!CellsUsable(s))
        return;
    const MeasurementRecord r = entry.Record;
    if (!recordsInRange(data, r))
        return;
    const uint32_t own = OwnRecordPosition(data, entry);
    if (own == 0)
        return;
    const uint32_t prev = LinkBits(r) == LinkKind::Isolated ? 0 : PreviousRecordPosition(data, entry);
    auto takesBack = [prev](uint32_t l0) { return prev != 0 && l0 == prev; };

    int64_t covered = s.CoveredCells.load(std::memory_order_relaxed);
    int64_t passSum = s.PassSum.load(std::memory_order_relaxed);
    const auto& colours = s.ClassColours;
    const int type = s.WindowType;

    try {
        // Colour layering shared by ZSW, altitude and end-value windows: the value is the colour or a number.
        // Written without branches on the cell's content: footprints mix taken-back and new cells in every
        // row.
        auto layerValue = [&](uint32_t value, uint32_t colour) {
            walkArea(
                s, top, bottom, kAllLayers,
                [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                    const bool back = takesBack(l0);
                    l1 = back ? l1 : l0; // a take-back restores L0 = L1 and L2 = L3 before the shift
                    l3 = back ? l3 : l2;
                    l0 = own;
                    l2 = value;
                    dib = mask ? dib : colour;
                });
        };

        switch (type) {
        case WindowTypes::Passes: {
            const bool halve = data.SettingSlots.intAt(ProjectSettings::HalvePassCount) != 0;
            walkArea(s, top, bottom, 0x7,
                     [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t&, uint32_t& dib, uint8_t mask) {
                         const bool back = takesBack(l0);
                         // A take-back removes the predecessor's pass (if any) before this one is added.
                         const uint32_t removed = back && l2 > 0 ? 1u : 0u;
                         const uint32_t before = l2 - removed;
                         covered += (before == 0 && !removed) ? 1 : 0;
                         passSum += 1 - static_cast<int64_t>(removed);
                         l1 = back ? l1 : l0;
                         l0 = own;
                         l2 = before + 1;
                         dib = mask ? dib : colours[std::min<uint32_t>(halve ? (l2 + 1) / 2 : l2, 17)];
                     });
            break;
        }
        case WindowTypes::Zsw: {
            const uint32_t c = jumpColourApplies(data, r) ? jumpColour(data) : colours[zswClass(data, r)];
            layerValue(c, c);
            break;
        }
        case WindowTypes::CompactionDegree:
        case WindowTypes::Priority: {
            const bool priority = type == WindowTypes::Priority;
            const LayerEntry& layer = data.Layers[r.Schicht];
            // Both come from files: NaN and huge values are clamped before they become integers.
            const int32_t paverDegree = platform::clampToInteger<int32_t>(layer.DegreeAfterPaver * 10.0);
            const int32_t startRaw =
                priority ? platform::clampToInteger<int32_t>(
                               data.SettingSlots.floatAt(ProjectSettings::PriorityStartDegree) * 10.0f)
                         : paverDegree;
            const uint32_t start = static_cast<uint16_t>(startRaw);

            int32_t* f = ModelInput.Fields;
            FillModelRecord(ModelInput, data, r);

            // Pass counts live in the high half: plain for the degree, doubled beside a flag bit for
            // priority.
            const uint32_t passUnit = priority ? 0x20000u : 0x10000u;
            const int passShift = priority ? 17 : 16;
            int64_t degreeSum = 0;
            int64_t passTotal = 0;
            int64_t cells = 0;
            walkArea(
                s, top, bottom, kAllLayers,
                [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t&, uint8_t) {
                    const bool back = takesBack(l0);
                    const uint32_t last = back ? l1 : l0; // a take-back first restores L0 = L1 and L2 = L3
                    const uint32_t value = back ? l3 : l2;
                    l1 = last;
                    l0 = own;
                    l2 = value + passUnit;
                    const uint32_t passes = l2 >> passShift;
                    l3 = passes == 1 ? ((value & 0xFFFF0000u) | start) : value; // a first pass starts from S
                    degreeSum += degreeOf(l3);
                    passTotal += passes;
                    ++cells;
                });
            if (cells == 0)
                break;
            MeanPassesX100 = static_cast<int32_t>(passTotal * 100 / cells);
            const int32_t degreeIn = static_cast<int32_t>(degreeSum / cells);
            f[ModelRecord::VerdIn] = degreeIn;
            f[ModelRecord::Ue] = (MeanPassesX100 + 50) / 100;

            const int32_t errorsBefore = f[ModelRecord::Fehlernr];
            const int e = CallModel ? CallModel(ModelInput) : -1;
            // The library's error counter is never reset: a call failed only when it grew.
            const bool computed = e == 0 || (e > 0 && f[ModelRecord::Fehlernr] <= errorsBefore);
            int32_t v = computed ? f[ModelRecord::VerdOut] : degreeIn + (1030 - degreeIn) / 10;
            v = std::clamp(v, 0, 1030);

            uint32_t colour = 0;
            int k = 0;
            if (priority) {
                k = PriorityClass(r.Temperatur, (MeanPassesX100 + 50) / 100, v);
                colour = colours[static_cast<std::size_t>(k)];
            } else {
                colour = colours[legendClass(data, WindowTypes::CompactionDegree, v * 0.1)];
            }
            const uint32_t degree = static_cast<uint32_t>(v);
            walkArea(s, top, bottom, 0xC,
                     [&](uint32_t&, uint32_t&, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                         l2 = (l2 & 0xFFFF0000u) | degree;
                         if (!priority) {
                             dib = mask ? dib : colour;
                             return;
                         }
                         if (l3 & 0x10000u) {
                             l2 |= 0x10000u;
                             if (!mask)
                                 dib = colours[2];
                             return;
                         }
                         if (k == 2)
                             l2 |= 0x10000u;
                         if (!mask)
                             dib = colour;
                     });
            break;
        }
        case WindowTypes::ZswChange: {
            const uint32_t zsw = static_cast<uint32_t>(static_cast<int32_t>(r.ZSW));
            const bool jump = jumpColourApplies(data, r);
            const uint32_t jc = jumpColour(data);
            const uint32_t unknown = data.UnknownValueColour;
            const LegendPalette& legend = data.LegendPalettes[WindowTypes::ZswChange];
            walkArea(
                s, top, bottom, kAllLayers,
                [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                    if (takesBack(l0)) {
                        l0 = l1;
                        l1 = 0;
                        l2 = l3;
                    }
                    l1 = l0;
                    l0 = own;
                    l3 = l2;
                    l2 = zsw;
                    if (mask)
                        return;
                    if (jump) {
                        dib = jc;
                        return;
                    }
                    const int16_t before = static_cast<int16_t>(l3 & 0xFFFFu);
                    if (l1 != 0 && before != 0) {
                        const int16_t now = static_cast<int16_t>(l2 & 0xFFFFu);
                        const double change = (now - before) * (100.0 / before);
                        dib = colours[ValueToClassIndex(legend.MinValue, legend.MaxValue, 16, change)];
                    } else {
                        dib = unknown;
                    }
                });
            break;
        }
        case WindowTypes::Altitude: {
            const float altitude = r.Altitude;
            layerValue(std::bit_cast<uint32_t>(altitude),
                       colours[legendClass(data, WindowTypes::Altitude, altitude)]);
            break;
        }
        case WindowTypes::AltitudeRelative: {
            const float d = static_cast<float>(r.Altitude - DesignHeightAt(entry));
            layerValue(std::bit_cast<uint32_t>(d),
                       colours[legendClass(data, WindowTypes::AltitudeRelative, d)]);
            break;
        }
        case WindowTypes::Histogram: {
            const int kind = s.HistogramKind;
            auto classOf = [&](const MeasurementRecord& rec) {
                if (kind < 0 || kind > 9)
                    return 0;
                float value = 0.0f;
                if (!CalibratedValue(data, rec, kind, value))
                    return 0;
                return legendClass(data, WindowTypes::FirstEndValue + kind, value);
            };
            // Neighbouring cells mostly name the same record: remember the last look-up.
            uint32_t cachedPos = 0;
            int cachedClass = -1;
            auto classAt = [&](uint32_t pos) {
                if (pos != cachedPos || cachedClass < 0) {
                    cachedPos = pos;
                    cachedClass = data.RecordStore.Records.isLinked(pos)
                                      ? classOf(data.RecordStore.Records.GetAt(pos).Record)
                                      : -2;
                }
                return cachedClass;
            };
            HistogramCounts n{};
            const int c = classOf(r);
            auto count = [&n, &classAt](uint32_t pos, int delta) {
                const int k = classAt(pos);
                if (k >= 0)
                    n[static_cast<std::size_t>(k)] += delta;
            };
            walkArea(s, top, bottom, kRecordLayers,
                     [&](uint32_t& l0, uint32_t& l1, uint32_t&, uint32_t&, uint32_t&, uint8_t) {
                         if (takesBack(l0)) {
                             count(l0, -1);
                             l0 = l1;
                             l1 = 0;
                             if (l0 != 0)
                                 count(l0, +1);
                         }
                         if (l0 != 0)
                             count(l0, -1);
                         l1 = l0;
                         l0 = own;
                         ++n[static_cast<std::size_t>(c)];
                     });
            if (HistogramCounts* total = ClassCounts[&s == &windowState(0) ? 0 : 1])
                for (std::size_t k = 0; k < total->size(); ++k)
                    (*total)[k] += n[k];
            break;
        }
        default:
            if (type >= WindowTypes::FirstEndValue && type < WindowTypes::Count) {
                const int j = type - WindowTypes::FirstEndValue;
                uint32_t c = 0;
                if (data.AlternativeValues[static_cast<std::size_t>(j)].Source == 1 &&
                    jumpColourApplies(data, r)) {
                    c = jumpColour(data);
                } else {
                    float value = 0.0f;
                    const int k = CalibratedValue(data, r, j, value) ? legendClass(data, type, value) : 0;
                    c = colours[static_cast<std::size_t>(k)];
                }
                layerValue(c, c);
            }
            // Types 3 and 8 write nothing.
            break;
        }
    } catch (...) {
        WriteDrawLog("\r\n!!! MapBereichAusfuellen-Exception\r\n");
        return;
    }
    s.CoveredCells.store(static_cast<int32_t>(covered), std::memory_order_relaxed);
    s.PassSum.store(static_cast<int32_t>(passSum), std::memory_order_relaxed);
}

void CellModel::MapBereichLoeschen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                                   const RecordListEntry& entry)
{
    if (!CellsUsable(s))
        return;
    if (!recordsInRange(data, entry.Record))
        return;
    const uint32_t prev = PreviousRecordPosition(data, entry);
    if (prev == 0)
        return;

    int64_t covered = s.CoveredCells.load(std::memory_order_relaxed);
    int64_t passSum = s.PassSum.load(std::memory_order_relaxed);
    const auto& colours = s.ClassColours;
    const int type = s.WindowType;
    const auto& records = data.RecordStore.Records;

    try {
        switch (type) {
        case WindowTypes::Passes: {
            const bool halve = data.SettingSlots.intAt(ProjectSettings::HalvePassCount) != 0;
            walkArea(s, top, bottom, 0x7,
                     [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t&, uint32_t& dib, uint8_t mask) {
                         if (l0 != prev)
                             return;
                         l0 = l1;
                         l1 = 0;
                         if (l2 > 0) {
                             --l2;
                             if (l2 == 0)
                                 --covered;
                             --passSum;
                         }
                         if (!mask)
                             dib = colours[std::min<uint32_t>(halve ? (l2 + 1) / 2 : l2, 17)];
                     });
            break;
        }
        case WindowTypes::Zsw:
        default:
            if (type == WindowTypes::Zsw ||
                (type >= WindowTypes::FirstEndValue && type < WindowTypes::Count)) {
                const bool endValue = type != WindowTypes::Zsw;
                walkArea(
                    s, top, bottom, kAllLayers,
                    [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                        if (l0 != prev)
                            return;
                        l0 = l1;
                        l1 = 0;
                        if (endValue) {
                            l2 = l3;
                            l3 = WhitePixel;
                            if (!mask)
                                dib = l0 != 0 ? l2 : WhitePixel;
                        } else {
                            l2 = l0 != 0 ? l3 : WhitePixel;
                            if (!mask)
                                dib = l2;
                        }
                    });
            }
            break;
        case WindowTypes::CompactionDegree: {
            const LegendPalette& legend = data.LegendPalettes[WindowTypes::CompactionDegree];
            walkArea(
                s, top, bottom, kAllLayers,
                [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                    if (l0 != prev)
                        return;
                    l0 = l1;
                    l1 = 0;
                    l2 = l3;
                    if (!mask)
                        dib = l0 != 0 ? colours[ValueToClassIndex(legend.MinValue, legend.MaxValue, 16,
                                                                  degreeOf(l2) * 0.1)]
                                      : WhitePixel;
                });
            break;
        }
        case WindowTypes::VoidContent:
        case WindowTypes::SectionChart:
            break;
        case WindowTypes::ZswChange: {
            const uint32_t unknown = data.UnknownValueColour;
            walkArea(
                s, top, bottom, kAllLayers,
                [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                    if (l0 != prev)
                        return;
                    l0 = l1;
                    l1 = 0;
                    l2 = l3;
                    l3 = 0;
                    if (!mask)
                        dib = unknown;
                });
            break;
        }
        case WindowTypes::Altitude:
        case WindowTypes::AltitudeRelative: {
            const LegendPalette& legend = data.LegendPalettes[static_cast<std::size_t>(type)];
            walkArea(
                s, top, bottom, kAllLayers,
                [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                    if (l0 != prev)
                        return;
                    l0 = l1;
                    l1 = 0;
                    l2 = l3;
                    l3 = 0;
                    if (!mask)
                        dib = l0 != 0 ? colours[ValueToClassIndex(legend.MinValue, legend.MaxValue, 16,
                                                                  std::bit_cast<float>(l2))]
                                      : WhitePixel;
                });
            break;
        }
        case WindowTypes::Priority: {
            const uint32_t start = static_cast<uint16_t>(platform::clampToInteger<int32_t>(
                data.SettingSlots.floatAt(ProjectSettings::PriorityStartDegree) * 10.0f));
            walkArea(
                s, top, bottom, kAllLayers,
                [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                    if (l0 != prev)
                        return;
                    l0 = l1;
                    l1 = 0;
                    l2 = l3;
                    uint32_t passes = l3 >> 17;
                    if (passes > 0)
                        --passes;
                    l3 = (passes << 17) | start;
                    if (mask)
                        return;
                    if (l0 == 0 || degreeOf(l2) < start || !records.isLinked(l0)) {
                        dib = WhitePixel;
                        return;
                    }
                    const int temperature = records.GetAt(l0).Record.Temperatur;
                    dib = colours[static_cast<std::size_t>(
                        PriorityClass(temperature, static_cast<int>(l2 >> 17), degreeOf(l2)))];
                });
            break;
        }
        case WindowTypes::Histogram: {
            const int kind = s.HistogramKind;
            HistogramCounts n{};
            auto count = [&](uint32_t pos, int delta) {
                if (kind < 0 || kind > 9 || !records.isLinked(pos))
                    return;
                float value = 0.0f;
                const int k = CalibratedValue(data, records.GetAt(pos).Record, kind, value)
                                  ? legendClass(data, WindowTypes::FirstEndValue + kind, value)
                                  : 0;
                n[static_cast<std::size_t>(k)] += delta;
            };
            walkArea(s, top, bottom, kRecordLayers,
                     [&](uint32_t& l0, uint32_t& l1, uint32_t&, uint32_t&, uint32_t&, uint8_t) {
                         if (l0 != prev)
                             return;
                         count(l0, -1);
                         l0 = l1;
                         l1 = 0;
                         if (l0 != 0)
                             count(l0, +1);
                     });
            if (HistogramCounts* total = ClassCounts[&s == &windowState(0) ? 0 : 1])
                for (std::size_t k = 0; k < total->size(); ++k)
                    (*total)[k] += n[k];
            break;
        }
        }
    } catch (...) {
        WriteDrawLog("\r\n!!! MapBereichLoeschen-Exception\r\n");
        return;
    }
    s.CoveredCells.store(static_cast<int32_t>(covered), std::memory_order_relaxed);
    s.PassSum.store(static_cast<int32_t>(passSum), std::memory_order_relaxed);
}

int CellModel::PaintRecord(GraphicWindowState& s, const GlobalDataBlock& data, POSITION pos)
{
    const auto& records = data.RecordStore.Records;
    if (!records.isLinked(pos))
        return 0;
    const RecordListEntry& r = records.GetAt(pos);
    if (!(r.Record.DatenStatus & RecordStatus::Shown))
        return 0;
    const double latitude = r.Record.Latitude;
    const double longitude = r.Record.Longitude;
    const WindowView& v = s.View;
    if (!(latitude > v.LatitudeMin && latitude < v.LatitudeMax && longitude > v.LongitudeMin &&
          longitude < v.LongitudeMax))
        return 0;
    if (LinkBits(r.Record) == LinkKind::JoinedToIsolated) {
        const CellArea erase = GetBereichZumLoeschen(s, r);
        if (erase.Bottom > erase.Top)
            MapBereichLoeschen(s, data, erase.Top, erase.Bottom, r);
    }
    const CellArea fill = GetBereichZumAusfuellen(s, data, r);
    if (fill.Bottom > fill.Top) {
        MapBereichAusfuellen(s, data, fill.Top, fill.Bottom, r);
        return 1;
    }
    return 0;
}
