#include "texts/NonMetricUnits.h"

#include <charconv>
#include <cmath>
#include <string>

std::optional<double> LeadingNumber(const QString& text)
{
    const std::string bytes = text.toStdString();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own here, so "+-1" stays no number, as with scanf.
    if (p == end || *p == '+' || *p == '-')
        return std::nullopt;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::invalid_argument || stop == p)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return std::nan(""); // a number, but none a double can hold
    return negative ? -value : value;
}

std::optional<double> UnitFactorOfRow(const QString& text)
{
    const std::optional<double> value = LeadingNumber(text);
    if (!value || !std::isfinite(*value) || *value <= 0.0)
        return std::nullopt;
    return value;
}
