// Planning paths off the main road: a map import or naming the library
// folder cannot take, the chooser at the ends of its lists and with
// descriptions it cannot write, the geoline set without geolines, and design
// heights with geolines too short to count or records of machines the table
// does not know.
#include "BitmapTestSupport.h"
#include "GeolineTestSupport.h"

#include "core/MeasurementRecord.h"
#include "planning/DesignHeight.h"
#include "planning/GeolineSet.h"
#include "planning/MapBitmap.h"
#include "planning/MapImport.h"
#include "planning/PlanningFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

QByteArray picture(uint32_t colour, int w, int h)
{
    return bitmaptest::makeBmp(w, h, 24, {}, [colour](int, int) { return colour; });
}

bool writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool plainCopy(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isFile())
        return false;
    QFile::remove(target);
    return QFile::copy(source, target);
}

// --- Map import and naming ------------------------------------------------------------------------

class MapImportPathsTest : public ::testing::Test
{
protected:
    TempHome home;
    QString library = home.file(QStringLiteral("Maps/"));
    QString source = home.file(QStringLiteral("Eingang/Luftbild.bmp"));
    WindowView view;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(library));
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Eingang"))));
        ASSERT_TRUE(bitmaptest::writeFile(source, picture(0x336699, 40, 30)));
        view.ZoomValue = 1000;
        view.CentreLongitude = 11.5;
        view.CentreLatitude = 50.25;
    }
    std::string libraryFiles() const
    {
        return QDir(library).entryList(QDir::Files, QDir::Name).join(QLatin1Char(' ')).toStdString();
    }
    std::optional<MapImport::Imported> import() const
    {
        return MapImport::ImportBitmapFile(source, library, view, 800, 600, 4000.0);
    }
};

TEST_F(MapImportPathsTest, ADescriptionThatCannotBeWrittenLeavesNoBitmapBehind)
{
    // The temporary description's name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("Luftbild_ImportTmp.hdr/inside")));
    EXPECT_FALSE(import());
    EXPECT_EQ(libraryFiles(), "");

    // Once the folder is gone the same file imports.
    ASSERT_TRUE(QDir(library + QStringLiteral("Luftbild_ImportTmp.hdr")).removeRecursively());
    EXPECT_TRUE(import());
}

