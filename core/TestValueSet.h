#pragma once

#include <array>
#include <cstdint>

/** \brief One end of the value ranges the test mode draws its records from.
 *
 * Values in order: speed (km/h), compaction value, RMV, frequency (Hz),
 * amplitude (mm), temperature (degrees C), drum width (mm), X1, X2, X3, X4,
 * height above the geoid (m); then the simulated machine's index.
 */
struct TestValueSet
{
    std::array<double, 12> Values{};
    int32_t Machine = 0;

    bool operator==(const TestValueSet&) const = default;
};

/** \brief The minima the view starts with. */
inline TestValueSet DefaultTestMinimum()
{
    return {{2.5, 10.0, 2.5, 44.0, 2.1, 210.0, 1800.0, 4.1, 7.0, 15.0, 30.0, 380.0}, 0};
}

/** \brief The maxima the view starts with (the RMV range runs from 2.5 down to 2.2 as given). */
inline TestValueSet DefaultTestMaximum()
{
    return {{2.7, 11.0, 2.2, 45.0, 2.2, 220.0, 1800.0, 4.1, 7.0, 16.0, 31.0, 400.0}, 0};
}
