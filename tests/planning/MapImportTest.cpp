/*
 * Tests how a chosen bitmap becomes a map of the library, working on real files in a temporary
 * home. ImportBitmapFile writes a bitmap (.hlk) and its description (.hdr) into the library under
 * a temporary base name; SaveAs then gives the pair its final name, or Discard removes it. The
 * tests follow that order, hand the returned TemporaryBase from call to call and read the files
 * back from disk. The failing cases check that a refused import leaves no files and a refused save
 * keeps both the import and the older map.
 */
#include "planning/MapImport.h"

#include "BitmapTestSupport.h"
#include "planning/MapBitmap.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace bitmaptest;

namespace {

QByteArray picture(uint32_t colour, int w = 400, int h = 300)
{
    return makeBmp(w, h, 24, {}, [colour](int, int) { return colour; });
}

class MapImportTest : public ::testing::Test
{
protected:
    // Declared first, since the initialisers of library and source call home.file() and members
    // are built in order of declaration.
    TempHome home;
    // The trailing slash matters: file names are appended to this string directly.
    QString library = home.file(QStringLiteral("Maps/"));
    QString source = home.file(QStringLiteral("Eingang/Luftbild.bmp"));
    WindowView view;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(library));
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Eingang"))));
        view.ZoomValue = 1000;
        view.CentreLongitude = 11.5;
        view.CentreLatitude = 50.25;
    }
    // Plain files only, sorted by name, so a .hdr comes before its .hlk and a folder named like a
    // bitmap does not show.
    QStringList libraryFiles() const { return QDir(library).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(MapImportTest, ImportWritesTheBitmapAndAFittingDescriptionUnderTheTemporaryName)
{
    QByteArray bmp = picture(0x336699);
    // With the size field zeroed, the import has to work it out: 400 pixels of 3 bytes make rows
    // of 1200 bytes, a multiple of four and so without padding, and 300 rows make 360000.
    putU32(bmp, kImageSize, 0);
    ASSERT_TRUE(writeFile(source, bmp));
    const std::optional<MapImport::Imported> imported =
        MapImport::ImportBitmapFile(source, library, view, 800, 600, 4000.0);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->TemporaryBase, library + QStringLiteral("Luftbild_ImportTmp"));
    EXPECT_EQ(libraryFiles(), (QStringList{QStringLiteral("Luftbild_ImportTmp.hdr"),
                                           QStringLiteral("Luftbild_ImportTmp.hlk")}));
    const QByteArray written = readFile(imported->TemporaryBase + QStringLiteral(".hlk"));
    EXPECT_EQ(getU32(written, kImageSize), 400u * 300u * 3u) << "the image size is filled in";
    EXPECT_EQ(getU32(written, kReserved), 0u);
    // A 24-bit bitmap without a palette has its pixels after 14 + 40 header bytes; they must be
    // copied unchanged.
    EXPECT_EQ(written.mid(54), bmp.mid(54));
    MapGeoreference g;
    ASSERT_EQ(ReadMapHeader(imported->TemporaryBase, g), 1);
    EXPECT_EQ(g, imported->Georeference);
    EXPECT_EQ(QPoint(g.BaseX, g.BaseY), QPoint(200, 150));
    // At 1:1000 and 4000 window pixels per metre a window pixel is 0.25 m, so the 800 x 600 window
    // spans 200 x 150 m; 400 x 300 bitmap pixels fitted to that give 2 per metre.
    EXPECT_DOUBLE_EQ(g.PixelsPerMetre, 2.0);
    EXPECT_EQ(MapImport::NameBase(imported->TemporaryBase), library + QStringLiteral("Luftbild"));
}

TEST_F(MapImportTest, RefusedOrUnreadableFilesLeaveNothingBehind)
{
    QByteArray rle = picture(0x336699, 8, 8);
    // Only the header field changes: 1 announces run-length compression, which must get the file
    // refused.
    putU32(rle, kCompression, 1);
    ASSERT_TRUE(writeFile(source, rle));
    EXPECT_FALSE(MapImport::ImportBitmapFile(source, library, view, 800, 600, 4000.0));
    EXPECT_FALSE(
        MapImport::ImportBitmapFile(home.file(QStringLiteral("none.bmp")), library, view, 800, 600, 4000.0));
    // A library folder that cannot take the files.
    ASSERT_TRUE(writeFile(source, picture(0x336699, 8, 8)));
    // The bitmap is uncompressed this time, so the missing folder is what makes the import fail.
    EXPECT_FALSE(MapImport::ImportBitmapFile(source, home.file(QStringLiteral("no/such/folder/")), view, 800,
                                             600, 4000.0));
    EXPECT_TRUE(libraryFiles().isEmpty());
}

