#include "mapview/CellModel.h"

#include "acquisition/RecordChannels.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/TextHelpers.h"
#include "mapview/Footprint.h"
#include "mapview/PaintCrew.h"
#include "mapview/PassFill.h"
#include "platform/NumberConversion.h"
#include "platform/Watch.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t kJumpBit = 0x2u;
//! Records a band looks ahead to ask for the cells of: far enough to hide a memory trip behind the records
//! in between.
constexpr std::size_t kPrefetchAhead = 4;

CellRows windowRows(const GraphicWindowState& s)
{
    return {s.RowLeft.data(), s.RowRight.data(), 0};
}

// Asks for the cache lines of rows from to to - 1 of an area. `pixels` asks for the DIB and mask rows
// too. Always inlined: as a function of its own the compiler sees no effect and drops it.
[[gnu::always_inline]] inline void prefetchRows(const GraphicWindowState& s, const CellRows& rows, int from,
                                                int to, bool pixels)
{
    const int w = s.RasterWidth;
    constexpr std::size_t line = 64;
    auto fetch = [](const void* start, std::size_t bytes) {
        const char* p = static_cast<const char*>(start);
        for (std::size_t off = 0; off < bytes; off += line)
            __builtin_prefetch(p + off, 1, 3);
        __builtin_prefetch(p + bytes - 1, 1, 3);
    };
    for (int y = from; y < to; ++y) {
        const int x0 = std::max(rows.Left[y - rows.Top], 0);
        const int x1 = std::min(rows.Right[y - rows.Top], w);
        if (x0 >= x1)
            continue;
        const std::size_t n = static_cast<std::size_t>(x1 - x0);
        fetch(s.Cells.data() + LayerIndex(s, x0, y), n * sizeof(Cell));
        if (pixels) {
            const std::size_t di = DibIndex(s, x0, y);
            fetch(s.DibPixels.data() + di, n * sizeof(uint32_t));
            if (s.MaskCovers)
                fetch(s.CellMask.data() + di, n);
        }
    }
}

// Walks the cells of rows from to to - 1 inside the row bounds with running indices:
// fn(L0, L1, L2, L3, dib pixel, mask byte). The caller keeps the rows inside the raster.
template <typename CellFn>
void walkRows(GraphicWindowState& s, const CellRows& rows, int from, int to, CellFn&& fn)
{
    const int w = s.RasterWidth;
    Cell* cells = s.Cells.data();
    uint32_t* dib = s.DibPixels.data();
    // Without a covered cell the mask is all zero: it is not read at all.
    const uint8_t* mask = s.MaskCovers ? s.CellMask.data() : nullptr;
    for (int y = from; y < to; ++y) {
        const int x0 = std::max(rows.Left[y - rows.Top], 0);
        const int x1 = std::min(rows.Right[y - rows.Top], w);
        if (x0 >= x1)
            continue;
        Cell* c = cells + LayerIndex(s, x0, y);
        std::size_t di = DibIndex(s, x0, y);
        if (mask) {
            for (int x = x0; x < x1; ++x, ++c, ++di)
                fn(c->Layers[0], c->Layers[1], c->Layers[2], c->Layers[3], dib[di], mask[di]);
        } else {
            for (int x = x0; x < x1; ++x, ++c, ++di)
                fn(c->Layers[0], c->Layers[1], c->Layers[2], c->Layers[3], dib[di], uint8_t{0});
        }
    }
}

// As walkRows over rows top to bottom - 1 held to the raster, with the rows' cache lines asked for first
// so that the misses of all rows overlap.
template <typename CellFn>
void walkArea(GraphicWindowState& s, const CellRows& rows, int top, int bottom, bool pixels, CellFn&& fn)
{
    top = std::clamp(top, 0, s.RasterHeight);
    bottom = std::clamp(bottom, 0, s.RasterHeight);
    prefetchRows(s, rows, top, bottom, pixels);
    walkRows(s, rows, top, bottom, fn);
}

constexpr bool kPixels = true;
constexpr bool kCellsOnly = false;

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

// Whether a fill walk of a window type reads or writes pixels.
bool fillTouchesPixels(int type)
{
    return type != WindowTypes::Passes && type != WindowTypes::CompactionDegree;
}

bool chainType(int type)
{
    return type == WindowTypes::CompactionDegree || type == WindowTypes::Priority;
}

uint32_t priorityStart(const GlobalDataBlock& data)
{
    return static_cast<uint16_t>(platform::clampToInteger<int32_t>(
        data.SettingSlots.floatAt(ProjectSettings::PriorityStartDegree) * 10.0f));
}

} // namespace

// --- what a record writes, fixed before its cells are walked ---------------------------------------

/** The values a fill writes into every cell of its area: fixed per record, the same in every band. */
struct CellModel::FillStep
{
    bool Valid = false; //!< false: the record writes nothing (indices out of range, no own node)
    int Type = 0;
    uint32_t Own = 0;
    uint32_t Prev = 0;   //!< the machine's previous record when this one is joined to it, else 0
    uint32_t Value = 0;  //!< L2 of the layered types
    uint32_t Colour = 0; //!< DIB of the layered types
    bool Halve = false;  //!< passes: two passes share a class
    bool Jump = false;   //!< ZSW change: the jump colour
    uint32_t JumpColour = 0;
    uint32_t Unknown = 0;
    const LegendPalette* Legend = nullptr;
};

/** What an erase needs besides the cells: the record taken back and the type's colours. */
struct CellModel::EraseStep
{
    bool Valid = false;
    int Type = 0;
    uint32_t Prev = 0;
    bool Halve = false;
    uint32_t Start = 0; //!< priority: the start degree
    uint32_t Unknown = 0;
    const LegendPalette* Legend = nullptr;
};

/** Pass counts of a pass window added by a walk; a band keeps its own and the batch adds them up. */
struct CellModel::PassDelta
{
    int64_t Covered = 0;
    int64_t PassSum = 0;
};

