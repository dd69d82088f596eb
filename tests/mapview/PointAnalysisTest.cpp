/*
 * Exercises the data behind a chart of one map point: the value of each pass, the kinds of value
 * offered, the scale and axis marks, and the painted pixels. Positions go in newest first and
 * values come back oldest first, so index 0 is the first pass. The scale is derived from those
 * values and then turns a pass index and a value into a pixel, which the axes and the painting
 * both rely on.
 */
#include "mapview/PointAnalysis.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <limits>

using namespace maptest;

namespace {

class PointAnalysisTest : public ::testing::Test
{
protected:
    // Five passes over one point, oldest first: ZSW 50 to 90, altitude 100 to 104 m.
    void SetUp() override
    {
        // The starting degree for the forecast; it reaches the model as 840, in tenths of a
        // percent.
        data->Layers[1].DegreeAfterPaver = 84.0;
        for (int k = 0; k < 5; ++k) {
            MeasurementRecord r = recordAt(0.0, 0.0);
            // Stored in tenths: 500 is read back as 50.0 MN/m², and the frequency 440 below as
            // 44.0.
            r.ZSW = static_cast<int16_t>(500 + 100 * k);
            r.Frequenz = static_cast<int16_t>(440 + k);
            r.Altitude = 100.0f + static_cast<float>(k);
            oldestFirst.push_back(append(*data, filter, r));
        }
        newestFirst.assign(oldestFirst.rbegin(), oldestFirst.rend());
    }

    std::unique_ptr<GlobalDataBlock> data = makeProject();
    FilterSettings filter;
    std::vector<POSITION> oldestFirst;
    std::vector<POSITION> newestFirst;
    // A non-zero return counts as a failed call, so the approximation is used instead.
    ModelCallFn noLibrary = [](ModelRecord&) { return -1; };
};

// The position in the list is the kind's number, so ZSW is 1 and the absolute height 5. The bar
// separates name and unit and becomes a space in the offered text.
QStringList fixedTexts()
{
    return {QStringLiteral("Überfahrten|(Male)"),
            QStringLiteral("Bodensteifigkeit (ZSW)|(MN/m²)"),
            QStringLiteral("Verdichtungsgrad (Marshalldichte)|(%)"),
            QStringLiteral("Verdichtungsgrad (Hohlraumgehalt)|(%)"),
            QStringLiteral("Verdichtungsänderung|(MN/m²)"),
            QStringLiteral("Höhe absolut|(m)"),
            QStringLiteral("Höhe relativ|(m)"),
            QStringLiteral("Bearbeitungspriorität"),
            QStringLiteral("Schnitt"),
            QStringLiteral("Statistik")};
}

std::vector<int> kindsOf(const std::vector<PointAnalysisKind>& kinds)
{
    std::vector<int> out;
    for (const PointAnalysisKind& k : kinds)
        out.push_back(k.Kind);
    return out;
}

} // namespace

TEST_F(PointAnalysisTest, WithoutTheLibraryEachPassClosesATenthOfTheGapTo103Percent)
{
    const std::vector<double> values =
        PointAnalysisValues(*data, newestFirst, WindowTypes::CompactionDegree, noLibrary);
    // Worked in whole tenths of a percent, dropping the fraction at each step: 840 + 190/10 = 859,
    // 859 + 171/10 = 876, then 891, then 891 + 139/10 = 904 and not 905, and finally 916.
    const std::vector<double> expected = {85.9, 87.6, 89.1, 90.4, 91.6};
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-9) << i;

    // A model that fails by its error number takes the same fallback; one that works is taken as it is.
    int calls = 0;
    const ModelCallFn failing = [&calls](ModelRecord& m) {
        ++calls;
        m[ModelRecord::Fehlernr] = calls;
        return calls;
    };
    EXPECT_NEAR(PointAnalysisValues(*data, newestFirst, WindowTypes::CompactionDegree, failing)[4], 91.6,
                1e-9);
    std::vector<int32_t> seen;
    // Each call receives the previous result as VerdIn, together with the pass number from 1 and
    // that pass's ZSW in tenths. The push comes before the checks, so the size of seen is the
    // current pass number.
    const ModelCallFn model = [&seen](ModelRecord& m) {
        seen.push_back(m[ModelRecord::VerdIn]);
        EXPECT_EQ(m[ModelRecord::Ue], static_cast<int32_t>(seen.size()));
        EXPECT_EQ(m[ModelRecord::Zsw], 400 + 100 * static_cast<int32_t>(seen.size()));
        EXPECT_EQ(m[ModelRecord::PaverDegree], 840);
        m[ModelRecord::VerdOut] = m[ModelRecord::VerdIn] + 50;
        m[ModelRecord::Fehlernr] = 0;
        return 0;
    };
    const std::vector<double> modelled =
        PointAnalysisValues(*data, newestFirst, WindowTypes::CompactionDegree, model);
    // The fourth call returns 990 + 50 = 1040, which is cut to 1030 before it feeds the fifth;
    // that call's 1080 is cut as well.
    EXPECT_EQ(seen, (std::vector<int32_t>{840, 890, 940, 990, 1030}));
    EXPECT_NEAR(modelled.back(), 103.0, 1e-9) << "never above 103.0 %";
}

