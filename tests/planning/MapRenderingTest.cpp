#include "planning/MapRendering.h"

#include "BitmapTestSupport.h"
#include "planning/BackgroundMaps.h"
#include "planning/MapBitmap.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace bitmaptest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr double kPi = std::numbers::pi;

// 40 x 30 bitmap pixels: west half red, east half blue, the top five rows (north) green, and a white hole
// (transparent) in the middle: columns 18 to 21, rows 13 to 16.
uint32_t pattern(int x, int y)
{
    if (x >= 18 && x <= 21 && y >= 13 && y <= 16)
        return kWhite;
    if (y >= 25)
        return kGreen;
    return x < 20 ? kRed : kBlue;
}

MapBitmap patternMap()
{
    MapBitmap b;
    EXPECT_EQ(ParseMapBitmap(makeBmp(40, 30, 24, {}, pattern), b), BitmapCheck::Accepted);
    return b;
}

} // namespace

// One bitmap pixel per metre, reference pixel (0, 0) at the centre; the window looks at the map's middle
// (20 m east, 15 m north) at 1 pixel per metre, so window pixel (x, y) shows bitmap pixel (x - 30, 55 - y).
TEST(MapRenderingTest, MapLiesUnderTheWindowAtItsPositionAndScale)
{
    TestWindow w(100, 80, 1000, 15.0, 20.0);
    RenderBackgroundMap(*w.State, patternMap(), geoAtCentre(1.0));
    EXPECT_EQ(w.pixel(35, 50), kRed);   // bitmap (5, 5)
    EXPECT_EQ(w.pixel(60, 45), kBlue);  // bitmap (30, 10)
    EXPECT_EQ(w.pixel(40, 28), kGreen); // bitmap (10, 27): north is up
    EXPECT_EQ(w.pixel(50, 40), kWhite); // the hole, (20, 15)
    EXPECT_EQ(w.pixel(10, 40), kWhite); // west of the map
    EXPECT_EQ(w.pixel(60, 10), kWhite); // north of it
    EXPECT_EQ(w.pixel(80, 40), kWhite); // east of it
    // The map covers 40 x 30 window pixels, less its hole, plus the seam that the 2 x 2 blocks add.
    EXPECT_GE(w.painted(), 40 * 30 - 16);
    EXPECT_LE(w.painted(), 42 * 32);
}

TEST(MapRenderingTest, ZoomedOutEachWindowPixelSamplesABlock)
{
    // At 1:4000 a window pixel is 4 m: the map covers 10 x 7.5 pixels around the centre, and the hole (4 x 4
    // bitmap pixels) falls inside blocks that also hold red or blue, so nothing of it stays white.
    TestWindow w(60, 40, 4000, 15.0, 20.0);
    RenderBackgroundMap(*w.State, patternMap(), geoAtCentre(1.0));
    EXPECT_EQ(w.pixel(27, 21), kRed);
    EXPECT_EQ(w.pixel(33, 21), kBlue);
    EXPECT_EQ(w.pixel(30, 20), kRed) << "the hole's block starts in red";
    EXPECT_EQ(w.pixel(27, 16), kGreen);
    EXPECT_EQ(w.pixel(20, 20), kWhite);
    EXPECT_EQ(w.pixel(40, 20), kWhite);
    EXPECT_GE(w.painted(), 10 * 7);
    EXPECT_LE(w.painted(), 12 * 10);
}

TEST(MapRenderingTest, TurnedWindowTurnsTheMapWithIt)
{
    // Rotation 0 puts north to the right and east down: the green north band lies on the right.
    TestWindow w(100, 80, 1000, 15.0, 20.0, 0.0);
    RenderBackgroundMap(*w.State, patternMap(), geoAtCentre(1.0));
    // Window pixel (x, y) is (north = x - 50, east = y - 40) from the window's centre.
    EXPECT_EQ(w.pixel(50 + 12, 40 - 15), kGreen); // 27 m north, 5 m east
    EXPECT_EQ(w.pixel(50 - 10, 40 - 15), kRed);   // 5 m north, 5 m east
    EXPECT_EQ(w.pixel(50 - 10, 40 + 10), kBlue);  // 5 m north, 30 m east
    EXPECT_EQ(w.pixel(50 - 20, 40), kWhite);      // south of the map
}

