/*
 * Draws measuring points into small in-memory pictures and reads pixels back, so that ring, label,
 * side and layer rule are checked by what is painted. The drawing tests set up a map window, place
 * one point at its centre, paint it with DrawMeasuringPointMarks and take the pixel from
 * LatLonToPixel as origin for their samples. Two tests need no picture: one asks
 * MeasuringPointLabelSide for the turned side, the other runs AvoidPureWhite over a list. Expected
 * sizes follow from the scale handed to the drawing call: radius 7, wide ring 5 and label gap 4,
 * each times the scale.
 */
#include "mapview/MeasuringPointMarks.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Sides are numbered 0 right, 1 left, 2 above, 3 below, and each quarter turn of the view permutes
// them: at rotation pi a stored 0 becomes 2 and a stored 1 becomes 3. The diagonal angles of 3, 5
// and 7 quarter pi share the row of rotation 0, so a comparison that starts to include its bound
// shows up here.
TEST(MeasuringPointMarksTest, TheLabelSideTurnsWithTheView)
{
    struct Case
    {
        double rotation;
        std::array<int, 4> sides; //!< for the stored sides right, left, above, below
    };
    const Case cases[] = {
        {3 * kPi / 2, {0, 1, 2, 3}}, // north up: as stored
        {kPi / 2, {1, 0, 3, 2}},     // south up: right and left, above and below swap
        {kPi, {2, 3, 1, 0}},         // a right label goes above
        {0.0, {3, 2, 0, 1}},         {5 * kPi / 4, {3, 2, 0, 1}}, // the bounds themselves take the last row
        {7 * kPi / 4, {3, 2, 0, 1}}, {3 * kPi / 4, {3, 2, 0, 1}},
    };
    for (const Case& c : cases)
        for (int stored = 0; stored < 4; ++stored)
            EXPECT_EQ(MeasuringPointLabelSide(stored, c.rotation), c.sides[static_cast<std::size_t>(stored)])
                << "rotation " << c.rotation << " stored " << stored;
    // Side 7 gives what side 0 gives at the same rotation, 2 in the row for pi, so a value outside
    // 0 to 3 is replaced first and still turned with the view.
    EXPECT_EQ(MeasuringPointLabelSide(7, kPi), 2) << "an unknown side counts as right";
    EXPECT_EQ(MeasuringPointLabelSide(-1, 3 * kPi / 2), 0);
}

// Along the row through the centre, scale 3 gives white up to 13.5 pixels, green from there to
// 28.5 with the red line from 19.5 to 22.5 on it, then white until the label at 33. The sampled
// offsets keep clear of these borders, so blended edge pixels do not disturb the exact colours.
TEST(MeasuringPointMarksTest, AtThreePrinterPixelsPerScreenPixelTheRingAndLabelGrowThreefold)
{
    GraphicWindowState window;
    maptest::setupWindow(window, 300, 200, WindowTypes::Passes);
    MeasuringPoint p;
    p.Name = QStringLiteral("WWW");
    p.Latitude = maptest::kLat0;
    p.Longitude = maptest::kLon0;
    // Mode 2 shows the point on any layer, so the current layer 1 passed to the drawing call has
    // no influence here.
    p.DisplayMode = 2;
    p.BackColour = 0x0000FF00; // green
    // Point colours are held as 0x00BBGGRR while QImage returns 0xAARRGGBB, so this value is read
    // back below as 0xFF0000. Green is the same in both orders.
    p.TextColour = 0x000000FF; // red
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter, so that painting is finished before pixels are read.
        QPainter painter(&image);
        DrawMeasuringPointMarks(painter, window, {p}, 1, 3);
    }
    const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);
    // Samples the row through the mark's centre. The mask drops the alpha byte, which an RGB32
    // picture returns as 0xFF.
    const auto rgb = [&](int dx) { return image.pixel(at.x() + dx, at.y()) & 0x00FFFFFFu; };
    EXPECT_EQ(rgb(0), 0xFFFFFFu) << "the inside is left as it is";
    EXPECT_EQ(rgb(10), 0xFFFFFFu);
    EXPECT_EQ(rgb(21), 0xFF0000u) << "a line of 3 pixels in the text colour at radius 21";
    EXPECT_EQ(rgb(-21), 0xFF0000u);
    for (int dx : {16, 26, -16, -26})
        EXPECT_EQ(rgb(dx), 0x00FF00u) << dx << ": the ring of 15 pixels in the background colour";
    EXPECT_EQ(rgb(31), 0xFFFFFFu) << "the label starts 12 pixels beyond the circle";
    // Offset 35 is 2 pixels into the label. Whether a letter or its background lies there depends
    // on the font, so only white is ruled out.
    EXPECT_NE(rgb(35), 0xFFFFFFu) << "the label's text or background";
    EXPECT_EQ(rgb(-40), 0xFFFFFFu) << "the label lies on the right only";
}