TEST_F(PointAnalysisTest, ValuesOfTheOtherKindsOldestFirst)
{
    const std::vector<double> zsw = PointAnalysisValues(*data, newestFirst, WindowTypes::Zsw, noLibrary);
    EXPECT_NEAR(zsw.front(), 50.0, 1e-9);
    EXPECT_NEAR(zsw.back(), 90.0, 1e-9);
    const std::vector<double> height =
        PointAnalysisValues(*data, newestFirst, WindowTypes::Altitude, noLibrary);
    EXPECT_NEAR(height[2], 102.0, 1e-6);
    EXPECT_EQ(PointAnalysisValues(*data, newestFirst, WindowTypes::VoidContent, noLibrary),
              std::vector<double>(5, 0.0));

    // End value 7 (frequency, source 3) through the layer's line, without any forecast.
    data->AlternativeValues = DefaultAlternativeValues();
    // Slope times value plus offset, both picked by the end value's index: 44.0 * 2 + 1 = 89 for
    // the first pass.
    data->Layers[1].Slope[6] = 2.0;
    data->Layers[1].Offset[6] = 1.0;
    const std::vector<double> frequency =
        PointAnalysisValues(*data, newestFirst, WindowTypes::FirstEndValue + 6, noLibrary);
    EXPECT_NEAR(frequency.front(), 44.0 * 2.0 + 1.0, 1e-4);
    // A record whose layer is not in the table gives 0; a position gone from the list too.
    data->RecordStore.Records.GetAt(oldestFirst[1]).Record.Schicht = 7;
    // newestFirst still holds this position, so the lookup meets one that is gone; the result
    // keeps a slot for it.
    data->RecordStore.Records.RemoveAt(oldestFirst[3]);
    const std::vector<double> after =
        PointAnalysisValues(*data, newestFirst, WindowTypes::FirstEndValue + 6, noLibrary);
    EXPECT_EQ(after[1], 0.0);
    EXPECT_EQ(after[3], 0.0);
    EXPECT_TRUE(PointAnalysisValues(*data, {}, WindowTypes::Zsw, noLibrary).empty());
}

TEST_F(PointAnalysisTest, TheKindsFollowTheProjectTypeAndTheEndValuesFlags)
{
    data->AlternativeValues = DefaultAlternativeValues();
    // Earthworks: ZSW, height, EV1, EV2, EVg, speed, frequency.
    EXPECT_EQ(kindsOf(PointAnalysisKinds(*data, fixedTexts())), (std::vector<int>{1, 5, 10, 11, 12, 13, 16}));
    const auto kinds = PointAnalysisKinds(*data, fixedTexts());
    EXPECT_EQ(kinds[0].Text, QStringLiteral("Bodensteifigkeit (ZSW) (MN/m²)"));
    EXPECT_EQ(kinds[2].Text, QStringLiteral("EV1 (MN/m²)"));
    // Asphalt: both degrees, height, speed, temperature, frequency; the temperature forecast is not offered.
    data->SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    EXPECT_EQ(kindsOf(PointAnalysisKinds(*data, fixedTexts())), (std::vector<int>{2, 3, 5, 13, 14, 16}));
    // An end value named Reserve without a unit drops out of the list, and so does a fixed kind
    // with that text: 14 and 3 disappear.
    data->AlternativeValues[4].Name = QStringLiteral("Reserve");
    data->AlternativeValues[4].Unit.clear();
    QStringList texts = fixedTexts();
    texts[3] = QStringLiteral("Reserve");
    EXPECT_EQ(kindsOf(PointAnalysisKinds(*data, texts)), (std::vector<int>{2, 5, 13, 16}));
    // The result is an index into the offered list, not a kind number: 5 stands second in 2, 5,
    // 13, 16, hence 1.
    EXPECT_EQ(PreselectedPointAnalysisKind(PointAnalysisKinds(*data, texts), 5), 1);
    EXPECT_EQ(PreselectedPointAnalysisKind(PointAnalysisKinds(*data, texts), 7), 0)
        << "not offered: the first";
}

