// The chart window types, the colour scales and the window type dialogs,
// driven through the real main window: its commands, buttons, scroll bars
// and the program's loader.
#include "ChartTestSupport.h"

#include "app/controls/Achse.h"
#include "app/controls/ColorScrollBar.h"
#include "app/dialogs/FenstereinstellungDlg.h"
#include "app/dialogs/FensterTypAuswahlDlg.h"
#include "app/dialogs/SchnittBerechnungDlg.h"
#include "mapview/ChartAxes.h"
#include "mapview/MapRenderer.h"
#include "mapview/WindowTypeChoice.h"
#include "mapview/WindowTypeNames.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>

using namespace charttest;
using namespace Cmd;

namespace {

// Gives the labels that a fresh scale model with `n` classes makes for a value range, so that a
// test can compare a window's scale with the same formatting. The list has `n` + 2 entries: the
// classes take 1 to `n`, and the entries at both ends stand for values outside the range.
QStringList rangeLabels(double min, double max, int n = 16)
{
    ColourScaleModel m;
    std::array<uint32_t, 18> c{};
    m.SetClassColors(n, c, c);
    m.SetValueRange(min, max);
    return m.Labels;
}

// Counts the pixels of exactly this colour. `pixel` is 0xRRGGBB with its top byte zero, because
// the alpha of the image is masked away before comparing. A legend colour has to go through
// SwapRedBlue first, as its red and blue are stored the other way round.
int pixelsOfColour(const QImage& image, uint32_t pixel)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFFu) == pixel;
    return n;
}

// Adds the drawn section line to the fixture. The line is converted with the left window's current
// view, so a test that needs it over the recorded lanes has to open the recorded section first,
// which centres both windows on the drive.
class ChartWindowsTest : public ChartFrameTest
{
protected:
    //! A section line across every lane at north 0, drawn in the left window; the right one is the chart.
    void drawSectionAcrossTheLanes()
    {
        // The types come first: the dialog switches the split screen on, and the pixel positions
        // below have to come from the left window as it is laid out afterwards.
        frame->chooseWindowTypes(WindowTypes::Passes, WindowTypes::SectionChart);
        SectionLine& s = view()->Section;
        // The lane centres run from 10 m west to 8.7 m east, and a drum reaches 1.065 m to each
        // side. The covered strip is thus -11.065 to 9.765 m, and a line from -12 to 10.5 m
        // crosses all of it with a bare stretch at both ends.
        std::tie(s.SectionStart.Latitude, s.SectionStart.Longitude) = position(0.0, -12.0);
        std::tie(s.SectionEnd.Latitude, s.SectionEnd.Longitude) = position(0.0, 10.5);
        const QPoint a = LatLonToPixel(windowState(0), s.SectionStart.Longitude, s.SectionStart.Latitude);
        const QPoint b = LatLonToPixel(windowState(0), s.SectionEnd.Longitude, s.SectionEnd.Latitude);
        // Takes the ends in pixels and decides from them whether the line counts: SectionValid
        // becomes 1 for this long line, but stays 0 for one of a few pixels.
        SectionArrow(s, a.x(), a.y(), b.x(), b.y());
    }
};

} // namespace

TEST_F(ChartWindowsTest, TheWindowTypeButtonMakesTheRightWindowASectionChartWithASwitchableScale)
{
    // Starts from the single window, so that the 1 expected below can only come from the dialog's
    // split box.
    globalData().SettingSlots.setInt(ProjectSettings::SplitScreen, 0);
    frame->chooseWindowTypes(WindowTypes::Passes, WindowTypes::SectionChart);

    EXPECT_EQ(windowState(0).WindowType, WindowTypes::Passes);
    EXPECT_EQ(windowState(1).WindowType, WindowTypes::SectionChart);
    EXPECT_EQ(globalData().SettingSlots.intAt(ProjectSettings::SplitScreen), 1);

    ColorScrollBar* right = view()->colourScale(1);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->isVisible());
    // Sixteen classes over 0 to -16 are one unit wide and run downwards, so entry 1 reads 0 and
    // entry 2 reads -1. The section chart words the two end entries differently from the plain
    // range labels, hence the replacements at 0 and 17.
    QStringList section = rangeLabels(0, -16);
    section[0] = QStringLiteral("0");
    section[17] = QStringLiteral("<-16");
    EXPECT_EQ(right->Scale.Labels, section);
    EXPECT_EQ(right->Scale.Labels[1], QStringLiteral("0"));
    EXPECT_EQ(right->Scale.Labels[2], QStringLiteral("-1"));
    EXPECT_EQ(right->Scale.ClassesSwitchable, 1);

    const LegendPalette& passes = globalData().LegendPalettes[0];
    ColorScrollBar* left = view()->colourScale(0);
    EXPECT_EQ(left->Scale.Labels, rangeLabels(passes.MinValue, passes.MaxValue));
    EXPECT_EQ(left->Scale.ClassesSwitchable, 0);
    EXPECT_EQ(left->Scale.BackColors[5], passes.BackColor[5]);

    // The chart has its value axis at the left and loses its width from the canvas.
    EXPECT_TRUE(view()->control(1058)->isVisible());
    EXPECT_FALSE(view()->control(1056)->isVisible());
    // The canvas has to begin exactly where the axis ends; a gap or an overlap here means the
    // layout did not take the axis width off the canvas.
    EXPECT_EQ(view()->canvas(1)->x(), view()->control(1058)->x() + view()->control(1058)->width());
}

