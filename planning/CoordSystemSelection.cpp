/*
 * Keeps the four linked choices of continent, country, system and datum consistent over a list it
 * only refers to, so that list must outlive the selection. A choice resets the levels below it and
 * runs down a chain of fill methods, which clamp each index and end by refreshing the details of
 * the system. That last step also proposes a datum while AutoDatum is set. The results leave as
 * names for the rows, as optional numbers, or through TakeSelection into a KSN block.
 * ParseAreaText reads the area detail, and the fuzz entry drives all of this from raw bytes.
 */
#include "planning/CoordSystemSelection.h"

#include "core/ScanText.h"

#include <algorithm>

namespace {

// An empty list accepts no index, not even the 0 that clampTo returns for it.
template <typename T> bool within(int32_t index, const std::vector<T>& items)
{
    return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

// Also below: a settings file may hold a negative index, which would select nothing at all.
int32_t clampTo(int32_t index, std::size_t count)
{
    // With 3 entries, 7 becomes 2 and -4 becomes 0. With no entries the inner minimum is at most
    // -1 and the result is 0, which the callers' range checks then refuse.
    return std::max<int32_t>(0, std::min<int32_t>(index, static_cast<int32_t>(count) - 1));
}

} // namespace

const CoordContinent* CoordSystemSelection::continent() const
{
    return within(ContinentIndex, mList.Continents)
               ? &mList.Continents[static_cast<std::size_t>(ContinentIndex)]
               : nullptr;
}

const CoordCountry* CoordSystemSelection::country() const
{
    const CoordContinent* c = continent();
    return c && within(CountryIndex, c->Countries) ? &c->Countries[static_cast<std::size_t>(CountryIndex)]
                                                   : nullptr;
}

void CoordSystemSelection::Open()
{
    // The deeper indices mean nothing without their continent, so all four restart: index 9 of 5
    // continents leads to 0, not to the last one. AutoDatum is left alone, so a stored datum index
    // survives if it was not set.
    if (!within(ContinentIndex, mList.Continents))
        ContinentIndex = CountryIndex = SystemIndex = DatumIndex = 0;
    ContinentIndex = clampTo(ContinentIndex, mList.Continents.size());
    fillCountries();
}

// Each fill method clamps its own level and calls the next, so starting at any level brings
// everything below it into range.
void CoordSystemSelection::fillCountries()
{
    const CoordContinent* c = continent();
    if (!c)
        return;
    CountryIndex = clampTo(CountryIndex, c->Countries.size());
    fillSystemsAndDatums();
}

void CoordSystemSelection::fillSystemsAndDatums()
{
    const CoordCountry* c = country();
    if (!c)
        return;
    SystemIndex = clampTo(SystemIndex, c->SystemNumbers.size());
    DatumIndex = clampTo(DatumIndex, c->DatumNumbers.size());
    // Has to come after the clamping, because it reads SystemIndex and may replace DatumIndex with
    // the proposal.
    showSystemDetails();
}

void CoordSystemSelection::showSystemDetails()
{
    // Cleared first, so a return further down does not leave the details of the system shown
    // before.
    mAreaText.clear();
    mNotationText.clear();
    mDefaultDatumText.clear();
    const CoordCountry* c = country();
    if (!c || !within(SystemIndex, c->SystemNumbers))
        return;
    const CoordSystemEntry* s = mList.system(c->SystemNumbers[static_cast<std::size_t>(SystemIndex)]);
    if (!s)
        return;
    // The first datum of the file whose name begins with the default-datum text and ",".
    const QString prefix = s->DefaultDatum + QLatin1Char(',');
    // The comma in the prefix makes the whole first part of the name count: "ED50" finds "ED50,
    // Europe" but not "ED50A, Europe".
    const auto match = std::find_if(mList.Datums.begin(), mList.Datums.end(),
                                    [&prefix](const CoordDatum& d) { return d.Name.startsWith(prefix); });
    // Without a match the text is built from the system's own details; a system with "?" for both
    // gives "?, ?, ?".
    mDefaultDatumText = match != mList.Datums.end()
                            ? match->Name
                            : QStringLiteral("%1, ?, %2").arg(s->DefaultDatum, s->DefaultEllipsoid);
    if (AutoDatum) {
        const auto& numbers = c->DatumNumbers;
        // A datum can be in the file but not among the country's numbers. Its name is still shown
        // as the default, but the search ends at the end of the numbers: with 3 of them DatumIndex
        // becomes 3, so no datum counts as chosen.
        const auto at = match == mList.Datums.end()
                            ? numbers.end()
                            : std::find(numbers.begin(), numbers.end(), match->Number);
        DatumIndex = static_cast<int32_t>(at - numbers.begin()); // beyond the end when none
    }
    mAreaText = s->Area;
    mNotationText = s->Notation;
}

void CoordSystemSelection::ChooseContinent(int index)
{
    ContinentIndex = index;
    CountryIndex = SystemIndex = DatumIndex = 0;
    // Must be set before the fill, which reaches showSystemDetails and reads it there.
    AutoDatum = true;
    fillCountries();
}

void CoordSystemSelection::ChooseCountry(int index)
{
    CountryIndex = index;
    SystemIndex = DatumIndex = 0;
    AutoDatum = true;
    fillSystemsAndDatums();
}

void CoordSystemSelection::ChooseSystem(int index)
{
    SystemIndex = index;
    AutoDatum = true;
    showSystemDetails();
}

// The details depend on the system alone, so nothing is refreshed. The pick holds until a higher
// level is chosen, which sets AutoDatum again.
void CoordSystemSelection::ChooseDatum(int index)
{
    DatumIndex = index;
    AutoDatum = false;
}

QStringList CoordSystemSelection::ContinentNames() const
{
    QStringList names;
    for (const CoordContinent& c : mList.Continents)
        names << c.Name;
    return names;
}

QStringList CoordSystemSelection::CountryNames() const
{
    QStringList names;
    if (const CoordContinent* c = continent()) {
        for (const CoordCountry& country : c->Countries)
            names << country.Name;
    }
    return names;
}

// Gives exactly one name per number, with "?" for an unknown one, so that a row's position can
// serve as SystemIndex.
QStringList CoordSystemSelection::SystemNames() const
{
    QStringList names;
    if (const CoordCountry* c = country()) {
        for (const int32_t number : c->SystemNumbers) {
            const CoordSystemEntry* s = mList.system(number);
            names << (s ? s->Name : QStringLiteral("?"));
        }
    }
    return names;
}

QStringList CoordSystemSelection::DatumNames() const
{
    QStringList names;
    if (const CoordCountry* c = country()) {
        for (const int32_t number : c->DatumNumbers) {
            const CoordDatum* d = mList.datum(number);
            names << (d ? d->Name : QStringLiteral("?"));
        }
    }
    return names;
}

std::optional<int32_t> CoordSystemSelection::SystemNumber() const
{
    const CoordCountry* c = country();
    if (!c || !within(SystemIndex, c->SystemNumbers))
        return std::nullopt;
    return c->SystemNumbers[static_cast<std::size_t>(SystemIndex)];
}

// Empty when DatumIndex lies past the end, as a proposal without a match leaves it; TakeSelection
// relies on this to notice that case.
std::optional<int32_t> CoordSystemSelection::DatumNumber() const
{
    const CoordCountry* c = country();
    if (!c || !within(DatumIndex, c->DatumNumbers))
        return std::nullopt;
    return c->DatumNumbers[static_cast<std::size_t>(DatumIndex)];
}

// For "6 to 12 to 47 to 55 degrees" the loop reads 6, drops "to", reads 12, and so on, giving west
// 6, east 12, south 47, north 55. Parts are split at single blanks, so a doubled blank before a
// number makes blank 0 and the text is refused. A "?" from the list has no blank and gives nothing
// either.
std::optional<KsnGeoArea> ParseAreaText(const QString& text)
{
    QString rest = text.trimmed();
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return std::nullopt;
        ScanText number(QStringView(rest).left(blank));
        int32_t v = 0;
        if (blank == 0 || !number.scanInt(v))
            return std::nullopt;
        values[i] = v;
        rest = rest.mid(blank + 1);
        if (i < 3) {
            const qsizetype word = rest.indexOf(QLatin1Char(' '));
            if (word < 0)
                return std::nullopt;
            rest = rest.mid(word + 1);
        }
    }
    return KsnGeoArea{static_cast<double>(values[0]), static_cast<double>(values[1]),
                      static_cast<double>(values[2]), static_cast<double>(values[3])};
}

