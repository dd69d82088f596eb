#pragma once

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

/** \brief Rounds to the nearest integer, halves to the even neighbour, without the rounding mode. */
double RoundHalfEven(double value);

} // namespace kvmod
