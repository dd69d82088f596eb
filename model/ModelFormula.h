#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kvmod {

/** \brief The inputs of one computing call, as the model record carries them (0.1 units, mm, kg). */
struct ModelInputs
{
    int32_t VerdIn = 0;
    int32_t Ue = 0;
    int32_t Temp = 0;
    int32_t Geschw = 0;
    int32_t Frequenz = 0;
    int32_t Vost = 0;
    int32_t Zsw = 0;
    int32_t Schicht = 0;
    int32_t BandageBr = 0;
    int32_t BandageDm = 0;
    int32_t Last = 0;
};

/** \brief The classes of one call and the nijboer value; the call log shows them all. */
struct ModelClasses
{
    int Uecl = 0;
    int Tempcl = 0;
    int Geschwcl = 0;
    int Frequenzcl = 0;
    int Vostcl = 0;
    int Zswcl = 0;
    int Schichtcl = 0;
    int Nijboercl = 0;
    double Nijboer = 0.0;
};

/** \brief Reads the inputs from a record of at least 16 fields. */
ModelInputs ReadModelInputs(const int32_t* record);

int ClassUe(int32_t ue);
int ClassTemp(int32_t temp);
int ClassGeschw(int32_t geschw);
int ClassFrequenz(int32_t frequenz);
int ClassVost(int32_t vost);
int ClassZsw(int32_t zsw);
int ClassSchicht(int32_t schicht);
/** \brief Class 1 below 0.23, else 2; the limit is 0.23 in extended precision, just under the double 0.23. */
int ClassNijboer(double nijboer);

/** \brief Axle load per drum diameter per drum width x 100, in extended precision; 0.2 without a drum size.
 */
double NijboerValue(int32_t last, int32_t bandageDm, int32_t bandageBr);

/** \brief Every class of one call. */
ModelClasses Classify(const ModelInputs& in);

/** \brief The mean b of the six coefficients the classes pick from the layer class's set. */
double MeanCoefficient(const ModelClasses& classes);

/** \brief The degree of compaction after the pass, in 0.1 %, or nothing when the computation fails.
 *
 * `factor` scales the slope. Fails on a non-finite intermediate or a result
 * outside the signed 32-bit range. Independent of the calling thread's
 * floating-point environment (exceptions masked, rounding to nearest, the
 * caller's environment restored).
 */
std::optional<int32_t> CompactionAfterPass(int32_t verdIn, const ModelClasses& classes, double factor);

/** \brief Computations remembered by their inputs.
 *
 * A result depends on the degree in, the coefficients the classes pick and
 * the factor alone; the nijboer value on the machine's load and drum and on
 * the extended precision's mode. One drum's records keep their machine and
 * classes for long stretches and bring degrees in from a narrow range, so
 * most calls repeat an earlier computation. Degrees 0 to 1030 of one set of
 * classes never displace each other. Not safe for calls from several threads
 * at once.
 */
class CompactionMemo
{
public:
    /** \brief As `Classify`. */
    ModelClasses classify(const ModelInputs& in);
    /** \brief As `CompactionAfterPass`: true with `out` set, or false when the computation fails (a failure
     * is not remembered). */
    bool compactionAfterPass(int32_t verdIn, const ModelClasses& classes, double factor, int32_t& out);

private:
    struct Slot
    {
        uint32_t Key = 0; //!< 0: empty
        int32_t VerdIn = 0;
        int32_t Out = 0;
    };
    static constexpr std::size_t SlotCount = 4096;
    std::array<Slot, SlotCount> mSlots{};
    double mFactor = 0.0;
    // The last nijboer value and what it came from.
    bool mNijboerKnown = false;
    int32_t mLast = 0;
    int32_t mBandageDm = 0;
    int32_t mBandageBr = 0;
    unsigned mPrecisionMode = 0;
    double mNijboer = 0.0;
};

/** \brief Rounds to the nearest integer, halves to the even neighbour, without the rounding mode. */
double RoundHalfEven(double value);

} // namespace kvmod
