/*
 * Checks the mouse tool helpers as plain functions, without a window or real mouse events: how a
 * button release is classed, which planning edit wins, how pixels become ground lengths, where the
 * arrow head's points lie and how the status line reads. The cases pass fixed values in and
 * compare results exactly, so rounding, order and punctuation are all part of what is held fixed.
 */
#include "mapview/MouseTools.h"

#include "core/GraphicWindowState.h"

#include <gtest/gtest.h>

using namespace MouseTools;

// Below 6 pixels a drag counts as a click, so 5 and 6 mark the limit. A planning edit lifts it
// only together with the Move tool. A histogram gives a click at any length, even 200, and test
// mode overrides everything with Ignore.
TEST(MouseToolsTest, AShortDragIsAClickUnlessTheHandEditsPlanningData)
{
    const struct
    {
        const char* legend;
        int length, type, mode;
        PlanningEdit edit;
        bool test;
        Release expected;
    } cases[] = {
        {"5 px hand", 5, WindowTypes::Passes, Move, PlanningEdit::None, false, Release::Click},
        {"6 px hand", 6, WindowTypes::Passes, Move, PlanningEdit::None, false, Release::Apply},
        {"5 px map move", 5, WindowTypes::Passes, Move, PlanningEdit::MapMove, false, Release::Apply},
        {"5 px edit with the zoom tool", 5, WindowTypes::Passes, ZoomArea, PlanningEdit::MapMove, false,
         Release::Click},
        {"histogram drag", 200, WindowTypes::Histogram, Move, PlanningEdit::None, false, Release::Click},
        {"histogram edit", 200, WindowTypes::Histogram, Move, PlanningEdit::GeolineMove, false,
         Release::Click},
        {"chart drag", 50, WindowTypes::SectionChart, Distance, PlanningEdit::None, false, Release::Apply},
        {"test mode", 50, WindowTypes::Passes, Move, PlanningEdit::None, true, Release::Ignore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseKind(c.length, c.type, c.mode, c.edit, c.test), c.expected) << c.legend;
}

// The order of the flags is their rank. In the second call flags two, three and six are on, and
// flag two gives GeolineRotate.
TEST(MouseToolsTest, TheFirstEditModeThatIsOnDecides)
{
    EXPECT_EQ(FirstPlanningEdit(false, false, false, false, false, false), PlanningEdit::None);
    EXPECT_EQ(FirstPlanningEdit(false, true, true, false, false, true), PlanningEdit::GeolineRotate);
    EXPECT_EQ(FirstPlanningEdit(false, false, false, true, true, true), PlanningEdit::MapMove);
    EXPECT_EQ(FirstPlanningEdit(false, false, false, false, false, true), PlanningEdit::MapStretch);
}

// 4000 / 1000 makes 4 pixels per metre, so 100 pixels are 25 m, or about 82.02 ft.
TEST(MouseToolsTest, ScreenLengthsBecomeGroundLengthsInMetresOrFeet)
{
    EXPECT_DOUBLE_EQ(GroundLength(100.0, 1000, 4000.0, false), 25.0);
    EXPECT_DOUBLE_EQ(GroundLength(100.0, 1000, 4000.0, true), 25.0 / 0.3048);
}

// The five points run start, tip, first barb, tip, second barb, so one polyline draws shaft and
// head. Each barb lies 10 pixels back from the tip and 4 aside, the first to the right of the
// drawing direction: going up to (10, 20) it is (14, 30).
TEST(MouseToolsTest, TheArrowHeadIsTenPixelsLongAndEightWide)
{
    const auto east = ArrowPolyline(QPoint(0, 0), QPoint(100, 0));
    EXPECT_EQ(east[0], QPoint(0, 0));
    EXPECT_EQ(east[1], QPoint(100, 0));
    EXPECT_EQ(east[2], QPoint(90, 4));
    EXPECT_EQ(east[3], QPoint(100, 0));
    EXPECT_EQ(east[4], QPoint(90, -4));
    const auto up = ArrowPolyline(QPoint(10, 50), QPoint(10, 20));
    EXPECT_EQ(up[2], QPoint(14, 30));
    EXPECT_EQ(up[4], QPoint(6, 30));
}

// Numbers are given two decimals, so 81.234 reads 81.23, while coordinates are ready-made texts
// and "***" passes through unchanged. The closing semicolon belongs to the hover and zoom circle
// texts but not to the drag and distance ones.
TEST(MouseToolsTest, TheStatusTextsHaveTheirFixedForms)
{
    const ProjectXY a{QStringLiteral("1.000"), QStringLiteral("2.000")};
    const ProjectXY b{QStringLiteral("***"), QStringLiteral("***")};
    ToolWords words{QStringLiteral("Abstand"), QStringLiteral("Mittelpunkt"), QStringLiteral("Radius"),
                    QStringLiteral("Longitude"), QStringLiteral("Latitude")};
    EXPECT_EQ(LineDragText(QStringLiteral("Überfahrten"), a, b),
              QStringLiteral("\"Überfahrten\"; 1.000 : 2.000 -> *** : ***"));
    EXPECT_EQ(DistanceText(a, b, words.Distance, 12.345, QStringLiteral("m")),
              QStringLiteral("1.000 : 2.000 -> *** : ***; Abstand 12.35 m"));
    EXPECT_EQ(ZoomCircleText(QStringLiteral("ZSW"), words, a, 3.0, QStringLiteral("ft")),
              QStringLiteral("\"ZSW\"; Mittelpunkt 1.000 : 2.000; Radius 3.00 ft;"));
    EXPECT_EQ(ChartDragText(QStringLiteral("Schnitt"), 1.0, 2.0, 3.5, -4.25),
              QStringLiteral("\"Schnitt\"; 1.00 : 2.00 -> 3.50 : -4.25"));
    EXPECT_EQ(ChartHoverText(QStringLiteral("Schnitt"), words.Distance, 7.0, QStringLiteral("m"),
                             QStringLiteral("ZSW"), 81.234),
              QStringLiteral("\"Schnitt\"; Abstand: 7.00 m; ZSW = 81.23;"));
    EXPECT_EQ(HistogramHoverText(QStringLiteral("Statistik"), 12.5),
              QStringLiteral("\"Statistik\"; 12.50 %;"));
    EXPECT_EQ(MapHoverText(QStringLiteral("ZSW"), words, a),
              QStringLiteral("\"ZSW\"; Longitude: 1.000; Latitude: 2.000;"));
}
