#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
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
 * without a lock, so every slot is an atomic word and each double one atomic
 * 64-bit word: a reader never gets the halves of two different writes.
 */
class ProjectSettings
{
public:
    static constexpr int SlotCount = 43;
    //! Slots 0 to 13 are stored in the project file, as 56 raw bytes.
    static constexpr int StoredSlotCount = 14;
    static constexpr int StoredBytes = 4 * StoredSlotCount;
    //! Edge of a reporting cell (slot 9) in mm when the project gives none.
    static constexpr int32_t DefaultIcTileSize = 300;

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
        for (std::size_t d = 0; d < mDoubles.size(); ++d)
            mDoubles[d].store(o.mDoubles[d].load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    uint32_t raw(int slot) const
    {
        if (isDoubleSlot(slot)) {
            const uint64_t bits = doubleWord(slot).load(std::memory_order_relaxed);
            return static_cast<uint32_t>(isHighHalf(slot) ? bits >> 32 : bits);
        }
        return mSlots[slot].load(std::memory_order_relaxed);
    }
    void setRaw(int slot, uint32_t v)
    {
        if (!isDoubleSlot(slot)) {
            mSlots[slot].store(v, std::memory_order_relaxed);
            return;
        }
        std::atomic<uint64_t>& word = doubleWord(slot);
        const int shift = isHighHalf(slot) ? 32 : 0;
        const uint64_t mask = uint64_t{0xFFFFFFFFu} << shift;
        uint64_t bits = word.load(std::memory_order_relaxed);
        while (!word.compare_exchange_weak(bits, (bits & ~mask) | (static_cast<uint64_t>(v) << shift),
                                           std::memory_order_relaxed))
            ;
    }

    int32_t intAt(int slot) const { return static_cast<int32_t>(raw(slot)); }
    void setInt(int slot, int32_t v) { setRaw(slot, static_cast<uint32_t>(v)); }

    float floatAt(int slot) const { return std::bit_cast<float>(raw(slot)); }
    void setFloat(int slot, float v) { setRaw(slot, std::bit_cast<uint32_t>(v)); }

    //! The double in `slot` and `slot + 1`.
    double doubleAt(int slot) const
    {
        if (isDoubleSlot(slot) && !isHighHalf(slot))
            return std::bit_cast<double>(doubleWord(slot).load(std::memory_order_relaxed));
        const uint64_t bits = static_cast<uint64_t>(raw(slot)) | (static_cast<uint64_t>(raw(slot + 1)) << 32);
        return std::bit_cast<double>(bits);
    }
    void setDouble(int slot, double v)
    {
        const auto bits = std::bit_cast<uint64_t>(v);
        if (isDoubleSlot(slot) && !isHighHalf(slot)) {
            doubleWord(slot).store(bits, std::memory_order_relaxed);
            return;
        }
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
                          (static_cast<uint32_t>(in[4 * i + 2]) << 16) |
                          (static_cast<uint32_t>(in[4 * i + 3]) << 24));
    }

    /** \brief The 56 little-endian bytes of slots 0 to 13, as the project file stores them. */
    QByteArray storedBytes() const
    {
        QByteArray out(StoredBytes, Qt::Uninitialized);
        toBytes(reinterpret_cast<unsigned char*>(out.data()), StoredSlotCount);
        return out;
    }

    /** \brief Reads slots 0 to 13 from a stored settings record of any length.
     *
     * Whole slots present in the data are read; of the slots it lacks, 7 to 13
     * get 84.0, 0.35, 300, 0, 0, 0, 0 (what older, shorter records imply) and
     * 0 to 6 keep their values. Bytes beyond 56 are ignored.
     */
    void loadStoredBytes(QByteArrayView data)
    {
        const int present = static_cast<int>(std::min<qsizetype>(data.size() / 4, StoredSlotCount));
        fromBytes(reinterpret_cast<const unsigned char*>(data.data()), present);
        for (int slot = std::max(present, static_cast<int>(PriorityStartDegree)); slot < StoredSlotCount;
             ++slot) {
            switch (slot) {
            case PriorityStartDegree:
                setFloat(slot, 84.0f);
                break;
            case StorageCondition8:
                setFloat(slot, 0.35f);
                break;
            case IcTileSize:
                setInt(slot, DefaultIcTileSize);
                break;
            default:
                setInt(slot, 0);
                break;
            }
        }
    }

    /** \brief Sets the slots that the project defaults give a value, as listed with each slot.
     *
     * Slots 0 to 8 get 5, 250, 0, 50, 0, 500, 0, 84, 0.35; units metric; the
     * clock and local-time doubles 0; local-time mode 0; current layer 1;
     * current machine 0; earthwork; no halving; any vibration state stored;
     * IC proof export of vibration state 1 only; Marshall off; jump colour
     * off and blue (0x000000FF); split screen and zoom synchronisation on.
     * Slot 9 (IC tile size) and the window keys (33 to 42) are left alone.
     */
    void applyProjectDefaults()
    {
        static constexpr float floats[9] = {5.0f, 250.0f, 0.0f, 50.0f, 0.0f, 500.0f, 0.0f, 84.0f, 0.35f};
        for (int i = 0; i < 9; ++i)
            setFloat(i, floats[i]);
        for (int i = UnitChoice; i < UnitChoice + 4; ++i)
            setInt(i, 0);
        setDouble(MeterClockOffset, 0.0);
        setDouble(LocalTimeOffset, 0.0);
        setDouble(LocalTimeHours, 0.0);
        setInt(LocalTimeMode, 0);
        setInt(ShowOutlierMessage, 0);
        setInt(CurrentLayer, 1);
        setInt(CurrentMachine, 0);
        setInt(AsphaltProject, 0);
        setInt(HalvePassCount, 0);
        setInt(VibrationOnly, 0);
        setInt(IcExportVibrationOnly, 1);
        setInt(MarshallEnabled, 0);
        setInt(JumpModeColourOn, 0);
        setInt(JumpModeColour, 255);
        setInt(SplitScreen, 1);
        setInt(ZoomSynchron, 1);
    }

private:
    //! Slots 14 to 19: the three doubles, each kept whole in one word.
    static constexpr bool isDoubleSlot(int slot) { return slot >= MeterClockOffset && slot < LocalTimeMode; }
    static constexpr bool isHighHalf(int slot) { return ((slot - MeterClockOffset) & 1) != 0; }
    std::atomic<uint64_t>& doubleWord(int slot)
    {
        return mDoubles[static_cast<std::size_t>((slot - MeterClockOffset) / 2)];
    }
    const std::atomic<uint64_t>& doubleWord(int slot) const
    {
        return mDoubles[static_cast<std::size_t>((slot - MeterClockOffset) / 2)];
    }

    std::array<std::atomic<uint32_t>, SlotCount> mSlots{}; //!< slots 14 to 19 unused: see mDoubles
    std::array<std::atomic<uint64_t>, 3> mDoubles{};
};
