// The four-step choice over the shipped list, the reading of area texts, and
// a block's run-time part through the library's stand-in and the real one.
#include "PlanningTestSupport.h"

#include "core/ProjectCoordinates.h"
#include "planning/CoordSystemList.h"
#include "planning/CoordSystemSelection.h"
#include "planning/CoordinateArea.h"
#include "platform/TextFiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

namespace {

// The list is read and parsed at the first call and then shared, so the reference stays valid
// until the program ends. If the file cannot be opened, the result is a default-constructed list
// that has not gone through the parser and its repairs.
const CoordSystemList& germanList()
{
    static const CoordSystemList list = [] {
        QFile file(planningtest::binFolder() + QStringLiteral("/Koordinatensysteme_Deutsch.lst"));
        return file.open(QIODevice::ReadOnly) ? CoordSystemList::FromFileBytes(file.readAll())
                                              : CoordSystemList{};
    }();
    return list;
}

// Continent 4 of the shipped lists is Europe; its country 2 Germany (GK zones 2 to 5, UTM 31 to 33,
// geographic).
constexpr int Europe = 4;
// Both constants are positions counted from 0, not numbers from the file: the fifth continent and
// its third country.
constexpr int Germany = 2;

TEST(CoordSystemSelectionTest, OpeningClampsAndResetsOutOfRangeIndices)
{
    // The four values are the indices of continent, country, system and datum. For {Europe, 99,
    // 99, 99} the country becomes the last one, 12, and its system and datum become 0 because that
    // country has one of each. Germany has eight systems and three datums, so 99 and 99 become 7
    // and 2.
    const struct
    {
        const char* legend;
        int32_t in[4];
        int32_t out[4];
    } cases[] = {
        {"the project default lands on the geographic system", {7, 0, 12, 0}, {7, 0, 12, 0}},
        {"a continent beyond the list resets all four", {99, 5, 5, 5}, {0, 0, 0, 0}},
        {"a negative continent resets all four", {-1, 0, 3, 1}, {0, 0, 0, 0}},
        {"the others are clamped to their last entry", {Europe, 99, 99, 99}, {Europe, 12, 0, 0}},
        {"within a country too", {Europe, Germany, 99, 99}, {Europe, Germany, 7, 2}},
        // A settings file may carry any number; one written as 4294967295 reads as -1.
        {"a negative country, system or datum starts at the first entry",
         {Europe, -1, -3, -2},
         {Europe, 0, 0, 0}},
        {"a negative system or datum within a country", {Europe, Germany, -1, -1}, {Europe, Germany, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        CoordSystemSelection s(germanList());
        s.ContinentIndex = c.in[0];
        s.CountryIndex = c.in[1];
        s.SystemIndex = c.in[2];
        s.DatumIndex = c.in[3];
        // Open corrects the indices that are already set, as they would come from stored settings,
        // so they have to be assigned before it is called.
        s.Open();
        EXPECT_EQ(s.ContinentIndex, c.out[0]);
        EXPECT_EQ(s.CountryIndex, c.out[1]);
        EXPECT_EQ(s.SystemIndex, c.out[2]);
        EXPECT_EQ(s.DatumIndex, c.out[3]);
        EXPECT_FALSE(s.AreaText().isEmpty());
    }
    // Country and datum are left at their initial values here. The check is that the project
    // default's indices lead to system number 6 and datum number 10.
    CoordSystemSelection s(germanList());
    s.ContinentIndex = 7;
    s.SystemIndex = 12;
    s.Open();
    EXPECT_EQ(s.SystemNumber(), 6);
    EXPECT_EQ(s.DatumNumber(), 10);
}

TEST(CoordSystemSelectionTest, ChangesAboveTheDatumProposeTheSystemsDefaultDatum)
{
    // The selection starts far from Germany, so that each step down has to replace what the level
    // below held before.
    CoordSystemSelection s(germanList());
    s.ContinentIndex = 7;
    s.SystemIndex = 12;
    s.Open();
    s.ChooseContinent(Europe);
    s.ChooseCountry(Germany);
    EXPECT_EQ(s.CountryNames()[Germany], QStringLiteral("Deutschland"));
    EXPECT_EQ(s.SystemNames()[0], QString::fromUtf8("Gauß-Krüger Zone 2 (3°-Streifen)"));
    EXPECT_EQ(s.SystemNumber(), 2002);
    // Germany's first datum is number 11, so getting 12 shows that the proposal comes from the
    // system's default and not simply from index 0.
    EXPECT_EQ(s.DatumNumber(), 12) << "DHDN, the default datum of Gauss-Krueger, is proposed";
    EXPECT_TRUE(s.DefaultDatumText().startsWith(QStringLiteral("DHDN,")));
    EXPECT_EQ(s.AreaText(), QStringLiteral("3 bis 9 / 47 bis 56 Grad"));

    s.ChooseSystem(4); // UTM zone 31 north: ETRS89 is not its default, WGS84 is
    EXPECT_EQ(s.SystemNumber(), 1031);
    EXPECT_EQ(s.DatumNumber(), 10);

    s.ChooseDatum(0); // the user picks ETRS89: no more proposals until a change above
    // Index 0 is datum number 11 in this country's order. Choosing a datum by hand also clears
    // AutoDatum, which the changes of continent, country and system had left on.
    EXPECT_EQ(s.DatumNumber(), 11);
    EXPECT_FALSE(s.AutoDatum);

    KSN k = KSN::ProjectDefault();
    // The selection writes its four indices and the two numbers they lead to into the block.
    // Fields it does not cover, such as Decimals, must come through unchanged.
    ASSERT_TRUE(TakeSelection(s, k));
    EXPECT_EQ(k.ContinentIndex, Europe);
    EXPECT_EQ(k.CountryIndex, Germany);
    EXPECT_EQ(k.SystemIndex, 4);
    EXPECT_EQ(k.DatumIndex, 0);
    EXPECT_EQ(k.SystemNumber, 1031);
    EXPECT_EQ(k.DatumNumber, 11);
    EXPECT_EQ(k.Decimals, 11) << "the rest of the block stays";
}

TEST(CoordSystemSelectionTest, ADefaultDatumTheCountryLacksTakesItsFirstDatum)
{
    // A list whose system proposes a datum its country does not offer.
    const QString text = QString::fromUtf8(
        "<Liste der Koordinatensysteme - Anfang>\r\n5\tS\t///:\r\n<Liste der Koordinatensysteme - Ende>\r\n"
        "<Liste der Bezugssysteme - Anfang>\r\n1\tA, a\t///:\r\n2\tB, b\t///:\r\n<Liste der Bezugssysteme - "
        "Ende>\r\n"
        "<Standardwerte der Koordinatensysteme - Anfang>\r\n5\r\nBereich (L / B):\t1 x 2 x 3 x 4 y\t///:\r\n"
        "Notation (E / N):\tn\t///:\r\nStandard-BezSys:\tB\t///:\r\nStandard-Ellipsoid:\te\t///:\r\n"
        "<Standardwerte der Koordinatensysteme - Ende>\r\n<Systeme nach Länder - "
        "Anfang>\r\nKontinent:\tK\t///:\r\n"
        "Land:\tL\t///:\r\nKoordinatensysteme:\r\n5\r\nBezugssysteme:\r\n1\r\n<Systeme nach Länder - "
        "Ende>\r\n");
    // System 5 names datum B, number 2, as its default, but the only country offers just datum 1.
    // The list still counts as sound, so the selection has to cope with the mismatch.
    const CoordSystemList list = CoordSystemList::Parse(text);
    ASSERT_FALSE(list.Faulty);
    CoordSystemSelection s(list);
    s.Open();
    s.ChooseSystem(0);
    // The country has one datum at index 0, so 1 is one past the end. Code that reads this index
    // must allow for that value.
    EXPECT_EQ(s.DatumIndex, 1) << "beyond the country's datums: none selected";
    EXPECT_FALSE(s.DatumNumber());
    KSN k;
    ASSERT_TRUE(TakeSelection(s, k));
    // A block never takes over the "none selected" state here: TakeSelection falls back to the
    // country's first datum, index 0 with number 1.
    EXPECT_EQ(k.DatumNumber, 1);
    EXPECT_EQ(k.DatumIndex, 0);
}

TEST(CoordSystemSelectionTest, AreaTextsReadAsNumberWordNumberWordNumberWordNumberAndMore)
{
    // The second text shows two rules at once: blanks around the text do not matter, and 5.5
    // becomes 5 because the bounds are whole degrees. A word must also follow the fourth number,
    // or the text is refused.
    const struct
    {
        const char* text;
        bool ok;
        KsnGeoArea area;
    } cases[] = {
        {"-9 bis 3 / 49 bis 62 Grad", true, {-9, 3, 49, 62}},
        {"  5.5 w 6 w 7 w 8 w  ", true, {5, 6, 7, 8}},
        {"1 x 2 x 3 x 4", false, {}}, // nothing after the fourth number
        {"1 x 2 x 3 x", false, {}},   // three numbers only
        {"a x 2 x 3 x 4 more", false, {}},
        {"1  x 2 x 3 x 4 more", false, {}}, // two blanks make an empty word, then "x" is no number
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto area = ParseAreaText(QString::fromLatin1(c.text));
        // This has to stop the test on a mismatch, because the value is dereferenced below when
        // the case expects one.
        ASSERT_EQ(area.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*area, c.area);
        }
    }
}

// The stand-in's linear system (east = 100000 lon + 500000, north = 100000 lat) at the list's area 5..15
// / 45..55.
CoordSystemList linearList(const char* area)
{
    // The argument fills the area of system 900 only; system 901 keeps its fixed 0 to 20 and 40 to
    // 60. The single country offers both, so index 0 is 900 and index 1 is 901.
    return CoordSystemList::Parse(
        QString::fromUtf8(
            "<Liste der Koordinatensysteme - Anfang>\r\n900\tLinear\t///:\r\n901\tText\t///:\r\n"
            "<Liste der Koordinatensysteme - Ende>\r\n<Liste der Bezugssysteme - Anfang>\r\n900\tD, "
            "d\t///:\r\n"
            "<Liste der Bezugssysteme - Ende>\r\n<Standardwerte der Koordinatensysteme - Anfang>\r\n900\r\n"
            "Bereich (L / B):\t%1\t///:\r\nNotation (E / N):\tn\t///:\r\nStandard-BezSys:\tD\t///:\r\n"
            "Standard-Ellipsoid:\te\t///:\r\n901\r\nBereich (L / B):\t0 x 20 x 40 x 60 y\t///:\r\n"
            "Notation (E / N):\tn\t///:\r\nStandard-BezSys:\tD\t///:\r\nStandard-Ellipsoid:\te\t///:\r\n"
            "<Standardwerte der Koordinatensysteme - Ende>\r\n<Systeme nach Länder - "
            "Anfang>\r\nKontinent:\tK\t///:\r\n"
            "Land:\tL\t///:\r\nKoordinatensysteme:\r\n900\r\n901\r\nBezugssysteme:\r\n900\r\n"
            "<Systeme nach Länder - Ende>\r\n")
            .arg(QString::fromLatin1(area)));
}

KSN linearBlock()
{
    // The indices and the numbers have to name the same entries of linearList. A test that
    // switches to the other system must therefore change both SystemIndex and SystemNumber.
    KSN k;
    k.ContinentIndex = k.CountryIndex = k.SystemIndex = k.DatumIndex = 0;
    k.SystemNumber = GEODLL_DOUBLE_LINEAR_SYSTEM;
    k.DatumNumber = GEODLL_DOUBLE_DATUM;
    return k;
}

class CoordinateAreaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mBound.Loaded);
        ASSERT_TRUE(mControl.Reset);
        // The tests compare absolute call counts, so the counter has to start from zero each time.
        mControl.Reset();
        ASSERT_TRUE(mBound.Library->SetCoordArea(0));
    }
    void TearDown() override { mControl.Reset(); }

    // Members are built in the order of declaration and destroyed in reverse, so the library is
    // loaded before the control object exists and outlives it.
    planningtest::BoundLibrary mBound{QStringLiteral("geodll_double")};
    planningtest::DoubleControl mControl;
};

