// The coordinate-system list files shipped beside the program: readable by
// the list grammar without repairs, the default indices on the geographic
// system, and every system what the library offers.
#include "GeoDllTestSupport.h"
#include "platform/geodll/CoordSystemTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Parses the shipped coordinate-system lists into a CoordList and holds the result against the
// tables and transformations of the geodetic library. readList loads a file and parseList cuts it
// into four marked sections, with body, bodyLines, valueOf and leadingNumber doing the text work.
// Systems and datums are read first, because the later sections look their numbers up there. The
// parameterised tests run once for each of the two language files, and the last test compares the
// two files with each other.
struct ListSystem
{
    int Number = 0;
    QString Name, Area, Notation, DefaultDatum, DefaultEllipsoid;
};

struct ListCountry
{
    QString Name;
    // Both lists keep the order of the file. The order matters, because a test below picks entries
    // by position.
    std::vector<int> Systems;
    std::vector<int> Datums;
};

struct ListContinent
{
    QString Name;
    std::vector<ListCountry> Countries;
};

struct CoordList
{
    std::vector<ListSystem> Systems;
    // Kept in file order and not sorted by number, since the proposed datum is the first one whose
    // name matches.
    std::vector<std::pair<int, QString>> Datums;
    std::vector<ListContinent> Continents;

    // Gives the first entry with this number, or null if there is none. The pointer goes into
    // Systems and is valid only until that vector grows.
    ListSystem* system(int number)
    {
        for (auto& s : Systems) {
            if (s.Number == number)
                return &s;
        }
        return nullptr;
    }
    bool hasDatum(int number) const
    {
        return std::any_of(Datums.begin(), Datums.end(),
                           [number](const auto& d) { return d.first == number; });
    }
};

// Cuts out the text between the first occurrence of each marker. With a 3-character begin marker
// at 0 and the end marker at 10 it returns the 7 characters from 3 on. A missing marker, or an end
// that comes before the begin marker is over, gives an empty text, so the section counts as having
// no lines.
QString body(const QString& text, const QString& begin, const QString& end)
{
    const int b = text.indexOf(begin);
    const int e = text.indexOf(end);
    if (b < 0 || e < 0 || b + begin.size() > e)
        return {};
    return text.mid(b + begin.size(), e - b - begin.size());
}

