/*
 * Checks the model behind a colour scale: labels worked out from a value range or split from
 * tab-separated text, boxes laid out across a given width, and double clicks that switch single
 * classes. Each test sets the class count through SetClassColors first, and Layout has to run
 * before a click can find a box. Colours and value labels hold two entries more than there are
 * classes, one for each open end.
 */
#include "mapview/ColourScaleModel.h"

#include <gtest/gtest.h>

#include <array>

namespace {

ColourScaleModel scale(int n)
{
    ColourScaleModel m;
    // Room for 16 classes and both ends; with a smaller n the model keeps n + 2 entries, so 4
    // classes leave 6 back colours.
    std::array<uint32_t, 18> back{};
    std::array<uint32_t, 18> text{};
    for (std::size_t k = 0; k < back.size(); ++k)
        back[k] = static_cast<uint32_t>(k);
    m.SetClassColors(n, back, text);
    return m;
}

QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(QString::number(i));
    return out;
}

} // namespace

TEST(ColourScaleModelTest, LabelsOfAValueRangeCarryDecimalsByTheClassWidth)
{
    struct Case
    {
        const char* legend;
        double min;
        double max;
        QString first;
        QString box1;
        QString box2;
        QString box16;
        QString last;
    };
    // Label k is min + (k - 1) * (max - min) / 16: for 0 to 1 the class width is 0.0625, so box 2
    // reads 0.06 and box 16 shows 15 * 0.0625 = 0.9375 as 0.94. A falling range also swaps < and >
    // at the ends.
    const Case cases[] = {
        {"0 to 16", 0, 16, "<0", "0", "1", "15", ">16"},
        {"85 to 101", 85, 101, "<85", "85", "86", "100", ">101"},
        {"0 to 1: two decimals", 0, 1, "<0.00", "0.00", "0.06", "0.94", ">1.00"},
        {"0 to 0.1: three decimals", 0, 0.1, "<0.000", "0.000", "0.006", "0.094", ">0.100"},
        {"0 to 10: one decimal", 0, 10, "<0.0", "0.0", "0.6", "9.4", ">10.0"},
        {"falling -1 to -17", -1, -17, ">-1", "-1", "-2", "-16", "<-17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        ColourScaleModel m = scale(16);
        m.SetValueRange(c.min, c.max);
        ASSERT_EQ(m.Labels.size(), 18);
        EXPECT_EQ(m.Labels[0], c.first);
        EXPECT_EQ(m.Labels[1], c.box1);
        EXPECT_EQ(m.Labels[2], c.box2);
        EXPECT_EQ(m.Labels[16], c.box16);
        EXPECT_EQ(m.Labels[17], c.last);
    }
    ColourScaleModel m = scale(16);
    m.SetValueRange(0, 16);
    EXPECT_EQ(m.Labels.mid(1, 16), numbers(0, 15));
}

TEST(ColourScaleModelTest, TabTextGivesOneLabelPerTabEndedPiece)
{
    ColourScaleModel m = scale(4);
    m.SetLabels(QStringLiteral("\tA\tB\tC\tD\t\t"));
    // A tab ends a piece, so six tabs give six labels, and text after the last tab gives none.
    EXPECT_EQ(m.Labels, (QStringList{"", "A", "B", "C", "D", ""}));
    m.SetLabels(QStringLiteral("x\ty\tdropped"));
    EXPECT_EQ(m.Labels, (QStringList{"x", "y"}));
    m.SetLabels(QString());
    EXPECT_TRUE(m.Labels.isEmpty());
}

TEST(ColourScaleModelTest, BoxesShareTheWidthWithGapsByScreenWidth)
{
    ColourScaleModel m = scale(16);
    m.Layout(QSize(500, 27), 1600); // gap 4
    // 436 / 16 is 27.25, cut to 27; box k then starts at 4 + 31 * k, and the height of 19 is 27
    // less a gap above and below.
    EXPECT_EQ(m.BoxWidth, (500 - 16 * 4) / 16);
    ASSERT_EQ(m.BoxRects.size(), 16u);
    EXPECT_EQ(m.BoxRects[0], QRect(4, 4, 27, 19));
    EXPECT_EQ(m.BoxRects[1].x(), 4 + 27 + 4);
    EXPECT_EQ(m.BoxRects[15].x(), (4 + 27) * 15 + 4);
}

TEST(ColourScaleModelTest, DoubleClickFlipsOnlyTheBoxUnderItWhileSwitchable)
{
    ColourScaleModel m = scale(16);
    m.Layout(QSize(500, 27), 1600);
    const QRect box2 = m.BoxRects[2];
    const QPoint inside = box2.center();

    EXPECT_FALSE(m.ToggleAt(inside)) << "classes not switchable";
    m.ClassesSwitchable = 1;
    EXPECT_FALSE(m.ToggleAt(QPoint(box2.x() - 2, inside.y()))) << "between two boxes";
    // Box 2 starts at x 66 and y 4; a hit must lie strictly inside, so its first column and first
    // row do not count.
    EXPECT_FALSE(m.ToggleAt(QPoint(box2.x(), inside.y()))) << "on the left edge";
    EXPECT_FALSE(m.ToggleAt(QPoint(inside.x(), box2.y()))) << "on the top edge";
    // classOn counts classes from 1 while BoxRects and ClassOn count from 0, so box 2 is class 3.
    EXPECT_FALSE(m.classOn(3));

    EXPECT_TRUE(m.ToggleAt(inside));
    EXPECT_TRUE(m.classOn(3));
    EXPECT_EQ(m.ClassOn[2], 1);
    EXPECT_TRUE(m.ToggleAt(inside));
    EXPECT_FALSE(m.classOn(3)) << "a second double click switches it off";

    ColourScaleModel fresh = scale(16);
    fresh.ClassesSwitchable = 1;
    EXPECT_FALSE(fresh.ToggleAt(inside)) << "boxes not laid out yet";
}

TEST(ColourScaleModelTest, SwitchesSurviveReconfigurationWithTheSameClassCountOnly)
{
    ColourScaleModel m = scale(16);
    m.Layout(QSize(500, 27), 1600);
    m.ClassesSwitchable = 1;
    ASSERT_TRUE(m.ToggleAt(m.BoxRects[4].center()));

    std::array<uint32_t, 18> colours{};
    m.SetClassColors(16, colours, colours);
    EXPECT_EQ(m.BoxWidth, 0) << "the layout is made again at the next paint";
    EXPECT_TRUE(m.classOn(5));

    m.SetClassColors(4, colours, colours);
    EXPECT_EQ(m.ClassOn, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(m.BackColors.size(), 6u);
    // Going through 4 classes dropped the old switches, so class 5 is off when 16 classes come
    // back.
    m.SetClassColors(16, colours, colours);
    EXPECT_FALSE(m.classOn(5));
}

TEST(ColourScaleModelTest, ShortColourListsAndNoClassesStaySafe)
{
    ColourScaleModel m;
    const std::array<uint32_t, 2> two{7, 8};
    m.SetClassColors(16, two, two);
    ASSERT_EQ(m.BackColors.size(), 18u);
    EXPECT_EQ(m.BackColors[1], 8u);
    EXPECT_EQ(m.BackColors[17], 0u);
    m.SetClassColors(0, two, two);
    m.SetValueRange(0, 16);
    // Zero classes leave just the two end labels; a class width or box width divided by this count
    // would be a division by zero.
    EXPECT_EQ(m.Labels.size(), 2);
    m.Layout(QSize(100, 20), 800);
    EXPECT_EQ(m.BoxAt(QPoint(5, 5)), -1);
}
