#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct MeasurementRecord;

/** \brief Field formatting shared by the online-export sentences and the CSV rows (C locale). */
namespace SentenceFields {

/** \brief The two-digit parts of a packed time YYYYMMDDhhmmsscc (year modulo 100). */
struct PackedParts
{
    unsigned Year = 0;
    unsigned Month = 0;
    unsigned Day = 0;
    unsigned Hour = 0;
    unsigned Minute = 0;
    unsigned Second = 0;
    unsigned Centisecond = 0;
};

/** \brief Splits a packed time into its two-digit parts; a negative time gives the parts of its magnitude. */
PackedParts SplitPackedTime(int64_t time);

/** \brief "%02u". */
QString TwoDigits(unsigned value);
/** \brief A position in degrees as "%.15G". */
QString Degrees(double value);
/** \brief "%.3f" of a float. */
QString Fixed3(float value);
/** \brief "%.<decimals>f" of a double in the C locale ("%f" is six decimals). */
QString Fixed(double value, int decimals);
/** \brief "%<width>X" with zeros in front ("%06X" of a colour, "%X" with width 0). */
QString Hex(uint32_t value, int width = 0);
/** \brief The eleven measured values of a record in record order. */
std::array<int16_t, 11> MeasuredValues(const MeasurementRecord& r);

} // namespace SentenceFields
