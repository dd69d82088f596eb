#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

/** \brief The project's 43 four-byte setting slots.
 *
 * Slots 0 to 8 are floats, slots 14-15, 16-17 and 18-19 each hold one double
 * (low half in the lower slot), all others are signed 32-bit integers. The
 * GUI thread, the serial receiver and the render thread read single slots
 * without a lock, so every slot is an atomic word; a double is written as
 * two words and no reader needs the two halves of different slots to agree.
 */
class ProjectSettings
{
public:
    static constexpr int SlotCount = 43;

    //! Slot numbers.
    enum Slot : int
    {
        StorageCondition0 = 0,
        MinPathDifference = 1,
        StorageCondition2 = 2,
        StorageCondition3 = 3,
        StorageCondition4 = 4,
        StorageCondition5 = 5,
        StorageCondition6 = 6,
        PriorityStartDegree = 7,
        StorageCondition8 = 8,
        IcTileSize = 9,
        UnitChoice = 10, // 10 to 13: length, speed, temperature, weight
        MeterClockOffset = 14,
        LocalTimeOffset = 16,
        LocalTimeHours = 18,
        LocalTimeMode = 20,
        ShowOutlierMessage = 21,
        CurrentLayer = 22,
        CurrentMachine = 23,
        AsphaltProject = 24,
        HalvePassCount = 25,
        VibrationOnly = 26,
        IcExportVibrationOnly = 27,
        MarshallEnabled = 28,
        JumpModeColourOn = 29,
        JumpModeColour = 30,
        SplitScreen = 31,
        ZoomSynchron = 32,
        LeftKeyTypes = 33,  // 33 to 37
        RightKeyTypes = 38, // 38 to 42
    };

    ProjectSettings() = default;
    ProjectSettings(const ProjectSettings& o) { *this = o; }
    ProjectSettings& operator=(const ProjectSettings& o)
    {
        for (int i = 0; i < SlotCount; ++i)
            mSlots[i].store(o.mSlots[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    uint32_t raw(int slot) const { return mSlots[slot].load(std::memory_order_relaxed); }
    void setRaw(int slot, uint32_t v) { mSlots[slot].store(v, std::memory_order_relaxed); }

    int32_t intAt(int slot) const { return static_cast<int32_t>(raw(slot)); }
    void setInt(int slot, int32_t v) { setRaw(slot, static_cast<uint32_t>(v)); }

    float floatAt(int slot) const { return std::bit_cast<float>(raw(slot)); }
    void setFloat(int slot, float v) { setRaw(slot, std::bit_cast<uint32_t>(v)); }

    //! The double in `slot` and `slot + 1`.
    double doubleAt(int slot) const
    {
        const uint64_t bits = static_cast<uint64_t>(raw(slot)) | (static_cast<uint64_t>(raw(slot + 1)) << 32);
        return std::bit_cast<double>(bits);
    }
    void setDouble(int slot, double v)
    {
        const auto bits = std::bit_cast<uint64_t>(v);
        setRaw(slot, static_cast<uint32_t>(bits));
        setRaw(slot + 1, static_cast<uint32_t>(bits >> 32));
    }

    /** \brief Little-endian bytes of the first `count` slots (the project file stores slots 0 to 13). */
    void toBytes(unsigned char* out, int count) const
    {
        for (int i = 0; i < count; ++i) {
            const uint32_t v = raw(i);
            for (int b = 0; b < 4; ++b)
                out[4 * i + b] = static_cast<unsigned char>(v >> (8 * b));
        }
    }
    void fromBytes(const unsigned char* in, int count)
    {
        for (int i = 0; i < count; ++i)
            setRaw(i, static_cast<uint32_t>(in[4 * i]) | (static_cast<uint32_t>(in[4 * i + 1]) << 8) |
                          (static_cast<uint32_t>(in[4 * i + 2]) << 16) | (static_cast<uint32_t>(in[4 * i + 3]) << 24));
    }

private:
    std::array<std::atomic<uint32_t>, SlotCount> mSlots{};
};