TEST_F(MapImportPathsTest, ANameWhoseDescriptionCannotStandThereIsRefusedAndTheImportStays)
{
    const auto imported = import();
    ASSERT_TRUE(imported);
    // "Plan.hdr" is a folder: the bitmap alone under "Plan" would be a map without its placement.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("Plan.hdr/inside")));
    EXPECT_FALSE(MapImport::SaveAs(imported->TemporaryBase, QStringLiteral("Plan")));
    EXPECT_EQ(libraryFiles(), "Luftbild_ImportTmp.hdr Luftbild_ImportTmp.hlk");
    EXPECT_TRUE(QFileInfo(library + QStringLiteral("Plan.hdr/inside")).isDir());

    // Saved under another name the import arrives whole.
    const std::optional<QString> saved = MapImport::SaveAs(imported->TemporaryBase, QStringLiteral("Nord"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(libraryFiles(), "Nord.hdr Nord.hlk");
    MapGeoreference g;
    ASSERT_EQ(ReadMapHeader(*saved, g), 1);
    EXPECT_EQ(g, imported->Georeference);
}

TEST_F(MapImportPathsTest, SavingUnderTheTemporaryNameItselfKeepsBothFiles)
{
    const auto imported = import();
    ASSERT_TRUE(imported);
    const std::optional<QString> saved =
        MapImport::SaveAs(imported->TemporaryBase, QStringLiteral("Luftbild_ImportTmp"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, imported->TemporaryBase);
    EXPECT_EQ(libraryFiles(), "Luftbild_ImportTmp.hdr Luftbild_ImportTmp.hlk");
    MapBitmap b;
    EXPECT_EQ(ReadMapBitmap(*saved + QStringLiteral(".hlk"), b), BitmapCheck::Accepted);
}

TEST_F(MapImportPathsTest, WithTheMapsFolderUnsetSavingUnderTheTemporaryNameKeepsBothFiles)
{
    // No maps folder in the profile: the import lies in the program's current folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(library));
    const auto imported = MapImport::ImportBitmapFile(source, QString(), view, 800, 600, 4000.0);
    const std::optional<QString> saved =
        imported ? MapImport::SaveAs(imported->TemporaryBase, QStringLiteral("Luftbild_ImportTmp"))
                 : std::nullopt;
    QDir::setCurrent(before);
    ASSERT_TRUE(imported);
    ASSERT_TRUE(saved);
    EXPECT_EQ(libraryFiles(), "Luftbild_ImportTmp.hdr Luftbild_ImportTmp.hlk");
    MapGeoreference g;
    EXPECT_EQ(ReadMapHeader(library + QStringLiteral("Luftbild_ImportTmp"), g), 1);
    EXPECT_EQ(g, imported->Georeference);
}

TEST(MapBitmapPathsTest, ADepthNoCheckAcceptsSamplesWhite)
{
    MapBitmap b;
    b.Width = 1;
    b.Height = 1;
    b.Pixels = {0x00, 0x00, 0x00, 0x00};
    for (uint16_t bits : {0, 2, 15, 64})
        EXPECT_EQ(SamplerFor(bits)(b, 0, 0, 0, 0), 0x00FFFFFFu) << bits;
    EXPECT_EQ(SamplerFor(32)(b, 0, 0, 0, 0), 0u) << "a known depth reads the pixel";
}

// --- The planning-file chooser --------------------------------------------------------------------

class ChooserPathsTest : public ::testing::Test
{
protected:
    TempHome home;
    QString library = home.file(QStringLiteral("Lines/"));
    QString site = home.file(QStringLiteral("Baustelle"));

    void SetUp() override
    {
        for (const char* name : {"Achse", "Bord", "Kante"}) {
            ASSERT_TRUE(writeText(library + name + QStringLiteral(".hgl"), "S 1 2 3\r\nT 2 3 4\r\n"));
            GeolineDescription d;
            d.Path = library + QString::fromLatin1(name);
            ASSERT_TRUE(WriteGeolineHeaderFile(d));
        }
    }
    PlanningFileLists lists() const
    {
        PlanningFileLists l(QStringLiteral(".hgl"), library, site, &plainCopy);
        l.FillLists();
        return l;
    }
    QString siteLines() const { return PlanningFiles::SiteLinesFolder(site); }
};

TEST_F(ChooserPathsTest, InsertingTheLastRowMovesTheHighlightBackAndAFullSiteRefusesMore)
{
    PlanningFileLists l = lists();
    EXPECT_TRUE(l.inserted().empty());
    EXPECT_FALSE(l.ReturnCurrent()) << "nothing inserted: nothing to copy back";
    l.ToggleCurrentCheck(); // nothing to toggle
    EXPECT_TRUE(l.inserted().empty());

    // The last row goes into the job site: nothing enabled below it, so the row before is highlighted.
    l.setCurrentAvailable(2);
    ASSERT_TRUE(l.InsertCurrent());
    EXPECT_EQ(l.currentAvailable(), 1);
    EXPECT_FALSE(l.available()[2].Enabled);
    ASSERT_TRUE(l.InsertCurrent());
    EXPECT_EQ(l.currentAvailable(), 0);
    ASSERT_TRUE(l.InsertCurrent());
    // Every library geoline is in the job site: nothing is left to insert.
    for (const PlanningFileLists::Available& a : l.available())
        EXPECT_FALSE(a.Enabled) << a.Name.toStdString();
    EXPECT_FALSE(l.InsertCurrent());
    ASSERT_EQ(l.inserted().size(), 3u);
    EXPECT_EQ(PlanningFiles::SiteGeolines(site).size(), 3);

    // The inserted list steps up and down without passing its ends.
    l.setCurrentInserted(2);
    l.InsertedUp();
    EXPECT_EQ(l.currentInsertedName(), QStringLiteral("Bord"));
    l.InsertedUp();
    l.InsertedUp();
    EXPECT_EQ(l.currentInsertedName(), QStringLiteral("Achse"));
}

TEST_F(ChooserPathsTest, ADescriptionThatCannotBeWrittenOrRemovedIsReported)
{
    PlanningFileLists l = lists();
    ASSERT_TRUE(l.InsertCurrent()); // "Achse"
    ASSERT_TRUE(l.InsertCurrent()); // "Bord"
    // The job site's description of "Achse" has been replaced by a folder.
    ASSERT_TRUE(QFile::remove(siteLines() + QStringLiteral("Achse.hdr")));
    ASSERT_TRUE(QDir().mkpath(siteLines() + QStringLiteral("Achse.hdr/inside")));
    l.FillLists();
    ASSERT_EQ(l.inserted().size(), 2u);
    EXPECT_TRUE(l.inserted()[0].Checked) << "a description that cannot be read counts as names shown";

    // Names off for both: "Bord" is written, "Achse" is told.
    l.setCurrentInserted(0);
    l.ToggleCurrentCheck();
    l.setCurrentInserted(1);
    l.ToggleCurrentCheck();
    EXPECT_EQ(l.AcceptChecks(), QStringList{QStringLiteral("Achse")});
    GeolineDescription bord;
    bord.Path = siteLines() + QStringLiteral("Bord");
    ASSERT_TRUE(ReadGeolineHeaderFile(bord));
    EXPECT_EQ(bord.ShowStationNames, 0);

    // Deleting it: the data file goes, the folder in the description's place stays and is told.
    l.setCurrentInserted(0);
    EXPECT_FALSE(l.DeleteCurrent());
    EXPECT_FALSE(QFile::exists(siteLines() + QStringLiteral("Achse.hgl")));
    ASSERT_EQ(l.inserted().size(), 1u);
    EXPECT_EQ(l.inserted()[0].Name, QStringLiteral("Bord"));
    EXPECT_TRUE(l.available()[0].Enabled) << "the library's Achse can be inserted again";
}

TEST(PlanningFolderPathsTest, NoJobSiteHasNoMaps)
{
    EXPECT_TRUE(PlanningFiles::SiteMaps(QString()).isEmpty());
}

// --- The geoline set without geolines -------------------------------------------------------------

TEST(GeolineSetPathsTest, EditsWithoutGeolinesOrWithUnusableAmountsChangeNothing)
{
    using geolinetest::identityEnvironment;
    GeolineSet none(identityEnvironment());
    const auto before = none.snapshot();
    none.MoveCurrent(1.0, 2.0);
    none.RotateCurrent(0.5);
    none.ApplySettings(0x0000FF, 2, KSN::GeolineDefault());
    EXPECT_FALSE(none.PickReferenceStation(geolinetest::kLat0, geolinetest::kLon0));
    EXPECT_TRUE(none.PreviewCurrent(1.0, 1.0, 0.1).Lines.empty());
    none.setShowStationNames(true); // already on
    EXPECT_EQ(none.snapshot(), before) << "nothing was published";

    GeolineSet one(identityEnvironment());
    TempHome home;
    const QString text = geolinetest::stationText({{0, 0}, {0, 10}, {0, 20}});
    ASSERT_EQ(one.ParseGeoline(text, home.file(QStringLiteral("Achse.hgl"))).Added, 1);
    const GeolineDescription placed = one.at(0);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {inf, -inf, nan}) {
        one.MoveCurrent(bad, 1.0);
        one.MoveCurrent(1.0, bad);
        one.RotateCurrent(bad);
        const GeolineSnapshot preview = one.PreviewCurrent(bad, 0.0, 0.0);
        EXPECT_EQ(preview.Lines[0].EastShift, 0.0);
        EXPECT_EQ(preview.Lines[0].Stations[0].Points[0].Longitude, placed.Stations[0].Points[0].Longitude);
    }
    EXPECT_EQ(one.at(0).EastShift, 0.0);
    EXPECT_EQ(one.at(0).NorthShift, 0.0);
    EXPECT_EQ(one.at(0).Rotation, 0.0);
    EXPECT_EQ(one.at(0).Stations[1].Points[0].Latitude, placed.Stations[1].Points[0].Latitude);
}

// --- Design heights -------------------------------------------------------------------------------

MeasurementRecord recordAt(double east, double north, uint8_t machine, bool joined)
{
    MeasurementRecord r{};
    r.Longitude = geolinetest::lonAt(east);
    r.Latitude = geolinetest::latAt(north);
    r.Maschine = machine;
    r.DatenStatus = joined ? static_cast<uint16_t>(2u << RecordStatus::JoinShift) : 0;
    return r;
}

TEST(DesignHeightPathsTest, AGeolineOfOneStationDoesNotCountAndUnknownMachinesAreNotCached)
{
    using geolinetest::placedGeoline;
    using geolinetest::stationText;
    // A single station right under the positions (height 500) beside a real axis 3 m east (height 100 + 1/m).
    GeolineDescription single;
    {
        GeolineStation s;
        GeolinePoint p;
        p.Longitude = geolinetest::lonAt(0.0);
        p.Latitude = geolinetest::latAt(5.0);
        p.Height = 500.0f;
        s.Points = {p, p};
        single.Stations = {s};
    }
    const GeolineDescription axis = placedGeoline(stationText({{3, 0}, {3, 5}, {3, 10}}, 100.0, 5.0));
    GeolineSnapshot g;
    g.Lines = {single, axis};
    GeolineSnapshot axisOnly;
    axisOnly.Lines = {axis};

    DesignHeightCache cache;
    for (double north : {0.0, 4.0, 5.0, 9.0}) {
        SCOPED_TRACE(north);
        const double expected = DesignHeightAt(axisOnly, geolinetest::lonAt(0.0), geolinetest::latAt(north));
        EXPECT_GT(expected, 99.0);
        EXPECT_LT(expected, 111.0);
        EXPECT_DOUBLE_EQ(DesignHeightAt(g, geolinetest::lonAt(0.0), geolinetest::latAt(north)), expected);
        // The cache may settle on a neighbouring station of the same plane.
        EXPECT_NEAR(DesignHeightAt(g, recordAt(0.0, north, 0, north > 0.0), 2, cache), expected, 1e-4);
        // Machine 7 is beyond a table of two: its records are answered by a full scan, nothing is cached.
        EXPECT_DOUBLE_EQ(DesignHeightAt(g, recordAt(0.0, north, 7, north > 0.0), 2, cache), expected);
        EXPECT_EQ(cache.size(), 2u);
    }
    ASSERT_EQ(cache[0].size(), 2u);
    EXPECT_EQ(cache[0][0], -1) << "the one-station geoline never gets a station";
    EXPECT_TRUE(cache[1].empty());

    // Only short geolines: no design height at all.
    GeolineSnapshot shortOnly;
    shortOnly.Lines = {single};
    DesignHeightPoints points{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(DesignHeightAt(shortOnly, geolinetest::lonAt(0.0), geolinetest::latAt(5.0), &points), 0.0);
    EXPECT_EQ(points.LongitudeA, 1.0);
    EXPECT_EQ(DesignHeightAt(shortOnly, recordAt(0.0, 5.0, 0, false), 2, cache), 0.0);
}

} // namespace
