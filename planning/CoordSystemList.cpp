/*
 * Finds the coordinate-system list file for the current language, reads it whole and turns its
 * text into a CoordSystemList that can be shown without special cases. The text is cut into four
 * marked sections and these into trimmed lines, from which small helpers pick a number or a value.
 * Systems and datums have to be read before the details and the countries, because those two look
 * numbers up in the arrays already filled. A last pass fills the gaps and sets Faulty, so even an
 * absent file gives a list with an entry on every level.
 */
#include "planning/CoordSystemList.h"

#include "core/ScanText.h"
#include "platform/DorvHome.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "texts/TextTable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// A list file is some 80 kB; anything far larger is not one.
constexpr qint64 MaxListBytes = 8 * 1024 * 1024;

const QString kQuestion = QStringLiteral("?");

// Both markers are searched from the start of the text, so the first occurrence of either counts.
// With a begin marker of 5 characters at 10 and the end marker at 40, the result is the 25
// characters from 15 on. A missing marker, or an end marker that starts before the begin marker is
// over, gives an empty section and so no lines.
QStringView body(QStringView text, QStringView begin, QStringView end)
{
    const qsizetype b = text.indexOf(begin);
    const qsizetype e = text.indexOf(end);
    if (b < 0 || e < 0 || b + begin.size() > e)
        return {};
    return text.mid(b + begin.size(), e - b - begin.size());
}

// Lines of a body: control characters before a line skipped, up to the next line end, trimmed. A line
// feed ends a line as a carriage return does: a list saved with LF line ends has no carriage return.
std::vector<QStringView> bodyLines(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype i = 0;
    while (i < text.size()) {
        // This also steps over the line end at which the previous round stopped, without which the
        // loop would not advance. Blank lines and leading tabs go the same way, so the first tab
        // valueOf finds comes after some text.
        while (i < text.size() && text[i].unicode() < 32)
            ++i;
        qsizetype end = i;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = text.mid(i, end - i).trimmed();
        if (!line.isEmpty())
            lines.push_back(line);
        i = end;
    }
    return lines;
}

// The text between the first tab and the first tab followed by "///:"; empty without that marker.
QString valueOf(QStringView line)
{
    // In "1", tab, "Gauss", tab, "///:" the tabs stand at 1 and 7, so the 5 characters from 2 on
    // are taken. If the first tab is itself the one before the marker, both positions are equal
    // and there is no value. The result is a copy, so the list does not depend on the text staying
    // alive.
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    const qsizetype end = line.indexOf(QStringLiteral("\t///:"));
    if (tab < 0 || end <= tab)
        return {};
    return line.mid(tab + 1, end - tab - 1).toString();
}

bool startsWithDigit(QStringView line)
{
    return !line.isEmpty() && line[0] >= QLatin1Char('0') && line[0] <= QLatin1Char('9');
}

