// The coordinate-system list: its grammar and repairs, the file of the
// current language, and the shipped lists, every pair of which the real
// geodetic library must transform.
#include "PlanningTestSupport.h"

#include "planning/CoordSystemList.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

namespace {

// A list text in the file's form: CR LF lines, values between a tab and a tab followed by "///:".
QString listText(const QStringList& lines)
{
    // Every line gets an end mark, the last one too. An empty line list therefore still gives one
    // CR LF, which is what the "no file at all" case below hands to the parser.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The fixture mixes good and bad lines on purpose: 901 is indented, 902 has no end marker, x903
// does not begin with a digit and the country names an unlisted system 777. Several tests below
// rely on its order and counts, so changing an entry here means changing their indices and
// expected sizes too.
const QStringList kSmallList = {
    QStringLiteral("// header"),
    QStringLiteral("<Liste der Koordinatensysteme - Anfang>"),
    QStringLiteral("900\tLinear\t///: system"),
    QStringLiteral("  901\tText\t///:"),
    QStringLiteral("902\tNo marker"),
    QStringLiteral("x903\tNo number\t///:"),
    QStringLiteral("<Liste der Koordinatensysteme - Ende>"),
    QStringLiteral("<Liste der Bezugssysteme - Anfang>"),
    QStringLiteral("900\tDouble, stand-in, ellipsoid none\t///:"),
    QStringLiteral("10\tWGS84, weltweit\t///:"),
    QStringLiteral("<Liste der Bezugssysteme - Ende>"),
    QStringLiteral("<Standardwerte der Koordinatensysteme - Anfang>"),
    QStringLiteral("900"),
    QStringLiteral("Bereich (L / B):\t5 bis 15 / 45 bis 55 Grad\t///:"),
    QStringLiteral("Notation (E / N):\tOst / Nord\t///:"),
    QStringLiteral("Standard-BezSys:\tDouble\t///:"),
    QStringLiteral("Standard-Ellipsoid:\tnone\t///:"),
    QStringLiteral("901"),
    QStringLiteral("Bereich (L / B):\t0 bis 20 / 40 bis 60 Grad\t///:"),
    QStringLiteral("Notation (E / N):\tText\t///:"),
    QStringLiteral("Standard-BezSys:\tWGS84\t///:"),
    QStringLiteral("Standard-Ellipsoid:\tWGS84\t///:"),
    QStringLiteral("<Standardwerte der Koordinatensysteme - Ende>"),
    QString::fromUtf8("<Systeme nach Länder - Anfang>"),
    QStringLiteral("Kontinent:\tTest\t///:"),
    QStringLiteral("Land:\tLinear\t///:"),
    QStringLiteral("Koordinatensysteme:"),
    QStringLiteral("900"),
    QStringLiteral("777"),
    QStringLiteral("Bezugssysteme:"),
    QStringLiteral("10"),
    QStringLiteral("900"),
    QStringLiteral("Land:\tText\t///:"),
    QStringLiteral("Koordinatensysteme:"),
    QStringLiteral("901"),
    QStringLiteral("Bezugssysteme:"),
    QStringLiteral("900"),
    QString::fromUtf8("<Systeme nach Länder - Ende>"),
};

TEST(CoordSystemListTest, ReadsTheFourSectionsByTheirGrammar)
{
    // Bad entries are dropped without a trace: the four system lines leave two systems, yet Faulty
    // stays false, because that flag reports gaps that had to be filled and not lines that were
    // skipped.
    const CoordSystemList list = CoordSystemList::Parse(listText(kSmallList));
    EXPECT_FALSE(list.Faulty);
    ASSERT_EQ(list.Systems.size(), 2u) << "no marker and no number add nothing";
    EXPECT_EQ(list.Systems[0].Number, 900);
    EXPECT_EQ(list.Systems[0].Name, QStringLiteral("Linear"));
    EXPECT_EQ(list.Systems[0].Area, QStringLiteral("5 bis 15 / 45 bis 55 Grad"));
    EXPECT_EQ(list.Systems[0].DefaultDatum, QStringLiteral("Double"));
    EXPECT_EQ(list.Systems[1].Number, 901);
    ASSERT_EQ(list.Datums.size(), 2u);
    EXPECT_EQ(list.Datums[1].Name, QStringLiteral("WGS84, weltweit"));
    ASSERT_EQ(list.Continents.size(), 1u);
    ASSERT_EQ(list.Continents[0].Countries.size(), 2u);
    const CoordCountry& linear = list.Continents[0].Countries[0];
    EXPECT_EQ(linear.SystemNumbers, (std::vector<int32_t>{900})) << "777 names no system";
    // The numbers keep the order in which the country gives them. The datum section has 900 before
    // 10, the country has 10 before 900, and the result is 10, 900. The choice by index depends on
    // this order.
    EXPECT_EQ(linear.DatumNumbers, (std::vector<int32_t>{10, 900}));
    EXPECT_EQ(list.Continents[0].Countries[1].SystemNumbers, (std::vector<int32_t>{901}));
}

TEST(CoordSystemListTest, ReadsTheSameListWhateverItsLineEnds)
{
    // The CR LF form serves as the reference, so this test compares two parses and does not repeat
    // the whole expected content.
    const CoordSystemList reference = CoordSystemList::Parse(listText(kSmallList));
    const struct
    {
        const char* legend;
        const char* lineEnd;
    } cases[] = {{"LF, as an editor here saves it", "\n"}, {"LF CR", "\n\r"}, {"CR alone", "\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const QString end = QString::fromLatin1(c.lineEnd);
        // The same lines are joined with the other mark, and one more closes the last line as
        // listText does. Only the line ends differ between the two texts.
        const CoordSystemList list = CoordSystemList::Parse(kSmallList.join(end) + end);
        EXPECT_FALSE(list.Faulty);
        // The sizes must agree before the loop, which indexes both lists with one counter. A
        // mismatch leaves the whole test, so the remaining line ends are then not tried.
        ASSERT_EQ(list.Systems.size(), reference.Systems.size());
        for (std::size_t i = 0; i < list.Systems.size(); ++i) {
            EXPECT_EQ(list.Systems[i].Number, reference.Systems[i].Number);
            EXPECT_EQ(list.Systems[i].Name, reference.Systems[i].Name);
            EXPECT_EQ(list.Systems[i].Area, reference.Systems[i].Area);
            EXPECT_EQ(list.Systems[i].DefaultEllipsoid, reference.Systems[i].DefaultEllipsoid);
        }
        ASSERT_EQ(list.Datums.size(), reference.Datums.size());
        EXPECT_EQ(list.Datums[1].Name, reference.Datums[1].Name);
        ASSERT_EQ(list.Continents.size(), 1u);
        ASSERT_EQ(list.Continents[0].Countries.size(), 2u);
        EXPECT_EQ(list.Continents[0].Countries[0].SystemNumbers, (std::vector<int32_t>{900}));
        EXPECT_EQ(list.Continents[0].Countries[0].DatumNumbers, (std::vector<int32_t>{10, 900}));
    }
}

TEST(CoordSystemListTest, RepairsEveryGapAndSaysTheListWasFaulty)
{
    // Each case gives the lines of a broken file and a check for its repaired result. The checks
    // capture nothing and so convert to plain function pointers. An ASSERT inside one leaves just
    // that check, and the loop goes on with the next case.
    const struct
    {
        const char* legend;
        QStringList lines;
        void (*check)(const CoordSystemList&);
    } cases[] = {
        {"no file at all",
         {},
         [](const CoordSystemList& l) {
             // With nothing to read, the parser still yields one system, one datum, one continent
             // and one country, numbered 1 or named "?". Code that starts at index 0 on each level
             // therefore finds an entry.
             ASSERT_EQ(l.Systems.size(), 1u);
             EXPECT_EQ(l.Systems[0].Number, 1);
             EXPECT_EQ(l.Systems[0].Area, QStringLiteral("?"));
             ASSERT_EQ(l.Datums.size(), 1u);
             EXPECT_EQ(l.Datums[0].Name, QStringLiteral("?"));
             ASSERT_EQ(l.Continents.size(), 1u);
             EXPECT_EQ(l.Continents[0].Name, QStringLiteral("?"));
             ASSERT_EQ(l.Continents[0].Countries.size(), 1u);
             EXPECT_EQ(l.Continents[0].Countries[0].SystemNumbers, (std::vector<int32_t>{1}));
             EXPECT_EQ(l.Continents[0].Countries[0].DatumNumbers, (std::vector<int32_t>{1}));
         }},
        {"a system without details",
         {QStringLiteral("<Liste der Koordinatensysteme - Anfang>"), QStringLiteral("5\tBare\t///:"),
          QStringLiteral("<Liste der Koordinatensysteme - Ende>")},
         [](const CoordSystemList& l) {
             // A repair fills just what is missing: the system keeps its own name "Bare", while
             // the texts that the absent details section would have given become "?".
             ASSERT_EQ(l.Systems.size(), 1u);
             EXPECT_EQ(l.Systems[0].Name, QStringLiteral("Bare"));
             EXPECT_EQ(l.Systems[0].Notation, QStringLiteral("?"));
             EXPECT_EQ(l.Systems[0].DefaultEllipsoid, QStringLiteral("?"));
         }},
        {"a country whose numbers match nothing",
         {QStringLiteral("<Liste der Koordinatensysteme - Anfang>"), QStringLiteral("5\tOne\t///:"),
          QStringLiteral("<Liste der Koordinatensysteme - Ende>"),
          QString::fromUtf8("<Systeme nach Länder - Anfang>"), QStringLiteral("Kontinent:\tC\t///:"),
          QStringLiteral("Land:\tL\t///:"), QStringLiteral("Koordinatensysteme:"), QStringLiteral("6"),
          QString::fromUtf8("<Systeme nach Länder - Ende>")},
         [](const CoordSystemList& l) {
             // The 6 matches no system and is dropped, which leaves the country empty. The repair
             // then enters the fixed number 1, not the 5 that the list does contain.
             EXPECT_EQ(l.Continents[0].Countries[0].SystemNumbers, (std::vector<int32_t>{1}));
         }},
        {"an end marker before its begin marker",
         {QStringLiteral("<Liste der Koordinatensysteme - Ende>"), QStringLiteral("5\tOne\t///:"),
          QStringLiteral("<Liste der Koordinatensysteme - Anfang>")},
         [](const CoordSystemList& l) { EXPECT_EQ(l.Systems[0].Number, 1); }},
        {"a country outside any continent is not added",
         {QString::fromUtf8("<Systeme nach Länder - Anfang>"), QStringLiteral("Land:\tL\t///:"),
          QString::fromUtf8("<Systeme nach Länder - Ende>")},
         [](const CoordSystemList& l) { EXPECT_EQ(l.Continents[0].Countries[0].Name, QStringLiteral("?")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const CoordSystemList list = CoordSystemList::Parse(listText(c.lines));
        // A repaired list can be used like any other, so this flag is the one sign that parts of
        // it were filled in. It has to be set in each of the cases.
        EXPECT_TRUE(list.Faulty);
        c.check(list);
    }
}

TEST(CoordSystemListTest, HostileTextsNeverReadOutsideTheLists)
{
    // Numbers before any country, modes without a country, stray keys and control characters.
    const QString text =
        QString::fromUtf8(
            "<Systeme nach Länder - Anfang>\r\n7\r\nKoordinatensysteme:\r\n7\r\n\x01\x02Kontinent:\t\t///:"
            "\r\nLand:\tX\t///:\r\n<Systeme nach Länder - Ende>\r\n") +
        QString(3, QChar(0));
    // The number 7 comes once before any mode line and once under a mode without a country, so the
    // parser has no country to add it to. The text also ends in three zero characters after the
    // last line end.
    const CoordSystemList list = CoordSystemList::Parse(text);
    EXPECT_TRUE(list.Faulty);
    EXPECT_EQ(list.Continents.size(), 1u);
    // Odd byte counts and a lone mark decode without a crash.
    EXPECT_TRUE(CoordSystemList::FromFileBytes(QByteArray("\xFF")).Faulty);
    // Without a length the constructor stops at the zero byte, so the data is FF FE 3C: the byte
    // order mark and half of a UTF-16 unit.
    EXPECT_TRUE(CoordSystemList::FromFileBytes(QByteArray("\xFF\xFE<\x00")).Faulty);
}

TEST(CoordSystemListTest, TheCurrentLanguageChoosesTheFile)
{
    EXPECT_EQ(CoordSystemListFileName(QStringLiteral("Deutsch")),
              QStringLiteral("Koordinatensysteme_Deutsch.lst"));
    // The language name is compared exactly. One trailing blank is enough to miss the German file
    // and get the default one, as any other language does.
    EXPECT_EQ(CoordSystemListFileName(QStringLiteral("Deutsch ")),
              QStringLiteral("Koordinatensysteme_Default.lst"));
    EXPECT_EQ(CoordSystemListFileName(QStringLiteral("English")),
              QStringLiteral("Koordinatensysteme_Default.lst"));
}

TEST(CoordSystemListTest, DictionaryFolderFirstThenTheProgramsOwnCopy)
{
    TempHome home;
    const QString folder = home.path() + QStringLiteral("/dict/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Dictionary"), folder));
    {
        // The loader takes no arguments and has to find the language in the shared texts. The
        // inner block releases the lock before the loader runs, so it can take the same lock
        // itself.
        std::lock_guard lock(appTexts().lock);
        appTexts().CurrentTexts[TextEntry::LanguageName] = QStringLiteral("English");
    }
    // Nothing in the dictionary folder: the shipped list beside the program.
    const CoordSystemList shipped = LoadCoordinateSystemList();
    // The dictionary folder exists but is empty at this point, so a list without repairs can only
    // come from the fallback. An unreadable file would show up as a faulty list.
    EXPECT_FALSE(shipped.Faulty);
    EXPECT_EQ(shipped.Continents[7].Name, QStringLiteral("World"));

    // A list of the dictionary folder wins.
    QFile file(folder + QStringLiteral("Koordinatensysteme_Default.lst"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is written as UTF-16 little endian behind its byte order mark. The length 2 is
    // given explicitly so that exactly the two mark bytes are taken.
    file.write(QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(listText(kSmallList)));
    // Closing writes out the buffered bytes. The loader opens the file by its path and could
    // otherwise find it empty or cut short.
    file.close();
    const CoordSystemList own = LoadCoordinateSystemList();
    EXPECT_FALSE(own.Faulty);
    // The continent "Test" occurs in the small list, so finding it first proves that the file in
    // the folder was read and not the shipped one.
    EXPECT_EQ(own.Continents[0].Name, QStringLiteral("Test"));
    {
        // The texts are shared by the whole process, so the language name is emptied again for the
        // tests that run afterwards.
        std::lock_guard lock(appTexts().lock);
        appTexts().CurrentTexts[TextEntry::LanguageName].clear();
    }
}

// Every pair of system and datum the shipped lists offer, transformed through the program's binding of the
// real library at the centre of the system's area, and back.
class ShippedListTest : public testing::TestWithParam<const char*>
{
};

TEST_P(ShippedListTest, EveryOfferedPairTransformsThroughTheLibrary)
{
    QFile file(planningtest::binFolder() + QLatin1Char('/') + QLatin1String(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CoordSystemList list = CoordSystemList::FromFileBytes(file.readAll());
    // A repaired list would bring in placeholder numbers and "?" areas, and the pairs below would
    // then fail for reasons that have nothing to do with the library.
    ASSERT_FALSE(list.Faulty);
    planningtest::BoundLibrary bound;
    ASSERT_TRUE(bound.Loaded);
    ASSERT_TRUE(bound.Library->SetCoordArea(0));

    // The counter takes each offer of each country, while the set keeps a pair once however many
    // countries repeat it. Each distinct pair is thus transformed a single time.
    int offered = 0;
    std::set<std::pair<int, int>> pairs;
    for (const CoordContinent& continent : list.Continents) {
        for (const CoordCountry& country : continent.Countries) {
            for (const int32_t system : country.SystemNumbers) {
                for (const int32_t datum : country.DatumNumbers) {
                    ++offered;
                    pairs.insert({system, datum});
                }
            }
        }
    }
    int failures = 0;
    for (const auto& [system, datum] : pairs) {
        const CoordSystemEntry* entry = list.system(system);
        // The lookup goes by system number, not by position. A null result would mean that a
        // country offers a system the list does not describe.
        ASSERT_NE(entry, nullptr);
        // The area as the dialog reads it: west, east, south, north.
        const QStringList words = entry->Area.split(QLatin1Char(' '));
        // "5 bis 15 / 45 bis 55 Grad" splits into eight words with the numbers at 0, 2, 4 and 6.
        // Its centre is longitude (5 + 15) / 2 = 10 and latitude (45 + 55) / 2 = 50.
        ASSERT_GE(words.size(), 8);
        const double lon = (words[0].toDouble() + words[2].toDouble()) / 2.0;
        const double lat = (words[4].toDouble() + words[6].toDouble()) / 2.0;
        double east = 0.0;
        double north = 0.0;
        QString text;
        const auto s = static_cast<uint16_t>(system);
        const auto d = static_cast<uint16_t>(datum);
        double backLon = 0.0;
        double backLat = 0.0;
        // The pair 6 and 10 stands for geographic coordinates on WGS84. It is the source here and
        // the target of the way back, so both ends can be compared in degrees.
        const bool forward = bound.Library->CoordTrans(lon, lat, 6, 10, east, north, text, s, d);
        // The way back is tried only after a successful forward step, since east and north hold no
        // usable result otherwise.
        const bool back =
            forward && bound.Library->CoordTrans(east, north, s, d, backLon, backLat, text, 6, 10);
        // A shift applied far from its datum's home inverts to some decimetres; near home to millimetres.
        if (!forward || !back || std::abs(backLon - lon) > 1e-5 || std::abs(backLat - lat) > 1e-5) {
            // Failures are counted and reported without leaving the loop, so one run names every
            // pair that fails. The limit of 1e-5 degrees is about 1.1 metres in latitude.
            ++failures;
            ADD_FAILURE() << "system " << system << " on datum " << datum << " at " << lon << ", " << lat;
        }
    }
    EXPECT_EQ(failures, 0);
    // This lower bound keeps the test from passing on a list that parses but offers hardly
    // anything, where the loop would have little to check.
    EXPECT_GT(pairs.size(), 1000u) << "the World group offers every system on every datum";
    RecordProperty("OfferedPairs", offered);
    RecordProperty("DistinctPairs", static_cast<int>(pairs.size()));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShippedListTest,
                         testing::Values("Koordinatensysteme_Deutsch.lst", "Koordinatensysteme_Default.lst"));

} // namespace
