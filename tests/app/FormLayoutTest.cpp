/*
 * Checks how a form's client area is divided and which controls a window panel shows, by plain
 * calls on made-up inputs, with no widget created. One helper builds a layout input and another a
 * palette table; the tests feed them to ComputeFormLayout or ComputePanelSetup and compare exact
 * pixels or fields. Right and bottom edges are exclusive, so rectangles that touch share a number.
 */
#include "app/FormLayout.h"

#include <gtest/gtest.h>

namespace {

// Both windows get the same axis cells, so a difference between them comes from their types. Types
// 0 and 3 are laid out with the 32 pixel high small cell, types 8 and 9 with the 70 x 65 large
// one.
FormLayoutInput input(int w, int h, bool split, int leftType = 0, int rightType = 0)
{
    FormLayoutInput in;
    in.width = w;
    in.height = h;
    in.split = split;
    in.windowTypes = {leftType, rightType};
    in.axisCellSmall = {QSize(16, 32), QSize(16, 32)};
    in.axisCellLarge = {QSize(70, 65), QSize(70, 65)};
    return in;
}

std::array<LegendPalette, 20> palettes()
{
    std::array<LegendPalette, 20> p{};
    for (int i = 0; i < 20; ++i) {
        // The range i to 10 * i differs for each palette, so a result shows which palette it was
        // read from: 3 to 30 belongs to palette 3.
        p[static_cast<std::size_t>(i)].WindowType = i;
        p[static_cast<std::size_t>(i)].MinValue = static_cast<float>(i);
        p[static_cast<std::size_t>(i)].MaxValue = static_cast<float>(10 * i);
    }
    return p;
}

} // namespace

TEST(FormLayoutTest, SplitScreenOfTwoMapWindows)
{
    const FormLayout l = ComputeFormLayout(input(1024, 700, true));
    EXPECT_EQ(l.client, QSize(1024, 700));
    // 1024 is halved at 512 and each window stays 2 away from it, giving 510 and 514. Below, 700 -
    // 4 for the margin - 27 for the caption row gives 669, and the 32 pixel axis ends the canvas
    // at 637.
    EXPECT_EQ(l.windows[0].outer, RectLTRB(4, 58, 510, 669));
    EXPECT_EQ(l.windows[1].outer, RectLTRB(514, 58, 1020, 669));
    EXPECT_EQ(l.windows[0].canvas, RectLTRB(4, 58, 510, 637));
    EXPECT_EQ(l.windows[1].canvas, RectLTRB(514, 58, 1020, 637));
    EXPECT_EQ(l.windows[0].horizontalAxis, RectLTRB(4, 637, 510, 669));
    EXPECT_FALSE(l.windows[0].verticalAxisPlaced);
    // Caption rows from 669 to 696: legend and "Ändern", or value, scroll bar and "Zoom".
    EXPECT_EQ(l.windows[0].legend, RectLTRB(4, 669, 456, 696));
    EXPECT_EQ(l.windows[0].changeButton, RectLTRB(456, 669, 510, 696));
    EXPECT_EQ(l.windows[1].valueCaption, RectLTRB(514, 669, 568, 696));
    EXPECT_EQ(l.windows[1].scrollBar, RectLTRB(568, 669, 966, 696));
    EXPECT_EQ(l.windows[1].zoomCheck, RectLTRB(966, 669, 1020, 696));
}

TEST(FormLayoutTest, SingleWindowGivesBothAreasTheWholeWidth)
{
    const FormLayout l = ComputeFormLayout(input(1024, 700, false));
    EXPECT_EQ(l.windows[0].outer, RectLTRB(4, 58, 1020, 669));
    EXPECT_EQ(l.windows[1].outer, RectLTRB(4, 58, 1020, 669));
}