TEST_F(ChartWindowsTest, AProcessingPriorityScaleNamesItsFourClassesByThePriorityTable)
{
    // The names have to be in the model before the panels are set up, since that is when the scale
    // takes them over. The window type is written straight into the state, without the dialog, so
    // the set-up is called by hand.
    view()->Renderer->model().Priority.ClassNames = {QStringLiteral("fertig"), QStringLiteral("niedrig"),
                                                     QStringLiteral("mittel"), QStringLiteral("hoch")};
    windowState(0).WindowType = WindowTypes::Priority;
    view()->SetupWindowPanels();
    ColorScrollBar* left = view()->colourScale(0);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Scale.ClassCount, 4);
    // Four classes make six entries; the first and the last stay empty because a priority has no
    // values beyond its classes.
    EXPECT_EQ(left->Scale.Labels, QStringList({QString(), QStringLiteral("fertig"), QStringLiteral("niedrig"),
                                               QStringLiteral("mittel"), QStringLiteral("hoch"), QString()}));
}

TEST_F(ChartWindowsTest, AScaleLeftByTheSectionChartNoLongerSwitchesOrMarksItsClasses)
{
    frame->chooseWindowTypes(WindowTypes::SectionChart, WindowTypes::Passes);
    ColorScrollBar* left = view()->colourScale(0);
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(left->Scale.ClassesSwitchable, 1);

    // Every panel set-up starts the scale without switches and without a marked class, whatever the type.
    for (int type : {WindowTypes::Histogram, WindowTypes::Passes}) {
        SCOPED_TRACE(type);
        // Goes back to the section chart in each round, so that the switches are on again before
        // the type under test has to take them away.
        frame->chooseWindowTypes(WindowTypes::SectionChart, WindowTypes::Passes);
        // A mark planted by hand: the -1 expected below then proves that the set-up cleared it,
        // not that it was unset all along.
        left->Scale.MarkedClass = 3;
        frame->chooseWindowTypes(type, WindowTypes::Passes);
        EXPECT_EQ(left->Scale.ClassesSwitchable, 0);
        EXPECT_EQ(left->Scale.MarkedClass, -1);
        ASSERT_FALSE(left->Scale.BoxRects.empty());
        EXPECT_FALSE(left->Scale.ToggleAt(left->Scale.BoxRects[0].center()))
            << "a double click on the scale switches nothing";
    }
}