bool TakeSelection(const CoordSystemSelection& selection, KSN& ksn)
{
    // Works on a copy, so replacing a missing datum by the first one does not alter the caller's
    // selection.
    auto chosen = selection;
    if (!chosen.DatumNumber())
        chosen.DatumIndex = 0;
    const auto system = chosen.SystemNumber();
    const auto datum = chosen.DatumNumber();
    // Both numbers are checked before the first write, so a refusal leaves ksn as it was.
    if (!system || !datum)
        return false;
    ksn.ContinentIndex = chosen.ContinentIndex;
    ksn.CountryIndex = chosen.CountryIndex;
    ksn.SystemIndex = chosen.SystemIndex;
    ksn.DatumIndex = chosen.DatumIndex;
    ksn.SystemNumber = static_cast<uint16_t>(*system);
    ksn.DatumNumber = static_cast<uint16_t>(*datum);
    return true;
}

int FuzzCoordSystemList(const uint8_t* data, std::size_t size)
{
    const CoordSystemList list = CoordSystemList::FromFileBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    CoordSystemSelection selection(list);
    selection.Open();
    // Volatile, so that the compiler cannot drop the calls whose results are added to it.
    volatile qsizetype sink = 0;
    // At most a few entries of each level, so a long list does not make one input slow.
    const int continents = std::min(8, static_cast<int>(selection.ContinentNames().size()));
    for (int c = 0; c < continents; ++c) {
        // The limits allow at most 8 * 8 * 4 = 256 system choices per input.
        selection.ChooseContinent(c);
        const int countries = std::min(8, static_cast<int>(selection.CountryNames().size()));
        for (int n = 0; n < countries; ++n) {
            selection.ChooseCountry(n);
            const int systems = std::min(4, static_cast<int>(selection.SystemNames().size()));
            for (int s = 0; s < systems; ++s) {
                selection.ChooseSystem(s);
                sink = sink + selection.AreaText().size() + selection.DatumNames().size();
                if (ParseAreaText(selection.AreaText()))
                    sink = sink + 1;
                KSN ksn{};
                TakeSelection(selection, ksn);
            }
            // Picking the last datum also runs the path that turns the proposal off; the next
            // ChooseCountry turns it on again.
            selection.ChooseDatum(static_cast<int>(selection.DatumNames().size()) - 1);
        }
    }
    return 0;
}