// Each case takes two steps: the expected side is first confirmed from the window's own
// projection, then the painted name is located by its pixels. A mistake in the table or in the
// view's turn stops at the first step and is not taken for a wrong label side.
TEST(MeasuringPointMarksTest, TheNameLandsOnTheStoredSideAsTheViewTurnsIt)
{
    // A stored side names a compass direction of the north-up map: right east, left west, above north,
    // below south. Wherever the view turns that direction, the name follows it.
    enum Side
    {
        Right,
        Left,
        Above,
        Below
    };
    struct Case
    {
        const char* legend;
        int stored;
        double rotation;
        Side expected;
    };
    const Case cases[] = {
        {"north up, right", 0, NorthUpRotation, Right},
        {"north up, left", 1, NorthUpRotation, Left},
        {"north up, above", 2, NorthUpRotation, Above},
        {"north up, below", 3, NorthUpRotation, Below},
        {"east up, right", 0, kPi, Above},
        {"east up, above", 2, kPi, Left},
        {"south up, left", 1, kPi / 2, Right},
        {"west up, below", 3, 0.0, Left},
    };
    constexpr int kScale = 3;
    // This is 30 pixels: the ring ends at 21 + 7.5 = 28.5 and the name starts at 33, so the limit
    // falls into the gap between them.
    constexpr int kRingReach = 7 * kScale + 3 * kScale; // radius plus half the wide ring, rounded up
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        GraphicWindowState window;
        maptest::setupWindow(window, 300, 240, WindowTypes::Passes, 250, c.rotation);
        MeasuringPoint p;
        p.Name = QStringLiteral("MP7");
        p.Latitude = maptest::kLat0;
        p.Longitude = maptest::kLon0;
        p.DisplayMode = 2;
        p.TextAlignment = c.stored;
        p.BackColour = 0x0000FF00;
        p.TextColour = 0x000000FF;
        const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);

        // The table itself: 2 m towards the stored direction lands on the expected side of the mark.
        const double north[] = {0.0, 0.0, 2.0, -2.0};
        // Both arrays are indexed by the stored side: 2 m east, west, north, south. At 10 pixels
        // per metre the step is about 20 pixels, far more than rounding can disturb.
        const double east[] = {2.0, -2.0, 0.0, 0.0};
        const auto k = static_cast<std::size_t>(c.stored);
        const QPoint towards =
            LatLonToPixel(window, p.Longitude + east[k] * window.View.DegreesLongitudePerMetre,
                          p.Latitude + north[k] * DegreesLatitudePerMetre) -
            at;
        // The longer component decides, and pixel rows grow downwards, so a negative y means
        // above. With east up, a stored right gives about (0, -20) and therefore Above.
        const Side compass = std::abs(towards.x()) > std::abs(towards.y())
                                 ? (towards.x() > 0 ? Right : Left)
                                 : (towards.y() < 0 ? Above : Below);
        ASSERT_EQ(compass, c.expected) << "the view's own turn";

        QImage image(300, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            DrawMeasuringPointMarks(painter, window, {p}, 1, kScale);
        }
        // Beyond the ring only the name is painted: the box of its text pixels (neither the white ground
        // nor its own background) tells the side.
        QRect name;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int dx = x - at.x();
                const int dy = y - at.y();
                const QRgb rgb = image.pixel(x, y) & 0x00FFFFFFu;
                // Squared distances save the root: in the mark's own row an offset of 30 gives 900
                // and is skipped, 31 gives 961 and counts. Blended letter edges match neither
                // ground colour and so belong to the box.
                if (dx * dx + dy * dy > kRingReach * kRingReach && rgb != 0xFFFFFFu && rgb != 0x00FF00u)
                    name |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(name.isEmpty()) << "the name is painted";
        // The checks bound only the edge facing the mark, with one pixel of slack, because a
        // letter may begin a little after the anchor depending on the font.
        const int off = 7 * kScale + 4 * kScale; // the name starts 4 scale beyond the ring's radius
        switch (c.expected) {
        case Right:
            EXPECT_GE(name.left(), at.x() + off - 1);
            break;
        case Left:
            EXPECT_LE(name.right(), at.x() - off + 1);
            break;
        case Above:
            EXPECT_LE(name.bottom(), at.y() - off + 1);
            break;
        case Below:
            EXPECT_GE(name.top(), at.y() + off - 1);
            break;
        }
        // Centred across the side it takes, within the rounding and the font's own proportions.
        const QPoint centre = name.center();
        if (c.expected == Right || c.expected == Left)
            EXPECT_NEAR(centre.y(), at.y(), 3) << "top " << name.top() << " bottom " << name.bottom();
        else
            EXPECT_NEAR(centre.x(), at.x(), 3) << "left " << name.left() << " right " << name.right();
    }
}

