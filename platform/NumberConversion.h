#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace platform {

/** \brief Converts a floating value from a file or setting to an integer type without undefined behaviour.
 *
 * NaN gives `fallback`; values at or beyond the type's range give its
 * nearest bound; everything else is truncated toward zero, as a plain
 * conversion would.
 */
template <std::integral T> constexpr T clampToInteger(double value, T fallback = 0)
{
    if (std::isnan(value))
        return fallback;
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= low)
        return std::numeric_limits<T>::min();
    if (value >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

} // namespace platform
