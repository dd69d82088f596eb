/*
 * Turns the project's four unit choices into flags and into abbreviations cut from the units
 * dialog's texts. DeriveUnitState clamps each choice, adds it to the metric entry's offset and
 * lets GetEinheitText pick the piece. The overloads taking a table leave locking to the caller;
 * the others hold the text lock while they read the current texts.
 */
#include "texts/UnitChoice.h"

#include "texts/DictionarySections.h"

#include <algorithm>
#include <mutex>

namespace {

uint8_t clampChoice(int32_t value)
{
    // The result is added to an entry offset, so it must be 0 or 1: a stored -3 becomes 0 and a 7
    // becomes 1.
    return static_cast<uint8_t>(std::clamp(value, 0, 1));
}

// Entry offsets within the units dialog's block: metric entry, US entry follows.
constexpr int kLength = 7;
constexpr int kSpeed = 9;
constexpr int kTemperature = 11;
constexpr int kWeight = 13;

} // namespace

QString GetEinheitText(const TextTable& texts, int n, int item, bool abbreviations)
{
    // The indexing below has no bounds check of its own, so n must be checked first.
    if (n < 0 || n >= sections::EinheitenDlg.count() || item < 0)
        return {};
    const QString entry = texts[TextEntry::EinheitenDlg + n];
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    QString part;
    if (abbreviations)
        part = bar < 0 ? QString() : entry.sliced(bar + 1);
    else
        part = bar < 0 ? entry : entry.first(bar);
    if (item == 0)
        return part;
    // Empty pieces are kept so that positions hold: in "km,,mm" item 3 is still "mm" and item 2 is
    // empty.
    const QStringList pieces = part.split(QLatin1Char(','), Qt::KeepEmptyParts);
    return item <= pieces.size() ? pieces[item - 1] : QString();
}

QString GetEinheitText(int n, int item, bool abbreviations)
{
    AppTexts& texts = appTexts();
    std::lock_guard g(texts.lock);
    return GetEinheitText(texts.CurrentTexts, n, item, abbreviations);
}

QString GetEinheitAuswahlText(const TextTable& texts, int n)
{
    return GetEinheitText(texts, n, 0, false) + QStringLiteral(" (") + GetEinheitText(texts, n, 0, true) +
           QLatin1Char(')');
}

UnitState DeriveUnitState(const UnitChoice& choice, const TextTable& texts)
{
    UnitState s;
    s.Flags.Length = clampChoice(choice[0]);
    s.Flags.Speed = clampChoice(choice[1]);
    s.Flags.Temperature = clampChoice(choice[2]);
    s.Flags.Weight = clampChoice(choice[3]);
    // A length choice of 1 gives offset 8, which is table entry 503 + 8 = 511.
    const int length = kLength + s.Flags.Length;
    s.Texts.LargeLength = GetEinheitText(texts, length, 1, true);
    s.Texts.MediumLength = GetEinheitText(texts, length, 2, true);
    s.Texts.SmallLength = GetEinheitText(texts, length, 3, true);
    s.Texts.Speed = GetEinheitText(texts, kSpeed + s.Flags.Speed, 1, true);
    s.Texts.Temperature = GetEinheitText(texts, kTemperature + s.Flags.Temperature, 1, true);
    s.Texts.Weight = GetEinheitText(texts, kWeight + s.Flags.Weight, 1, true);
    return s;
}

void SetEinheitenTexte(const UnitChoice& choice, UnitFlags& flags, UnitTexts& texts)
{
    AppTexts& app = appTexts();
    std::lock_guard g(app.lock);
    // Flags and texts are replaced under one lock, so a reader holding it never sees new flags
    // with old abbreviations.
    UnitState s = DeriveUnitState(choice, app.CurrentTexts);
    flags = s.Flags;
    texts = std::move(s.Texts);
}