TEST_F(CoordinateAreaTest, ProjectedAreaCoversTheSystemsAreaWithTheOffsets)
{
    KSN k = linearBlock();
    k.OffsetEast = 1000.0;
    k.FactorEast = 3.0; // factors are not applied to the area
    // Longitude 5 gives 100000 * 5 + 500000 = 1000000 and 15 gives 2000000, each moved by the
    // offset of 1000. The latitudes 45 and 55 give 4500000 and 5500000. A factor that was applied
    // would triple the eastings.
    CalcCoordArea(k, mBound.Library.get(), linearList("5 bis 15 / 45 bis 55 Grad"));
    EXPECT_EQ(k.GeoArea, (KsnGeoArea{5, 15, 45, 55}));
    EXPECT_EQ(k.TextResult, 0);
    EXPECT_DOUBLE_EQ(k.ProjArea.EastMin, 1000000.0 + 1000.0);
    EXPECT_DOUBLE_EQ(k.ProjArea.EastMax, 2000000.0 + 1000.0);
    EXPECT_DOUBLE_EQ(k.ProjArea.NorthMin, 4500000.0);
    EXPECT_DOUBLE_EQ(k.ProjArea.NorthMax, 5500000.0);
    EXPECT_LE(mControl.CallCount(), 2504);
}

