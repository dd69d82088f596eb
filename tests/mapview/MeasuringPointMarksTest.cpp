#include "mapview/MeasuringPointMarks.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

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
    EXPECT_EQ(MeasuringPointLabelSide(7, kPi), 2) << "an unknown side counts as right";
    EXPECT_EQ(MeasuringPointLabelSide(-1, 3 * kPi / 2), 0);
}

TEST(MeasuringPointMarksTest, AtThreePrinterPixelsPerScreenPixelTheRingAndLabelGrowThreefold)
{
    GraphicWindowState window;
    maptest::setupWindow(window, 300, 200, WindowTypes::Passes);
    MeasuringPoint p;
    p.Name = QStringLiteral("WWW");
    p.Latitude = maptest::kLat0;
    p.Longitude = maptest::kLon0;
    p.DisplayMode = 2;
    p.BackColour = 0x0000FF00; // green
    p.TextColour = 0x000000FF; // red
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawMeasuringPointMarks(painter, window, {p}, 1, 3);
    }
    const QPoint at = LatLonToPixel(window, p.Longitude, p.Latitude);
    const auto rgb = [&](int dx) { return image.pixel(at.x() + dx, at.y()) & 0x00FFFFFFu; };
    EXPECT_EQ(rgb(0), 0xFFFFFFu) << "the inside is left as it is";
    EXPECT_EQ(rgb(10), 0xFFFFFFu);
    EXPECT_EQ(rgb(21), 0xFF0000u) << "a line of 3 pixels in the text colour at radius 21";
    EXPECT_EQ(rgb(-21), 0xFF0000u);
    for (int dx : {16, 26, -16, -26})
        EXPECT_EQ(rgb(dx), 0x00FF00u) << dx << ": the ring of 15 pixels in the background colour";
    EXPECT_EQ(rgb(31), 0xFFFFFFu) << "the label starts 12 pixels beyond the circle";
    EXPECT_NE(rgb(35), 0xFFFFFFu) << "the label's text or background";
    EXPECT_EQ(rgb(-40), 0xFFFFFFu) << "the label lies on the right only";
}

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
    EXPECT_FALSE(AvoidPureWhite(points)) << "nothing left to change";
}

} // namespace