QStringList bodyLines(const QString& body)
{
    QStringList lines;
    // Splitting at CR leaves the LF at the head of the next piece, where the loop below skips it.
    for (const QString& raw : body.split(QLatin1Char('\r'))) {
        int i = 0;
        // Skips leading control characters, including those that trimmed would leave because they
        // are not white space. Lines indented with tabs therefore begin with their number or
        // keyword.
        while (i < raw.size() && raw[i].unicode() < 32)
            ++i;
        const QString line = raw.mid(i).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The value stands between the first tab and the closing "\t///:". In "12\tWGS84\t///:" the tab is
// at 2 and the end at 8, so 5 characters from 3 on are taken. Without a closing mark, end is -1
// and the result is empty; it is also empty when the first tab already belongs to the mark.
QString valueOf(const QString& line)
{
    const int tab = line.indexOf(QLatin1Char('\t'));
    const int end = line.indexOf(QStringLiteral("\t///:"));
    if (tab < 0 || end < tab)
        return {};
    return line.mid(tab + 1, end - tab - 1);
}

bool startsWithDigit(const QString& line)
{
    return !line.isEmpty() && line[0].isDigit();
}

// Reads the digits up to the first other character. A line without leading digits gives 0, so
// callers ask startsWithDigit first.
int leadingNumber(const QString& line)
{
    int i = 0;
    while (i < line.size() && line[i].isDigit())
        ++i;
    return line.left(i).toInt();
}

// The list grammar of the coordinate-system dialog.
CoordList parseList(const QByteArray& bytes)
{
    // Drops the byte order mark. fromUtf16 then takes the units in the host's byte order, which
    // fits these files on a little-endian machine.
    const QByteArray payload = bytes.mid(2);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(payload.constData()), payload.size() / 2);
    CoordList list;
    for (const QString& line : bodyLines(body(text, QStringLiteral("<Liste der Koordinatensysteme - Anfang>"),
                                              QStringLiteral("<Liste der Koordinatensysteme - Ende>")))) {
        const QString name = valueOf(line);
        // Lines without a number or without a closed value are skipped. The four texts left empty
        // here are filled from the section of default values.
        if (startsWithDigit(line) && !name.isEmpty())
            list.Systems.push_back({leadingNumber(line), name, {}, {}, {}, {}});
    }
    for (const QString& line : bodyLines(body(text, QStringLiteral("<Liste der Bezugssysteme - Anfang>"),
                                              QStringLiteral("<Liste der Bezugssysteme - Ende>")))) {
        const QString name = valueOf(line);
        if (startsWithDigit(line) && !name.isEmpty())
            list.Datums.emplace_back(leadingNumber(line), name);
    }
    // Points into list.Systems, which no longer grows at this stage, so the pointer stays good. An
    // unknown number sets it to null, and the detail lines that follow are then ignored until the
    // next known number.
    ListSystem* current = nullptr;
    for (const QString& line :
         bodyLines(body(text, QStringLiteral("<Standardwerte der Koordinatensysteme - Anfang>"),
                        QStringLiteral("<Standardwerte der Koordinatensysteme - Ende>")))) {
        if (startsWithDigit(line))
            current = list.system(leadingNumber(line));
        else if (current && line.startsWith(QStringLiteral("Bereich (L / B):")))
            current->Area = valueOf(line);
        else if (current && line.startsWith(QStringLiteral("Notation (E / N):")))
            current->Notation = valueOf(line);
        else if (current && line.startsWith(QStringLiteral("Standard-BezSys:")))
            current->DefaultDatum = valueOf(line);
        else if (current && line.startsWith(QStringLiteral("Standard-Ellipsoid:")))
            current->DefaultEllipsoid = valueOf(line);
    }
    // Both pointers lead to the last element of a vector and are taken anew after each push_back,
    // which may move the elements.
    ListContinent* continent = nullptr;
    ListCountry* country = nullptr;
    enum
    {
        None,
        SystemNumbers,
        DatumNumbers
    } mode = None;
    for (const QString& line : bodyLines(body(text, QString::fromUtf8("<Systeme nach Länder - Anfang>"),
                                              QString::fromUtf8("<Systeme nach Länder - Ende>")))) {
        if (startsWithDigit(line)) {
            const int n = leadingNumber(line);
            // A number counts only under a heading that set the mode, and only if the first two
            // sections list it. Other numbers are dropped without a message, so the tests see them
            // as missing entries.
            if (country && mode == SystemNumbers && list.system(n))
                country->Systems.push_back(n);
            else if (country && mode == DatumNumbers && list.hasDatum(n))
                country->Datums.push_back(n);
        } else if (line.startsWith(QStringLiteral("Kontinent:"))) {
            // A continent line without a value leaves this null, and the countries below it are
            // skipped until a named continent follows.
            continent = nullptr;
            mode = None;
            if (!valueOf(line).isEmpty()) {
                list.Continents.push_back({valueOf(line), {}});
                continent = &list.Continents.back();
            }
        } else if (line.startsWith(QStringLiteral("Land:"))) {
            country = nullptr;
            mode = None;
            if (continent && !valueOf(line).isEmpty()) {
                continent->Countries.push_back({valueOf(line), {}, {}});
                country = &continent->Countries.back();
            }
        } else if (line.startsWith(QStringLiteral("Koordinatensysteme:"))) {
            // The mode lasts over the number lines that follow, until the next heading, country or
            // continent changes it.
            mode = SystemNumbers;
        } else if (line.startsWith(QStringLiteral("Bezugssysteme:"))) {
            mode = DatumNumbers;
        }
    }
    return list;
}

// The dialog's reading of an area text: number, word, number, word, number, word, number, blank, more.
std::optional<geodll::GeoArea> parseArea(QString text)
{
    // Trimming first means that a text ending with the fourth number has no blank behind it and is
    // refused; something has to follow that number.
    text = text.trimmed();
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        // In "6 a 12 b 47 c 56 d" the first pass takes 6 and then drops the word a, the next ones
        // do the same with 12 and 47, and the last takes 56 and leaves d unread. A missing blank
        // or a part that is not a whole number ends the parse without a result.
        const int blank = text.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return std::nullopt;
        bool ok = false;
        values[i] = text.left(blank).toInt(&ok);
        if (!ok)
            return std::nullopt;
        text = text.mid(blank + 1);
        if (i < 3) {
            const int next = text.indexOf(QLatin1Char(' '));
            if (next < 0)
                return std::nullopt;
            text = text.mid(next + 1);
        }
    }
    return geodll::GeoArea{values[0], values[1], values[2], values[3]};
}

