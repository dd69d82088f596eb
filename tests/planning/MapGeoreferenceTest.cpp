/*
 * Checks the description that ties a map bitmap to the ground: a reference pixel, its longitude
 * and latitude, a turn and a scale. The first tests write it as text, read it back and damage
 * single lines to see which values fall back to defaults. The later ones convert ground positions
 * to pixels, apply the mouse edits for reference, offset, turn and scale, and derive a first
 * description for an imported bitmap. Ground positions are mostly given as metres north and east
 * of a centre, which keeps the expected pixels easy to work out.
 */
#include "planning/MapGeoreference.h"

#include "BitmapTestSupport.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QRegularExpression>

using namespace bitmaptest;

namespace {

constexpr double kPi = std::numbers::pi;

// The doubles need all their digits, so a loss of precision in the text shows up as inequality.
// Angle and scale differ from the defaults 0 and 10, so a value that was not read cannot pass for
// one that was.
MapGeoreference sample()
{
    MapGeoreference g;
    g.BaseX = -17;
    g.BaseY = 2048;
    g.BaseLongitude = 11.123456789012345;
    g.BaseLatitude = 50.98765432109876;
    g.Angle = -0.7853981633974483;
    g.PixelsPerMetre = 3.3333333333333335;
    return g;
}

} // namespace

TEST(MapGeoreferenceTest, DescriptionIsWrittenAsItsLinesAndReadsBackToTheSameValues)
{
    TempHome home;
    const QString base = home.file(QStringLiteral("Luftbild"));
    ASSERT_TRUE(WriteMapHeader(base, sample()));
    // The writer adds the .hdr ending to the base path. Sixteen decimals in exponent form are 17
    // significant digits, enough for a double to read back exactly; 11.123456789012345 appears as
    // 1.1123456789012344e+01 and is still the same value.
    EXPECT_EQ(readFile(base + QStringLiteral(".hdr")),
              QByteArray("[DORV Landkartenbeschreibung]\r\n"
                         "\tBase X:\t-17\r\n"
                         "\tBase Y:\t2048\r\n"
                         "\tBase Longitude:\t1.1123456789012344e+01\r\n"
                         "\tBase Latitude:\t5.0987654321098759e+01\r\n"
                         "\tWinkel (Radian):\t-7.8539816339744828e-01\r\n"
                         "\tPixel pro Meter:\t3.3333333333333335e+00\r\n"));
    MapGeoreference back;
    EXPECT_EQ(ReadMapHeader(base, back), 1);
    EXPECT_EQ(back, sample());

    // A rewrite replaces the old text whole.
    MapGeoreference moved = sample();
    moved.BaseX = 1;
    ASSERT_TRUE(WriteMapHeader(base, moved));
    ASSERT_EQ(ReadMapHeader(base, back), 1);
    EXPECT_EQ(back, moved);

    // UTF-16 with byte-order mark and LF line ends read alike.
    const QString text =
        QString::fromLatin1(FormatMapHeader(sample())).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // FF FE is the byte-order mark of little-endian UTF-16 and is put in front by hand here.
    ASSERT_TRUE(writeFile(base + QStringLiteral(".hdr"), QByteArray("\xFF\xFE") + platform::toUtf16Le(text)));
    ASSERT_EQ(ReadMapHeader(base, back), 1);
    EXPECT_EQ(back, sample());
}