std::optional<int32_t> leadingNumber(QStringView line)
{
    ScanText scan(line);
    uint32_t value = 0;
    if (!scan.scanUnsigned(value))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Works from the top level down, so an entry added here is completed by the steps after it: an
// empty list gets a continent "?", that gets a country "?", and that gets system 1 and datum 1.
// The added system and datum carry the number 1 so that these references find them.
void repair(CoordSystemList& list)
{
    const auto fill = [&list](QString& text) {
        if (text.isEmpty()) {
            text = kQuestion;
            list.Faulty = true;
        }
    };
    if (list.Systems.empty()) {
        list.Systems.push_back({1, kQuestion, kQuestion, kQuestion, kQuestion, kQuestion});
        list.Faulty = true;
    }
    for (CoordSystemEntry& s : list.Systems) {
        for (QString* text : {&s.Name, &s.Area, &s.Notation, &s.DefaultDatum, &s.DefaultEllipsoid})
            fill(*text);
    }
    if (list.Datums.empty()) {
        list.Datums.push_back({1, kQuestion});
        list.Faulty = true;
    }
    for (CoordDatum& d : list.Datums)
        fill(d.Name);
    if (list.Continents.empty()) {
        list.Continents.push_back({kQuestion, {}});
        list.Faulty = true;
    }
    for (CoordContinent& c : list.Continents) {
        fill(c.Name);
        if (c.Countries.empty()) {
            c.Countries.push_back({kQuestion, {}, {}});
            list.Faulty = true;
        }
        // Country names need no check, because readCountries stores none that is empty.
        for (CoordCountry& country : c.Countries) {
            if (country.SystemNumbers.empty()) {
                country.SystemNumbers.push_back(1);
                list.Faulty = true;
            }
            if (country.DatumNumbers.empty()) {
                country.DatumNumbers.push_back(1);
                list.Faulty = true;
            }
        }
    }
}

// Lines without a number or a value are dropped without setting Faulty. The four detail texts stay
// empty until readDetails; those it does not supply become "?" in repair. Of two systems with the
// same number both are kept, but lookups and details reach only the first, so the second ends up
// with "?" details and makes the list faulty.
void readSystems(CoordSystemList& list, QStringView text)
{
    for (QStringView line : bodyLines(body(text, u"<Liste der Koordinatensysteme - Anfang>",
                                           u"<Liste der Koordinatensysteme - Ende>"))) {
        const auto number = leadingNumber(line);
        const QString name = valueOf(line);
        if (number && !name.isEmpty())
            list.Systems.push_back({*number, name, {}, {}, {}, {}});
    }
}

void readDatums(CoordSystemList& list, QStringView text)
{
    for (QStringView line :
         bodyLines(body(text, u"<Liste der Bezugssysteme - Anfang>", u"<Liste der Bezugssysteme - Ende>"))) {
        const auto number = leadingNumber(line);
        const QString name = valueOf(line);
        if (number && !name.isEmpty())
            list.Datums.push_back({*number, name});
    }
}

void readDetails(CoordSystemList& list, QStringView text)
{
    // A pointer is enough here, because Systems does not grow while the details are read.
    CoordSystemEntry* current = nullptr;
    for (QStringView line : bodyLines(body(text, u"<Standardwerte der Koordinatensysteme - Anfang>",
                                           u"<Standardwerte der Koordinatensysteme - Ende>"))) {
        if (startsWithDigit(line)) {
            const auto number = leadingNumber(line);
            // Cleared before the search, so the detail lines below an unknown number are skipped
            // and not written to the system before it.
            current = nullptr;
            for (CoordSystemEntry& s : list.Systems) {
                if (number && s.Number == *number) {
                    current = &s;
                    break;
                }
            }
            continue;
        }
        const QString value = valueOf(line);
        if (!current || value.isEmpty())
            continue;
        if (line.startsWith(u"Bereich (L / B):"))
            current->Area = value;
        else if (line.startsWith(u"Notation (E / N):"))
            current->Notation = value;
        else if (line.startsWith(u"Standard-BezSys:"))
            current->DefaultDatum = value;
        else if (line.startsWith(u"Standard-Ellipsoid:"))
            current->DefaultEllipsoid = value;
    }
}

void readCountries(CoordSystemList& list, QStringView text)
{
    enum class Mode
    {
        None,
        Systems,
        Datums
    } mode = Mode::None;
    // Indices, not pointers: the arrays grow while they are read.
    int continent = -1;
    // Kept apart from the current continent, because a continent line without a name sets that to
    // -1 while the country, and the place where it is stored, remain in use.
    int continentOfCountry = -1;
    int country = -1;
    for (QStringView line :
         bodyLines(body(text, u"<Systeme nach Länder - Anfang>", u"<Systeme nach Länder - Ende>"))) {
        if (startsWithDigit(line)) {
            const auto number = leadingNumber(line);
            if (!number || country < 0 || mode == Mode::None)
                continue;
            // The country is looked up anew for each number line, since a push_back on either
            // array may have moved it.
            CoordCountry& c = list.Continents[static_cast<std::size_t>(continentOfCountry)]
                                  .Countries[static_cast<std::size_t>(country)];
            // Numbers that no entry of the list has are dropped here, so a country can end up
            // without numbers and get the number 1 in repair.
            if (mode == Mode::Systems && list.system(*number))
                c.SystemNumbers.push_back(*number);
            else if (mode == Mode::Datums && list.datum(*number))
                c.DatumNumbers.push_back(*number);
        } else if (line.startsWith(u"Kontinent:")) {
            continent = -1; // the current country stays
            mode = Mode::None;
            const QString name = valueOf(line);
            if (!name.isEmpty()) {
                list.Continents.push_back({name, {}});
                continent = static_cast<int>(list.Continents.size()) - 1;
            }
        } else if (line.startsWith(u"Land:")) {
            // Cleared even when the new country is not accepted, so the numbers below a nameless
            // country, or one without a continent, are ignored and not added to the country before
            // it.
            country = -1;
            mode = Mode::None;
            const QString name = valueOf(line);
            if (!name.isEmpty() && continent >= 0) {
                auto& countries = list.Continents[static_cast<std::size_t>(continent)].Countries;
                countries.push_back({name, {}, {}});
                country = static_cast<int>(countries.size()) - 1;
                continentOfCountry = continent;
            }
        } else if (line.startsWith(u"Koordinatensysteme:")) {
            mode = Mode::Systems;
        } else if (line.startsWith(u"Bezugssysteme:")) {
            mode = Mode::Datums;
        }
    }
}

} // namespace