TEST(FormLayoutTest, SmallClientAreaIsLaidOutAtTheMinimumSize)
{
    const FormLayout l = ComputeFormLayout(input(700, 150, true));
    // Both 700 and 150 fall short, so the layout is computed for 756 x 216. The half is then 378,
    // hence 376 and 380.
    EXPECT_EQ(l.client, QSize(756, 216));
    EXPECT_EQ(l.windows[0].outer, RectLTRB(4, 58, 376, 185));
    EXPECT_EQ(l.windows[1].outer, RectLTRB(380, 58, 752, 185));
    EXPECT_EQ(l.windows[0].legend.top(), 185);
    // QRect's bottom() is the last row inside, so one is added to get the exclusive edge: 216 - 4
    // = 212.
    EXPECT_EQ(l.windows[0].legend.bottom() + 1, 212);
    // 757 x 217 is the first size taken as it is.
    EXPECT_EQ(ComputeFormLayout(input(757, 217, true)).client, QSize(757, 217));
    EXPECT_EQ(ComputeFormLayout(input(756, 216, true)).client, QSize(756, 216));
}

TEST(FormLayoutTest, OddWidthSplitsWithIntegerDivision)
{
    const FormLayout l = ComputeFormLayout(input(1025, 700, true));
    // 1025 / 2 is 512, so the spare pixel goes to the right window: 506 wide on the left, 507 on
    // the right.
    EXPECT_EQ(l.windows[0].outer, RectLTRB(4, 58, 510, 669));
    EXPECT_EQ(l.windows[1].outer, RectLTRB(514, 58, 1021, 669));
}

TEST(FormLayoutTest, ChartWindowsGetAVerticalAxisOnTheLeft)
{
    for (int type : {8, 9}) {
        SCOPED_TRACE(type);
        const FormLayout l = ComputeFormLayout(input(1024, 700, true, type, 3));
        EXPECT_TRUE(l.windows[0].verticalAxisPlaced);
        // The large cell takes 4 + 70 = 74 at the left and 669 - 65 = 604 at the bottom. The
        // corner belongs to the horizontal axis, which keeps the window's full width.
        EXPECT_EQ(l.windows[0].verticalAxis, RectLTRB(4, 58, 74, 604));
        EXPECT_EQ(l.windows[0].horizontalAxis, RectLTRB(4, 604, 510, 669));
        EXPECT_EQ(l.windows[0].canvas, RectLTRB(74, 58, 510, 604));
        EXPECT_FALSE(l.windows[1].verticalAxisPlaced);
        EXPECT_EQ(l.windows[1].canvas, RectLTRB(514, 58, 1020, 637));
    }
}

TEST(FormLayoutTest, TopStripKeepsItsFixedPlaces)
{
    for (int width : {756, 1920}) {
        SCOPED_TRACE(width);
        const FormLayout l = ComputeFormLayout(input(width, 700, true));
        // Places are looked up by control number and don't follow the width: at 756 some still
        // reach to 1017, past the client area.
        EXPECT_EQ(l.topStrip.at(1526), RectLTRB(4, 0, 58, 54));
        EXPECT_EQ(l.topStrip.at(1525), RectLTRB(76, 0, 130, 54));
        EXPECT_EQ(l.topStrip.at(1530), RectLTRB(418, 0, 472, 54));
        EXPECT_EQ(l.topStrip.at(1539), RectLTRB(490, 0, 544, 54));
        EXPECT_EQ(l.topStrip.at(1557), RectLTRB(553, 0, 571, 18));
        EXPECT_EQ(l.topStrip.at(1020), RectLTRB(577, 0, 1017, 18));
        EXPECT_EQ(l.topStrip.at(1033), RectLTRB(715, 0, 1017, 18));
        EXPECT_EQ(l.topStrip.at(1029), RectLTRB(895, 36, 1017, 54));
        EXPECT_EQ(l.topStrip.at(1547), RectLTRB(871, 36, 889, 54));
    }
}

TEST(FormLayoutTest, ActiveFrameEnclosesWindowAndCaptionRow)
{
    // The function gets the outer rectangle alone and adds the caption row itself: 669 + 27 + 3 =
    // 699. The strips are 3 thick and overlap at the corners.
    const auto strips = ActiveFrameRects(RectLTRB(4, 58, 510, 669));
    EXPECT_EQ(strips[0], RectLTRB(1, 55, 4, 699));     // left
    EXPECT_EQ(strips[1], RectLTRB(1, 55, 513, 58));    // top
    EXPECT_EQ(strips[2], RectLTRB(510, 55, 513, 699)); // right
    EXPECT_EQ(strips[3], RectLTRB(1, 696, 513, 699));  // bottom
}