TEST(MapRenderingTest, TurnedMapPointsItsColumnsNorth)
{
    // Angle pi/2: bitmap columns run north, rows run west. Bitmap pixel (c, r) lies c m north and r m west.
    TestWindow w(100, 80, 1000, 0.0, 0.0);
    RenderBackgroundMap(*w.State, patternMap(), geoAtCentre(1.0, kPi / 2));
    // Window pixel (x, y) is (east = x - 50, north = 40 - y).
    EXPECT_EQ(w.pixel(50 - 5, 40 - 5), kRed);   // bitmap (5, 5)
    EXPECT_EQ(w.pixel(50 - 5, 40 - 30), kBlue); // bitmap (30, 5)
    EXPECT_EQ(w.pixel(50 - 27, 40 - 10), kGreen);
    EXPECT_EQ(w.pixel(50 + 5, 40 - 5), kWhite); // east of the reference: nothing there
}

TEST(MapRenderingTest, PaintedPixelsStayAndWhiteMapsLetTheNextShow)
{
    TestWindow w(100, 80, 1000, 15.0, 20.0);
    GraphicWindowState& s = *w.State;
    s.DibPixels[DibIndex(s, 35, 50)] = 0x123456; // painted by a map above
    MapBitmap white;
    ASSERT_EQ(ParseMapBitmap(makeBmp(40, 30, 8, {kWhite}, [](int, int) { return 0u; }), white),
              BitmapCheck::Accepted);
    RenderBackgroundMap(s, white, geoAtCentre(1.0));
    EXPECT_EQ(w.painted(), 1) << "an all-white map paints nothing";
    RenderBackgroundMap(s, patternMap(), geoAtCentre(1.0));
    EXPECT_EQ(w.pixel(35, 50), 0x123456u);
    EXPECT_EQ(w.pixel(36, 50), kRed);
}

TEST(MapRenderingTest, OneBitMapPaintsItsBlackAndLeavesItsWhite)
{
    // A chequer of 4-pixel squares, one bitmap pixel per window pixel.
    MapBitmap b;
    ASSERT_EQ(ParseMapBitmap(makeBmp(16, 16, 1, {0x000000, kWhite},
                                     [](int x, int y) { return ((x / 4 + y / 4) % 2) ? 1u : 0u; }),
                             b),
              BitmapCheck::Accepted);
    TestWindow w(40, 40, 1000, 8.0, 8.0);
    RenderBackgroundMap(*w.State, b, geoAtCentre(1.0));
    // Window (x, y) shows bitmap (x - 12, 28 - y).
    EXPECT_EQ(w.pixel(13, 26), 0x000000u); // (1, 2): black square
    EXPECT_EQ(w.pixel(17, 21), 0x000000u); // (5, 7): the square diagonal to the first, black
    EXPECT_EQ(w.pixel(17, 26), kWhite);    // (5, 2): white square stays white
}

TEST(MapRenderingTest, MapsOutsideTheWindowOrEmptyPaintNothing)
{
    TestWindow w(100, 80, 1000, 500.0, 500.0);
    RenderBackgroundMap(*w.State, patternMap(), geoAtCentre(1.0));
    EXPECT_EQ(w.painted(), 0);
    RenderBackgroundMap(*w.State, MapBitmap{}, geoAtCentre(1.0));
    EXPECT_EQ(w.painted(), 0);
    // A far-away reference or a hostile scale: nothing read or written outside the buffers.
    MapGeoreference far = geoAtCentre(1e12);
    RenderBackgroundMap(*w.State, patternMap(), far);
    far.PixelsPerMetre = -1e9;
    RenderBackgroundMap(*w.State, patternMap(), far);
    TestWindow tiny(1, 1, 25, 0.0, 0.0);
    RenderBackgroundMap(*tiny.State, patternMap(), geoAtCentre(0.0));
}

TEST(MapRenderingTest, SeenFromFarAwayAMapStillLiesWhereItIs)
{
    // A window of 2000 km across (2 km per pixel) shows a map 200 km east and 100 km north of its centre, at
    // 20 bitmap pixels per metre: the window's corners lie some 2 * 10^7 bitmap pixels from the map's
    // reference, beyond what a window pixel can hold. The map, less than a window pixel, is where it is.
    MapGeoreference g = geoAtCentre(20.0);
    std::tie(g.BaseLongitude, g.BaseLatitude) = at(100000.0, 200000.0);
    for (const double rotation : {NorthUpRotation, 0.0}) {
        SCOPED_TRACE(rotation);
        TestWindow w(1000, 800, 8000000, 0.0, 0.0, rotation, 4000.0);
        RenderBackgroundMap(*w.State, patternMap(), g);
        const QPoint expected = LatLonToPixel(*w.State, g.BaseLongitude, g.BaseLatitude);
        ASSERT_GE(w.painted(), 1);
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 1000; ++x)
                if (w.pixel(x, y) != kWhite) {
                    EXPECT_LE(std::abs(x - expected.x()), 1) << x << ", " << y;
                    EXPECT_LE(std::abs(y - expected.y()), 1) << x << ", " << y;
                }
    }
}

