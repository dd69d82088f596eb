/*
 * Checks the layout of the scale bar beneath a map: which unit and numbers it shows, where its
 * segments, scale text and caption lie, and how the mean pass count is worded. ComputeMapAxes
 * turns a plain input structure into boxes and texts, so no window is needed. MapScaleSegment and
 * MeanPassCaption are also called directly for US units and for the limits of the mean.
 */
#include "mapview/MapAxes.h"

#include <gtest/gtest.h>

namespace {

MapAxesInput metricInput(int zoom)
{
    MapAxesInput in;
    in.ZoomValue = zoom;
    in.DisplayPixelsPerMetre = 3780.0; // 37.8 pixels per centimetre
    in.SmallUnit = QStringLiteral("mm");
    in.MediumUnit = QStringLiteral("m");
    in.LargeUnit = QStringLiteral("km");
    in.ScaleWord = QStringLiteral("M");
    in.Caption = QStringLiteral("Überfahrten (Male)");
    in.CharCell = QSize(9, 16);
    in.Client = QSize(600, 24);
    // A fixed 7 pixels per character replaces real font metrics, so text positions can be worked
    // out by hand.
    in.TextWidth = [](const QString& t) { return static_cast<int>(t.size()) * 7; };
    return in;
}

} // namespace

TEST(MapAxesTest, MetricScaleBarPicksItsUnitByTheSegmentLength)
{
    struct Case
    {
        int zoom;
        const char* unit;
        const char* two;
        const char* four;
    };
    // A segment is one centimetre on the screen. At 1:200 that is 2 m, so two segments read 4 and
    // four read 8; at 1:25 it is 0.25 m, shown as 500 and 1000 mm.
    const Case cases[] = {
        {200, "m", "4", "8"}, {25, "mm", "500", "1000"}, {200000, "km", "4", "8"}, {1000, "m", "20", "40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const MapAxesContent a = ComputeMapAxes(metricInput(c.zoom));
        ASSERT_EQ(a.Texts.size(), 5u);
        EXPECT_EQ(a.Texts[0].text, QString::fromLatin1(c.unit));
        EXPECT_EQ(a.Texts[1].text, QString::fromLatin1(c.two));
        EXPECT_EQ(a.Texts[2].text, QString::fromLatin1(c.four));
        EXPECT_TRUE(a.Texts[3].text.endsWith(QStringLiteral("1:%1").arg(c.zoom)));
        EXPECT_EQ(a.CaptionIndex, 4);
        EXPECT_EQ(a.Texts[4].text, QStringLiteral("Überfahrten (Male)"));
    }
}

TEST(MapAxesTest, SegmentsAlternateGreyAndWhiteOneCentimetreWide)
{
    const MapAxesContent a = ComputeMapAxes(metricInput(200));
    ASSERT_EQ(a.Boxes.size(), 4u);
    const int sw = 38; // round(3780 / 100)
    const int hs = sw / 2;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const AxisRect& b = a.Boxes[static_cast<std::size_t>(k)];
        EXPECT_EQ(b.left, hs + k * sw);
        // The right edge equals the left edge of the next box, so the bar has no gaps: it runs
        // from 19 to 171.
        EXPECT_EQ(b.right, hs + (k + 1) * sw);
        EXPECT_EQ(b.top, 1);
        EXPECT_EQ(b.bottom, 15);
        EXPECT_EQ(b.color, k % 2 == 0 ? 0x00DCDCDCu : 0x00FFFFFFu);
    }
    // The scale text starts half a segment after the bar; the caption follows it and runs to the right edge.
    const AxisLabel& scale = a.Texts[3];
    EXPECT_EQ(scale.text, QStringLiteral("M 1:200"));
    EXPECT_EQ(scale.left, hs + 4 * sw + sw / 2);
    // Seven characters of 7 pixels and a gap of 38 / 5 = 7 take the text from 190 to 246, where
    // the caption begins.
    EXPECT_EQ(scale.right, scale.left + 7 * 7 + sw / 5);
    EXPECT_EQ(a.Texts[4].left, scale.right);
    EXPECT_EQ(a.Texts[4].right, 600);
}

TEST(MapAxesTest, UsUnitsLabelTheNominalGroundLengthOfASegment)
{
    // 10 feet are 3.048 m, which at 1:200 are 0.01524 m on the screen. 15 inches at 1:25 give the
    // same width.
    const ScaleSegment feet = MapScaleSegment(3780.0, 200, true);
    EXPECT_EQ(feet.Unit, ScaleSegment::UnitKind::Medium);
    EXPECT_DOUBLE_EQ(feet.Length, 10.0);
    EXPECT_EQ(feet.Width, 58); // round(0.01524 x 3780)
    const ScaleSegment inches = MapScaleSegment(3780.0, 25, true);
    EXPECT_EQ(inches.Unit, ScaleSegment::UnitKind::Small);
    EXPECT_DOUBLE_EQ(inches.Length, 15.0);
    const ScaleSegment miles = MapScaleSegment(3780.0, 100000, true);
    EXPECT_EQ(miles.Unit, ScaleSegment::UnitKind::Large);
    // 2000 m at 1:100000 are 0.02 m or 75.6 pixels, and the label gives that length in miles.
    EXPECT_EQ(miles.Width, 76);
    EXPECT_NEAR(miles.Length, 2000.0 / 1609.344, 1e-12);
}

TEST(MapAxesTest, MeanPassCaptionShowsOneDecimalOrUnknown)
{
    // The mean is the second number divided by the first, so 4 and 10 give 2.5.
    const QString name = QStringLiteral("Überfahrten (Male)");
    // MinPathDifference 250 mm at 10 pixels per metre: 2.5 pixels.
    EXPECT_EQ(MeanPassCaption(name, 4, 10, 250.0, 10.0), name + QStringLiteral(" Ø=2.5"));
    // With nothing counted the mean is 0.0 and no division takes place.
    EXPECT_EQ(MeanPassCaption(name, 0, 0, 250.0, 10.0), name + QStringLiteral(" Ø=0.0"));
    EXPECT_EQ(MeanPassCaption(name, 3, 10, 250.0, 3.0), name + QStringLiteral(" Ø= --- ")); // 0.75 pixels
    // 250 mm are 0.8 pixels here and the mean is shown, while 0.75 pixels are too coarse for it.
    EXPECT_EQ(MeanPassCaption(name, 3, 10, 250.0, 3.2), name + QStringLiteral(" Ø=3.3"));
}