TEST(FormLayoutTest, HistogramPanelShowsReferenceAndScrollPosition)
{
    auto pal = palettes();
    // Histogram kind 2 takes its range from palette 12. The scroll bar has two steps per unit with
    // the fraction dropped, so 25.4 gives 50 and the reference 3.3 gives 6.
    pal[12].MaxValue = 25.4f;
    PanelInput in;
    in.window = 1;
    in.split = true;
    in.windowType = 9;
    in.histogramKind = 2;
    in.histogramReference = 3.3;
    const PanelSetup p = ComputePanelSetup(in, pal);
    EXPECT_TRUE(p.valueCaption && p.zoomCheck && p.scrollBar && p.canvas && p.verticalAxis &&
                p.horizontalAxis);
    EXPECT_FALSE(p.legend || p.changeButton || p.setupLegend);
    EXPECT_EQ(p.valueText, QStringLiteral("3.3"));
    EXPECT_EQ(p.scrollPos, 6);
    EXPECT_EQ(p.scrollMax, 50);
    EXPECT_EQ(p.axes, AxesKind::Histogram);

    in.histogramKind = 42; // a kind outside the palettes gives an empty range, never a bad index
    EXPECT_EQ(ComputePanelSetup(in, pal).scrollMax, 0);
}

TEST(FormLayoutTest, SectionAndMapPanelsSetUpTheirLegends)
{
    const auto pal = palettes();
    PanelInput in;
    in.windowType = 8;
    PanelSetup p = ComputePanelSetup(in, pal);
    EXPECT_TRUE(p.legend && p.changeButton && p.verticalAxis);
    EXPECT_FALSE(p.valueCaption || p.scrollBar || p.zoomCheck);
    EXPECT_EQ(p.legendSetup.palette, 8);
    // The section's range runs from 0 down to -16; the 8 to 80 that the table holds for palette 8
    // is not used.
    EXPECT_EQ(p.legendSetup.rangeMin, 0.0);
    EXPECT_EQ(p.legendSetup.rangeMax, -16.0);
    EXPECT_EQ(p.legendSetup.labelBelow, QStringLiteral("0"));
    EXPECT_EQ(p.legendSetup.labelAbove, QStringLiteral("<-16"));
    EXPECT_TRUE(p.legendSetup.switchable);

    in.windowType = 3;
    p = ComputePanelSetup(in, pal);
    EXPECT_FALSE(p.verticalAxis);
    EXPECT_EQ(p.legendSetup.classCount, 16);
    EXPECT_EQ(p.legendSetup.rangeMin, 3.0);
    EXPECT_EQ(p.legendSetup.rangeMax, 30.0);
    EXPECT_FALSE(p.legendSetup.switchable);
    EXPECT_EQ(p.legendSetup.markedClass, -1);
    EXPECT_EQ(p.axes, AxesKind::Map);

    in.windowType = 7;
    in.priorityClassNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                             QStringLiteral("D")};
    p = ComputePanelSetup(in, pal);
    EXPECT_EQ(p.legendSetup.classCount, 4);
    EXPECT_TRUE(p.legendSetup.useLabels);
    // Six tabs are written however many names there are; places without a name stay empty.
    EXPECT_EQ(p.legendSetup.labels, QStringLiteral("\tA\tB\tC\tD\t\t"));
    in.priorityClassNames.clear();
    EXPECT_EQ(ComputePanelSetup(in, pal).legendSetup.labels, QStringLiteral("\t\t\t\t\t\t"));
}

TEST(FormLayoutTest, RightWindowIsHiddenWithoutSplitScreenWhateverItsType)
{
    const auto pal = palettes();
    for (int type : {0, 7, 8, 9}) {
        SCOPED_TRACE(type);
        PanelInput in;
        in.window = 1;
        in.split = false;
        in.windowType = type;
        const PanelSetup p = ComputePanelSetup(in, pal);
        EXPECT_FALSE(p.shown || p.canvas || p.horizontalAxis || p.verticalAxis || p.legend ||
                     p.changeButton || p.valueCaption || p.zoomCheck || p.scrollBar);
        in.window = 0;
        // The same input for the left window still shows its canvas, so the hiding depends on the
        // window and not on the type.
        EXPECT_TRUE(ComputePanelSetup(in, pal).canvas);
    }
}
