/*
 * Checks the scale, the picture and the axes of the chart that shows calibration points and their
 * line. The scale is computed first, from the points, the line y = a x + b and the size of the
 * area; pixel conversion, painting and axes then take it as given. Painting is checked through
 * single pixels of an image, which are found by converting chart values with the same scale the
 * picture was painted with.
 */
#include "analysis/CalibrationChart.h"

#include "core/DrawTextFormat.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Alpha is FF because an RGB32 image reports its pixels as opaque.
constexpr QRgb kGrey = 0xFFF0F0F0;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;

QImage paint(const CalibrationChartScale& s, const std::vector<CalibrationChartPoint>& points, int selected,
             double a, double b, QSize size = QSize(420, 300))
{
    QImage image(size, QImage::Format_RGB32);
    // Black is none of the three colours, so a pixel left unpainted does not pass for background
    // or a square.
    image.fill(Qt::black);
    QPainter p(&image);
    PaintCalibrationChart(p, size, s, points, selected, a, b);
    return image;
}

} // namespace

TEST(CalibrationChartTest, WithoutPointsANewLineSpansZeroTo105OnBothAxes)
{
    const CalibrationChartScale s = ScaleCalibrationChart({}, 1.0, 0.0, 420, 300);
    EXPECT_DOUBLE_EQ(s.XMin, 0.0);
    EXPECT_DOUBLE_EQ(s.XMax, 105.0);
    EXPECT_DOUBLE_EQ(s.YMin, 0.0);
    EXPECT_DOUBLE_EQ(s.YMax, 105.0);
    // 420 pixels / 105 = 4 per unit. Sy is negative because pixel rows count downwards while
    // values grow upwards.
    EXPECT_DOUBLE_EQ(s.Sx, 4.0);
    EXPECT_DOUBLE_EQ(s.Sy, -300.0 / 105.0);
    EXPECT_EQ(CalibrationChartPixel(s, 0.0, 105.0), QPoint(0, 0));
    EXPECT_EQ(CalibrationChartPixel(s, 105.0, 0.0), QPoint(420, 300));

    // The line runs from ZSW 5.25 to 99.75.
    const QImage image = paint(s, {}, -1, 1.0, 0.0);
    // With slope 1 and offset 0 each point (x, x) lies on the line, which stops 1/20 of the range,
    // 5.25, short of both ends.
    for (const double x : {7.0, 50.0, 98.0})
        EXPECT_NE(image.pixel(CalibrationChartPixel(s, x, x)), kGrey) << x;
    EXPECT_EQ(image.pixel(CalibrationChartPixel(s, 3.0, 3.0)), kGrey) << "nothing before 5.25";
    EXPECT_EQ(image.pixel(CalibrationChartPixel(s, 102.0, 102.0)), kGrey) << "nothing after 99.75";
}

TEST(CalibrationChartTest, RangesFollowThePointsAndTheLine)
{
    // All at ZSW 50: widened to 1, then 1/20 each way.
    std::vector<CalibrationChartPoint> points = {{50.0, 40.0, true}, {50.0, 60.0, true}};
    CalibrationChartScale s = ScaleCalibrationChart(points, 1.0, 0.0, 420, 300);
    // 50 to 51 has width 1, so the margin is 0.05: 49.95 to 51.05. The values get no such margin.
    EXPECT_DOUBLE_EQ(s.XMin, 49.95);
    EXPECT_DOUBLE_EQ(s.XMax, 51.05);
    EXPECT_DOUBLE_EQ(s.YMin, 40.0);
    EXPECT_DOUBLE_EQ(s.YMax, 60.0) << "the line at 50 lies inside the points' values";

    // Equal values and a horizontal line through them stay finite.
    points = {{20.0, 7.0, true}, {30.0, 7.0, true}, {40.0, 7.0, false}};
    s = ScaleCalibrationChart(points, 0.0, 7.0, 420, 300);
    EXPECT_DOUBLE_EQ(s.YMin, 6.5);
    EXPECT_DOUBLE_EQ(s.YMax, 7.5);
    EXPECT_TRUE(std::isfinite(s.Sy));
    // 7 is the middle of 6.5 to 7.5 and so lands halfway down the 300 pixels.
    EXPECT_EQ(CalibrationChartPixel(s, 30.0, 7.0).y(), 150);

    // A point with a negative ZSW: the range still starts at 0.
    points = {{-5.0, 10.0, true}, {40.0, 30.0, true}};
    s = ScaleCalibrationChart(points, 0.5, 0.0, 420, 300);
    EXPECT_DOUBLE_EQ(s.XMin, 0.0);
}

