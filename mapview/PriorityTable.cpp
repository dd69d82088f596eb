/*
 * Rates how urgently a cell needs more rolling, by multiplying three step factors and comparing
 * the product with class limits. The factors and limits live in a table that is written to the
 * profile as one line of numbers, with the class names in a second entry. Loading starts from the
 * defaults and replaces them only when the whole line parses.
 */
#include "mapview/PriorityTable.h"

#include "platform/Profile.h"

#include <QStringList>

#include <charconv>

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kNumbersEntry = QStringLiteral("Prioritaetstabelle");
const QString kNamesEntry = QStringLiteral("Prioritaetsklassen");

// Thresholds must ascend. The first one above the value picks the factor, so a value equal to a
// threshold already belongs to the next step, and the last factor takes the rest. With the
// defaults, temperature 1250 is first below 1400 and gets factor 2.
template <std::size_t N>
int32_t factorOf(int value, const std::array<int32_t, N - 1>& thresholds,
                 const std::array<int32_t, N>& factors)
{
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (value < thresholds[i])
            return factors[i];
    return factors[N - 1];
}

} // namespace

PriorityTable PriorityTable::defaults()
{
    PriorityTable t;
    // Below 80 C no more rolling; just above it the window closes fastest.
    t.TemperatureThresholds = {800, 1000, 1200, 1400, 1600};
    // A factor of 0 makes the whole product 0, which is below the first limit whatever the other
    // two say.
    t.TemperatureFactors = {0, 4, 3, 2, 2, 1};
    t.PassThresholds = {1, 2, 4, 6, 8};
    t.PassFactors = {4, 4, 3, 2, 1, 1};
    // From 100.0 % on the cell is done.
    t.CompactionThresholds = {940, 960, 980, 1000, 1030};
    t.CompactionFactors = {4, 3, 2, 1, 0, 0};
    // Limits are exclusive upper bounds. Temperature 1250, 3 passes and compaction 950 give 2 x 3
    // x 3 = 18, which is below 24 and so class 3.
    t.ClassLimits = {1, 8, 24};
    return t;
}

QString PriorityTable::numbersText() const
{
    QStringList parts;
    auto add = [&parts](const auto& values) {
        for (const int32_t v : values)
            parts << QString::number(v);
    };
    // This order is the stored format; fromNumbersText must take the arrays in the same one.
    add(TemperatureThresholds);
    add(TemperatureFactors);
    add(PassThresholds);
    add(PassFactors);
    add(CompactionThresholds);
    add(CompactionFactors);
    add(ClassLimits);
    return parts.join(QLatin1Char(';'));
}

std::optional<PriorityTable> PriorityTable::fromNumbersText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    // An empty text splits into one part and a trailing semicolon makes 37, so both are refused.
    if (parts.size() != 36)
        return std::nullopt;
    std::array<int32_t, 36> numbers{};
    for (int i = 0; i < 36; ++i) {
        const QByteArray digits = parts[i].trimmed().toLatin1();
        const char* first = digits.constData();
        const char* last = first + digits.size();
        int32_t v = 0;
        const auto res = std::from_chars(first, last, v);
        // The end pointer check refuses trailing characters such as "12a"; the error code covers
        // numbers beyond 32 bits.
        if (digits.isEmpty() || res.ec != std::errc() || res.ptr != last)
            return std::nullopt;
        numbers[static_cast<std::size_t>(i)] = v;
    }
    PriorityTable t;
    std::size_t k = 0;
    auto take = [&numbers, &k](auto& values) {
        for (auto& v : values)
            v = numbers[k++];
    };
    take(t.TemperatureThresholds);
    take(t.TemperatureFactors);
    take(t.PassThresholds);
    take(t.PassFactors);
    take(t.CompactionThresholds);
    take(t.CompactionFactors);
    take(t.ClassLimits);
    return t;
}

PriorityTable PriorityTable::load()
{
    PriorityTable t = defaults();
    const QString numbers = platform::Profile::getString(kSection, kNumbersEntry);
    // This overwrites the whole table, names included, so the names have to be read afterwards.
    if (auto read = fromNumbersText(numbers))
        t = *read;
    const QStringList names = platform::Profile::getString(kSection, kNamesEntry).split(QLatin1Char('\t'));
    // Names count only as a complete set of four; otherwise they stay empty, without affecting the
    // numbers.
    if (names.size() == 4)
        for (std::size_t i = 0; i < 4; ++i)
            t.ClassNames[i] = names[static_cast<qsizetype>(i)];
    return t;
}

bool PriorityTable::save() const
{
    const QString names = QStringList(ClassNames.begin(), ClassNames.end()).join(QLatin1Char('\t'));
    // If the numbers are refused, the names are not attempted.
    return platform::Profile::writeString(kSection, kNumbersEntry, numbersText()) &&
           platform::Profile::writeString(kSection, kNamesEntry, names);
}

int PriorityClass(const PriorityTable& table, int temperature, int passes, int compaction)
{
    const double fT = factorOf<6>(temperature, table.TemperatureThresholds, table.TemperatureFactors);
    const double fP = factorOf<6>(passes, table.PassThresholds, table.PassFactors);
    const double fC = factorOf<6>(compaction, table.CompactionThresholds, table.CompactionFactors);
    // Three 32-bit factors from the profile overflow even 64 bits. A double is exact up to 2^53 and, beyond,
    // still far from any 32-bit class limit.
    const double d = fT * fP * fC;
    if (d < table.ClassLimits[0])
        return 1;
    if (d < table.ClassLimits[1])
        return 2;
    if (d < table.ClassLimits[2])
        return 3;
    return 4;
}