TEST_F(ChartWindowsTest, TheTypeDialogChecksEachWindowsKeyAndCancelChangesNothing)
{
    ProjectSettings& slots = globalData().SettingSlots;
    // The dialog numbers its keys 0 to 4 for the left window and 5 to 9 for the right. Type 5
    // stands at left index 2, so key 2 is checked; type 7 is not among the right ones, so the
    // choice falls back to key 5. Key 8 is right index 3 and shows the name of type 9.
    const int left[5] = {1, 0, 5, 0, 0};
    const int right[5] = {0, 6, 6, 9, 1};
    for (int i = 0; i < 5; ++i) {
        slots.setInt(ProjectSettings::LeftKeyTypes + i, left[i]);
        slots.setInt(ProjectSettings::RightKeyTypes + i, right[i]);
    }
    slots.setInt(ProjectSettings::SplitScreen, 1);
    windowState(0).WindowType = 5;
    windowState(1).WindowType = 7; // no right key carries it
    bool seen = false;
    // Has to be set up before the command: the command runs the modal dialog and returns only when
    // it is closed, so the handler is called from within it. `seen` catches the case that no
    // dialog came up and the checks inside were skipped.
    whenModal<FensterTypAuswahlDlg>([&](FensterTypAuswahlDlg& dlg) {
        seen = true;
        EXPECT_TRUE(dlg.key(2)->isChecked());
        EXPECT_TRUE(dlg.key(5)->isChecked()) << "R1 for a type no key carries";
        EXPECT_EQ(dlg.key(0)->text(), GetWindowTypeName(1, false));
        EXPECT_EQ(dlg.key(8)->text(), GetWindowTypeName(9, false));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Fenster"));
        EXPECT_EQ(dlg.splitBox()->text(), QStringLiteral("geteilter Bildschirm"));
        // Makes a change first, so that Cancel has something to discard; without it the unchanged
        // types below would prove nothing.
        dlg.key(0)->setChecked(true);
        dlg.cancelButton()->click();
    });
    view()->OnCommand(IDC_FENSTER_TYP_BTN);
    EXPECT_TRUE(seen);
    EXPECT_EQ(windowState(0).WindowType, 5);
    EXPECT_EQ(windowState(1).WindowType, 7);
}

TEST_F(ChartWindowsTest, UncheckingTheSplitScreenGreysTheRightKeysYetOkStillAppliesThem)
{
    ProjectSettings& slots = globalData().SettingSlots;
    slots.setInt(ProjectSettings::SplitScreen, 1);
    // Right index 2 is key 7 of the dialog (5 + 2), the one checked below.
    slots.setInt(ProjectSettings::RightKeyTypes + 2, WindowTypes::Altitude);
    whenModal<FensterTypAuswahlDlg>([](FensterTypAuswahlDlg& dlg) {
        EXPECT_TRUE(dlg.key(7)->isEnabled());
        dlg.key(7)->setChecked(true);
        // A real click, not setChecked, so that the dialog reacts as it does to the user. Key 7
        // turns grey but keeps its check, which is why OK still applies its type.
        dlg.splitBox()->click();
        EXPECT_FALSE(dlg.key(7)->isEnabled());
        EXPECT_TRUE(dlg.key(0)->isEnabled());
        EXPECT_FALSE(dlg.rightGroup()->property("captionEnabled").toBool());
        EXPECT_FALSE(dlg.leftGroup()->property("captionEnabled").toBool());
        dlg.okButton()->click();
    });
    view()->OnCommand(IDC_FENSTER_TYP_BTN);
    EXPECT_EQ(slots.intAt(ProjectSettings::SplitScreen), 0);
    // The right window takes its new type although its canvas is hidden: the state of both windows
    // is kept whether or not the screen is split.
    EXPECT_EQ(windowState(1).WindowType, WindowTypes::Altitude);
    EXPECT_FALSE(view()->canvas(1)->isVisible());
}

