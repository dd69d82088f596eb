/*
 * Reads numbers and fixed text one after another from a Latin-1 copy of the input, with mPos as
 * the position that successive calls share. The scanning methods look ahead with a local position
 * and move mPos past a number or literal only once it has matched, so a caller can try something
 * else after a false. Integers go through scanMagnitude, which gives sign and 64-bit size apart;
 * scanUnsigned and then scanInt narrow that to 32 bits. Both public double readers end in the
 * private scanDouble. The free functions at the end use a scanner for a single number and refuse
 * infinity and NaN.
 */
#include "core/ScanText.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

ScanText::ScanText(QStringView text) : mText(text.toLatin1()) {}

void ScanText::skipSpace()
{
    while (mPos < mText.size() && (mText[mPos] == ' ' || (mText[mPos] >= '\t' && mText[mPos] <= '\r')))
        ++mPos;
}

bool ScanText::scanMagnitude(bool& negative, uint64_t& magnitude)
{
    skipSpace();
    qsizetype p = mPos;
    negative = false;
    if (p < mText.size() && (mText[p] == '+' || mText[p] == '-')) {
        negative = mText[p] == '-';
        ++p;
    }
    const qsizetype digits = p;
    uint64_t v = 0;
    bool saturated = false;
    while (p < mText.size() && mText[p] >= '0' && mText[p] <= '9') {
        const auto d = static_cast<uint64_t>(mText[p] - '0');
        // Tested before multiplying, so v itself cannot wrap: 18446744073709551615 still fits,
        // while a last digit of 6 sets the flag. The loop goes on, so that the whole digit run is
        // consumed.
        if (v > (std::numeric_limits<uint64_t>::max() - d) / 10)
            saturated = true;
        else
            v = v * 10 + d;
        ++p;
    }
    if (p == digits)
        return false;
    mPos = p;
    magnitude = saturated ? std::numeric_limits<uint64_t>::max() : v;
    return true;
}

bool ScanText::scanUnsigned(uint32_t& out)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!scanMagnitude(negative, magnitude))
        return false;
    // Negating in 64 bits and then keeping the low 32 makes "-1" come out as 4294967295, which
    // scanInt turns back into -1.
    const uint64_t value = negative ? 0 - magnitude : magnitude;
    out = static_cast<uint32_t>(value);
    return true;
}

bool ScanText::scanInt(int32_t& out)
{
    uint32_t value = 0;
    if (!scanUnsigned(value))
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ScanText::scanDouble(double& out)
{
    return scanDouble(out, false);
}

bool ScanText::scanWrittenDouble(double& out)
{
    return scanDouble(out, true);
}

bool ScanText::scanDouble(double& out, bool keepLargest)
{
    skipSpace();
    const char* begin = mText.constData() + mPos;
    const char* end = mText.constData() + mText.size();
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own here, so "+-1" is refused as scanf refuses it.
    if (p < end && (*p == '+' || *p == '-'))
        return false;
    double v = 0.0;
    // Takes "inf" and "nan" too. On result_out_of_range v stays untouched and res.ptr stands
    // behind the number, so the code below has to choose the value.
    const auto res = std::from_chars(p, end, v, std::chars_format::general);
    if (res.ec == std::errc::invalid_argument)
        return false;
    if (res.ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero, as strtod does. Which one is told by the power of ten
        // of the first significant digit, not by the exponent's sign alone ("0.000...1", "1000...e-5").
        const std::string_view number(p, static_cast<std::size_t>(res.ptr - p));
        const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
        // Without a point, find gives npos; the minimum then puts the point right behind the last
        // digit.
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t first = std::min(mantissa.find_first_not_of("0."), mantissa.size());
        int64_t power =
            first < point ? static_cast<int64_t>(point - first) - 1 : -static_cast<int64_t>(first - point);
        // "0.001e400" starts with power -3 and ends at 397, so it becomes infinity; "1000e-400"
        // goes from 3 to -397 and becomes zero.
        if (mantissa.size() + 1 < number.size()) {
            std::string_view exponent = number.substr(mantissa.size() + 1);
            const bool below = exponent.front() == '-';
            if (exponent.front() == '+' || exponent.front() == '-')
                exponent.remove_prefix(1);
            int64_t e = 0;
            // The cap keeps e * 10 from overflowing on a very long exponent and is still far
            // beyond any double's.
            for (const char c : exponent)
                e = std::min<int64_t>(e * 10 + (c - '0'), int64_t{1} << 40);
            power += below ? -e : e;
        }
        v = power < 0 ? 0.0 : std::numeric_limits<double>::infinity();
        // What we wrote of the largest double reads back as it: our 15 digits round it up past the range.
        long double wide = 0;
        if (keepLargest && power >= 0) {
            const auto longRes = std::from_chars(p, res.ptr, wide);
            if (longRes.ec == std::errc() && longRes.ptr == res.ptr && wide <= LargestWrittenDouble)
                v = std::numeric_limits<double>::max();
        }
    }
    // The sign was stepped over before converting, so the range checks above work on the magnitude
    // alone.
    out = negative ? -v : v;
    mPos += res.ptr - begin;
    return true;
}

bool ScanText::scanHex(uint32_t& out, int maxDigits)
{
    skipSpace();
    qsizetype p = mPos;
    uint32_t v = 0;
    int digits = 0;
    while (digits < maxDigits && p < mText.size()) {
        const char c = mText[p];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            break;
        // With maxDigits 2, "1A2B" gives 26 and leaves "2B" for the next call.
        v = v * 16 + static_cast<uint32_t>(d);
        ++digits;
        ++p;
    }
    if (digits == 0)
        return false;
    mPos = p;
    out = v;
    return true;
}

bool ScanText::literal(const char* text)
{
    // A partial match returns before mPos is written.
    qsizetype p = mPos;
    for (const char* c = text; *c; ++c, ++p) {
        if (p >= mText.size() || mText[p] != *c)
            return false;
    }
    mPos = p;
    return true;
}

std::optional<double> LeadingFiniteDouble(QStringView text)
{
    ScanText scan(text);
    double v = 0.0;
    if (!scan.scanDouble(v) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool LeadingFiniteDouble(QStringView text, double& out)
{
    const std::optional<double> v = LeadingFiniteDouble(text);
    if (v)
        out = *v;
    return v.has_value();
}

std::optional<double> TypedNumber(QStringView typed)
{
    QString t = typed.toString();
    // Every comma is replaced, so "1,5" gives 1.5, but "1,234.5" becomes "1.234.5" and gives
    // 1.234.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return LeadingFiniteDouble(t);
}
