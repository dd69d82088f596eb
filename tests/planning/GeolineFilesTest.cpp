// Geoline files: the column rule, the column text's lines and stations, and
// the description file with its defaults and round trip.
#include "GeolineTestSupport.h"
#include "support/TempHome.h"

#include "core/TextHelpers.h"
#include "planning/Geoline.h"
#include "planning/GeolineSet.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

using namespace geolinetest;

namespace {

// Exercises the geoline readers and writers from bytes up to the loaded set. Text is cut into
// counted lines, lines into columns and columns into stations, while a description file supplies
// the column numbers, shift, rotation and coordinate system. The early tests call these steps
// alone on text in memory; the later ones go through GeolineSet, which joins a data file with the
// description of the same base name and writes that description when it is absent or incomplete.
// Tests that touch the disk take their own TempHome, so they share no files.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a comparison with non-empty expected bytes
    // fails without a separate check for existence.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly empties an existing file first, and a short write counts as failure. The file is
    // closed when f goes out of scope, so its bytes are flushed before a test reads the path
    // again.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Keeps station order, so one comparison checks the names, their number and their sequence
// together.
std::vector<QString> stationNames(const GeolineDescription& d)
{
    std::vector<QString> names;
    for (const GeolineStation& s : d.Stations)
        names.push_back(s.Name);
    return names;
}

} // namespace