// For each side the painted mark is compared with a reference picture holding the same name, drawn
// by plain drawText. A name cut to a width measured too small would lose letters at an end and
// move that edge of its box by more than the one pixel allowed.
TEST(MeasuringPointMarksTest, AtPrinterScaleTheWholeNameIsPainted)
{
    // At a 1200 dpi printer's scale the name's outline is measured narrower than its text runs: the name
    // must still be painted whole, anchored as on screen, as the plain text at the same anchor shows it.
    constexpr int kScale = 12;
    // The name starts 84 + 48 = 132 pixels from the mark, so the picture must reach far beyond
    // that on all four sides, or its border would cut the text.
    constexpr int kSize = 1400;
    const QString name = QStringLiteral("MP1");
    // Used as TextColour in 0x00BBGGRR order, this is red, the same red as the reference pen's
    // QColor(255, 0, 0).
    const QRgb text = 0x0000FFu;
    GraphicWindowState window;
    maptest::setupWindow(window, kSize, kSize, WindowTypes::Passes);
    // The reference is comparable only while family, style hint, pixel size (108 here) and weight
    // match those used for the label.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(9 * kScale);
    font.setWeight(QFont::ExtraLight);
    const int lineHeight = QFontMetrics(font).height();
    const int r = 7 * kScale;
    const int gap = 4 * kScale;
    constexpr int kWide = 1000;
    // The text pixels (pure enough red) of an image beyond the ring, towards the label's side.
    const auto textPixels = [](const QImage& image, const QRect& region) {
        QRect box;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                // The limits keep solid letter pixels and drop the white and green grounds. Edges
                // blend with green in the mark but with white in the reference, so one of equal
                // coverage may pass in one picture only; the one pixel of tolerance allows for
                // that.
                if (qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        MeasuringPoint p;
        p.Name = name;
        p.Latitude = maptest::kLat0;
        p.Longitude = maptest::kLon0;
        p.DisplayMode = 2;
        p.TextAlignment = static_cast<int16_t>(side);
        p.BackColour = 0x0000FF00;
        p.TextColour = static_cast<uint32_t>(text);
        const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);
        QImage marks(kSize, kSize, QImage::Format_RGB32);
        marks.fill(Qt::white);
        {
            QPainter painter(&marks);
            DrawMeasuringPointMarks(painter, window, {p}, 1, kScale);
        }
        // The same name as plain text, in a rectangle wide enough for any name, at the label's anchor.
        QRect plain;
        // Vertical centring holds for all sides. The switch adds the horizontal part that puts the
        // matching edge or the middle of the wide rectangle on the label's anchor.
        int align = Qt::AlignVCenter | Qt::TextSingleLine;
        QRect region;
        // This is 120 pixels: the ring ends at 84 + 30 = 114 and the name starts at 132, so the
        // ring's own red line stays out of the searched region.
        const int reach = r + 3 * kScale; // beyond the ring
        switch (side) {
        case 1:
            plain = QRect(at.x() - r - gap - kWide, at.y() - lineHeight / 2, kWide, lineHeight);
            align |= Qt::AlignRight;
            region = QRect(0, 0, at.x() - reach, kSize);
            break;
        case 2:
            plain = QRect(at.x() - kWide / 2, at.y() - r - gap - lineHeight, kWide, lineHeight);
            align |= Qt::AlignHCenter;
            region = QRect(0, 0, kSize, at.y() - reach);
            break;
        case 3:
            plain = QRect(at.x() - kWide / 2, at.y() + r + gap, kWide, lineHeight);
            align |= Qt::AlignHCenter;
            region = QRect(0, at.y() + reach, kSize, kSize - at.y() - reach);
            break;
        default:
            plain = QRect(at.x() + r + gap, at.y() - lineHeight / 2, kWide, lineHeight);
            align |= Qt::AlignLeft;
            region = QRect(at.x() + reach, 0, kSize - at.x() - reach, kSize);
            break;
        }
        QImage reference(kSize, kSize, QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter painter(&reference);
            painter.setFont(font);
            painter.setPen(QColor(255, 0, 0));
            painter.drawText(plain, align, name);
        }
        const QRect got = textPixels(marks, region);
        const QRect want = textPixels(reference, region);
        // Two empty boxes would agree with each other, so a reference without text has to stop the
        // test before the edges are compared.
        ASSERT_FALSE(want.isEmpty());
        EXPECT_NEAR(got.left(), want.left(), 1);
        EXPECT_NEAR(got.right(), want.right(), 1);
        EXPECT_NEAR(got.top(), want.top(), 1);
        EXPECT_NEAR(got.bottom(), want.bottom(), 1);
    }
}