TEST_F(CoordinateAreaTest, EdgesWidenTheAreaBeyondTheDiagonal)
{
    // The stand-in's area ends at latitude 60: the diagonal's first sample (south-west corner, latitude 30)
    // fails, so the bounds start from the geographic ones and the samples only widen them.
    KSN k = linearBlock();
    CalcCoordArea(k, mBound.Library.get(), linearList("0 bis 20 / 30 bis 60 Grad"));
    // The lower bounds remain the plain degree values 0 and 30, since every projected sample is
    // larger. The upper ones grow from 20 and 60 to 100000 * 20 + 500000 = 2500000 and 100000 * 60
    // = 6000000.
    EXPECT_EQ(k.ProjArea.EastMin, 0.0);
    EXPECT_EQ(k.ProjArea.NorthMin, 30.0);
    EXPECT_DOUBLE_EQ(k.ProjArea.EastMax, 2500000.0);
    EXPECT_DOUBLE_EQ(k.ProjArea.NorthMax, 6000000.0) << "the north edge, which the diagonal never reaches";
}

TEST_F(CoordinateAreaTest, TextSystemsUnreadableAreasAndNoLibrary)
{
    KSN text = linearBlock();
    text.SystemIndex = 1;
    text.SystemNumber = GEODLL_DOUBLE_TEXT_SYSTEM;
    // The area passed in belongs to system 900. The block points to system 901, whose own area of
    // 0 to 20 and 40 to 60 is the one expected below.
    CalcCoordArea(text, mBound.Library.get(), linearList("5 bis 15 / 45 bis 55 Grad"));
    EXPECT_EQ(text.TextResult, 1);
    EXPECT_EQ(text.GeoArea, (KsnGeoArea{0, 20, 40, 60}));
    EXPECT_EQ(mControl.CallCount(), 1) << "the first text answer stops the sampling";

    KSN unreadable = linearBlock();
    // The text lacks a word after the fourth number, so it cannot be read and the block gets the
    // default area instead of a partly filled one.
    CalcCoordArea(unreadable, mBound.Library.get(), linearList("5 bis 15 / 45 bis 55"));
    EXPECT_EQ(unreadable.GeoArea, KsnGeoArea{}) << "the whole world";

    KSN offline = linearBlock();
    offline.OffsetEast = 1000.0;
    // Without a library the four degree bounds go straight into the projected area, so callers
    // still get a filled range, though in degrees.
    CalcCoordArea(offline, nullptr, linearList("5 bis 15 / 45 bis 55 Grad"));
    EXPECT_EQ(offline.TextResult, 0);
    EXPECT_EQ(offline.ProjArea, (KsnProjArea{5, 15, 45, 55})) << "no offsets without the library";
    EXPECT_EQ(offline.OffsetEast, 1000.0) << "the persistent part stays";
}