// A file that cannot be opened or lacks the FF FE mark gives an empty list, which the size
// assertions in the tests turn into a failure.
CoordList readList(const char* name)
{
    QFile file(geodlltest::binFolder() + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xFF\xFE"))
        return {};
    return parseList(bytes);
}

class CoordSystemListTest : public testing::TestWithParam<const char*>
{
};

TEST_P(CoordSystemListTest, ReadsWithoutRepairs)
{
    CoordList list = readList(GetParam());
    ASSERT_FALSE(list.Systems.empty());
    ASSERT_FALSE(list.Datums.empty());
    ASSERT_FALSE(list.Continents.empty());
    // Area, notation and the two defaults come from a different section than the name, so a system
    // missing there shows up here with empty texts. EXPECT lets the loop go on and report further
    // systems.
    for (const ListSystem& s : list.Systems) {
        SCOPED_TRACE(s.Number);
        EXPECT_FALSE(s.Name.isEmpty());
        EXPECT_FALSE(s.Area.isEmpty());
        EXPECT_FALSE(s.Notation.isEmpty());
        EXPECT_FALSE(s.DefaultDatum.isEmpty());
        EXPECT_FALSE(s.DefaultEllipsoid.isEmpty());
    }
    for (const ListContinent& c : list.Continents) {
        SCOPED_TRACE(c.Name.toStdString());
        ASSERT_FALSE(c.Countries.empty());
        for (const ListCountry& country : c.Countries) {
            SCOPED_TRACE(country.Name.toStdString());
            // Also fails for a country that names nothing but unlisted numbers, since the parser
            // has dropped those.
            EXPECT_FALSE(country.Systems.empty());
            EXPECT_FALSE(country.Datums.empty());
        }
    }
}

TEST_P(CoordSystemListTest, DefaultIndicesLandOnTheGeographicSystem)
{
    CoordList list = readList(GetParam());
    // Positions count from 0: the eighth continent, its first country, and there the 13th system
    // and the first datum. Inserting or moving entries ahead of them in a list file breaks this
    // test.
    ASSERT_GT(list.Continents.size(), 7u);
    const ListCountry& world = list.Continents[7].Countries.at(0);
    ASSERT_GT(world.Systems.size(), 12u);
    EXPECT_EQ(world.Systems[12], geodll::GeographicSystem);
    EXPECT_EQ(world.Datums.at(0), geodll::Wgs84Datum);
}

TEST_P(CoordSystemListTest, NamesExactlyTheLibrarysSystemsAndDatumsWithItsAreas)
{
    CoordList list = readList(GetParam());
    std::vector<uint16_t> systems;
    for (const ListSystem& s : list.Systems) {
        systems.push_back(static_cast<uint16_t>(s.Number));
        SCOPED_TRACE(testing::Message() << s.Number << " " << s.Area.toStdString());
        const auto area = parseArea(s.Area);
        const auto expected = geodll::SystemArea(static_cast<uint16_t>(s.Number));
        // Both results are optional, so these assertions have to come before the fields are read.
        ASSERT_TRUE(area);
        ASSERT_TRUE(expected);
        EXPECT_EQ(area->West, expected->West);
        EXPECT_EQ(area->East, expected->East);
        EXPECT_EQ(area->South, expected->South);
        EXPECT_EQ(area->North, expected->North);
    }
    // The file's order does not matter here, so the numbers are sorted to match the library's
    // list. Comparing whole vectors also catches a number listed twice, which a set would hide.
    std::sort(systems.begin(), systems.end());
    EXPECT_EQ(systems, geodll::KnownSystems());
    std::vector<uint16_t> datums;
    for (const auto& d : list.Datums)
        datums.push_back(static_cast<uint16_t>(d.first));
    std::sort(datums.begin(), datums.end());
    EXPECT_EQ(datums, geodll::KnownDatums());
}

TEST_P(CoordSystemListTest, EverySystemTransformsOnTheDatumTheDialogProposes)
{
    const auto& library = geodlltest::realLibrary();
    ASSERT_NE(library.CoordTrans, nullptr);
    CoordList list = readList(GetParam());
    std::set<std::pair<int, int>> checked;
    for (const ListContinent& continent : list.Continents) {
        for (const ListCountry& country : continent.Countries) {
            for (int number : country.Systems) {
                const ListSystem* system = list.system(number);
                ASSERT_NE(system, nullptr);
                // The proposed datum: the first whose name begins with the default-datum text and ",".
                const QString prefix = system->DefaultDatum + QLatin1Char(',');
                // The comma keeps a short name from matching a longer one with the same start:
                // "AB," fits "AB, x" but not "ABC, x".
                const auto datum = std::find_if(list.Datums.begin(), list.Datums.end(),
                                                [&](const auto& d) { return d.second.startsWith(prefix); });
                SCOPED_TRACE(testing::Message() << country.Name.toStdString() << ": system " << number);
                ASSERT_NE(datum, list.Datums.end());
                // Finding the datum in the overall list is not enough; the country has to offer it
                // as well.
                EXPECT_NE(std::find(country.Datums.begin(), country.Datums.end(), datum->first),
                          country.Datums.end());
                // The same system can appear under several countries. The checks above run for
                // each of them, the transformation once per pair of system and datum.
                if (!checked.insert({number, datum->first}).second)
                    continue;
                const auto area = geodll::SystemArea(static_cast<uint16_t>(number));
                // Takes the middle of the system's area, for example 9 for bounds of 6 and 12, so
                // the point lies well away from the limits.
                const double lon = (area->West + area->East) / 2.0;
                const double lat = (area->South + area->North) / 2.0;
                double x = 0.0;
                double y = 0.0;
                ASSERT_NE(library.transform(lon, lat, geodll::GeographicSystem, geodll::Wgs84Datum, x, y,
                                            static_cast<uint16_t>(number),
                                            static_cast<uint16_t>(datum->first)),
                          0);
                double backLon = 0.0;
                double backLat = 0.0;
                ASSERT_NE(library.transform(x, y, static_cast<uint16_t>(number),
                                            static_cast<uint16_t>(datum->first), backLon, backLat,
                                            geodll::GeographicSystem, geodll::Wgs84Datum),
                          0);
                // A millionth of a degree is about 0.11 metres in latitude.
                EXPECT_NEAR(backLon, lon, 1e-6);
                EXPECT_NEAR(backLat, lat, 1e-6);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CoordSystemListTest,
                         testing::Values("Koordinatensysteme_Deutsch.lst", "Koordinatensysteme_Default.lst"));

TEST(CoordSystemListFilesTest, BothLanguagesListTheSameNumbersInTheSameOrder)
{
    CoordList german = readList("Koordinatensysteme_Deutsch.lst");
    CoordList english = readList("Koordinatensysteme_Default.lst");
    ASSERT_EQ(german.Continents.size(), english.Continents.size());
    EXPECT_EQ(german.Continents[7].Name, QStringLiteral("Welt"));
    EXPECT_EQ(english.Continents[7].Name, QStringLiteral("World"));
    // The sizes are asserted level by level before the elements are used as pairs. Comparing
    // vectors with == includes the order, so a position in one file means the same system or datum
    // number in the other.
    for (std::size_t c = 0; c < german.Continents.size(); ++c) {
        ASSERT_EQ(german.Continents[c].Countries.size(), english.Continents[c].Countries.size());
        for (std::size_t k = 0; k < german.Continents[c].Countries.size(); ++k) {
            EXPECT_EQ(german.Continents[c].Countries[k].Systems, english.Continents[c].Countries[k].Systems);
            EXPECT_EQ(german.Continents[c].Countries[k].Datums, english.Continents[c].Countries[k].Datums);
        }
    }
}

} // namespace
