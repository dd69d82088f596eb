#pragma once

#include <QString>

#include <array>
#include <cstdint>

/** \brief Unit system per quantity, each the project's choice clamped to 0 (metric) or 1 (US customary). */
struct UnitFlags
{
    uint8_t Length = 0;
    uint8_t Speed = 0;
    uint8_t Temperature = 0;
    uint8_t Weight = 0;
};

/** \brief Unit abbreviations in the current language. */
struct UnitTexts
{
    QString LargeLength;  //!< "km" or "mile"
    QString MediumLength; //!< "m" or "ft"
    QString SmallLength;  //!< "mm" or "in"
    QString Speed;        //!< "km/h" or "mph"
    QString Temperature;  //!< degrees C or F
    QString Weight;       //!< "kg" or "lb"
};

//! Conversion factors for display; stored values stay metric.
namespace UnitFactor {
constexpr double MillimetresPerInch = 25.4;
constexpr double MetresPerFoot = 0.3048;
constexpr double KmhPerMph = 1.609344;
} // namespace UnitFactor