TEST(CoordinateAreaRealLibraryTest, ValidCoordinatesAtTheCornersOfAZoneTransformBack)
{
    planningtest::BoundLibrary bound;
    ASSERT_TRUE(bound.Loaded);
    ASSERT_TRUE(bound.Library->SetCoordArea(0));
    // Germany, Gauss-Krueger zone 3 on DHDN.
    KSN k;
    // Index 1 is the second entry of Germany's systems and datums, matching the numbers 2003 and
    // 12 set below.
    k.ContinentIndex = Europe;
    k.CountryIndex = Germany;
    k.SystemIndex = 1;
    k.DatumIndex = 1;
    k.SystemNumber = 2003;
    k.DatumNumber = 12;
    k.Decimals = 3;
    CalcCoordArea(k, bound.Library.get(), germanList());
    ASSERT_EQ(k.GeoArea, (KsnGeoArea{6, 12, 47, 56}));
    // The four corners are joined by a fifth point on longitude 9, the zone's central meridian,
    // which no corner touches.
    for (const auto& [lon, lat] :
         {std::pair{6.0, 47.0}, {12.0, 47.0}, {6.0, 56.0}, {12.0, 56.0}, {9.0, 56.0}}) {
        SCOPED_TRACE(testing::Message() << lon << ", " << lat);
        double east = 0.0;
        double north = 0.0;
        QString text;
        ASSERT_EQ(TransformToProject(bound.Library.get(), k, lon, lat, east, north, text), 1);
        // The corners lie on the rim of the area that was sampled, so a point on a bound has to
        // count as inside.
        EXPECT_TRUE(k.ProjArea.contains(east, north));
        double backLon = 0.0;
        double backLat = 0.0;
        ASSERT_EQ(TransformToGeographic(bound.Library.get(), k, east, north, backLon, backLat), 1);
        // The limit of 1e-7 degrees is about one centimetre in latitude. It can be this tight
        // because the datum is used in its own region.
        EXPECT_NEAR(backLon, lon, 1e-7);
        EXPECT_NEAR(backLat, lat, 1e-7);
    }
}

} // namespace
