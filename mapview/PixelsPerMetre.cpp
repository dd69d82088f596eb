/*
 * Reads, derives and writes a display scale kept as a whole number of pixels per metre.
 */
#include "mapview/PixelsPerMetre.h"

#include <charconv>
#include <cmath>
#include <cstdint>

std::optional<double> ParsePixelsPerMetre(QStringView stored)
{
    const QByteArray text = stored.toString().trimmed().toLatin1();
    const char* begin = text.constData();
    const char* end = begin + text.size();
    // from_chars accepts no plus sign, so one is stepped over first.
    if (begin != end && *begin == '+')
        ++begin;
    uint32_t value = 0;
    const auto res = std::from_chars(begin, end, value);
    // A number beyond 32 bits ends here through res.ec.
    if (res.ec != std::errc() || res.ptr == begin || value == 0)
        return std::nullopt;
    return static_cast<double>(value);
}

double PixelsPerMetreFromDpi(double dotsPerInch)
{
    if (!(std::isfinite(dotsPerInch) && dotsPerInch > 0.0))
        dotsPerInch = 96.0;
    // An inch is 0.0254 m: 96 dpi gives 3779.53, so 3780.
    return std::round(dotsPerInch / 0.0254);
}

QString FormatPixelsPerMetre(double pixelsPerMetre)
{
    return QString::number(static_cast<uint32_t>(std::clamp(std::round(pixelsPerMetre), 0.0, 4294967295.0)));
}