TEST_F(ChartWindowsTest, WindowSettingsOfferTheProjectsTypesAndStoreTheChoiceOnlyAfterOk)
{
    GlobalDataBlock& g = globalData();
    ProjectSettings& slots = g.SettingSlots;
    g.AlternativeValues = DefaultAlternativeValues();
    slots.setInt(ProjectSettings::AsphaltProject, 1);
    slots.setInt(ProjectSettings::MarshallEnabled, 0);
    slots.setInt(ProjectSettings::LeftKeyTypes,
                 WindowTypes::CompactionDegree); // not offered without Marshall
    slots.setInt(ProjectSettings::LeftKeyTypes + 1, WindowTypes::Zsw);
    // The first two arguments repeat the settings made above, asphalt on and Marshall off; they
    // must agree with them, or the list differs from the one the dialog builds.
    const std::vector<int> offered = OfferedWindowTypes(true, false, g.AlternativeValues);

    whenModal<FenstereinstellungDlg>([&](FenstereinstellungDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Fenstereinstellung"));
        for (int k = 0; k < 10; ++k) {
            ASSERT_EQ(dlg.combo(k)->count(), static_cast<int>(offered.size()));
            // Each entry carries its type number as item data. The position in the list depends on
            // what the project offers, so a type has to be looked up by data or OfferedIndex, not
            // used as an index.
            for (int i = 0; i < dlg.combo(k)->count(); ++i)
                EXPECT_EQ(dlg.combo(k)->itemData(i).toInt(), offered[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(dlg.combo(0)->currentIndex(), 0) << "the passes for a type no longer offered";
        EXPECT_EQ(dlg.combo(1)->currentData().toInt(), WindowTypes::Zsw);
        EXPECT_EQ(dlg.combo(0)->itemText(1), GetWindowTypeName(1, true)) << "fixed types with their unit";
        // Combo 9 is the fifth right key (5 + 4), stored at RightKeyTypes + 4.
        dlg.combo(9)->setCurrentIndex(OfferedIndex(offered, WindowTypes::Histogram));
        dlg.okButton()->click();
    });
    view()->OnCommand(ID_ANSICHT_FENSTER_EINSTELLUNGEN);
    // OK stores the keys that were not touched as well: the first left key held a type that is not
    // offered, its combo fell back to entry 0, and that fallback is now the stored type.
    EXPECT_EQ(slots.intAt(ProjectSettings::LeftKeyTypes), WindowTypes::Passes);
    EXPECT_EQ(slots.intAt(ProjectSettings::RightKeyTypes + 4), WindowTypes::Histogram);

    // The second round picks entry 0 and cancels. The histogram stored by the first round has to
    // survive.
    whenModal<FenstereinstellungDlg>([&](FenstereinstellungDlg& dlg) {
        dlg.combo(9)->setCurrentIndex(0);
        dlg.cancelButton()->click();
    });
    view()->OnCommand(ID_ANSICHT_FENSTER_EINSTELLUNGEN);
    EXPECT_EQ(slots.intAt(ProjectSettings::RightKeyTypes + 4), WindowTypes::Histogram);
}

TEST_F(ChartWindowsTest, TheReferenceScrollBarStepsTheBellCurveAndRecountsTheHistogram)
{
    frame->openRecordedSection(home);
    GlobalDataBlock& g = globalData();
    g.AlternativeValues[0].Source = 1; // end value 0 is the ZSW
    // The histogram's legend is palette 10 plus its kind, here 0. Its range of 16 makes the bar's
    // maximum 32, so one position of the bar is half a unit: 8.5 is shown at 17 and 7.5 at 15.
    LegendPalette& legend = g.LegendPalettes[10];
    legend.MinValue = 0.0f;
    legend.MaxValue = 16.0f;
    windowState(1).HistogramKind = 0;
    frame->chooseWindowTypes(WindowTypes::Zsw, WindowTypes::Histogram);
    HistogramBlock& block = view()->Histograms[1];
    EXPECT_GT(block.TotalCount, 0) << "the partner's area is counted";

    auto* bar = static_cast<QScrollBar*>(view()->control(1143));
    auto* text = static_cast<QLabel*>(view()->control(1142));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 32);
    // Written into the block behind the bar's back. A page step adds 1 to this value and not to
    // the thumb's position, which is then set from the result.
    block.ReferenceValue = 7.5;
    // A count that cannot occur, so that a positive one afterwards proves a recount.
    block.TotalCount = -1;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_DOUBLE_EQ(block.ReferenceValue, 8.5);
    EXPECT_EQ(text->text(), QStringLiteral("8.5"));
    EXPECT_EQ(bar->value(), 17);
    EXPECT_GT(block.TotalCount, 0) << "counted again";
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_DOUBLE_EQ(block.ReferenceValue, 7.5);
    EXPECT_EQ(bar->value(), 15);

    // A step down from just above the legend's minimum has to stop at 0.0 and must not go
    // negative.
    block.ReferenceValue = 0.3;
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_DOUBLE_EQ(block.ReferenceValue, 0.0);
    EXPECT_EQ(text->text(), QStringLiteral("0.0"));
    // A jump to an end is not a step: the reference stays at 0.0 and the thumb is put back to it
    // instead of staying at 32.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(block.ReferenceValue, 0.0) << "the thumb does not move the reference";
    EXPECT_EQ(bar->value(), 0);

    // The left histogram's bar stays where it was.
    EXPECT_EQ(static_cast<QScrollBar*>(view()->control(1140))->value(), 0);
}

TEST_F(ChartWindowsTest, ScrollHereOfTheReferenceBarsMenuLeavesTheReferenceAndPutsTheThumbBack)
{
    frame->openRecordedSection(home);
    LegendPalette& legend = globalData().LegendPalettes[10];
    legend.MinValue = 0.0f;
    legend.MaxValue = 16.0f;
    windowState(1).HistogramKind = 0;
    frame->chooseWindowTypes(WindowTypes::Zsw, WindowTypes::Histogram);
    HistogramBlock& block = view()->Histograms[1];
    auto* bar = static_cast<QScrollBar*>(view()->control(1143));
    auto* text = static_cast<QLabel*>(view()->control(1142));
    ASSERT_TRUE(bar->isVisible());
    block.ReferenceValue = 7.5;
    // The reference was set directly in the block, so the bar does not show it yet. Any action
    // that is not a step brings the thumb to it: 7.5 at half a unit per position is 15.
    bar->triggerAction(QAbstractSlider::SliderToMinimum); // no step: the thumb goes to the reference
    ASSERT_EQ(bar->value(), 15);

    // The bar's own menu, opened near its right end: "Scroll here".
    bool picked = false;
    // Started before the event is sent, because the scroll bar's menu runs its own event loop and
    // sendEvent returns only after it closes. The timer fires inside that loop.
    QTimer::singleShot(50, [&picked] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            if (a->text() == QScrollBar::tr("Scroll here")) {
                menu->setActiveAction(a);
                picked = true;
            }
        // The menu has to be closed in either case, by Return on the item or by Escape without it;
        // left open, it would keep the test waiting in sendEvent.
        QTest::keyClick(menu, picked ? Qt::Key_Return : Qt::Key_Escape);
    });
    // Near the right end, but left of the arrow button, whose width is taken as the bar's height.
    // Scrolling here would put the thumb far above 15, so a thumb that is not put back shows
    // clearly.
    const QPoint at(bar->width() - bar->height() - 4, bar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    ASSERT_TRUE(picked) << "the scroll bar's menu with its \"Scroll here\"";

    EXPECT_DOUBLE_EQ(block.ReferenceValue, 7.5);
    EXPECT_EQ(text->text(), QStringLiteral("7.5"));
    EXPECT_EQ(bar->value(), 15) << "the thumb shows the reference value again";
    // The slider position is what the thumb is drawn at and may differ from the value, so both are
    // checked.
    EXPECT_EQ(bar->sliderPosition(), 15);
}

TEST_F(ChartWindowsTest, TheZoomBoxSwitchesTheHistogramToAllRecords)
{
    frame->openRecordedSection(home);
    globalData().AlternativeValues[0].Source = 1;
    frame->chooseWindowTypes(WindowTypes::Zsw, WindowTypes::Histogram);
    // The partner shows a part of the drive only.
    WindowView v = windowState(0).View;
    // At 1:250 the window could hold the whole drive, and both counts would be equal. At 1:100
    // part of it lies outside, which leaves the project count something to exceed.
    v.ZoomValue = 100;
    view()->SetWindowView(0, v, 1);
    // The histogram belongs to window 1, so its own view is set again unchanged to have it counted
    // over the partner's new area before the count is read.
    view()->SetWindowView(1, windowState(1).View, 1);
    const int64_t partnerArea = view()->Histograms[1].TotalCount;
    ASSERT_GT(partnerArea, 0);

    auto* box = static_cast<QPushButton*>(view()->control(IDC_ZOOM_CHECK_RECHTS));
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), QStringLiteral("Projekt"));
    const int64_t whole = view()->Histograms[1].TotalCount;
    EXPECT_GT(whole, partnerArea);
    box->click();
    EXPECT_EQ(box->text(), QStringLiteral("Zoom"));
    EXPECT_EQ(view()->Histograms[1].TotalCount, partnerArea);
}