CellModel::FillStep CellModel::fillStep(const GraphicWindowState& s, const GlobalDataBlock& data,
                                        const RecordListEntry& entry, POSITION own, POSITION prev) const
{
    FillStep f;
    const MeasurementRecord& r = entry.Record;
    if (!recordsInRange(data, r) || own == 0)
        return f;
    f.Own = own;
    f.Prev = prev;
    f.Type = s.WindowType;
    f.Valid = true;
    const auto& colours = s.ClassColours;
    switch (f.Type) {
    case WindowTypes::Passes:
        f.Halve = data.SettingSlots.intAt(ProjectSettings::HalvePassCount) != 0;
        break;
    case WindowTypes::CompactionDegree:
        f.Legend = &data.LegendPalettes[WindowTypes::CompactionDegree];
        break;
    case WindowTypes::Zsw:
        f.Colour = jumpColourApplies(data, r) ? jumpColour(data) : colours[zswClass(data, r)];
        f.Value = f.Colour;
        break;
    case WindowTypes::ZswChange:
        f.Value = static_cast<uint32_t>(static_cast<int32_t>(r.ZSW));
        f.Jump = jumpColourApplies(data, r);
        f.JumpColour = jumpColour(data);
        f.Unknown = data.UnknownValueColour;
        f.Legend = &data.LegendPalettes[WindowTypes::ZswChange];
        break;
    case WindowTypes::Altitude: {
        const float altitude = r.Altitude;
        f.Value = std::bit_cast<uint32_t>(altitude);
        f.Colour = colours[legendClass(data, WindowTypes::Altitude, altitude)];
        break;
    }
    case WindowTypes::AltitudeRelative: {
        const float d = static_cast<float>(r.Altitude - DesignHeightAt(s, entry));
        f.Value = std::bit_cast<uint32_t>(d);
        f.Colour = colours[legendClass(data, WindowTypes::AltitudeRelative, d)];
        break;
    }
    default:
        if (f.Type >= WindowTypes::FirstEndValue && f.Type < WindowTypes::Count) {
            const int j = f.Type - WindowTypes::FirstEndValue;
            if (data.AlternativeValues[static_cast<std::size_t>(j)].Source == 1 &&
                jumpColourApplies(data, r)) {
                f.Colour = jumpColour(data);
            } else {
                float value = 0.0f;
                const int k = CalibratedValue(data, r, j, value) ? legendClass(data, f.Type, value) : 0;
                f.Colour = colours[static_cast<std::size_t>(k)];
            }
            f.Value = f.Colour;
        }
        break;
    }
    return f;
}

CellModel::EraseStep CellModel::eraseStep(const GraphicWindowState& s, const GlobalDataBlock& data,
                                          const RecordListEntry& entry) const
{
    EraseStep e;
    if (!recordsInRange(data, entry.Record))
        return e;
    e.Prev = PreviousRecordPosition(data, entry);
    if (e.Prev == 0)
        return e;
    e.Type = s.WindowType;
    e.Valid = true;
    switch (e.Type) {
    case WindowTypes::Passes:
        e.Halve = data.SettingSlots.intAt(ProjectSettings::HalvePassCount) != 0;
        break;
    case WindowTypes::CompactionDegree:
    case WindowTypes::Altitude:
    case WindowTypes::AltitudeRelative:
        e.Legend = &data.LegendPalettes[static_cast<std::size_t>(e.Type)];
        break;
    case WindowTypes::ZswChange:
        e.Unknown = data.UnknownValueColour;
        break;
    case WindowTypes::Priority:
        e.Start = priorityStart(data);
        break;
    default:
        break;
    }
    return e;
}

// --- the cell walks of one record, per window type ---------------------------------------------------

