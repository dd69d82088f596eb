#include "model/ModelFormula.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__GLIBC__) && defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace kvmod {

namespace {

// Coefficient sets by layer class; every entry is the literal of the model.
struct CoefficientSet
{
    double D0[5]; // by temperature class
    double D1[2]; // by speed class
    double D2[3]; // by ZSW class
    double D3[2]; // by vibration-state class
    double D4[3]; // by frequency class
    double D5[2]; // by nijboer class
    double SlopeBase;
    double Offset;
};

constexpr CoefficientSet Sets[2] = {
    {{0.23, 0.23, 0.25, 0.24, 0.27},
     {0.23, 0.28},
     {0.24, 0.26, 0.30},
     {0.26, 0.22},
     {0.22, 0.27, 0.26},
     {0.23, 0.26},
     5.3744,
     89.227},
    {{0.24, 0.26, 0.29, 0.30, 0.37},
     {0.30, 0.27},
     {0.29, 0.30, 0.29},
     {0.30, 0.29},
     {0.29, 0.30, 0.29},
     {0.291666, 0.291666},
     4.8975,
     91.055},
};

// The nijboer limit is compared in 64-bit-mantissa precision: the extended
// 0.23 lies just below the double 0.23, which therefore is class 2.
static_assert(std::numeric_limits<long double>::digits >= 64, "the nijboer limit needs extended precision");
constexpr long double NijboerLimit = 0.23L;

// The entry a class picks from a table of n: classes start at 1; a class outside the table cannot come from
// the classifiers.
int entryOf(int cls, int n)
{
    return cls < 1 ? 0 : (cls > n ? n - 1 : cls - 1);
}

template <std::size_t N> double pick(const double (&table)[N], int cls)
{
    return table[entryOf(cls, static_cast<int>(N))];
}

// The coefficients a call's classes pick, as one number from 1 up: equal numbers give equal coefficients.
uint32_t coefficientKey(const ModelClasses& c)
{
    const CoefficientSet& set = Sets[0];
    uint32_t key = c.Schichtcl == 1 ? 0u : 1u;
    auto add = [&key](const auto& table, int cls) {
        constexpr int n = static_cast<int>(std::extent_v<std::remove_reference_t<decltype(table)>>);
        key = key * n + static_cast<uint32_t>(entryOf(cls, n));
    };
    add(set.D0, c.Tempcl);
    add(set.D1, c.Geschwcl);
    add(set.D2, c.Zswcl);
    add(set.D3, c.Vostcl);
    add(set.D4, c.Frequenzcl);
    add(set.D5, c.Nijboercl);
    return key + 1;
}

const CoefficientSet& setOf(const ModelClasses& classes)
{
    return Sets[classes.Schichtcl == 1 ? 0 : 1];
}

// Masks floating-point traps and sets round-to-nearest for one computation;
// the caller's environment (and its flags) come back afterwards. Saving and
// loading the whole environment costs more than the computation; a caller
// that already masks every trap and rounds to nearest (as nearly all do) only
// gets the flags the computation raised cleared again.
class FloatingPointScope
{
public:
    FloatingPointScope()
    {
        if (lightEntry())
            return;
        std::feholdexcept(&mSaved);
        std::fesetround(FE_TONEAREST);
    }
    ~FloatingPointScope()
    {
        if (!mLight) {
            std::fesetenv(&mSaved);
            return;
        }
        lightExit();
    }
    FloatingPointScope(const FloatingPointScope&) = delete;
    FloatingPointScope& operator=(const FloatingPointScope&) = delete;

private:
#if defined(__GLIBC__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Each control register is read once: the library calls cost a few of these reads each, once per
    // painted record. The x87 unit and SSE keep their own modes, and both must mask every trap and round
    // to nearest. The computation is all SSE (the x87 unit is only the long double outside the scope),
    // so only SSE flags can come from it.
    static constexpr unsigned SseFlags = 0x3Fu;
    static constexpr unsigned SseMasks = 0x1F80u;
    static constexpr unsigned SseRounding = 0x6000u;
    static constexpr unsigned short X87Masks = 0x3Fu;
    static constexpr unsigned short X87Rounding = 0xC00u;

    bool lightEntry()
    {
        const unsigned csr = _mm_getcsr();
        unsigned short cw = 0;
        __asm__("fnstcw %0" : "=m"(cw));
        if ((csr & (SseMasks | SseRounding)) != SseMasks || (cw & (X87Masks | X87Rounding)) != X87Masks)
            return false;
        mFlagsBefore = csr & SseFlags;
        mLight = true;
        return true;
    }
    void lightExit() const
    {
        const unsigned csr = _mm_getcsr();
        if (const unsigned raised = csr & SseFlags & ~mFlagsBefore)
            _mm_setcsr(csr & ~raised);
    }
#else
    bool lightEntry()
    {
        return false;
    }
    void lightExit() const {}
#endif

    std::fenv_t mSaved{};
    unsigned mFlagsBefore = 0; //!< the SSE flags raised before the scope
    bool mLight = false;
};

// What the extended precision's results depend on besides the operands: the x87 control word (precision
// and rounding) where the long double is the x87's, else the rounding mode.
unsigned extendedPrecisionMode()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    unsigned short cw = 0;
    __asm__("fnstcw %0" : "=m"(cw));
    return cw;
#else
    return static_cast<unsigned>(std::fegetround());
#endif
}

} // namespace