TEST_F(ChartWindowsTest, ASectionAcrossTheLanesChartsEveryPassInItsRankColour)
{
    frame->openRecordedSection(home);
    drawSectionAcrossTheLanes();
    ASSERT_EQ(view()->Section.SectionValid, 1);
    // The two calls build on each other: the dialog samples the records along the line and closes
    // by itself when done, then ComputeSectionData derives the value range and the curves from
    // those samples.
    view()->OpenSectionDialog(0);
    view()->ComputeSectionData();

    const SectionData& s = view()->SectionSamples;
    ASSERT_GT(s.SectionSampleCount, 100);
    // Three passes over lanes narrower than the drums: up to six covering records where lanes overlap.
    EXPECT_GE(s.SectionMaxPasses, 3);
    // The first pass drives lanes 0 to 11, the second 1 to 10 and the third 2 to 9. Neighbouring
    // drums overlap by 0.43 m (2.13 - 1.7), so a sample there meets two lanes of three passes
    // each.
    EXPECT_LE(s.SectionMaxPasses, 6);
    EXPECT_EQ(s.SectionValueCaption, GetWindowTypeName(WindowTypes::Passes, false));
    EXPECT_NEAR(s.SectionFirstDistance, 0.0, 1e-12);
    EXPECT_NEAR(s.SectionLastDistance, 22.5, 0.2);
    const auto& range = windowState(1).View.SectionRange;
    const double m = s.SectionMaxPasses;
    // The axis runs from 1 to the highest rank with a twentieth of that span added at both ends.
    // With 6 passes the margin is 5 / 20 = 0.25, which gives 0.75 to 6.25.
    EXPECT_NEAR(range[ChartRange::YMin], 1.0 - (m - 1.0) / 20.0, 1e-9);
    EXPECT_NEAR(range[ChartRange::YMax], m + (m - 1.0) / 20.0, 1e-9);
    // Lets the queued painting run, so that the bitmap read next holds the curves.
    QTest::qWait(100);

    const QImage chart = windowState(1).MemoryBitmap;
    const LegendPalette& legend = globalData().LegendPalettes[8];
    for (int rank = 1; rank <= 3; ++rank)
        EXPECT_GT(pixelsOfColour(chart, SwapRedBlue(legend.BackColor[rank])), 20) << rank;
    EXPECT_FALSE(static_cast<CAchse*>(view()->control(1058))->m_labels.empty()) << "value axis";

    // A double click on the box of rank 1 switches it on: its curve gets thick.
    const int thin = pixelsOfColour(chart, SwapRedBlue(legend.BackColor[1]));
    ColorScrollBar* scale = view()->colourScale(1);
    ASSERT_FALSE(scale->Scale.BoxRects.empty());
    // Box 0 belongs to class 1, because the classes are counted from 1 and the boxes from 0. The
    // bitmap is read straight after the click, so the repaint has to happen within it.
    QTest::mouseDClick(scale, Qt::LeftButton, Qt::NoModifier, scale->Scale.BoxRects[0].center());
    EXPECT_TRUE(scale->Scale.classOn(1));
    const int thick = pixelsOfColour(windowState(1).MemoryBitmap, SwapRedBlue(legend.BackColor[1]));
    EXPECT_GT(thick, 2 * thin);
}