// The two sizes are the pass axis strip and the value axis strip. The chart itself is 560 - 60 =
// 500 pixels wide and 200 high, and its pixels count from its own corner, without the 60.
TEST_F(PointAnalysisTest, LayoutOfPassesAndValues)
{
    // No pass: 0 to 100, no markers.
    PointAnalysisScale s = ScalePointAnalysis({}, QSize(560, 45), QSize(60, 200));
    EXPECT_EQ(s.ValueMin, 0.0);
    EXPECT_EQ(s.ValueMax, 100.0);
    EXPECT_EQ(s.PixelsPerValue, 2.0);
    // One pass: 0.5 to 1.5 with the marker in the middle; equal values get +-0.5.
    s = ScalePointAnalysis({7.0}, QSize(560, 45), QSize(60, 200));
    EXPECT_EQ(s.PassMin, 0.5);
    EXPECT_EQ(s.PassMax, 1.5);
    EXPECT_EQ(s.ValueMin, 6.5);
    EXPECT_EQ(s.ValueMax, 7.5);
    EXPECT_EQ(PointAnalysisPixel(s, 0, 7.0), QPoint(250, 100));
    // A tenth of the range each way.
    s = ScalePointAnalysis({10.0, 30.0, 20.0, 20.0}, QSize(560, 45), QSize(60, 200));
    EXPECT_DOUBLE_EQ(s.ValueMin, 8.0);
    EXPECT_DOUBLE_EQ(s.ValueMax, 32.0);
    EXPECT_DOUBLE_EQ(s.PixelsPerPass, 125.0);
    // Pass 2 in a range starting at 0.5: 1.5 * 125 = 187.5 gives x 188. y runs down from the
    // maximum: (32 - 30) * 200 / 24 = 16.7 gives 17.
    EXPECT_EQ(PointAnalysisPixel(s, 1, 30.0), QPoint(188, 17));

    const PointAnalysisAxes axes =
        PointAnalysisAxesFor(s, QSize(560, 45), QSize(60, 200), QSize(8, 15), QStringLiteral("Überfahrten"));
    std::vector<QString> passLabels;
    for (const AxisLabel& l : axes.PassLabels)
        passLabels.push_back(l.text);
    EXPECT_EQ(passLabels, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                QStringLiteral("4"), QStringLiteral("Überfahrten")}));
    EXPECT_EQ((axes.PassLabels[0].left + axes.PassLabels[0].right) / 2, 60 + 63);
    ASSERT_FALSE(axes.ValueLabels.empty());
    // 5 cells of 15 pixels are 9 value units: minor step 1, every tenth tick labelled, at round values.
    ASSERT_EQ(axes.ValueLabels.size(), 3u);
    EXPECT_EQ(axes.ValueLabels[0].text, QStringLiteral("10.0"));
    EXPECT_EQ(axes.ValueLabels[1].text, QStringLiteral("20.0"));
    EXPECT_EQ(axes.ValueLabels[2].text, QStringLiteral("30.0"));
    EXPECT_EQ(axes.ValueLines.size(), 2u + 24u) << "the axis and ticks 8 to 31";
    // Finds the horizontal line at a value's height and returns how far it reaches left from the
    // right edge of the 60-pixel strip; -1 means there is no such tick.
    const auto tickAt = [&](int value) {
        const int y = PointAnalysisPixel(s, 0, value).y();
        for (const AxisLine& l : axes.ValueLines)
            if (l.y1 == y && l.y2 == y)
                return 60 - 1 - l.x1;
        return -1;
    };
    EXPECT_EQ(tickAt(20), 15) << "long: from two cells left of the edge";
    EXPECT_EQ(tickAt(15), 12) << "medium";
    EXPECT_EQ(tickAt(17), 9) << "short";
}