TEST(MapRenderingTest, ADescriptionBeyondTheRangeOfNumbersPaintsNothing)
{
    // Values a damaged description may hold: the distances to the window overflow to infinity, and the
    // turn of an infinite vector is no number. Such a map lies beyond every window, it never floods one.
    struct Case
    {
        const char* legend;
        double longitude;
        double latitude;
        double pixelsPerMetre;
    };
    const Case cases[] = {{"reference far beyond the earth", 1e308, 1e308, 1.0},
                          {"reference far beyond, negative", -1e308, -1e308, 1.0},
                          {"largest scale", kLon0, kLat0, 1.7e308}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MapGeoreference g = geoAtCentre(c.pixelsPerMetre);
        g.BaseLongitude = c.longitude;
        g.BaseLatitude = c.latitude;
        TestWindow w(100, 80, 1000, 15.0, 20.0);
        RenderBackgroundMap(*w.State, patternMap(), g);
        EXPECT_EQ(w.painted(), 0);
        const auto [longitude, latitude] = at(15.0, 20.0);
        const QPoint p = MapToBitmapPixel(longitude, latitude, g);
        EXPECT_TRUE(p.x() >= 40 || p.x() < 0 || p.y() >= 30 || p.y() < 0) << p.x() << ", " << p.y();
    }
}

// --- The listed maps -----------------------------------------------------------------------------

class BackgroundMapsTest : public ::testing::Test
{
protected:
    TempHome home;
    BackgroundMaps maps;

    QString writeMap(const QString& name, const QByteArray& bmp, const MapGeoreference& geo)
    {
        const QString base = home.file(name);
        EXPECT_TRUE(writeFile(base + QStringLiteral(".hlk"), bmp));
        EXPECT_TRUE(WriteMapHeader(base, geo));
        return base;
    }
    static QByteArray solid(uint32_t colour, int w = 40, int h = 30)
    {
        return makeBmp(w, h, 24, {}, [colour](int, int) { return colour; });
    }
};

TEST_F(BackgroundMapsTest, TheLastListedMapLiesOnTop)
{
    // Two maps over the same ground; the second, smaller one covers the first where it lies.
    const QString under = writeMap(QStringLiteral("A"), solid(kRed), geoAtCentre(1.0));
    const QString over = writeMap(QStringLiteral("B"), solid(kBlue, 10, 10), geoAtCentre(1.0));
    maps.replaceList({under, over});
    TestWindow w(100, 80, 1000, 15.0, 20.0);
    EXPECT_TRUE(maps.drawInto(*w.State));
    EXPECT_EQ(w.pixel(35, 50), kBlue); // bitmap (5, 5) of both
    EXPECT_EQ(w.pixel(45, 50), kRed);  // (15, 5): only the first
    EXPECT_EQ(maps.loadedMapIndex(), 0) << "the first is loaded last";

    maps.clearList();
    TestWindow empty(100, 80, 1000, 15.0, 20.0);
    EXPECT_FALSE(maps.drawInto(*empty.State));
    EXPECT_EQ(empty.painted(), 0);
}

TEST_F(BackgroundMapsTest, AFailedLoadLeavesNoStalePictureInTheNewMapsPlace)
{
    const QString good = writeMap(QStringLiteral("good"), solid(kRed), geoAtCentre(1.0));
    QByteArray broken = solid(kBlue);
    broken.chop(10);
    const QString bad = writeMap(QStringLiteral("bad"), broken, geoAtCentre(1.0));
    maps.replaceList({good});
    TestWindow first(100, 80, 1000, 15.0, 20.0);
    ASSERT_TRUE(maps.drawInto(*first.State));
    ASSERT_EQ(first.pixel(35, 50), kRed);

    maps.replaceList({bad});
    TestWindow second(100, 80, 1000, 15.0, 20.0);
    EXPECT_TRUE(maps.drawInto(*second.State));
    EXPECT_EQ(second.painted(), 0) << "the red picture must not be drawn at the broken map's place";
    EXPECT_FALSE(maps.loadedBitmapUsable());
}