TEST_F(ChartWindowsTest, CancellingTheSectionComputationLeavesAnEmptyChart)
{
    frame->openRecordedSection(home);
    drawSectionAcrossTheLanes();
    whenModal<CSchnittBerechnungDlg>([](CSchnittBerechnungDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Berechnung der Schnittdaten"));
        dlg.cancelButton()->click(); // before the start: ignored
        // The computation has not started when this handler runs, so a second timer waits for it.
        // As a child of the dialog it goes away with it.
        auto* poll = new QTimer(&dlg);
        QObject::connect(poll, &QTimer::timeout, &dlg, [&dlg, poll] {
            // Waits until some progress has been made, so that the cancel has partial samples to
            // throw away.
            if (dlg.running() && dlg.progress()->value() >= 8) {
                EXPECT_EQ(dlg.stepText()->text(), QStringLiteral("Schnittdaten werden berechnet"));
                poll->stop();
                dlg.cancelButton()->click();
            }
        });
        poll->start(1);
    });
    view()->OpenSectionDialog(0);
    EXPECT_EQ(view()->SectionSamples.SectionSampleCount, 0);
    view()->ComputeSectionData();
    // Without samples the chart falls back to the range 0 to 1 on its axes, which keeps it
    // drawable.
    const auto& range = windowState(1).View.SectionRange;
    EXPECT_EQ(range[ChartRange::XMin], 0.0);
    EXPECT_EQ(range[ChartRange::XMax], 1.0);
    EXPECT_EQ(range[ChartRange::YMax], 1.0);
}

