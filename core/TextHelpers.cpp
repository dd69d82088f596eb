/*
 * Converts between stored values and the text shown for them, with small helpers for colours,
 * legend classes, text fields and files. FormatDouble and ParseDialogNumber belong together: one
 * writes 15 digits, the other accepts them again even where they were rounded past the double
 * range. ParseDialogNumber and ParseDialogFloat share one template, in which only double has that
 * extra step. The shorter FormatPackedTime takes its offset from the global data block and leaves
 * the work to the longer one.
 */
#include "core/TextHelpers.h"

#include "core/GlobalDataBlock.h"
#include "core/ScanText.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

bool TextStartsWith(const QString& text, const QString& prefix)
{
    return text.size() >= prefix.size() && QStringView(text).left(prefix.size()) == prefix;
}

uint32_t ColorToArgb(uint32_t colour)
{
    // 0x00102030 has red 0x30, green 0x20 and blue 0x10 and becomes 0xFF302010.
    const uint32_t red = colour & 0xFFu;
    const uint32_t green = (colour >> 8) & 0xFFu;
    const uint32_t blue = (colour >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

QString EscapeControlChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // '%' is escaped as well, so that a '%' in the result always starts an escape; a comma
        // becomes %2C and a tab %09.
        if (u < 0x20 || u == u'%' || u == u',')
            out += QStringLiteral("%%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

int ValueToClassIndex(double min, double max, int n, double value)
{
    if (max == min)
        return 0;
    // Measured from the minimum, so that a value on a class edge (the maximum among them) is not rounded
    // into the class below.
    const double g = std::floor(n * (value - min) / (max - min)) + 1.0;
    if (!(g >= 1.0)) // also NaN
        return 0;
    // Compared as a double, so that a huge or infinite g never reaches the cast. With 0 to 10 in 5
    // classes, 4 gives g = 3 and stays, while 10 gives g = 6 and returns n + 1.
    if (g > n)
        return n + 1;
    return static_cast<int>(g);
}

int64_t RoundHalfAway(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
    // The constant is 2^63, the first double too large for int64_t; casting it would be undefined,
    // hence >= and not >.
    if (r >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

QString FormatDouble(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    return s.toUpper(); // "E" in exponent form, "INF" and "NAN" as the C format prints them
}

std::optional<double> FitsSinglePrecision(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    constexpr double roundsToLargest = largest + 0x1p103; // half a unit in the last place above it
    // A value exactly halfway would round to infinity in single precision, so it is refused too.
    // NaN fails the comparison and passes on.
    if (std::fabs(value) >= roundsToLargest)
        return std::nullopt;
    return std::isnan(value) ? value : std::clamp(value, -largest, largest);
}

namespace {

template <typename T> std::optional<T> parseDialogValue(const QString& text)
{
    const QByteArray digits = text.trimmed().toLatin1();
    const char* first = digits.constData();
    const char* last = first + digits.size();
    // from_chars accepts a minus but no plus, so a plus is stepped over here. "+-1" and a lone "+"
    // keep theirs and fail.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    T v = 0;
    auto res = std::from_chars(first, last, v);
    if constexpr (std::is_same_v<T, double>) {
        // The 15 digits the dialogs show round the largest doubles up past the range; such a text is the
        // largest double, so a dialog takes back what it showed.
        long double wide = 0;
        // Numbers too small for a double also report out of range; the lower bound keeps those
        // refused. The upper bound keeps "1.8E+308" refused.
        if (res.ec == std::errc::result_out_of_range && std::from_chars(first, last, wide).ptr == last &&
            std::fabs(wide) >= std::numeric_limits<double>::max() &&
            std::fabs(wide) <= LargestWrittenDouble) {
            v = wide < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
            res.ec = std::errc();
        }
    }
    // Anything left over, as in "1.5mm", is refused, and so are "inf" and "nan", which from_chars
    // accepts.
    if (digits.isEmpty() || res.ec != std::errc() || res.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> ParseDialogNumber(const QString& text)
{
    return parseDialogValue<double>(text);
}

std::optional<float> ParseDialogFloat(const QString& text)
{
    return parseDialogValue<float>(text);
}

QString FormatPackedTime(PackedTime t, bool toLocal, double localOffsetDays)
{
    // Two decimal digits per field, hundredths lowest and year highest: 24013112590350 reads as
    // 31.01.24;12:59:03.50. Adding 100 before the second remainder keeps a negative time's fields
    // within 0 to 99.
    auto part = [t](int64_t divisor) { return static_cast<unsigned>(((t / divisor) % 100 + 100) % 100); };
    unsigned cc = part(1), ss = part(100), mi = part(10000), hh = part(1000000), dd = part(100000000),
             mm = part(10000000000LL), yy = part(1000000000000LL);
    if (toLocal) {
        const platform::OleDateTime stamp(2000 + static_cast<int>(yy), static_cast<int>(mm),
                                          static_cast<int>(dd), static_cast<int>(hh), static_cast<int>(mi),
                                          static_cast<int>(ss));
        const platform::OleDateTime local = stamp + localOffsetDays;
        // Both dates must be valid before any field is replaced, so the output is never a mix of
        // stored and shifted parts.
        if (stamp.isValid() && local.isValid()) {
            yy = static_cast<unsigned>(local.year() % 100);
            mm = static_cast<unsigned>(local.month());
            dd = static_cast<unsigned>(local.day());
            hh = static_cast<unsigned>(local.hour());
            mi = static_cast<unsigned>(local.minute());
            ss = static_cast<unsigned>(local.second());
        }
    }
    return QString::asprintf("%02u.%02u.%02u;%02u:%02u:%02u.%02u", dd, mm, yy, hh, mi, ss, cc);
}

QString FormatPackedTime(PackedTime t, bool toLocal)
{
    return FormatPackedTime(t, toLocal, globalData().SettingSlots.doubleAt(ProjectSettings::LocalTimeOffset));
}

QString GetPipeField(const QString& text, int n)
{
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype bar = text.indexOf(QLatin1Char('|'), start);
        if (bar < 0)
            return {};
        start = bar + 1;
    }
    const qsizetype end = text.indexOf(QLatin1Char('|'), start);
    // The last part has no closing bar, and -1 takes the rest. In "a|b|c", n = 1 gives "b" and n =
    // 3 gives an empty text.
    return text.mid(start, end < 0 ? -1 : end - start);
}

void CreateFileIfMissing(const QString& path)
{
    QFile f(path);
    if (f.exists())
        return;
    // Opening creates the file. Append keeps the contents should another process create it after
    // the check, where WriteOnly alone would truncate it.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.close();
}