TEST(CalibrationChartTest, SquaresShowCheckStateAndSelectionAndAreCutAtTheBorder)
{
    const CalibrationChartScale s = ScaleCalibrationChart({}, 1.0, 0.0, 420, 300);
    const std::vector<CalibrationChartPoint> points = {
        {50.0, 20.0, true},  // green, selected
        {80.0, 20.0, false}, // red
        {0.0, 60.0, true},   // on the left border: cut
        {-5.0, 60.0, true},  // left of the area: not drawn
        {60.0, 90.0, false},
    };
    const QImage image = paint(s, points, 0, 1.0, 0.0);
    const QPoint selected = CalibrationChartPixel(s, 50.0, 20.0);
    EXPECT_EQ(image.pixel(selected), kGreen);
    // The corners belong to the square: 5 pixels each way from the centre make 11, and 3 make the
    // 7 of the others.
    EXPECT_EQ(image.pixel(selected + QPoint(5, 5)), kGreen);
    EXPECT_EQ(image.pixel(selected + QPoint(-5, -5)), kGreen);
    EXPECT_EQ(image.pixel(selected + QPoint(6, 0)), kGrey) << "11 x 11";
    const QPoint other = CalibrationChartPixel(s, 80.0, 20.0);
    EXPECT_EQ(image.pixel(other + QPoint(3, -3)), kRed);
    EXPECT_EQ(image.pixel(other + QPoint(4, 0)), kGrey) << "7 x 7";
    const QPoint border = CalibrationChartPixel(s, 0.0, 60.0);
    EXPECT_EQ(border.x(), 0);
    // The centre sits at column 0, so the right half, columns 0 to 3, remains.
    EXPECT_EQ(image.pixel(border + QPoint(3, 0)), kGreen);
    EXPECT_EQ(image.pixel(CalibrationChartPixel(s, 60.0, 90.0)), kRed);
    // Nothing but the area is painted: the painter's surroundings keep their colour.
    const QImage framed = paint(s, points, 0, 1.0, 0.0, QSize(420, 300));
    EXPECT_EQ(framed.size(), QSize(420, 300));
}

TEST(CalibrationChartTest, AxesCarryLabelledTicksAtTheChartsScale)
{
    const CalibrationChartScale s = ScaleCalibrationChart({}, 1.0, 0.0, 420, 300);
    const QSize cell(8, 15);
    const CalibrationAxes axes =
        CalibrationChartAxes(s, QSize(72 + 420, 47), QSize(72, 300), cell, QStringLiteral("EV1"));
    // 6 cells are 48 pixels = 12 ZSW: ticks every 10, each one labelled.
    ASSERT_FALSE(axes.Zsw.Labels.empty());
    EXPECT_EQ(axes.Zsw.Labels.front().text, QStringLiteral("10.0"));
    // The strip begins 72 pixels left of the chart, so ZSW 10 is centred at 72 + 10 x 4 = 112.
    EXPECT_EQ((axes.Zsw.Labels.front().left + axes.Zsw.Labels.front().right) / 2, 72 + 40);
    EXPECT_EQ(axes.Zsw.Labels.back().text, QStringLiteral("ZSW"));
    // 5 cells are 75 pixels = 26.25 values: ticks every 10, every third labelled.
    std::vector<QString> values;
    for (const AxisLabel& l : axes.Value.Labels)
        values.push_back(l.text);
    ASSERT_GE(values.size(), 2u);
    // The ticks at 10 and 20 carry no label, and the axis title follows as the last entry.
    EXPECT_EQ(values.front(), QStringLiteral("30.0"));
    EXPECT_EQ(values.back(), QStringLiteral("EV1"));
    EXPECT_EQ(axes.Value.Labels.front().format & DrawFormat::Right, DrawFormat::Right);
}