// Columns count from 0, and an index outside the line gives an empty string instead of an error.
// Callers therefore can't tell a missing column from an empty one.
TEST(GeolineFilesTest, GetSpalteSplitsAtRunsOfBlanksControlCharactersCommasAndSemicolons)
{
    struct Case
    {
        const char* legend;
        QString line;
        int column;
        QString expected;
    };
    // The comma case shows the price of the rule: "A1 100,5 200" splits into A1, 100, 5 and 200,
    // so column 2 is "5" and the later columns move up by one. Only the characters named by the
    // test separate; '-' and '+' stay inside a column.
    const Case cases[] = {
        {"first column", QStringLiteral("A1 100.5 200.25 7"), 0, QStringLiteral("A1")},
        {"last column", QStringLiteral("A1 100.5 200.25 7"), 3, QStringLiteral("7")},
        {"past the last", QStringLiteral("A1 100.5 200.25 7"), 4, QString()},
        {"negative", QStringLiteral("A1 100.5"), -1, QString()},
        {"leading separators are no column", QStringLiteral("  ;, A1 B2"), 0, QStringLiteral("A1")},
        {"a run counts as one", QStringLiteral("A1 ,; \t B2"), 1, QStringLiteral("B2")},
        {"semicolons", QStringLiteral("A1;100.5;200.25"), 2, QStringLiteral("200.25")},
        {"a decimal comma splits a number", QStringLiteral("A1 100,5 200"), 2, QStringLiteral("5")},
        {"other punctuation stays", QStringLiteral("km-0+100 x"), 0, QStringLiteral("km-0+100")},
        {"empty line", QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(GetSpalte(c.line, c.column), c.expected);
    }
}

TEST(GeolineFilesTest, LinesSkipBlankLinesAndCountHeadersAndTabs)
{
    // The literal is split after \x01 because a hex escape takes every hex digit that follows;
    // joined, it would read as \x012. The last line has no line end and must still be returned.
    const QString text = QStringLiteral("\r\n  Station Ost\tNord Hoehe  \r\n\r\n   \r\n1\t10 20 30\r\n\x01"
                                        "2 11 21 31");
    const std::vector<GeolineTextLine> lines = GeolineTextLines(text);
    // Must stop the test on failure, since the checks below index the lines directly.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Count, 1);
    EXPECT_EQ(lines[0].Text, QStringLiteral("Station Ost Nord Hoehe"));
    // The count is 2 although three blank lines lie around the header: blank lines take no number,
    // so the first data line in a description counts non-blank lines only.
    EXPECT_EQ(lines[1].Count, 2);
    EXPECT_EQ(lines[1].Text, QStringLiteral("1 10 20 30"));
    EXPECT_EQ(lines[2].Text, QStringLiteral("2 11 21 31"));
}

// A line is read when its count is above FirstDataLine: with 1, the header of count 1 is skipped
// and reading starts at count 2. Lines without three readable numbers are passed over. The rest
// are grouped by MAXTRACK, and an incomplete last group is dropped.
TEST(GeolineFilesTest, StationsFollowTheColumnsTheFirstDataLineAndMaxTrack)
{
    struct Case
    {
        const char* legend;
        QString text;
        int firstDataLine;
        int nameColumn;
        int stations;
        int pointsPerStation;
        std::vector<QString> names;
    };
    const QString header = QStringLiteral("Nr Ost Nord Hoehe\r\n");
    // Four data lines. Behind the header they have the counts 2 to 5, which become the names when
    // NameColumn is -1.
    const QString four = QStringLiteral("1 10 20 30\r\n2 11 21 31\r\n3 12 22 32\r\n4 13 23 33\r\n");
    const QString seven = four + QStringLiteral("5 14 24 34\r\n6 15 25 35\r\n7 16 26 36\r\n");
    // A station is named after the first line of its group. Where MAXTRACK stands on the first
    // line, that line takes count 1 itself, hence the first data line of 1. The height 1e39 is a
    // valid double but lies beyond the float range of about 3.4e38, so that line is refused like
    // nan and inf.
    const Case cases[] = {
        {"header skipped by its count", header + four, 1, 0, 4, 1, {"1", "2", "3", "4"}},
        {"a header read as data is no data line", header + four, 0, 0, 4, 1, {"1", "2", "3", "4"}},
        {"names by line count, headers counted", header + four, 1, -1, 4, 1, {"2", "3", "4", "5"}},
        {"MAXTRACK=3, seven lines: the seventh is dropped",
         QStringLiteral("MAXTRACK=3\r\n") + seven,
         1,
         0,
         2,
         3,
         {"1", "4"}},
        {"MAXTRACK anywhere in the text",
         seven + QStringLiteral("; MAXTRACK= 2"),
         0,
         0,
         3,
         2,
         {"1", "3", "5"}},
        {"MAXTRACK=0 gives one point",
         QStringLiteral("MAXTRACK=0\r\n") + four,
         1,
         0,
         4,
         1,
         {"1", "2", "3", "4"}},
        {"MAXTRACK=-5 gives one point",
         QStringLiteral("MAXTRACK=-5\r\n") + four,
         1,
         0,
         4,
         1,
         {"1", "2", "3", "4"}},
        {"semicolon and comma columns",
         QStringLiteral("1;10;20;30\r\n2,11,21,31\r\n"),
         0,
         0,
         2,
         1,
         {"1", "2"}},
        {"short lines are no data lines",
         QStringLiteral("1 10 20\r\n2 11 21 31\r\n3\r\n4 13 23 33\r\n"),
         0,
         0,
         2,
         1,
         {"2", "4"}},
        {"a number prefix counts",
         QStringLiteral("1 10m 20m 30m\r\n2 11x 21y 31z\r\n"),
         0,
         0,
         2,
         1,
         {"1", "2"}},
        {"nan and inf are refused",
         QStringLiteral(
             "1 nan 20 30\r\n2 11 inf 31\r\n3 12 22 -INF\r\n4 13 23 1e39\r\n5 14 24 34\r\n6 15 25 35\r\n"),
         0,
         0,
         2,
         1,
         {"5", "6"}},
        {"one station is not enough", QStringLiteral("1 10 20 30\r\nnothing else\r\n"), 0, 0, 1, 1, {"1"}},
        {"a huge MAXTRACK leaves no complete station",
         QStringLiteral("MAXTRACK=2000000000\r\n") + seven,
         1,
         0,
         0,
         2000000000,
         {}},
        {"a first data line past the end", four, 400000000, 0, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // A fresh description for each case keeps the default columns east 1, north 2 and height
        // 3, which the case texts are laid out for.
        GeolineDescription d;
        d.FirstDataLine = c.firstDataLine;
        d.NameColumn = c.nameColumn;
        const bool enough = ReadGeolineStations(c.text, d, fixedMetrics());
        // The result only says whether two stations or more were found. The description is filled
        // either way: the case with one station returns false and still holds that station.
        EXPECT_EQ(enough, c.stations >= 2);
        EXPECT_EQ(static_cast<int>(d.Stations.size()), c.stations);
        EXPECT_EQ(d.PointsPerStation, c.pointsPerStation);
        EXPECT_EQ(stationNames(d), c.names);
        // With the huge MAXTRACK there are no stations, so this loop does nothing and the point
        // count is checked on the description alone.
        for (const GeolineStation& s : d.Stations) {
            EXPECT_EQ(static_cast<int>(s.Points.size()), c.pointsPerStation);
            // Origin 0 marks a station that comes from the file; interpolated stations are added
            // by a later step that these tests don't run.
            EXPECT_EQ(s.Origin, 0);
            EXPECT_EQ(s.LabelWidth % 2, 0);
        }
    }
}

// Puts the columns in an unusual order, with the name last and an unused column before it, so that
// the result depends on the description and not on the default layout.
TEST(GeolineFilesTest, StationsKeepTheirValuesAndLabelSizes)
{
    GeolineDescription d;
    d.NameColumn = 3;
    d.EastColumn = 0;
    d.NorthColumn = 1;
    d.HeightColumn = -1;
    ASSERT_TRUE(ReadGeolineStations(QStringLiteral("4500123.25 5600321.5 x Achse-7\r\n1 2 x Abc\r\n"), d,
                                    fixedMetrics()));
    ASSERT_EQ(d.Stations.size(), 2u);
    EXPECT_EQ(d.Stations[0].Name, QStringLiteral("Achse-7"));
    // Floats near 4,500,123 are 0.5 apart, so the .25 survives only if the value stays a double
    // all the way from text to point.
    EXPECT_DOUBLE_EQ(d.Stations[0].Points[0].East, 4500123.25);
    EXPECT_DOUBLE_EQ(d.Stations[0].Points[0].North, 5600321.5);
    EXPECT_EQ(d.Stations[0].Points[0].Height, 0.0f); // no height column: 0
    EXPECT_EQ(d.Stations[0].LabelWidth, 42);         // 7 characters of 6 pixels, made even
    EXPECT_EQ(d.Stations[1].LabelWidth, 18);
    EXPECT_EQ(d.LabelHeight, 15); // 12 / 2 * 2 + 3
}

TEST(GeolineFilesTest, DescriptionRoundTripsAndNormalisesTheRotation)
{
    TempHome home;
    GeolineDescription d;
    // The path has no extension. The description's reader and writer add .hdr themselves.
    d.Path = home.file(QStringLiteral("Achse"));
    d.ShowStationNames = 0;
    d.FirstDataLine = 3;
    d.NameColumn = -1;
    d.EastColumn = 4;
    d.NorthColumn = 5;
    d.HeightColumn = 6;
    d.ReferenceStation = 2;
    d.EastShift = -12.5;
    d.NorthShift = 0.125;
    // More than one full turn, so the writer has to reduce it: 7.0 - 6.283185307179586 =
    // 0.716814692820414.
    d.Rotation = 7.0;
    d.LineColour = 0x00123456u;
    d.TextAlignment = 3;
    d.Ksn.ContinentIndex = 7;
    d.Ksn.CountryIndex = 2;
    d.Ksn.SystemIndex = 1;
    d.Ksn.DatumIndex = 4;
    d.Ksn.SystemNumber = 900;
    d.Ksn.DatumNumber = 900;
    d.Ksn.Decimals = 2;
    d.Ksn.FactorEast = 1.5;
    d.Ksn.OffsetNorth = -100.25;
    ASSERT_TRUE(WriteGeolineHeaderFile(d));

    // Spelled out in full so that the file format is pinned apart from the reader; a change made
    // alike in reader and writer would still fail here. In the last line, the 0 and 1 between 1.5
    // and -100.25 come from fields this test leaves at their initial values.
    const QByteArray expected = "[DORV Geolinienbeschreibung]\r\n"
                                "\tStationsname einblenden:\t0\r\n"
                                "\tAnfangszeile(Index):\t3\r\n"
                                "\tStationsname(Spalte):\t-1\r\n"
                                "\tOstkoordinate(Spalte):\t4\r\n"
                                "\tNordkoordinate(Spalte):\t5\r\n"
                                "\tHoehe-Werte(Spalte):\t6\r\n"
                                "\tBezugspunkt(Index):\t2\r\n"
                                "\tOstverschiebung(Meter):\t-12.5\r\n"
                                "\tNordverschiebung(Meter):\t0.125\r\n"
                                "\tDrehwinkel(Radian):\t0.716814692820414\r\n"
                                "\tLinienfarbe(Hexadezimal):\t123456\r\n"
                                "\tTextausrichtung(0..3):\t3\r\n"
                                "\tKoordinatensystem:\tKSN;7;2;1;4;900;900;2;1.5;0;1;-100.25;\r\n";
    EXPECT_EQ(readBytes(d.Path + QStringLiteral(".hdr")), expected);

    GeolineDescription back;
    // Only the path is set. Every value checked below therefore comes from the file or from the
    // defaults.
    back.Path = d.Path;
    ASSERT_TRUE(ReadGeolineHeaderFile(back));
    EXPECT_EQ(back.ShowStationNames, 0);
    EXPECT_EQ(back.FirstDataLine, 3);
    EXPECT_EQ(back.NameColumn, -1);
    EXPECT_EQ(back.EastColumn, 4);
    EXPECT_EQ(back.HeightColumn, 6);
    EXPECT_EQ(back.ReferenceStation, 2);
    EXPECT_DOUBLE_EQ(back.EastShift, -12.5);
    EXPECT_DOUBLE_EQ(back.NorthShift, 0.125);
    // The text carries 15 decimals, so rounding can move the angle by up to 5e-16. The tolerance
    // leaves room for that.
    EXPECT_NEAR(back.Rotation, 7.0 - 2.0 * std::numbers::pi, 1e-14);
    EXPECT_EQ(back.LineColour, 0x00123456u);
    EXPECT_EQ(back.TextAlignment, 3);
    EXPECT_TRUE(back.Ksn.samePersistentPart(d.Ksn));

    // Written again, the file is byte for byte the same.
    ASSERT_TRUE(WriteGeolineHeaderFile(back));
    // The angle was reduced and rounded by the first write and must pass through the second
    // unchanged, or a geoline would drift a little with every save.
    EXPECT_EQ(readBytes(d.Path + QStringLiteral(".hdr")), expected);
}

TEST(GeolineFilesTest, DescriptionValuesThatDoNotReadKeepTheirDefaults)
{
    struct Case
    {
        const char* legend;
        QByteArray text;
        bool complete;
        std::function<void(const GeolineDescription&)> check;
    };
    // Every key is present here. The variants below are copies with one thing altered, so a
    // changed result can be traced to that alteration.
    const QByteArray all = "[DORV Geolinienbeschreibung]\r\n"
                           "\tStationsname einblenden:\t7\r\n"
                           "\tAnfangszeile(Index):\t1\r\n"
                           "\tStationsname(Spalte):\t0\r\n"
                           "\tOstkoordinate(Spalte):\t1\r\n"
                           "\tNordkoordinate(Spalte):\t2\r\n"
                           "\tHoehe-Werte(Spalte):\t3\r\n"
                           "\tBezugspunkt(Index):\t0\r\n"
                           "\tOstverschiebung(Meter):\t1.5\r\n"
                           "\tNordverschiebung(Meter):\t2.5\r\n"
                           "\tDrehwinkel(Radian):\t0.5\r\n"
                           "\tLinienfarbe(Hexadezimal):\t00FF00\r\n"
                           "\tTextausrichtung(0..3):\t6\r\n"
                           "\tKoordinatensystem:\tKSN;7;0;12;0;6;10;3;1;0;1;0;\r\n";
    QByteArray noKsn = all;
    // The replaced text must match the line above exactly. Without a match the variant would stay
    // complete, and its case, which expects false, would fail.
    noKsn.replace("\tKoordinatensystem:\tKSN;7;0;12;0;6;10;3;1;0;1;0;\r\n", "");
    QByteArray nanShift = all;
    // The leading tab and the line end make the pattern match the east shift alone. The rotation
    // below is replaced in the same way.
    nanShift.replace("\t1.5\r\n", "\tnan\r\n");
    QByteArray infRotation = all;
    infRotation.replace("\t0.5\r\n", "\t-inf\r\n");
    QByteArray lfOnly = all;
    lfOnly.replace("\r\n", "\n");
    const Case cases[] = {
        {"all read; a show flag other than 0 is 1; alignment modulo 4", all, true,
         [](const GeolineDescription& d) {
             EXPECT_EQ(d.ShowStationNames, 1);
             EXPECT_EQ(d.TextAlignment, 2);
             EXPECT_EQ(d.LineColour, 0x0000FF00u);
             EXPECT_DOUBLE_EQ(d.EastShift, 1.5);
         }},
        {"LF line ends", lfOnly, true,
         [](const GeolineDescription& d) { EXPECT_DOUBLE_EQ(d.Rotation, 0.5); }},
        {"no coordinate system: the default block", noKsn, false,
         [](const GeolineDescription& d) {
             // One missing entry makes the result false but discards nothing else: the shift read
             // from the same text is kept.
             EXPECT_TRUE(d.Ksn.samePersistentPart(KSN::GeolineDefault()));
             EXPECT_DOUBLE_EQ(d.EastShift, 1.5);
         }},
        {"nan shift refused", nanShift, false,
         [](const GeolineDescription& d) {
             EXPECT_EQ(d.EastShift, 0.0);
             EXPECT_DOUBLE_EQ(d.NorthShift, 2.5);
         }},
        {"infinite rotation refused", infRotation, false,
         [](const GeolineDescription& d) { EXPECT_EQ(d.Rotation, 0.0); }},
        {"no section: every default", "Ostverschiebung(Meter): 5\r\n", false,
         [](const GeolineDescription& d) {
             // The key is known but stands outside the section, so its 5 is not taken.
             EXPECT_EQ(d.EastShift, 0.0);
             EXPECT_EQ(d.EastColumn, 1);
             EXPECT_EQ(d.LineColour, 0x00FF00FFu);
             EXPECT_EQ(d.ShowStationNames, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        GeolineDescription d;
        // Without this value, a reader that left the field untouched would pass the cases that
        // expect 0.0.
        d.EastShift = 99.0; // every read starts from the defaults
        EXPECT_EQ(ParseGeolineHeaderText(platform::decodeTextFile(c.text), d), c.complete);
        c.check(d);
    }
}

TEST(GeolineFilesTest, RotationIsWrittenInsideTheOpenIntervalOfTwoPi)
{
    const double twoPi = 2.0 * std::numbers::pi;
    EXPECT_EQ(FormatDouble(NormaliseGeolineRotation(7.0)), QStringLiteral("0.716814692820414"));
    EXPECT_EQ(NormaliseGeolineRotation(twoPi), 0.0);
    EXPECT_EQ(NormaliseGeolineRotation(-twoPi), 0.0);
    // Negative zero compares equal to 0.0, so the check above can't see it; only the sign bit can.
    EXPECT_FALSE(std::signbit(NormaliseGeolineRotation(-twoPi)));
    // The sign of the turn is kept: -7.0 becomes about -0.717, not the equivalent positive angle
    // of about 5.566.
    EXPECT_NEAR(NormaliseGeolineRotation(-7.0), -(7.0 - twoPi), 1e-15);
    // Doubles near 1e300 are so far apart that subtracting a full turn changes nothing, so a loop
    // of subtractions would never end.
    EXPECT_GT(NormaliseGeolineRotation(1e300), -twoPi); // finishes, and stays inside
    EXPECT_LT(NormaliseGeolineRotation(1e300), twoPi);
    EXPECT_EQ(NormaliseGeolineRotation(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(GeolineFilesTest, ParsingWritesAMissingDescriptionAndLoadsEachPathOnce)
{
    TempHome home;
    GeolineSet set(identityEnvironment());
    const QString path = home.file(QStringLiteral("Rand.hgl"));
    // The stations are 1.5 m apart, below the 2 m from which stations are interpolated.
    const QString text = stationText({{0, 0}, {1.5, 0}, {3, 0}});
    ASSERT_TRUE(writeBytes(path, platform::toWindows1252(text)));

    EXPECT_EQ(set.ParseGeoline(text, path).Added, 1);
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).Path, home.file(QStringLiteral("Rand")));
    EXPECT_EQ(set.at(0).name(), QStringLiteral("Rand"));
    // The missing description was written complete with the defaults.
    GeolineDescription written;
    written.Path = set.at(0).Path;
    // The reader returns true only if every value was present, so this also proves that the
    // written file is complete.
    EXPECT_TRUE(ReadGeolineHeaderFile(written));

    // The same path again changes nothing, whatever the text.
    EXPECT_EQ(set.ParseGeoline(QStringLiteral("garbage"), path).Added, 1);
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).fileStationCount(), 3);

    // Fewer than two stations add nothing.
    EXPECT_EQ(set.ParseGeoline(QStringLiteral("1 11 50 3\r\n"), home.file(QStringLiteral("Kurz.hgl"))).Added,
              0);
    EXPECT_EQ(set.count(), 1);
    // The station count has to be decided before the description is written, or a refused file
    // would leave a stray .hdr behind.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Kurz.hdr"))));
}

TEST(GeolineFilesTest, AnIncompleteDescriptionIsRewrittenCompleteAtTheNextParse)
{
    TempHome home;
    const QString base = home.file(QStringLiteral("Kante"));
    // Two values only, and in the reverse of the order in which the writer puts them, so keys must
    // be found by name and not by position.
    ASSERT_TRUE(writeBytes(base + QStringLiteral(".hdr"), "[DORV Geolinienbeschreibung]\r\n"
                                                          "\tTextausrichtung(0..3):\t6\r\n"
                                                          "\tOstverschiebung(Meter):\t4\r\n"));
    GeolineSet set(identityEnvironment());
    ASSERT_EQ(set.ParseGeoline(stationText({{0, 0}, {1, 1}}), base + QStringLiteral(".hgl")).Added, 1);
    EXPECT_EQ(set.at(0).TextAlignment, 2);
    EXPECT_DOUBLE_EQ(set.at(0).EastShift, 4.0);
    GeolineDescription back;
    back.Path = base;
    // Reading the first version would have returned false; true shows that the parse filled the
    // gaps on disk while keeping the two given values.
    EXPECT_TRUE(ReadGeolineHeaderFile(back));
    EXPECT_EQ(back.TextAlignment, 2);
    EXPECT_DOUBLE_EQ(back.EastShift, 4.0);
    EXPECT_TRUE(back.Ksn.samePersistentPart(KSN::GeolineDefault()));
}

TEST(GeolineFilesTest, AFileOfMorePointsThanAGeolineMayHaveGivesNoGeoline)
{
    // Two stations of half the bound each (few stations, so the test stays small), then one line more.
    const int perStation = GeolineFiles::MaxFilePoints / 2;
    QByteArray atBound = "MAXTRACK=" + QByteArray::number(perStation) + "\r\n";
    atBound.reserve(atBound.size() + 9 * (GeolineFiles::MaxFilePoints + 1));
    // All points lie on one place, so there is no gap to fill with interpolated stations and the
    // counts below are those of the file.
    for (int i = 0; i < GeolineFiles::MaxFilePoints; ++i)
        atBound += "S 11 50 1\n";
    // The extra line would not complete a third station, yet the whole file is refused. The bound
    // thus counts points read, not just those that end up in stations.
    const struct
    {
        const char* legend;
        QByteArray bytes;
        int added;
    } cases[] = {
        {"exactly the most points", atBound, 1},
        {"one point more", atBound + "S 11 50 1\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Needs a new folder for each case: the first case writes Wolke.hdr, and the second checks
        // that no such file exists.
        TempHome home;
        const QString path = home.file(QStringLiteral("Wolke.hgl"));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        GeolineSet set(identityEnvironment());
        const GeolineSet::ParseResult result = set.ParseGeoline(ReadGeolineText(path), path);
        EXPECT_EQ(result.Added, c.added);
        // Tells a refusal for size from one for too few stations, which also gives Added 0.
        EXPECT_EQ(result.TooManyPoints, c.added == 0);
        ASSERT_EQ(set.count(), c.added);
        if (c.added) {
            EXPECT_EQ(set.at(0).fileStationCount(), 2);
            // With several tracks, the station keeps exactly its file points; the extra side point
            // belongs to geolines of one track.
            EXPECT_EQ(set.at(0).Stations.front().Points.size(), static_cast<std::size_t>(perStation));
        } else {
            EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Wolke.hdr")))) << "nothing written for it";
        }
    }
}

TEST(GeolineFilesTest, HostileBytesNeverCrashTheReaders)
{
    // One buffer serves as description and as column text, so both readers find something to work
    // on. Its six data lines make three stations of two points, and B and C share their first
    // point, which gives a distance of zero.
    const QByteArray valid =
        "[DORV Geolinienbeschreibung]\r\n\tAnfangszeile(Index):\t1\r\n"
        "\tKoordinatensystem:\tKSN;7;0;12;0;6;10;3;1;0;1;0;\r\nMAXTRACK=2\r\n"
        "A 11.0 50.0 100\r\nA2 11.00001 50.0 100\r\nB 11.0 50.0001 101\r\nB2 11.00001 50.0001 101\r\n"
        "C 11.0 50.0001 102\r\nC2 11.0 50.0001 102\r\n";
    // Covers empty input, a byte order mark alone and with half a character after it, differences
    // that overflow a double, the poles, the ends of the int range for MAXTRACK, columns outside
    // the line, stations on one place and a gap of 40 degrees.
    const QByteArray hostile[] = {
        "",
        "\xFF\xFE",
        "\xFF\xFE\x41",
        "1 1e308 1e308 1\r\n2 -1e308 -1e308 2\r\n",
        "1 0 90 1\r\n2 0 -90 2\r\n3 180 0 3\r\n",
        "1 nan 0 1\r\n2 0 inf 2\r\n3 1 1 1e39\r\n4 1 1 1\r\n",
        "MAXTRACK=2147483647\r\n1 1 1 1\r\n2 2 2 2\r\n",
        "MAXTRACK=-2147483648\r\n1 1 1 1\r\n2 2 2 2\r\n",
        "[DORV Geolinienbeschreibung]\r\n\tStationsname(Spalte):\t-7\r\n\tOstkoordinate(Spalte):\t99999\r\n"
        "1 1 1 1\r\n2 2 2 2\r\n",
        "1 0 0 1\r\n2 0 0 1\r\n3 0 0 1\r\n",
        "1 0 0 1\r\n2 0 40 1\r\n",
        valid,
    };
    // Returning at all is the main result, since a crash would end the test program.
    for (const QByteArray& bytes : hostile)
        EXPECT_EQ(FuzzGeolineFiles(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())),
                  0);
    // Mutations of a valid file: bytes changed, cut short, repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very few steps, the lowest one simply
        // alternating, so they are dropped. The unsigned arithmetic above wraps by definition.
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        // Starts from the whole valid text each round, so damage does not add up and the size used
        // as divisor below is never zero.
        QByteArray bytes = valid;
        for (int k = 0; k < 4; ++k)
            bytes[static_cast<qsizetype>(next() % static_cast<uint32_t>(bytes.size()))] =
                static_cast<char>(next());
        // The added 1 lets the length range from 0 to the full size, both included. Cutting has to
        // follow the byte changes, because an empty array would make their remainder a division by
        // zero.
        bytes.truncate(static_cast<qsizetype>(next() % static_cast<uint32_t>(bytes.size() + 1)));
        // Every seventh round, starting with round 0, repeats sections, keys and MAXTRACK entries,
        // so the readers also meet duplicates.
        if (round % 7 == 0)
            bytes = bytes.repeated(3);
        ASSERT_EQ(FuzzGeolineFiles(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())),
                  0);
    }
}