ModelInputs ReadModelInputs(const int32_t* record)
{
    ModelInputs in;
    in.VerdIn = record[0];
    in.Ue = record[1];
    in.Temp = record[2];
    in.Geschw = record[3];
    in.Frequenz = record[4];
    in.Vost = record[5];
    in.Zsw = record[8];
    in.Schicht = record[12];
    in.BandageBr = record[13];
    in.BandageDm = record[14];
    in.Last = record[15];
    return in;
}

int ClassUe(int32_t ue)
{
    if (ue > 16)
        return 5;
    // 64-bit so that the smallest int32 does not overflow; division truncates toward zero.
    return static_cast<int>((static_cast<int64_t>(ue) - 1) / 4 + 1);
}

int ClassTemp(int32_t temp)
{
    if (temp <= 950)
        return 1;
    if (temp <= 1050)
        return 2;
    if (temp <= 1150)
        return 3;
    if (temp <= 1250)
        return 4;
    return 5;
}

int ClassGeschw(int32_t geschw)
{
    return geschw <= 40 ? 1 : 2;
}

int ClassFrequenz(int32_t frequenz)
{
    if (frequenz <= 200)
        return 1;
    if (frequenz <= 400)
        return 2;
    return 3;
}

int ClassVost(int32_t vost)
{
    return vost <= 2 ? 1 : 2;
}

int ClassZsw(int32_t zsw)
{
    if (zsw <= 0)
        return 1;
    if (zsw <= 250)
        return 2;
    return 3;
}

int ClassSchicht(int32_t schicht)
{
    return schicht == 1 ? 1 : 2;
}

int ClassNijboer(double nijboer)
{
    return static_cast<long double>(nijboer) < NijboerLimit ? 1 : 2;
}

double NijboerValue(int32_t last, int32_t bandageDm, int32_t bandageBr)
{
    if (bandageDm == 0 || bandageBr == 0)
        return 0.2;
    const long double v = static_cast<long double>(last) / bandageDm / bandageBr * 100;
    return static_cast<double>(v);
}

namespace {

ModelClasses classesWith(const ModelInputs& in, double nijboer)
{
    ModelClasses c;
    c.Uecl = ClassUe(in.Ue);
    c.Tempcl = ClassTemp(in.Temp);
    c.Geschwcl = ClassGeschw(in.Geschw);
    c.Frequenzcl = ClassFrequenz(in.Frequenz);
    c.Vostcl = ClassVost(in.Vost);
    c.Zswcl = ClassZsw(in.Zsw);
    c.Schichtcl = ClassSchicht(in.Schicht);
    c.Nijboer = nijboer;
    c.Nijboercl = ClassNijboer(c.Nijboer);
    return c;
}

} // namespace

ModelClasses Classify(const ModelInputs& in)
{
    return classesWith(in, NijboerValue(in.Last, in.BandageDm, in.BandageBr));
}

double MeanCoefficient(const ModelClasses& classes)
{
    const CoefficientSet& set = setOf(classes);
    double sum = 0.0;
    sum += pick(set.D0, classes.Tempcl);
    sum += pick(set.D1, classes.Geschwcl);
    sum += pick(set.D2, classes.Zswcl);
    sum += pick(set.D3, classes.Vostcl);
    sum += pick(set.D4, classes.Frequenzcl);
    sum += pick(set.D5, classes.Nijboercl);
    return sum / 6;
}

double RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5)
        return lower + 1;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1;
}

std::optional<int32_t> CompactionAfterPass(int32_t verdIn, const ModelClasses& classes, double factor)
{
    FloatingPointScope scope;
    const CoefficientSet& set = setOf(classes);
    const double b = MeanCoefficient(classes);
    const double s = set.SlopeBase * factor;
    const double c = set.Offset;
    if (!(s != 0.0) || !std::isfinite(s))
        return std::nullopt;
    const double x = (verdIn / 10.0 - c) / s;
    if (!std::isfinite(x))
        return std::nullopt;
    const double e = std::exp(x);
    if (!std::isfinite(e) || !(e + b > 0.0))
        return std::nullopt;
    const double y = (std::log(e + b) * s + c) * 10;
    if (!std::isfinite(y))
        return std::nullopt;
    const double rounded = RoundHalfEven(y);
    if (rounded < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

ModelClasses CompactionMemo::classify(const ModelInputs& in)
{
    const unsigned mode = extendedPrecisionMode();
    if (!mNijboerKnown || in.Last != mLast || in.BandageDm != mBandageDm || in.BandageBr != mBandageBr ||
        mode != mPrecisionMode) {
        mNijboer = NijboerValue(in.Last, in.BandageDm, in.BandageBr);
        mLast = in.Last;
        mBandageDm = in.BandageDm;
        mBandageBr = in.BandageBr;
        mPrecisionMode = mode;
        mNijboerKnown = true;
    }
    return classesWith(in, mNijboer);
}

bool CompactionMemo::compactionAfterPass(int32_t verdIn, const ModelClasses& classes, double factor,
                                         int32_t& out)
{
    // By its bits: a NaN factor (it fails every computation) would otherwise differ from itself each call.
    if (std::bit_cast<uint64_t>(factor) != std::bit_cast<uint64_t>(mFactor)) {
        mSlots = {};
        mFactor = factor;
    }
    const uint32_t key = coefficientKey(classes);
    // One set of classes owns 1031 slots in a row for degrees 0 to 1030.
    Slot& slot = mSlots[(static_cast<uint32_t>(verdIn) + key * 1031u) % SlotCount];
    if (slot.Key == key && slot.VerdIn == verdIn) {
        out = slot.Out;
        return true;
    }
    const auto computed = CompactionAfterPass(verdIn, classes, factor);
    if (!computed)
        return false;
    slot = {key, verdIn, *computed};
    out = *computed;
    return true;
}

} // namespace kvmod