TEST(MapGeoreferenceTest, ValuesThatDoNotReadKeepTheirDefaults)
{
    struct Case
    {
        const char* legend;
        QString text;
        bool complete;
        MapGeoreference expected;
    };
    // The damaged texts are made by replacing exact strings of the written form. If the number
    // format changed, a replacement would find nothing and its case would fail by reading as
    // complete.
    const QString full = QString::fromLatin1(FormatMapHeader(sample()));
    MapGeoreference noScale = sample();
    // The scale has to be finite and above zero; nan, inf, 0.0 and -3.5 are all turned down in
    // favour of the default 10.
    noScale.PixelsPerMetre = 10.0;
    MapGeoreference noAngle = sample();
    noAngle.Angle = 0.0;
    const std::vector<Case> cases = {
        {"complete", full, true, sample()},
        {"no scale line",
         QString(full).remove(QRegularExpression(QStringLiteral("\tPixel pro Meter:[^\n]*\n"))), false,
         noScale},
        {"scale not a number",
         QString(full).replace(QStringLiteral("3.3333333333333335e+00"), QStringLiteral("nan")), false,
         noScale},
        {"infinite scale",
         QString(full).replace(QStringLiteral("3.3333333333333335e+00"), QStringLiteral("inf")), false,
         noScale},
        {"scale 0", QString(full).replace(QStringLiteral("3.3333333333333335e+00"), QStringLiteral("0.0")),
         false, noScale},
        {"negative scale",
         QString(full).replace(QStringLiteral("3.3333333333333335e+00"), QStringLiteral("-3.5")), false,
         noScale},
        {"angle text",
         QString(full).replace(QStringLiteral("-7.8539816339744828e-01"), QStringLiteral("abc")), false,
         noAngle},
        {"other section",
         QString(full).replace(QStringLiteral("DORV Landkartenbeschreibung"), QStringLiteral("X")), false,
         MapGeoreference{}},
        {"empty", QString(), false, MapGeoreference{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Starts from the full sample and not from defaults, so a value that does not read must be
        // reset: without its scale line the result is 10, not the 3.33 already in g.
        MapGeoreference g = sample();
        // A false result does not mean that nothing was taken over, since the lines that do read
        // still fill their fields.
        EXPECT_EQ(ParseMapHeader(c.text, g), c.complete);
        EXPECT_EQ(g, c.expected);
    }
    TempHome home;
    MapGeoreference g = sample();
    // A file that does not exist gives 0, and the old contents of g are replaced by defaults.
    EXPECT_EQ(ReadMapHeader(home.file(QStringLiteral("none")), g), 0);
    EXPECT_EQ(g, MapGeoreference{});
}

TEST(MapGeoreferenceTest, PositionsGiveBitmapPixelsCountedFromTheBottomRow)
{
    struct Case
    {
        const char* legend;
        // In radians, positive counter-clockwise: at a quarter turn the columns, which point east
        // at 0, point north.
        double angle;
        double north;
        double east;
        // Rounding applies to the offset from the reference, not to the final pixel: 0.25 m west
        // is -2.5 pixels, rounded to -3, giving 97, whereas rounding 97.5 itself would give 98.
        QPoint pixel;
    };
    // Reference pixel (100, 50) at the centre, 10 pixels per metre.
    const std::vector<Case> cases = {
        {"the reference", 0.0, 0.0, 0.0, {100, 50}},
        {"1 m east", 0.0, 0.0, 1.0, {110, 50}},
        {"1 m north: rows count up", 0.0, 1.0, 0.0, {100, 60}},
        {"south-west", 0.0, -2.0, -3.0, {70, 30}},
        {"0.25 m east rounds half away from zero", 0.0, 0.0, 0.25, {103, 50}},
        {"0.25 m west rounds half away from zero", 0.0, 0.0, -0.25, {97, 50}},
        {"turned a quarter: columns point north", kPi / 2, 1.0, 0.0, {110, 50}},
        {"turned a quarter: east is down the rows", kPi / 2, 0.0, 1.0, {100, 40}},
        {"turned half", kPi, 0.0, 1.0, {90, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MapGeoreference g = geoAtCentre(10.0, c.angle);
        g.BaseX = 100;
        g.BaseY = 50;
        // Takes metres north first, then east, and returns longitude before latitude.
        const auto [lon, lat] = at(c.north, c.east);
        EXPECT_EQ(MapToBitmapPixel(lon, lat, g), c.pixel);
    }
}

TEST(MapGeoreferenceTest, MouseEditsChangeTheReferenceOffsetTurnAndScale)
{
    MapGeoreference g = geoAtCentre(10.0);
    g.BaseX = 100;
    g.BaseY = 50;

    // A new reference point: the map stays where it lies.
    const auto [lon, lat] = at(4.0, 3.0);
    // 3 m east and 4 m north are exactly 30 and 40 pixels, so the reference pixel moves from (100,
    // 50) to (130, 90) with no rounding that could shift the map.
    const MapGeoreference r = WithReferenceAt(g, lon, lat);
    EXPECT_EQ(QPoint(r.BaseX, r.BaseY), QPoint(130, 90));
    EXPECT_DOUBLE_EQ(r.BaseLongitude, lon);
    EXPECT_DOUBLE_EQ(r.BaseLatitude, lat);
    // Points away from both references must fall on the same pixels before and after the change.
    for (const auto& [n, e] : {std::pair{-7.0, 2.5}, std::pair{12.0, -9.0}}) {
        const auto [plon, plat] = at(n, e);
        EXPECT_EQ(MapToBitmapPixel(plon, plat, r), MapToBitmapPixel(plon, plat, g));
    }

    // A move by the drag.
    const auto [lon0, lat0] = at(1.0, 1.0);
    // The drag shifts the reference position by release minus press, while the reference pixel
    // stays.
    const MapGeoreference m = MovedBy(g, lon0, lat0, lon, lat);
    EXPECT_NEAR(m.BaseLongitude - g.BaseLongitude, lon - lon0, 1e-15);
    EXPECT_NEAR(m.BaseLatitude - g.BaseLatitude, lat - lat0, 1e-15);
    EXPECT_EQ(QPoint(m.BaseX, m.BaseY), QPoint(g.BaseX, g.BaseY));

    // Scale: the pixel 30 columns from the reference (3 m at 10 px/m) is pulled to 6 m: 5 px/m.
    const auto [pressLon, pressLat] = at(0.0, 3.0);
    const auto [releaseLon, releaseLat] = at(0.0, -6.0);
    // Only distances from the reference count, so a release 6 m to the west, opposite the press,
    // still gives 30 / 6 = 5.
    const std::optional<MapGeoreference> s = StretchedTo(g, pressLon, pressLat, releaseLon, releaseLat);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->PixelsPerMetre, 5.0, 1e-9);
    // A release on the reference has no distance: the edit is ignored.
    EXPECT_FALSE(StretchedTo(g, pressLon, pressLat, g.BaseLongitude, g.BaseLatitude));
}

TEST(MapGeoreferenceTest, ScreenSweepIsCounterClockwiseWithRowsGrowingDown)
{
    const QPoint c(100, 100);
    EXPECT_NEAR(ScreenSweep(c, {150, 100}, {100, 50}), kPi / 2, 1e-12) << "right to up";
    EXPECT_NEAR(ScreenSweep(c, {100, 50}, {150, 100}), -kPi / 2, 1e-12) << "up to right";
    // The two points lie just above and just below the leftward direction, where atan2 jumps from
    // pi to -pi. The plain difference would be almost a full turn clockwise, so it has to be
    // wrapped to the small angle of about 0.04.
    EXPECT_NEAR(ScreenSweep(c, {50, 99}, {50, 101}), 2 * std::atan2(1.0, 50.0), 1e-12) << "across the cut";
    EXPECT_DOUBLE_EQ(ScreenSweep(c, c, {150, 100}), 0.0);
}

// A window of 0 x 0 pixels covers no ground to divide by, which is why the last check expects the
// default of 10.
TEST(MapGeoreferenceTest, ImportFitsTheWholeBitmapIntoTheWindow)
{
    // 400 x 300 into 800 x 600 pixels at 1:1000 with 4000 display pixels per metre: 200 m x 150 m.
    WindowView v;
    v.ZoomValue = 1000;
    v.CentreLongitude = 11.5;
    v.CentreLatitude = 50.25;
    v.Rotation = 1.0; // the window's turn is not taken over
    // The window shows 800 / 4000 x 1000 = 200 m by 150 m. Both sides ask for 2 pixels per metre,
    // and the middle of the bitmap is placed at the centre of the window.
    const MapGeoreference g = ImportGeoreference(400, 300, v, 800, 600, 4000.0);
    EXPECT_EQ(g.BaseX, 200);
    EXPECT_EQ(g.BaseY, 150);
    EXPECT_DOUBLE_EQ(g.PixelsPerMetre, 2.0);
    EXPECT_DOUBLE_EQ(g.Angle, 0.0);
    EXPECT_DOUBLE_EQ(g.BaseLongitude, 11.5);
    EXPECT_DOUBLE_EQ(g.BaseLatitude, 50.25);

    // The taller side decides; odd sizes halve by integer division.
    const MapGeoreference tall = ImportGeoreference(101, 901, v, 800, 600, 4000.0);
    EXPECT_EQ(QPoint(tall.BaseX, tall.BaseY), QPoint(50, 450));
    // The larger of 101 / 200 and 901 / 150 is taken, because more pixels per metre make the map
    // smaller on the ground; the lower value would let the height run out of the window.
    EXPECT_DOUBLE_EQ(tall.PixelsPerMetre, 901.0 / 150.0);

    // A window without a ground size keeps the default scale.
    EXPECT_DOUBLE_EQ(ImportGeoreference(400, 300, v, 0, 0, 4000.0).PixelsPerMetre, 10.0);
}