TEST_F(ChartWindowsTest, TheSectionIsSampledAlongTheDrawnLineWhenTheWindowFollowsTheRollerMeanwhile)
{
    frame->openRecordedSection(home);
    drawSectionAcrossTheLanes();
    view()->OpenSectionDialog(0);
    std::vector<std::vector<uint32_t>> still;
    // Copies the record positions of an undisturbed run, because the second run below overwrites
    // the samples. The record list does not change in between, so equal positions mean the same
    // records.
    for (const SectionSample& sample : view()->SectionSamples.SectionSamples)
        still.push_back(sample.Positions);
    ASSERT_GT(still.size(), 100u);
    const WindowView drawnIn = windowState(0).View;

    // Halfway through, the roller is reported far off the window: the window jumps to it.
    SharedRuntimeState& rt = sharedRuntime();
    const auto [farLatitude, farLongitude] = position(3000.0, 3000.0);
    whenModal<CSchnittBerechnungDlg>([&](CSchnittBerechnungDlg& dlg) {
        auto* poll = new QTimer(&dlg);
        QObject::connect(poll, &QTimer::timeout, &dlg, [&, poll] {
            // The maximum has to be above 3 for half of it to mean halfway through the samples:
            // with a maximum of 3, the value 1 would already pass.
            if (dlg.running() && dlg.progress()->maximum() > 3 &&
                dlg.progress()->value() >= dlg.progress()->maximum() / 2) {
                poll->stop();
                rt.MachineLatitude = farLatitude;
                rt.MachineLongitude = farLongitude;
                // Online is set for this one command only, and the position is cleared after the
                // dialog, so that nothing later follows the roller.
                rt.Online = 1; // the meter's positions are followed only while Online
                view()->OnCommand(IDC_DRAW_KREUZ);
                rt.Online = 0;
            }
        });
        poll->start(0);
    });
    view()->OpenSectionDialog(0);
    rt.MachineLatitude = 0.0;
    rt.MachineLongitude = 0.0;
    // Without a moved window, equal samples would prove nothing, so this has to hold before they
    // are compared.
    ASSERT_NE(windowState(0).View.CentreLatitude, drawnIn.CentreLatitude) << "the window followed the roller";

    const SectionData& s = view()->SectionSamples;
    ASSERT_EQ(s.SectionSampleCount, static_cast<int>(still.size()));
    int differing = 0;
    for (std::size_t k = 0; k < still.size(); ++k)
        differing += s.SectionSamples[k].Positions != still[k];
    EXPECT_EQ(differing, 0) << "samples taken where the window went";
}

TEST_F(ChartWindowsTest, ACancelBeforeTheComputationStartsIsIgnored)
{
    frame->openRecordedSection(home);
    drawSectionAcrossTheLanes();
    whenModal<CSchnittBerechnungDlg>([](CSchnittBerechnungDlg& dlg) {
        ASSERT_FALSE(dlg.running());
        dlg.cancelButton()->click();
    });
    view()->OpenSectionDialog(0);
    // The samples show that the computation ran to its end although Cancel had been clicked.
    EXPECT_GT(view()->SectionSamples.SectionSampleCount, 100);
}

TEST_F(ChartWindowsTest, NoSectionDialogOpensWhileRecordingOrForAShortLine)
{
    frame->chooseWindowTypes(WindowTypes::Passes, WindowTypes::SectionChart);
    SectionArrow(view()->Section, 10, 10, 13, 13);
    EXPECT_EQ(view()->Section.SectionValid, 0);
    bool opened = false;
    // Polls by itself because whenModal reports a failure when no dialog comes up, which is the
    // expected outcome here. Should one appear, it is closed, or the test would hang in it.
    auto* guardTimer = new QTimer;
    QObject::connect(guardTimer, &QTimer::timeout, [&opened] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dlg->done(QDialog::Accepted);
        }
    });
    guardTimer->start(5);
    view()->OpenSectionDialog(0);
    // This line is 90 pixels long and thus valid, so only the running recording can keep the
    // dialog away.
    SectionArrow(view()->Section, 10, 10, 100, 13);
    sharedRuntime().Recording = 1;
    view()->OpenSectionDialog(0);
    sharedRuntime().Recording = 0;
    QTest::qWait(20);
    delete guardTimer;
    EXPECT_FALSE(opened);
    EXPECT_EQ(view()->SectionSamples.SectionSampleCount, 0);
}