const CoordSystemEntry* CoordSystemList::system(int32_t number) const
{
    const auto it =
        std::find_if(Systems.begin(), Systems.end(), [number](const auto& s) { return s.Number == number; });
    return it == Systems.end() ? nullptr : &*it;
}

const CoordDatum* CoordSystemList::datum(int32_t number) const
{
    const auto it =
        std::find_if(Datums.begin(), Datums.end(), [number](const auto& d) { return d.Number == number; });
    return it == Datums.end() ? nullptr : &*it;
}

// The order matters: readDetails and readCountries search the arrays filled by the first two
// calls, and repair may only judge what is missing once all four sections are read.
CoordSystemList CoordSystemList::Parse(QStringView text)
{
    CoordSystemList list;
    readSystems(list, text);
    readDatums(list, text);
    readDetails(list, text);
    readCountries(list, text);
    repair(list);
    return list;
}

// The skip is limited to the size because sliced must not start beyond the end; a file of one byte
// is cut at 1 and leaves an empty text.
CoordSystemList CoordSystemList::FromFileBytes(const QByteArray& bytes)
{
    // The first two bytes are the byte-order mark; they are skipped without a look.
    return Parse(platform::fromUtf16Le(QByteArrayView(bytes).sliced(std::min<qsizetype>(2, bytes.size()))));
}

QString CoordSystemListFileName(const QString& languageName)
{
    return languageName == QStringLiteral("Deutsch") ? QStringLiteral("Koordinatensysteme_Deutsch.lst")
                                                     : QStringLiteral("Koordinatensysteme_Default.lst");
}

CoordSystemList LoadCoordinateSystemList()
{
    const QString name = CoordSystemListFileName(appTexts().current(TextEntry::LanguageName));
    const QString folder =
        platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("Dictionary"));
    // The name is appended directly, so the setting has to end with its own separator.
    QString path = folder + name;
    // Only a missing file leads to the program's folder; one that exists but cannot be read ends
    // in the faulty list below.
    if (!QFileInfo(path).isFile())
        path = QDir(platform::programFolder()).filePath(name);
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes, MaxListBytes)) {
        // Parsing an empty text lets repair build the "?" entries, so callers get the same shape
        // of list as from a file.
        CoordSystemList missing = CoordSystemList::Parse({});
        missing.Faulty = true;
        return missing;
    }
    return CoordSystemList::FromFileBytes(bytes);
}

QString CoordSystemListFaultMessage()
{
    return QStringLiteral("Fehler beim Laden der Liste der Koordinatensysteme.");
}
