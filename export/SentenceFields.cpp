/*
 * Turns record values into text fields and splits packed times, working from the arguments alone,
 * so the functions need no set-up or order of calls.
 */
#include "export/SentenceFields.h"

#include "core/MeasurementRecord.h"
#include "core/TextHelpers.h"

#include <charconv>

namespace SentenceFields {

PackedParts SplitPackedTime(int64_t time)
{
    // Negating as unsigned keeps the smallest int64_t defined, where a signed minus would
    // overflow.
    const uint64_t t = time < 0 ? 0 - static_cast<uint64_t>(time) : static_cast<uint64_t>(time);
    // For 2024031514305912 the divisor 10000 leaves 202403151430, whose last two digits are minute
    // 30; the year comes out as 24.
    auto part = [t](uint64_t divisor) { return static_cast<unsigned>((t / divisor) % 100); };
    PackedParts p;
    p.Centisecond = part(1);
    p.Second = part(100);
    p.Minute = part(10000);
    p.Hour = part(1000000);
    p.Day = part(100000000);
    p.Month = part(10000000000ULL);
    p.Year = part(1000000000000ULL);
    return p;
}

QString TwoDigits(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString Degrees(double value)
{
    return FormatDouble(value);
}

QString Fixed3(float value)
{
    // The largest float has 39 digits before the point, so sign, point and three decimals still
    // fit.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 3);
    if (res.ec != std::errc())
        return QStringLiteral("0.000");
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString Fixed(double value, int decimals)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // Many decimals on a huge value can outgrow the buffer; Qt then formats the number.
    if (res.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString Hex(uint32_t value, int width)
{
    // Qt writes hex digits in lower case, hence toUpper.
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

std::array<int16_t, 11> MeasuredValues(const MeasurementRecord& r)
{
    return {r.Geschwindigkeit,
            r.ZSW,
            r.RMV,
            r.Frequenz,
            r.Amplitude,
            r.Temperatur,
            r.Bandagenbreite,
            r.Texturtiefe,
            r.Texturtaldurchmesser,
            r.AkustischeDaempfung,
            r.AkustischeFrequenz};
}

} // namespace SentenceFields