TEST_F(ChartWindowsTest, HistogramReferencesStartFromTheirLegendsAndFollowALoadedProject)
{
    for (int w = 0; w < 2; ++w) {
        const int kind = windowState(w).HistogramKind;
        EXPECT_DOUBLE_EQ(view()->Histograms[static_cast<std::size_t>(w)].ReferenceValue,
                         globalData().LegendPalettes[static_cast<std::size_t>(10 + kind)].ReferenceValue);
    }
    frame->openRecordedSection(home);
    // The section was written with the default legends, so after loading the reference has to
    // equal the default one of the window's histogram kind.
    EXPECT_DOUBLE_EQ(
        view()->Histograms[0].ReferenceValue,
        DefaultLegendPalettes()[static_cast<std::size_t>(10 + windowState(0).HistogramKind)].ReferenceValue);
}

TEST_F(ChartWindowsTest, LoadingAnotherSectionLeavesTheChartWithoutTheOldSectionsCurves)
{
    frame->openRecordedSection(home);
    drawSectionAcrossTheLanes();
    view()->OpenSectionDialog(0);
    view()->ComputeSectionData();
    ASSERT_GT(view()->SectionSamples.SectionSampleCount, 100);
    QTest::qWait(100);
    const LegendPalette& legend = globalData().LegendPalettes[8];
    const uint32_t rank1 = SwapRedBlue(legend.BackColor[1]);
    ASSERT_GT(pixelsOfColour(windowState(1).MemoryBitmap, rank1), 20);

    // The other section holds a single record far from the first one's lanes.
    MeasurementRecord lone = driveRecords().front();
    std::tie(lone.Latitude, lone.Longitude) = position(500.0, 500.0);
    const QString site = writeRecordedSection(home, QStringLiteral("Abschnitt-02"), {lone});
    projectCommandHooks().ChooseSection = [site]() -> std::optional<SectionChoice> {
        return SectionChoice{site, QStringLiteral("Abschnitt-02")};
    };
    OnLaden(projectCommandHooks());
    ASSERT_EQ(globalData().SectionName, QStringLiteral("Abschnitt-02"));
    // A count of 1 shows that loading replaced the records of the first section instead of adding
    // to them.
    ASSERT_EQ(recordCount(), 1);
    frame->waitPainted();

    const SectionData& s = view()->SectionSamples;
    EXPECT_EQ(view()->Section.SectionValid, 0);
    EXPECT_EQ(s.SectionSampleCount, 0);
    EXPECT_TRUE(s.SectionSamples.empty());
    EXPECT_EQ(s.SectionMaxPasses, 0);
    ASSERT_EQ(windowState(1).WindowType, WindowTypes::SectionChart);
    // Sets the window's own view again to force a fresh drawing; otherwise the pixel count could
    // come from a bitmap drawn earlier.
    view()->SetWindowView(1, WindowView(windowState(1).View), 1);
    QTest::qWait(100);
    EXPECT_EQ(pixelsOfColour(windowState(1).MemoryBitmap, rank1), 0) << "the old section's curves";
}

TEST_F(ChartWindowsTest, DeletingTheShownRecordsTakesTheirPassesOutOfTheChart)
{
    frame->openRecordedSection(home);
    drawSectionAcrossTheLanes();
    view()->OpenSectionDialog(0);
    view()->ComputeSectionData();
    ASSERT_GT(view()->SectionSamples.SectionMaxPasses, 0);
    QTest::qWait(100);
    const uint32_t rank1 = SwapRedBlue(globalData().LegendPalettes[8].BackColor[1]);
    ASSERT_GT(pixelsOfColour(windowState(1).MemoryBitmap, rank1), 20);

    // Every record shown in the left window goes; their nodes go to the next records that arrive.
    sharedRuntime().ActiveWindow = 0;
    // Deleting takes the records shown in the active window. With the hook answering that none is
    // outside, the whole store is emptied, wherever the window stands.
    view()->Hooks.IsOutsideWindow = [](int, const RecordListEntry&) { return false; };
    view()->OnCommand(Cmd::ID_PUNKTE_LOESCHEN);
    frame->waitPainted();
    ASSERT_EQ(recordCount(), 0);

    const SectionData& s = view()->SectionSamples;
    // The samples themselves may stay, but each has to give up its record positions: a kept one
    // would point at whatever record takes over that node.
    for (const SectionSample& sample : s.SectionSamples)
        EXPECT_TRUE(sample.Positions.empty()) << "a sample names a freed record";
    EXPECT_EQ(s.SectionMaxPasses, 0);
    QTest::qWait(100);
    EXPECT_EQ(pixelsOfColour(windowState(1).MemoryBitmap, rank1), 0) << "the deleted passes";
}