TEST_F(MapImportTest, SavingReplacesALibraryMapOfThatNameInOneStep)
{
    ASSERT_TRUE(writeFile(source, picture(0x00FF00)));
    const auto imported = MapImport::ImportBitmapFile(source, library, view, 800, 600, 4000.0);
    ASSERT_TRUE(imported);
    // An older map named "Plan" is in the library.
    ASSERT_TRUE(writeFile(library + QStringLiteral("Plan.hlk"), picture(0xFF0000, 10, 10)));
    // The older map differs in both halves, 10 pixels wide against 400 and a default description,
    // so the checks below notice if either old file stayed.
    ASSERT_TRUE(WriteMapHeader(library + QStringLiteral("Plan"), MapGeoreference{}));

    const std::optional<QString> saved = MapImport::SaveAs(imported->TemporaryBase, QStringLiteral("Plan"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, library + QStringLiteral("Plan"));
    EXPECT_EQ(libraryFiles(), (QStringList{QStringLiteral("Plan.hdr"), QStringLiteral("Plan.hlk")}));
    MapBitmap b;
    ASSERT_EQ(ReadMapBitmap(library + QStringLiteral("Plan.hlk"), b), BitmapCheck::Accepted);
    EXPECT_EQ(b.Width, 400);
    MapGeoreference g;
    ASSERT_EQ(ReadMapHeader(*saved, g), 1);
    EXPECT_EQ(g, imported->Georeference);
}

TEST_F(MapImportTest, AFailedSaveChangesNothing)
{
    ASSERT_TRUE(writeFile(source, picture(0x00FF00)));
    const auto imported = MapImport::ImportBitmapFile(source, library, view, 800, 600, 4000.0);
    ASSERT_TRUE(imported);
    // "Plan.hlk" is a folder here: the bitmap cannot take its place.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("Plan.hlk/inside")));
    EXPECT_FALSE(MapImport::SaveAs(imported->TemporaryBase, QStringLiteral("Plan")));
    EXPECT_TRUE(QFile::exists(imported->TemporaryBase + QStringLiteral(".hlk")));
    EXPECT_TRUE(QFile::exists(imported->TemporaryBase + QStringLiteral(".hdr")));
    EXPECT_TRUE(QFileInfo(library + QStringLiteral("Plan.hlk/inside")).isDir());

    MapImport::Discard(imported->TemporaryBase);
    MapImport::Discard(imported->TemporaryBase); // again: nothing there is no error
    EXPECT_EQ(libraryFiles(), QStringList{});
}

TEST_F(MapImportTest, AFailedSaveKeepsTheLibraryMapOfThatName)
{
    MapGeoreference old;
    // Marks the older description; the import's own BaseX would be 200.
    old.BaseX = 7;
    const QString plan = library + QStringLiteral("Plan");
    struct Case
    {
        const char* legend;
        bool withoutTemporaryDescription; //!< the import's description is gone
        bool bitmapBlocked;               //!< a folder of the bitmap's name: the old map is its description
    };
    const Case cases[] = {{"the temporary description is missing", true, false},
                          {"the bitmap cannot take its place", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(writeFile(source, picture(0x00FF00)));
        const auto imported = MapImport::ImportBitmapFile(source, library, view, 800, 600, 4000.0);
        ASSERT_TRUE(imported);
        if (c.bitmapBlocked) {
            ASSERT_TRUE(QDir().mkpath(plan + QStringLiteral(".hlk/inside")));
        } else {
            ASSERT_TRUE(writeFile(plan + QStringLiteral(".hlk"), picture(0xFF0000, 10, 10)));
        }
        ASSERT_TRUE(WriteMapHeader(plan, old));
        if (c.withoutTemporaryDescription) {
            // Without its .hdr the import is only half there: SaveAs must fail and leave both old
            // files as they were.
            ASSERT_TRUE(QFile::remove(imported->TemporaryBase + QStringLiteral(".hdr")));
        }

        EXPECT_FALSE(MapImport::SaveAs(imported->TemporaryBase, QStringLiteral("Plan")));
        EXPECT_TRUE(QFile::exists(imported->TemporaryBase + QStringLiteral(".hlk")));
        MapGeoreference g;
        EXPECT_EQ(ReadMapHeader(plan, g), 1);
        EXPECT_EQ(g, old);
        if (!c.bitmapBlocked) {
            MapBitmap b;
            ASSERT_EQ(ReadMapBitmap(plan + QStringLiteral(".hlk"), b), BitmapCheck::Accepted);
            EXPECT_EQ(b.Width, 10);
        }
        MapImport::Discard(imported->TemporaryBase);
        // The next case needs a library without a Plan, as a leftover Plan.hlk file would stop its
        // mkpath. Only one of the two .hlk removals finds something to remove, so their results
        // are not checked.
        QDir(plan + QStringLiteral(".hlk")).removeRecursively();
        QFile::remove(plan + QStringLiteral(".hlk"));
        QFile::remove(plan + QStringLiteral(".hdr"));
    }
}