void CellModel::applyFill(GraphicWindowState& s, const FillStep& f, const CellRows& rows, int from, int to,
                          PassDelta& delta) const
{
    const uint32_t own = f.Own;
    const uint32_t prev = f.Prev;
    auto takesBack = [prev](uint32_t l0) { return prev != 0 && l0 == prev; };
    const auto& colours = s.ClassColours;

    // Colour layering shared by ZSW, altitude and end-value windows: the value is the colour or a number.
    // Written without branches on the cell's content: footprints mix taken-back and new cells in every row.
    auto layerValue = [&](uint32_t value, uint32_t colour) {
        walkRows(s, rows, from, to,
                 [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                     const bool back = takesBack(l0);
                     l1 = back ? l1 : l0; // a take-back restores L0 = L1 and L2 = L3 before the shift
                     l3 = back ? l3 : l2;
                     l0 = own;
                     l2 = value;
                     dib = mask ? dib : colour;
                 });
    };

    switch (f.Type) {
    case WindowTypes::Passes: {
        // The pixels are left to the blit (`SettlePendingPixels`): a pass touches its cells alone.
        PassFillCounts counts;
        AddPassToRows(s.Cells.data(), s.RasterWidth, rows, from, to, own, prev, counts);
        delta.Covered += counts.Covered;
        delta.PassSum += counts.PassSum;
        break;
    }
    case WindowTypes::ZswChange: {
        const uint32_t zsw = f.Value;
        const bool jump = f.Jump;
        const uint32_t jc = f.JumpColour;
        const uint32_t unknown = f.Unknown;
        const LegendPalette& legend = *f.Legend;
        walkRows(s, rows, from, to,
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
    case WindowTypes::Zsw:
    case WindowTypes::Altitude:
    case WindowTypes::AltitudeRelative:
        layerValue(f.Value, f.Colour);
        break;
    default:
        if (f.Type >= WindowTypes::FirstEndValue && f.Type < WindowTypes::Count)
            layerValue(f.Value, f.Colour);
        // Types 3 and 8 write nothing; 2, 7 and 9 have walks of their own.
        break;
    }
}

void CellModel::applyErase(GraphicWindowState& s, const GlobalDataBlock& data, const EraseStep& e,
                           const CellRows& rows, int from, int to, PassDelta& delta) const
{
    const uint32_t prev = e.Prev;
    const auto& colours = s.ClassColours;
    const int type = e.Type;
    const auto& records = data.RecordStore.Records;

    switch (type) {
    case WindowTypes::Passes: {
        const bool halve = e.Halve;
        walkRows(s, rows, from, to,
                 [&](uint32_t& l0, uint32_t& l1, uint32_t& l2, uint32_t&, uint32_t& dib, uint8_t mask) {
                     if (l0 != prev)
                         return;
                     l0 = l1;
                     l1 = 0;
                     if (l2 > 0) {
                         --l2;
                         if (l2 == 0)
                             --delta.Covered;
                         --delta.PassSum;
                     }
                     if (!mask)
                         dib = colours[PassClass(l2, halve)];
                 });
        break;
    }
    case WindowTypes::Zsw:
    default:
        if (type == WindowTypes::Zsw || (type >= WindowTypes::FirstEndValue && type < WindowTypes::Count)) {
            const bool endValue = type != WindowTypes::Zsw;
            walkRows(
                s, rows, from, to,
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
        const LegendPalette& legend = *e.Legend;
        walkRows(s, rows, from, to,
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
    case WindowTypes::Histogram: // counted by its own walk
        break;
    case WindowTypes::ZswChange: {
        const uint32_t unknown = e.Unknown;
        walkRows(s, rows, from, to,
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
        const LegendPalette& legend = *e.Legend;
        walkRows(s, rows, from, to,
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
        const uint32_t start = e.Start;
        walkRows(s, rows, from, to,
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
    }
}

void CellModel::fillChain(GraphicWindowState& s, const GlobalDataBlock& data, const FillStep& f,
                          const MeasurementRecord& r, const CellRows& rows, int top, int bottom,
                          const RowsAhead* ahead, bool asked)
{
    const uint32_t own = f.Own;
    const uint32_t prev = f.Prev;
    auto takesBack = [prev](uint32_t l0) { return prev != 0 && l0 == prev; };
    const auto& colours = s.ClassColours;
    const bool priority = f.Type == WindowTypes::Priority;
    const LayerEntry& layer = data.Layers[r.Schicht];
    // Both come from files: NaN and huge values are clamped before they become integers.
    const int32_t paverDegree = platform::clampToInteger<int32_t>(layer.DegreeAfterPaver * 10.0);
    const uint32_t start = priority ? priorityStart(data) : static_cast<uint16_t>(paverDegree);

    int32_t* fields = ModelInput.Fields;
    FillModelRecord(ModelInput, data, r);

    const int from = std::clamp(top, 0, s.RasterHeight);
    const int to = std::clamp(bottom, 0, s.RasterHeight);
    int64_t degreeSum = 0;
    int64_t passTotal = 0;
    int64_t cells = 0;
    // The walks are written once per window type so that the type's constants are part of the code.
    auto firstWalk = [&](auto isPriority) {
        constexpr bool kPriority = decltype(isPriority)::value;
        // Pass counts live in the high half: plain for the degree, doubled beside a flag bit for priority.
        constexpr uint32_t passUnit = kPriority ? 0x20000u : 0x10000u;
        constexpr int passShift = kPriority ? 17 : 16;
        // The first walk asks for the cells (and for priority the pixels) unless the last call did: the
        // second walks the same cells, still at hand.
        if (!asked)
            prefetchRows(s, rows, from, to, kPriority);
        walkRows(s, rows, from, to,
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
    };
    if (priority)
        firstWalk(std::true_type{});
    else
        firstWalk(std::false_type{});
    // The model call reads no cell: time for the next area's cells to arrive.
    if (ahead)
        prefetchRows(s, ahead->Rows, ahead->Top, ahead->Bottom, priority);
    if (cells == 0)
        return;
    MeanPassesX100 = static_cast<int32_t>(passTotal * 100 / cells);
    const int32_t degreeIn = static_cast<int32_t>(degreeSum / cells);
    fields[ModelRecord::VerdIn] = degreeIn;
    fields[ModelRecord::Ue] = (MeanPassesX100 + 50) / 100;

    const int e = CallModel ? CallModel(ModelInput) : -1;
    int32_t v = e == 0 ? fields[ModelRecord::VerdOut] : degreeIn + (1030 - degreeIn) / 10;
    v = std::clamp(v, 0, 1030);

    const uint32_t degree = static_cast<uint32_t>(v);
    if (!priority) {
        // The pixels are left to the blit (`SettlePendingPixels`): the degree is the cell's.
        // Only the low half changes: a store of that half alone reads nothing back.
        const uint16_t low = static_cast<uint16_t>(degree);
        walkRows(s, rows, from, to, [&](uint32_t&, uint32_t&, uint32_t& l2, uint32_t&, uint32_t&, uint8_t) {
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(&l2, &low, sizeof low);
            else
                l2 = (l2 & 0xFFFF0000u) | low;
        });
        return;
    }
    const int k = PriorityClass(r.Temperatur, (MeanPassesX100 + 50) / 100, v);
    const uint32_t colour = colours[static_cast<std::size_t>(k)];
    walkRows(s, rows, from, to,
             [&](uint32_t&, uint32_t&, uint32_t& l2, uint32_t& l3, uint32_t& dib, uint8_t mask) {
                 l2 = (l2 & 0xFFFF0000u) | degree;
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
}

void CellModel::countHistogram(GraphicWindowState& s, const GlobalDataBlock& data, uint32_t own,
                               uint32_t prev, bool fill, const MeasurementRecord* r, int top, int bottom)
{
    const CellRows rows = windowRows(s);
    const int kind = s.HistogramKind;
    const auto& records = data.RecordStore.Records;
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
            cachedClass = records.isLinked(pos) ? classOf(records.GetAt(pos).Record) : -2;
        }
        return cachedClass;
    };
    HistogramCounts n{};
    auto count = [&n, &classAt](uint32_t pos, int delta) {
        const int k = classAt(pos);
        if (k >= 0)
            n[static_cast<std::size_t>(k)] += delta;
    };
    if (fill) {
        auto takesBack = [prev](uint32_t l0) { return prev != 0 && l0 == prev; };
        const int c = classOf(*r);
        walkArea(s, rows, top, bottom, kCellsOnly,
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
    } else {
        // The take-back looks each record up anew, as the count of a cell may change between the cells. A
        // kind that names no end value counts in class 0, as the fill did.
        auto countFresh = [&](uint32_t pos, int delta) {
            if (!records.isLinked(pos))
                return;
            n[static_cast<std::size_t>(classOf(records.GetAt(pos).Record))] += delta;
        };
        walkArea(s, rows, top, bottom, kCellsOnly,
                 [&](uint32_t& l0, uint32_t& l1, uint32_t&, uint32_t&, uint32_t&, uint8_t) {
                     if (l0 != prev)
                         return;
                     countFresh(l0, -1);
                     l0 = l1;
                     l1 = 0;
                     if (l0 != 0)
                         countFresh(l0, +1);
                 });
    }
    if (HistogramCounts* total = ClassCounts[&s == &windowState(0) ? 0 : 1])
        for (std::size_t k = 0; k < total->size(); ++k)
            (*total)[k] += n[k];
}

// --- the model --------------------------------------------------------------------------------------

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
    : Priority(PriorityTable::load()), CallModel([](ModelRecord&) { return -1; }),
      CalibratedValue([this](const GlobalDataBlock& d, const MeasurementRecord& r, int j, float& v) {
          return FixedNowDays != 0.0 ? ::CalibratedValue(d, r, j, v, FixedNowDays)
                                     : ::CalibratedValue(d, r, j, v);
      }),
      DesignHeightAt([](const GraphicWindowState&, const RecordListEntry&) { return 0.0; })
{
    ClassCounts = {&mOwnCounts[0], &mOwnCounts[1]};
}

int CellModel::PriorityClass(int temperature, int passes, int compaction) const
{
    return ::PriorityClass(Priority, temperature, passes, compaction);
}

// --- one record at a time ---------------------------------------------------------------------------

void CellModel::MapBereichAusfuellen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                                     const RecordListEntry& entry)
{
    fillArea(s, data, top, bottom, entry, OwnRecordPosition(data, entry),
             LinkBits(entry.Record) == LinkKind::Isolated ? 0 : PreviousRecordPosition(data, entry));
}

void CellModel::fillArea(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                         const RecordListEntry& entry, POSITION own, POSITION prev)
{
    if (!CellsUsable(s))
        return;
    PassDelta delta;
    try {
        const FillStep f = fillStep(s, data, entry, own, prev);
        if (!f.Valid)
            return;
        const CellRows rows = windowRows(s);
        const int from = std::clamp(top, 0, s.RasterHeight);
        const int to = std::clamp(bottom, 0, s.RasterHeight);
        if (chainType(f.Type)) {
            fillChain(s, data, f, entry.Record, rows, top, bottom);
        } else if (f.Type == WindowTypes::Histogram) {
            countHistogram(s, data, f.Own, f.Prev, true, &entry.Record, top, bottom);
        } else {
            prefetchRows(s, rows, from, to, fillTouchesPixels(f.Type));
            applyFill(s, f, rows, from, to, delta);
        }
        markPending(s, f, from, to);
    } catch (...) {
        WriteDrawLog("\r\n!!! MapBereichAusfuellen-Exception\r\n");
        return;
    }
    addPasses(s, delta);
}

void CellModel::MapBereichLoeschen(GraphicWindowState& s, const GlobalDataBlock& data, int top, int bottom,
                                   const RecordListEntry& entry)
{
    if (!CellsUsable(s))
        return;
    const EraseStep e = eraseStep(s, data, entry);
    if (!e.Valid)
        return;
    PassDelta delta;
    try {
        if (e.Type == WindowTypes::Histogram) {
            countHistogram(s, data, 0, e.Prev, false, nullptr, top, bottom);
        } else {
            const CellRows rows = windowRows(s);
            const int from = std::clamp(top, 0, s.RasterHeight);
            const int to = std::clamp(bottom, 0, s.RasterHeight);
            prefetchRows(s, rows, from, to, kPixels);
            applyErase(s, data, e, rows, from, to, delta);
        }
    } catch (...) {
        WriteDrawLog("\r\n!!! MapBereichLoeschen-Exception\r\n");
        return;
    }
    addPasses(s, delta);
}

void CellModel::markPending(GraphicWindowState& s, const FillStep& f, int from, int to)
{
    if (f.Type == WindowTypes::Passes) {
        s.HalvePasses = f.Halve;
    } else if (f.Type == WindowTypes::CompactionDegree && f.Legend) {
        s.DegreeScaleMin = f.Legend->MinValue;
        s.DegreeScaleMax = f.Legend->MaxValue;
    } else {
        return;
    }
    AddPendingRows(s, from, to);
}

void CellModel::addPasses(GraphicWindowState& s, const PassDelta& delta)
{
    if (delta.Covered == 0 && delta.PassSum == 0)
        return;
    s.CoveredCells.store(static_cast<int32_t>(s.CoveredCells.load(std::memory_order_relaxed) + delta.Covered),
                         std::memory_order_relaxed);
    s.PassSum.store(static_cast<int32_t>(s.PassSum.load(std::memory_order_relaxed) + delta.PassSum),
                    std::memory_order_relaxed);
}

namespace {

bool paintable(const RecordListEntry& r, const WindowView& v)
{
    if (!(r.Record.DatenStatus & RecordStatus::Shown))
        return false;
    const double latitude = r.Record.Latitude;
    const double longitude = r.Record.Longitude;
    return latitude > v.LatitudeMin && latitude < v.LatitudeMax && longitude > v.LongitudeMin &&
           longitude < v.LongitudeMax;
}

} // namespace

int CellModel::PaintRecord(GraphicWindowState& s, const GlobalDataBlock& data, POSITION pos)
{
    const auto& records = data.RecordStore.Records;
    if (!records.isLinked(pos))
        return 0;
    const RecordListEntry& r = records.GetAt(pos);
    if (!paintable(r, s.View))
        return 0;
    if (LinkBits(r.Record) == LinkKind::JoinedToIsolated) {
        const CellArea erase = GetBereichZumLoeschen(s, r);
        if (erase.Bottom > erase.Top)
            MapBereichLoeschen(s, data, erase.Top, erase.Bottom, r);
    }
    // `FillShape` and `RasteriseShape` spelled out: a record saves their two calls and the shape's copies.
    FitDrumLineMemo(s);
    const FootprintShape shape = FillShapeWith(s, s.DrumLineMemos, data, r);
    const CellArea fill = RasteriseShapeInto(s, shape, s.RowLeft, s.RowRight);
    if (fill.Bottom > fill.Top) {
        fillArea(s, data, fill.Top, fill.Bottom, r, shape.own, shape.prev);
        return 1;
    }
    return 0;
}

// --- many records at a time -------------------------------------------------------------------------

/** One record of a batch: its erase and fill areas (rows kept in the batch) and what they write. */
struct PaintBatch::Item
{
    const RecordListEntry* Entry = nullptr;
    int32_t EraseTop = 0;
    int32_t EraseBottom = 0; //!< not above EraseTop: no erase
    uint32_t EraseRows = 0;  //!< index of the erase area's first row in the batch's row bounds
    int32_t FillTop = 0;
    int32_t FillBottom = 0;
    uint32_t FillRows = 0;
    CellModel::EraseStep Erase;
    CellModel::FillStep Fill;
};

/** A run of the batch's records: its items in list order and the row bounds they index. */
struct PaintBatch::Part
{
    std::vector<Item> Items;
    std::vector<int32_t> Left;
    std::vector<int32_t> Right;
    int Painted = 0;
    // The rows (held to the raster) of the part's fills and its last fill, which `finish` marks pending.
    int PendingTop = 0;
    int PendingBottom = 0;
    int LastFill = -1;
    std::vector<std::size_t> BandCounts; //!< entries per band while the bands are indexed
    // Scratch of a part found beside others.
    DrumLineMemos Memos{};
    std::vector<int32_t> RowLeft;
    std::vector<int32_t> RowRight;
};

struct alignas(64) PaintBatch::BandDelta
{
    CellModel::PassDelta Delta;
};

/** Parts of a batch made while it is painted: `Await(k)` returns once part k is made (making it when
 * nobody has begun to); `Made(k)` tells whether it is. */
struct PaintBatch::PartGate
{
    std::function<void(std::size_t)> Await;
    std::function<bool(std::size_t)> Made;
};

PaintBatch::PaintBatch() = default;
PaintBatch::~PaintBatch() = default;

namespace {

//! Fewest records a part of a batch gets when areas are found on several threads.
constexpr std::size_t kMinPartRecords = 1024;
//! Most parts per thread of a batch painted beside a chain.
constexpr std::size_t kPartsPerThreadBeside = 4;

// Returns once `ready()`: watches for a while, then gives the core away between looks.
template <typename Ready> void AwaitFlag(Ready&& ready)
{
    while (!platform::watchFor(std::chrono::microseconds(200), ready))
        std::this_thread::yield();
}

} // namespace

bool PaintBatch::preparesInParts(int windowType)
{
    // Their steps read the record, the list and the window only (no design height or end value hook).
    return windowType != WindowTypes::AltitudeRelative && windowType != WindowTypes::Histogram &&
           windowType < WindowTypes::FirstEndValue;
}

bool PaintBatch::begin(CellModel& model, GraphicWindowState& s, const GlobalDataBlock& data)
{
    mModel = &model;
    mState = &s;
    mData = &data;
    takePainted(); // a batch not finished is dropped
    mUsable = CellsUsable(s);
    mType = s.WindowType;
    if (mUsable)
        FitDrumLineMemo(s);
    return mUsable;
}

CellModel::FillStep PaintBatch::fillStepOf(const RecordListEntry& r, POSITION own, POSITION prev) const
{
    try {
        return mModel->fillStep(*mState, *mData, r, own, prev);
    } catch (...) {
        WriteDrawLog("\r\n!!! MapBereichAusfuellen-Exception\r\n");
        return {}; // writes nothing
    }
}

void PaintBatch::prepare(CellModel& model, GraphicWindowState& s, const GlobalDataBlock& data,
                         std::span<const POSITION> positions, PaintCrew* crew)
{
    if (!begin(model, s, data))
        return;
    const int threads = crew ? crew->threads() : 1;
    std::size_t parts = 1;
    if (threads > 1 && preparesInParts(mType))
        parts =
            std::clamp<std::size_t>(positions.size() / kMinPartRecords, 1, static_cast<std::size_t>(threads));
    useParts(parts);
    if (parts == 1) {
        preparePart(mParts[0], positions, s.DrumLineMemos, s.RowLeft, s.RowRight);
        return;
    }
    const DrumLineMemos before = s.DrumLineMemos;
    crew->run(static_cast<int>(parts),
              [&](int k) { prepareNthPart(static_cast<std::size_t>(k), positions, before); });
    keepPartsMemos(before);
}

void PaintBatch::useParts(std::size_t parts)
{
    if (mParts.size() < parts)
        mParts.resize(parts);
    mPartCount = parts;
}

void PaintBatch::prepareNthPart(std::size_t k, std::span<const POSITION> positions,
                                const DrumLineMemos& before)
{
    const GraphicWindowState& s = *mState;
    const std::size_t per = (positions.size() + mPartCount - 1) / mPartCount;
    const std::size_t from = std::min(k * per, positions.size());
    const std::size_t count = std::min(per, positions.size() - from);
    Part& part = mParts[k];
    // The window's memo fits the view, so each part starts from it; a memo is a cache whose entries name
    // their record, so every part finds the lines one thread would.
    part.Memos = before;
    part.RowLeft.resize(s.RowLeft.size());
    part.RowRight.resize(s.RowRight.size());
    preparePart(part, positions.subspan(from, count), part.Memos, part.RowLeft, part.RowRight);
}

void PaintBatch::keepPartsMemos(const DrumLineMemos& before)
{
    DrumLineMemos& memos = mState->DrumLineMemos;
    for (std::size_t k = 0; k < mPartCount; ++k)
        for (std::size_t m = 0; m < memos.size(); ++m)
            if (mParts[k].Memos[m].Position != before[m].Position)
                memos[m] = mParts[k].Memos[m];
}

void PaintBatch::preparePart(Part& part, std::span<const POSITION> positions, DrumLineMemos& memos,
                             std::span<int32_t> rowLeft, std::span<int32_t> rowRight)
{
    const GraphicWindowState& s = *mState;
    const GlobalDataBlock& data = *mData;
    const CellModel& model = *mModel;
    const auto& records = data.RecordStore.Records;
    // The areas come from the record list and the view alone, never from the cells, so every area of the
    // batch can be found before the first cell is walked.
    auto keepRows = [&](const CellArea& a) {
        const uint32_t at = static_cast<uint32_t>(part.Left.size());
        part.Left.insert(part.Left.end(), rowLeft.begin() + a.Top, rowLeft.begin() + a.Bottom);
        part.Right.insert(part.Right.end(), rowRight.begin() + a.Top, rowRight.begin() + a.Bottom);
        return at;
    };
    for (const POSITION pos : positions) {
        if (!records.isLinked(pos))
            continue;
        const RecordListEntry& r = records.GetAt(pos);
        if (!paintable(r, s.View))
            continue;
        // Written in place: an item made aside and copied in costs more than the rest of its making.
        Item& item = part.Items.emplace_back();
        item.Entry = &r;
        if (LinkBits(r.Record) == LinkKind::JoinedToIsolated) {
            const CellArea erase = RasteriseShapeInto(s, EraseShape(s, r), rowLeft, rowRight);
            if (erase.Bottom > erase.Top) {
                item.Erase = model.eraseStep(s, data, r);
                if (item.Erase.Valid) {
                    item.EraseTop = erase.Top;
                    item.EraseBottom = erase.Bottom;
                    item.EraseRows = keepRows(erase);
                }
            }
        }
        const FootprintShape shape = FillShapeWith(s, memos, data, r);
        const CellArea fill = RasteriseShapeInto(s, shape, rowLeft, rowRight);
        if (fill.Bottom > fill.Top) {
            ++part.Painted;
            item.Fill = fillStepOf(r, shape.own, shape.prev);
            if (item.Fill.Valid) {
                item.FillTop = fill.Top;
                item.FillBottom = fill.Bottom;
                item.FillRows = keepRows(fill);
                notePending(part, item, static_cast<int>(part.Items.size()) - 1);
            }
        }
        if (!(item.EraseBottom > item.EraseTop || item.Fill.Valid))
            part.Items.pop_back();
    }
}

void PaintBatch::notePending(Part& part, const Item& item, int index) const
{
    const int h = mState->RasterHeight;
    part.LastFill = index;
    AddRowSpan(part.PendingTop, part.PendingBottom, std::clamp(item.FillTop, 0, h),
               std::clamp(item.FillBottom, 0, h));
}

bool PaintBatch::sameAreas(const GraphicWindowState& a, const GraphicWindowState& b)
{
    // The areas depend on the raster, the row bounds' length and the map view (bounds, projection; the drum
    // lines' memo view follows it). The chart ranges a window keeps from an earlier type do not count.
    WindowView va = a.View;
    WindowView vb = b.View;
    va.SectionRange = vb.SectionRange = {};
    va.HistogramRange = vb.HistogramRange = {};
    return a.RasterWidth == b.RasterWidth && a.RasterHeight == b.RasterHeight &&
           a.RowLeft.size() == b.RowLeft.size() && a.RowRight.size() == b.RowRight.size() && va == vb;
}

bool PaintBatch::prepareLike(const PaintBatch& source, CellModel& model, GraphicWindowState& s,
                             const GlobalDataBlock& data, PaintCrew* crew)
{
    // A source whose type calls a hook may have dropped the fill of a record whose hook threw.
    if (!source.mUsable || !preparesInParts(source.mType) || !sameAreas(*source.mState, s))
        return false;
    if (!begin(model, s, data))
        return true; // as `prepare`: nothing to paint
    // The same view gives the same drum lines: the source's memo serves this window's next batch.
    s.DrumLineMemos = source.mState->DrumLineMemos;
    const std::size_t parts = source.mPartCount;
    useParts(parts);
    auto take = [&](int k) {
        takeStepsOf(mParts[static_cast<std::size_t>(k)], source.mParts[static_cast<std::size_t>(k)]);
    };
    if (crew && parts > 1 && preparesInParts(mType)) {
        crew->run(static_cast<int>(parts), take);
    } else {
        for (std::size_t k = 0; k < parts; ++k)
            take(static_cast<int>(k));
    }
    return true;
}

bool PaintBatch::paintBeside(PaintBatch& lender, GraphicWindowState& lenderState, PaintBatch& borrower,
                             GraphicWindowState& borrowerState, CellModel& model, const GlobalDataBlock& data,
                             std::span<const POSITION> positions, int wanted, PaintCrew& crew)
{
    const int lenderType = lenderState.WindowType;
    const int borrowerType = borrowerState.WindowType;
    if (crew.threads() < 2 || !preparesInParts(lenderType) || !preparesInParts(borrowerType) ||
        chainType(lenderType) == chainType(borrowerType) || !sameAreas(lenderState, borrowerState))
        return false;
    if (!lender.begin(model, lenderState, data) || !borrower.begin(model, borrowerState, data))
        return false;
    lender.paintInOneJob(&borrower, positions, wanted, crew);
    // As `prepareLike` leaves it: the same view gives the same drum lines.
    borrowerState.DrumLineMemos = lenderState.DrumLineMemos;
    return true;
}

bool PaintBatch::paintChain(CellModel& model, GraphicWindowState& s, const GlobalDataBlock& data,
                            std::span<const POSITION> positions, PaintCrew& crew)
{
    if (crew.threads() < 2 || !chainType(s.WindowType) || !preparesInParts(s.WindowType))
        return false;
    if (!begin(model, s, data))
        return false;
    paintInOneJob(nullptr, positions, 1, crew);
    return true;
}

void PaintBatch::paintInOneJob(PaintBatch* borrower, std::span<const POSITION> positions, int wanted,
                               PaintCrew& crew)
{
    PaintBatch& lender = *this;
    PaintBatch& chain = chainType(mType) || borrower == nullptr ? lender : *borrower;
    PaintBatch* other = borrower == nullptr ? nullptr : (&chain == &lender ? borrower : &lender);

    // Small parts, so that the chain soon has its first one and the crew stays busy beside it.
    const std::size_t parts =
        std::clamp<std::size_t>(positions.size() / kMinPartRecords, 1,
                                kPartsPerThreadBeside * static_cast<std::size_t>(crew.threads()));
    lender.useParts(parts);
    if (borrower)
        borrower->useParts(parts);
    const DrumLineMemos before = mState->DrumLineMemos;
    // Part k of both batches is made by whoever claims it first: a task of its own, or the chain when it
    // gets there before any task did. So no task waits for one that nobody runs, whatever the crew's size.
    std::vector<std::atomic<uint8_t>> claimed(parts);
    std::vector<std::atomic<uint8_t>> made(parts);
    auto makePart = [&](std::size_t k) {
        if (claimed[k].exchange(1, std::memory_order_acq_rel) != 0)
            return;
        try {
            lender.prepareNthPart(k, positions, before);
            if (borrower)
                borrower->takeStepsOf(borrower->mParts[k], lender.mParts[k]);
        } catch (...) {
            WriteDrawLog("\r\n!!! MapBereichAusfuellen-Exception\r\n");
        }
        made[k].store(1, std::memory_order_release);
    };
    auto isMade = [&](std::size_t k) { return made[k].load(std::memory_order_acquire) != 0; };
    auto awaitPart = [&](std::size_t k) {
        if (isMade(k))
            return;
        makePart(k);
        AwaitFlag([&] { return isMade(k); });
    };

    chain.mDeltas.assign(1, BandDelta{});
    chain.mIndexedBands = 0;
    const int bandCount = other ? std::clamp(wanted, 1, other->bands()) : 0;
    int rowsPerBand = 0;
    if (other) {
        other->mDeltas.assign(static_cast<std::size_t>(bandCount), BandDelta{});
        other->mIndexedBands = 0;
        if (bandCount > 1)
            rowsPerBand = static_cast<int>(other->startIndex(bandCount));
    }
    const bool indexed = rowsPerBand > 0;
    std::atomic<std::size_t> counted{0};
    std::atomic<std::size_t> listed{0};
    std::atomic<bool> placed{false};
    // Out of memory while indexing: the other window is then painted in order by its first band's task.
    std::atomic<bool> indexFailed{false};

    // Tasks in the order they are handed out; each waits only for tasks before it.
    const std::size_t indexTasks = indexed ? 2 * parts : 0;
    const std::size_t bandTasks = static_cast<std::size_t>(bandCount);
    const std::size_t total = 1 + parts + indexTasks + bandTasks;
    const PartGate gate{awaitPart, isMade};
    crew.run(static_cast<int>(total), [&](int task) {
        std::size_t t = static_cast<std::size_t>(task);
        if (t == 0) {
            chain.paintInOrder(&gate);
            return;
        }
        t -= 1;
        if (t < parts) {
            makePart(t);
            return;
        }
        t -= parts;
        if (t < indexTasks) {
            const std::size_t k = t % parts;
            if (t < parts) {
                awaitPart(k);
                try {
                    other->countBandsOf(other->mParts[k], rowsPerBand);
                } catch (...) {
                    indexFailed.store(true, std::memory_order_relaxed);
                }
                if (counted.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
                    try {
                        if (!indexFailed.load(std::memory_order_relaxed))
                            other->placeBands();
                    } catch (...) {
                        indexFailed.store(true, std::memory_order_relaxed);
                    }
                    placed.store(true, std::memory_order_release);
                }
            } else {
                AwaitFlag([&] { return placed.load(std::memory_order_acquire); });
                if (!indexFailed.load(std::memory_order_relaxed))
                    other->listBandsOf(other->mParts[k], rowsPerBand);
                listed.fetch_add(1, std::memory_order_acq_rel);
            }
            return;
        }
        t -= indexTasks;
        if (indexed)
            AwaitFlag([&] { return listed.load(std::memory_order_acquire) == parts; });
        else
            for (std::size_t k = 0; k < parts; ++k)
                awaitPart(k);
        if (indexFailed.load(std::memory_order_relaxed)) {
            if (t == 0) {
                WriteDrawLog("\r\n!!! MapBereichAusfuellen-Exception\r\n");
                other->paintInOrder();
            }
            return;
        }
        other->paintBand(static_cast<int>(t), bandCount);
    });
    lender.keepPartsMemos(before); // as `prepare` leaves them
}

void PaintBatch::takeStepsOf(Part& part, const Part& source) const
{
    const GraphicWindowState& s = *mState;
    const GlobalDataBlock& data = *mData;
    const CellModel& model = *mModel;
    part.Items = source.Items;
    part.Left = source.Left;
    part.Right = source.Right;
    part.Painted = source.Painted;
    // What a record writes is the window type's; whether it has an erase and a fill is not (the source's
    // type calls no hook, so its steps are valid exactly where this window's own would be, but for a hook
    // that throws here).
    part.PendingTop = part.PendingBottom = 0;
    part.LastFill = -1;
    for (std::size_t j = 0; j < part.Items.size(); ++j) {
        Item& item = part.Items[j];
        const RecordListEntry& r = *item.Entry;
        if (item.EraseBottom > item.EraseTop)
            item.Erase = model.eraseStep(s, data, r);
        if (item.Fill.Valid) {
            item.Fill = fillStepOf(r, item.Fill.Own, item.Fill.Prev);
            if (item.Fill.Valid)
                notePending(part, item, static_cast<int>(j));
        }
    }
}

int PaintBatch::takePainted()
{
    int painted = 0;
    for (std::size_t k = 0; k < mPartCount; ++k) {
        Part& part = mParts[k];
        painted += part.Painted;
        part.Painted = 0;
        part.PendingTop = part.PendingBottom = 0;
        part.LastFill = -1;
        part.Items.clear();
        part.Left.clear();
        part.Right.clear();
    }
    mPartCount = 0;
    return painted;
}

bool PaintBatch::empty() const
{
    for (std::size_t k = 0; k < mPartCount; ++k)
        if (!mParts[k].Items.empty())
            return false;
    return true;
}

bool PaintBatch::callsModel() const
{
    return chainType(mType);
}

int PaintBatch::bands() const
{
    // A model call takes the mean of the whole area, and the histogram counts are the GUI's: one band.
    return chainType(mType) || mType == WindowTypes::Histogram ? 1 : 0x7FFF;
}

void PaintBatch::paintBand(int band, int bandCount)
{
    if (!mUsable || empty())
        return;
    GraphicWindowState& s = *mState;
    const GlobalDataBlock& data = *mData;
    CellModel& model = *mModel;
    if (bandCount <= 1) {
        if (band == 0)
            paintInOrder();
        return;
    }
    const int h = s.RasterHeight;
    const int rowsPerBand = (h + bandCount - 1) / bandCount;
    const int b0 = std::min(band * rowsPerBand, h);
    const int b1 = std::min(b0 + rowsPerBand, h);
    if (b0 >= b1)
        return;
    assert(bandCount == mIndexedBands); // the count setBands returned
    if (bandCount != mIndexedBands)
        return;
    CellModel::PassDelta& delta = mDeltas[static_cast<std::size_t>(band)].Delta;
    const std::span<const BandEntry> entries(mBandEntries.data() + mBandStart[static_cast<std::size_t>(band)],
                                             mBandStart[static_cast<std::size_t>(band) + 1] -
                                                 mBandStart[static_cast<std::size_t>(band)]);
    auto rowsOf = [](const Part& part, uint32_t at, int top) {
        return CellRows{part.Left.data() + at, part.Right.data() + at, top};
    };
    auto prefetchEntry = [&](BandEntry e) {
        const Part& part = mParts[e.Part];
        const Item& it = part.Items[e.Index];
        if (it.EraseBottom > it.EraseTop) {
            const CellRows rows = rowsOf(part, it.EraseRows, it.EraseTop);
            prefetchRows(s, rows, std::max(it.EraseTop, b0), std::min(it.EraseBottom, b1), kPixels);
        }
        if (it.Fill.Valid) {
            const CellRows rows = rowsOf(part, it.FillRows, it.FillTop);
            prefetchRows(s, rows, std::max(it.FillTop, b0), std::min(it.FillBottom, b1),
                         fillTouchesPixels(it.Fill.Type));
        }
    };
    const std::size_t n = entries.size();
    for (std::size_t j = 0; j < std::min(kPrefetchAhead, n); ++j)
        prefetchEntry(entries[j]);
    for (std::size_t j = 0; j < n; ++j) {
        if (j + kPrefetchAhead < n)
            prefetchEntry(entries[j + kPrefetchAhead]);
        const Part& part = mParts[entries[j].Part];
        const Item& it = part.Items[entries[j].Index];
        try {
            if (it.EraseBottom > it.EraseTop) {
                const int from = std::max(it.EraseTop, b0);
                const int to = std::min(it.EraseBottom, b1);
                if (from < to)
                    model.applyErase(s, data, it.Erase, rowsOf(part, it.EraseRows, it.EraseTop), from, to,
                                     delta);
            }
            if (it.Fill.Valid) {
                const int from = std::max(it.FillTop, b0);
                const int to = std::min(it.FillBottom, b1);
                if (from < to)
                    model.applyFill(s, it.Fill, rowsOf(part, it.FillRows, it.FillTop), from, to, delta);
            }
        } catch (...) {
            WriteDrawLog("\r\n!!! MapBereichAusfuellen-Exception\r\n");
        }
    }
}

void PaintBatch::indexBands(int bandCount, PaintCrew* crew)
{
    // Every band would otherwise look at every item of the batch; the index lists, per band and in list
    // order, the items whose areas reach its rows. Each part counts and then lists its own items, so the
    // parts may do so on a crew's threads at once.
    const int rowsPerBand = static_cast<int>(startIndex(bandCount));
    if (rowsPerBand <= 0)
        return;
    auto inParts = [&](auto&& each) {
        if (crew && mPartCount > 1)
            crew->run(static_cast<int>(mPartCount),
                      [&](int k) { each(mParts[static_cast<std::size_t>(k)]); });
        else
            for (std::size_t k = 0; k < mPartCount; ++k)
                each(mParts[k]);
    };
    inParts([&](Part& part) { countBandsOf(part, rowsPerBand); });
    placeBands();
    inParts([&](Part& part) { listBandsOf(part, rowsPerBand); });
}

std::size_t PaintBatch::startIndex(int bandCount)
{
    mIndexedBands = bandCount;
    mBandStart.assign(static_cast<std::size_t>(bandCount) + 1, 0);
    mBandEntries.clear();
    const int h = mState->RasterHeight;
    return static_cast<std::size_t>(std::max((h + bandCount - 1) / bandCount, 0));
}

namespace {

// The first and last band of `rowsPerBand` rows an item's areas reach (held to the raster's h rows).
template <typename ItemT> bool bandsOf(const ItemT& it, int h, int rowsPerBand, int& first, int& last)
{
    int top = INT32_MAX;
    int bottom = INT32_MIN;
    if (it.EraseBottom > it.EraseTop) {
        top = it.EraseTop;
        bottom = it.EraseBottom;
    }
    if (it.Fill.Valid) {
        top = std::min(top, it.FillTop);
        bottom = std::max(bottom, it.FillBottom);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, h);
    if (top >= bottom)
        return false;
    first = top / rowsPerBand;
    last = (bottom - 1) / rowsPerBand;
    return true;
}

} // namespace

void PaintBatch::countBandsOf(Part& part, int rowsPerBand) const
{
    const int h = mState->RasterHeight;
    part.BandCounts.assign(static_cast<std::size_t>(mIndexedBands), 0);
    for (const Item& it : part.Items) {
        int first = 0;
        int last = 0;
        if (bandsOf(it, h, rowsPerBand, first, last))
            for (int b = first; b <= last; ++b)
                ++part.BandCounts[static_cast<std::size_t>(b)];
    }
}

void PaintBatch::placeBands()
{
    // Band b lists part 0's items, then part 1's, and so on: the part's counts become its cursors.
    const std::size_t bands = static_cast<std::size_t>(mIndexedBands);
    for (std::size_t b = 0; b < bands; ++b) {
        std::size_t at = mBandStart[b];
        for (std::size_t k = 0; k < mPartCount; ++k) {
            const std::size_t n = mParts[k].BandCounts[b];
            mParts[k].BandCounts[b] = at;
            at += n;
        }
        mBandStart[b + 1] = at;
    }
    mBandEntries.resize(mBandStart.back());
}

void PaintBatch::listBandsOf(Part& part, int rowsPerBand)
{
    const int h = mState->RasterHeight;
    const uint32_t k = static_cast<uint32_t>(&part - mParts.data());
    for (std::size_t j = 0; j < part.Items.size(); ++j) {
        int first = 0;
        int last = 0;
        if (bandsOf(part.Items[j], h, rowsPerBand, first, last))
            for (int b = first; b <= last; ++b)
                mBandEntries[part.BandCounts[static_cast<std::size_t>(b)]++] = {k, static_cast<uint32_t>(j)};
    }
}

void PaintBatch::paintInOrder(const PartGate* gate)
{
    GraphicWindowState& s = *mState;
    const GlobalDataBlock& data = *mData;
    CellModel& model = *mModel;
    CellModel::PassDelta& delta = mDeltas[0].Delta;
    // The fill after item j of part k (its rows held to the raster), to ask for its cells ahead; none in a
    // part not made yet.
    auto nextFill = [this, &s, gate](std::size_t k, std::size_t j, CellModel::RowsAhead& ahead) {
        for (++j; k < mPartCount; ++k, j = 0) {
            if (j == 0 && gate && !gate->Made(k))
                return false;
            const Part& part = mParts[k];
            for (; j < part.Items.size(); ++j) {
                const Item& it = part.Items[j];
                if (it.Fill.Valid) {
                    ahead = {
                        CellRows{part.Left.data() + it.FillRows, part.Right.data() + it.FillRows, it.FillTop},
                        std::clamp(it.FillTop, 0, s.RasterHeight),
                        std::clamp(it.FillBottom, 0, s.RasterHeight)};
                    return true;
                }
            }
        }
        return false;
    };
    bool askedAhead = false; // the fill before (or its model call) asked for this fill's cells
    for (std::size_t k = 0; k < mPartCount; ++k) {
        if (gate)
            gate->Await(k);
        const Part& part = mParts[k];
        for (std::size_t j = 0; j < part.Items.size(); ++j) {
            const Item& it = part.Items[j];
            if (it.EraseBottom > it.EraseTop) {
                const CellRows rows{part.Left.data() + it.EraseRows, part.Right.data() + it.EraseRows,
                                    it.EraseTop};
                try {
                    if (it.Erase.Type == WindowTypes::Histogram) {
                        // The histogram's walks read the window's row bounds.
                        std::copy_n(rows.Left, it.EraseBottom - it.EraseTop, s.RowLeft.begin() + it.EraseTop);
                        std::copy_n(rows.Right, it.EraseBottom - it.EraseTop,
                                    s.RowRight.begin() + it.EraseTop);
                        model.countHistogram(s, data, 0, it.Erase.Prev, false, nullptr, it.EraseTop,
                                             it.EraseBottom);
                    } else {
                        const int from = std::clamp(it.EraseTop, 0, s.RasterHeight);
                        const int to = std::clamp(it.EraseBottom, 0, s.RasterHeight);
                        prefetchRows(s, rows, from, to, kPixels);
                        model.applyErase(s, data, it.Erase, rows, from, to, delta);
                    }
                } catch (...) {
                    WriteDrawLog("\r\n!!! MapBereichLoeschen-Exception\r\n");
                }
            }
            if (it.Fill.Valid) {
                const CellRows rows{part.Left.data() + it.FillRows, part.Right.data() + it.FillRows,
                                    it.FillTop};
                try {
                    if (chainType(it.Fill.Type)) {
                        CellModel::RowsAhead ahead;
                        const bool more = nextFill(k, j, ahead);
                        model.fillChain(s, data, it.Fill, it.Entry->Record, rows, it.FillTop, it.FillBottom,
                                        more ? &ahead : nullptr, askedAhead);
                        askedAhead = more;
                    } else if (it.Fill.Type == WindowTypes::Histogram) {
                        std::copy_n(rows.Left, it.FillBottom - it.FillTop, s.RowLeft.begin() + it.FillTop);
                        std::copy_n(rows.Right, it.FillBottom - it.FillTop, s.RowRight.begin() + it.FillTop);
                        model.countHistogram(s, data, it.Fill.Own, it.Fill.Prev, true, &it.Entry->Record,
                                             it.FillTop, it.FillBottom);
                    } else {
                        const int from = std::clamp(it.FillTop, 0, s.RasterHeight);
                        const int to = std::clamp(it.FillBottom, 0, s.RasterHeight);
                        const bool pixels = fillTouchesPixels(it.Fill.Type);
                        if (!askedAhead)
                            prefetchRows(s, rows, from, to, pixels);
                        // The next fill's cells are asked for now: their trip overlaps this walk.
                        CellModel::RowsAhead ahead;
                        askedAhead = nextFill(k, j, ahead);
                        if (askedAhead)
                            prefetchRows(s, ahead.Rows, ahead.Top, ahead.Bottom, pixels);
                        model.applyFill(s, it.Fill, rows, from, to, delta);
                    }
                } catch (...) {
                    WriteDrawLog("\r\n!!! MapBereichAusfuellen-Exception\r\n");
                }
            }
        }
    }
}

int PaintBatch::setBands(int wanted, PaintCrew* crew)
{
    const int count = std::clamp(wanted, 1, bands());
    mDeltas.assign(static_cast<std::size_t>(count), BandDelta{});
    mIndexedBands = 0;
    if (count > 1 && mUsable)
        indexBands(count, crew);
    return count;
}

int PaintBatch::finish()
{
    if (mState) {
        CellModel::PassDelta total;
        for (const BandDelta& d : mDeltas) {
            total.Covered += d.Delta.Covered;
            total.PassSum += d.Delta.PassSum;
        }
        CellModel::addPasses(*mState, total);
        if (mUsable && !fillTouchesPixels(mType)) {
            // The pending rows are one span, so the span of a part's fills marks what each of them would.
            for (std::size_t k = 0; k < mPartCount; ++k) {
                const Part& part = mParts[k];
                if (part.LastFill >= 0)
                    CellModel::markPending(*mState, part.Items[static_cast<std::size_t>(part.LastFill)].Fill,
                                           part.PendingTop, part.PendingBottom);
            }
        }
    }
    mDeltas.clear();
    return takePainted();
}