TEST_F(BackgroundMapsTest, AFileReplacedUnderItsNameIsLoadedAfresh)
{
    const QString base = writeMap(QStringLiteral("same"), solid(kRed), geoAtCentre(1.0));
    maps.replaceList({base});
    TestWindow first(100, 80, 1000, 15.0, 20.0);
    maps.drawInto(*first.State);
    ASSERT_EQ(first.pixel(35, 50), kRed);
    writeMap(QStringLiteral("same"), solid(kGreen), geoAtCentre(1.0));
    maps.replaceList({base});
    TestWindow second(100, 80, 1000, 15.0, 20.0);
    maps.drawInto(*second.State);
    EXPECT_EQ(second.pixel(35, 50), kGreen);
}

TEST_F(BackgroundMapsTest, AnEditedDescriptionShowsAtTheNextDrawing)
{
    const QString base = writeMap(QStringLiteral("m"), solid(kRed), geoAtCentre(1.0));
    maps.replaceList({base});
    TestWindow first(100, 80, 1000, 15.0, 20.0);
    maps.drawInto(*first.State);
    ASSERT_EQ(first.pixel(35, 50), kRed);
    // Moved 100 m north: out of the window.
    MapGeoreference moved = geoAtCentre(1.0);
    std::tie(moved.BaseLongitude, moved.BaseLatitude) = at(100.0, 0.0);
    ASSERT_TRUE(WriteMapHeader(base, moved));
    TestWindow second(100, 80, 1000, 15.0, 20.0);
    maps.drawInto(*second.State);
    EXPECT_EQ(second.painted(), 0);
}

TEST_F(BackgroundMapsTest, LoadingChecksTheBitmapListsItOnceAndGivesItADescription)
{
    const QString base = home.file(QStringLiteral("plain"));
    ASSERT_TRUE(writeFile(base + QStringLiteral(".hlk"), solid(kRed)));
    // A description without its scale line: the defaults are written for what was missing.
    ASSERT_TRUE(writeFile(base + QStringLiteral(".hdr"), QByteArray("[DORV Landkartenbeschreibung]\r\n"
                                                                    "\tBase X:\t5\r\n")));
    EXPECT_EQ(maps.LoadMapBitmap(base + QStringLiteral(".hlk"), true), 1);
    EXPECT_EQ(maps.LoadMapBitmap(base + QStringLiteral(".hlk"), true), 1);
    EXPECT_EQ(maps.list(), QStringList{base});
    EXPECT_EQ(maps.count(), 1);
    MapGeoreference g;
    ASSERT_EQ(ReadMapHeader(base, g), 1);
    EXPECT_EQ(g.BaseX, 5);
    EXPECT_DOUBLE_EQ(g.PixelsPerMetre, 10.0);

    // Not accepted: nothing listed. A missing description is made all the same.
    const QString rle = home.file(QStringLiteral("rle"));
    QByteArray compressed = solid(kRed);
    putU32(compressed, kCompression, 1);
    ASSERT_TRUE(writeFile(rle + QStringLiteral(".hlk"), compressed));
    EXPECT_EQ(maps.LoadMapBitmap(rle + QStringLiteral(".hlk"), true), 0);
    EXPECT_EQ(maps.LoadMapBitmap(home.file(QStringLiteral("missing.hlk")), true), 0);
    EXPECT_EQ(maps.count(), 1);
    EXPECT_EQ(ReadMapHeader(rle, g), 1);
}

TEST_F(BackgroundMapsTest, ADescriptionThatCannotBeReadIsNeverReplacedByTheDefaults)
{
    // A description too large to be taken in, its placement at its start: loading and drawing the map do
    // not know what it holds, so they leave it as it is rather than write the defaults over it.
    const QString base = home.file(QStringLiteral("big"));
    ASSERT_TRUE(writeFile(base + QStringLiteral(".hlk"), solid(kRed)));
    QByteArray text = FormatMapHeader(geoAtCentre(1.0));
    text.append(QByteArray(static_cast<qsizetype>(platform::MaxSettingsFileBytes), ' '));
    ASSERT_TRUE(writeFile(base + QStringLiteral(".hdr"), text));

    EXPECT_EQ(maps.LoadMapBitmap(base + QStringLiteral(".hlk"), true), 1);
    TestWindow w(100, 80, 1000, 15.0, 20.0);
    EXPECT_TRUE(maps.drawInto(*w.State));
    EXPECT_TRUE(readFile(base + QStringLiteral(".hdr")) == text) << "the description was replaced";
}