// Mode 0 ties the point to its own layer, mode 1 hides it even there, and mode 2 shows it whatever
// the current layer is.
TEST(MeasuringPointMarksTest, APointShowsOnItsOwnLayerAcrossLayersOrNeverByItsDisplayMode)
{
    struct Case
    {
        const char* legend;
        int32_t mode;
        int32_t pointLayer;
        int32_t currentLayer;
        bool drawn;
    };
    const Case cases[] = {
        {"in this layer, on the current one", 0, 2, 2, true},
        {"in this layer, on another one", 0, 2, 1, false},
        {"hidden, even on the current layer", 1, 2, 2, false},
        {"across layers, on another one", 2, 2, 1, true},
    };
    GraphicWindowState window;
    maptest::setupWindow(window, 120, 80, WindowTypes::Passes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MeasuringPoint p;
        p.Name = QStringLiteral("P");
        p.Latitude = maptest::kLat0;
        p.Longitude = maptest::kLon0;
        p.DisplayMode = c.mode;
        // The point's layer is kept in one slot of its roller values; in mode 0 it must equal the
        // current layer given to the drawing call.
        p.RollerValues[MeasuringPoint::RollerLayer] = static_cast<int16_t>(c.pointLayer);
        p.BackColour = 0x0000FF00;
        p.TextColour = 0x000000FF;
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            DrawMeasuringPointMarks(painter, window, {p}, c.currentLayer, 1);
        }
        const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);
        // At scale 1 the radius is 7, so this pixel is on the ring when the mark is drawn and
        // keeps the white ground when it is not.
        EXPECT_EQ((image.pixel(at.x() + 7, at.y()) & 0x00FFFFFFu) != 0xFFFFFFu, c.drawn) << "the ring";
    }
}

// White is judged by the lower three bytes alone: 0xFFFFFFFF counts too and comes back as
// 0x00FFFFFE, with its top byte cleared. Other colours stay as they are.
TEST(MeasuringPointMarksTest, PureWhiteBecomesAlmostWhite)
{
    MeasuringPoint white;
    white.BackColour = 0x00FFFFFF;
    white.TextColour = 0xFFFFFFFF;
    MeasuringPoint coloured;
    coloured.BackColour = 0x00123456;
    QList<MeasuringPoint> points{white, coloured};
    EXPECT_TRUE(AvoidPureWhite(points));
    EXPECT_EQ(points[0].BackColour, 0x00FFFFFEu);
    EXPECT_EQ(points[0].TextColour, 0x00FFFFFEu);
    EXPECT_EQ(points[1].BackColour, 0x00123456u);
    // The return value tells whether a colour was changed. 0x00FFFFFE no longer counts as white,
    // so a second pass finds nothing to do.
    EXPECT_FALSE(AvoidPureWhite(points)) << "nothing left to change";
}

} // namespace