TEST_F(PointAnalysisTest, APassWithNoFiniteValueLeavesTheOthersOnTheChart)
{
    // A damaged record's value (an altitude read as infinity) is left out of the range and breaks the line.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double bad : {inf, -inf, nan}) {
        SCOPED_TRACE(bad);
        const std::vector<double> values = {10.0, bad, 30.0, 20.0, 20.0};
        // The range comes from 10, 30, 20 and 20 alone, yet the missing pass keeps its place
        // across the chart: five passes of 100 pixels each.
        const PointAnalysisScale s = ScalePointAnalysis(values, QSize(560, 45), QSize(60, 200));
        EXPECT_DOUBLE_EQ(s.ValueMin, 8.0);
        EXPECT_DOUBLE_EQ(s.ValueMax, 32.0);
        EXPECT_DOUBLE_EQ(s.PixelsPerValue, 200.0 / 24.0);

        const std::vector<uint32_t> colours(values.size(), 0x00FF00u);
        QImage image(560, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        PaintPointAnalysisChart(p, image.size(), s, values, colours);
        p.end();
        for (const int pass : {0, 2, 3})
            EXPECT_EQ(image.pixel(PointAnalysisPixel(s, pass, values[static_cast<std::size_t>(pass)]) +
                                  QPoint(3, 3)) &
                          0xFFFFFF,
                      0x00FF00u)
                << "the square of pass " << pass + 1;
        int blue = 0;
        // Passes 1 and 3 lie at x 50 and 250, so this column, 150, is that of the missing pass; a
        // line joining its neighbours would have to cross it.
        const int between = (PointAnalysisPixel(s, 0, 10.0).x() + PointAnalysisPixel(s, 2, 30.0).x()) / 2;
        for (int y = 0; y < image.height(); ++y)
            blue += (image.pixel(between, y) & 0xFFFFFF) == 0x0000FFu ? 1 : 0;
        EXPECT_EQ(blue, 0) << "no line across the missing pass";
    }
}

TEST_F(PointAnalysisTest, TheChartShowsOneSquarePerPassInItsLegendColourJoinedByABlueLine)
{
    const std::vector<double> values = {2.0, 8.0, 14.0};
    const std::vector<uint32_t> colours = PointAnalysisColours(*data, WindowTypes::Zsw, values);
    // Classes are one unit wide and count from 1, so 2.0 gives index 2 + 1 = 3 and 14.0 gives 15.
    EXPECT_EQ(colours[0], kSeriesB[3]) << "class 3 of 16 between 0 and 16";
    EXPECT_EQ(colours[2], kSeriesB[15]);
    const PointAnalysisScale s = ScalePointAnalysis(values, QSize(360, 45), QSize(60, 200));
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    PaintPointAnalysisChart(p, image.size(), s, values, colours);
    p.end();
    const QPoint first = PointAnalysisPixel(s, 0, 2.0);
    // Legend colours hold red and blue the other way round from QImage, hence the swap. An offset
    // of 3 lies inside the square, and 4 is on its light grey outline.
    EXPECT_EQ(image.pixel(first + QPoint(3, 3)) & 0xFFFFFF, SwapRedBlue(kSeriesB[3]));
    EXPECT_EQ(image.pixel(first + QPoint(4, 0)) & 0xFFFFFF, 0xF0F0F0u);
    const QPoint second = PointAnalysisPixel(s, 1, 8.0);
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        blue += (image.pixel((first.x() + second.x()) / 2, y) & 0xFFFFFF) == 0x0000FFu ? 1 : 0;
    EXPECT_GE(blue, 1) << "the line between the first two passes";
}
