// The second choices of the map windows' tools in the started program: zoom
// and zoom to data on the chart windows, the rotation with a section line
// drawn, the status texts of the chart windows, the scroll bar under a left
// histogram, the map edit modes without maps and the naming of an imported
// map that is cancelled or cannot be saved, and the replay bar's pause,
// position, speed and machine choice.
#include "ChartTestSupport.h"
#include "DialogTestSupport.h"

#include "app/ProjectCommands.h"
#include "app/controls/Achse.h"
#include "app/controls/DorvGrafik.h"
#include "app/dialogs/PlayerDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "acquisition/RecordListInsert.h"
#include "analysis/MeasuringPointCreation.h"
#include "mapview/MapRenderer.h"
#include "mapview/RenderThread.h"
#include "texts/Units.h"
#include "planning/BackgroundMaps.h"
#include "planning/BitmapTestSupport.h"
#include "platform/Profile.h"
#include "project/NewProject.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>

#include <array>
#include <climits>
#include <limits>
#include <map>
#include <cmath>
#include <numbers>

using namespace charttest;
using namespace Cmd;

namespace {

/** The mouse moving over a canvas without a button. */
void hover(QWidget* canvas, QPoint p)
{
    // A move reports no button as its cause and none as held, which tells a hover from a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the status text can be read right after a
    // call of hover.
    QApplication::sendEvent(canvas, &move);
}

std::vector<std::string> labelsOf(const GraphicWindowState& s)
{
    std::vector<std::string> out;
    // A window whose vertical axis is missing or of another class gives an empty list.
    if (auto* axis = qobject_cast<CAchse*>(s.VerticalAxis)) {
        // The labels are copied out under the axis's own mutex, so callers can compare them later
        // without holding it.
        std::lock_guard guard(axis->mutex());
        for (const auto& label : axis->m_labels)
            out.push_back(label.text.toStdString());
    }
    return out;
}

class ViewToolPathsTest : public ChartFrameTest
{
protected:
    QString status() const { return frame->frame->statusBar()->currentMessage(); }

    //! A section line across every lane at north 0 in the left window, the right one its chart, computed.
    void computeSectionAcrossTheLanes()
    {
        // The left window must be a map, because the line's ends are converted to pixels through
        // its view below.
        frame->chooseWindowTypes(WindowTypes::Passes, WindowTypes::SectionChart);
        SectionLine& s = view()->Section;
        // position takes metres north and east and gives latitude before longitude, while
        // LatLonToPixel wants longitude first. The line runs from 12 m west to 10.5 m east, 22.5 m
        // in all.
        std::tie(s.SectionStart.Latitude, s.SectionStart.Longitude) = position(0.0, -12.0);
        std::tie(s.SectionEnd.Latitude, s.SectionEnd.Longitude) = position(0.0, 10.5);
        const QPoint a = LatLonToPixel(windowState(0), s.SectionStart.Longitude, s.SectionStart.Latitude);
        const QPoint b = LatLonToPixel(windowState(0), s.SectionEnd.Longitude, s.SectionEnd.Latitude);
        // Takes the line's ends in pixels, as a drag of the mouse would give them, and marks the
        // line valid. The chart is computed only after that.
        SectionArrow(s, a.x(), a.y(), b.x(), b.y());
        ASSERT_EQ(s.SectionValid, 1);
        view()->OpenSectionDialog(0);
        view()->ComputeSectionData();
        // The tests search the samples for extremes and odd values, which says little on a nearly
        // empty chart.
        ASSERT_GT(view()->SectionSamples.SectionSampleCount, 100);
    }
};

} // namespace

TEST_F(ViewToolPathsTest, ZoomToDataAndTheZoomStepsOnASectionChartChangeOnlyItsRanges)
{
    frame->openRecordedSection(home);
    computeSectionAcrossTheLanes();
    // With synchronised zoom on, the test can show that a chart's zoom is kept from the map as
    // well.
    globalData().SettingSlots.setInt(ProjectSettings::ZoomSynchron, 1);
    // The zoom commands go to the active window, here the chart.
    sharedRuntime().ActiveWindow = 1;
    // A copy, not a reference: it is compared with the live view after each command.
    const WindowView map = windowState(0).View;

    // Zoom to data: the distances and the values of all passes with a 25th of their spans as margins.
    const SectionData& d = view()->SectionSamples;
    double low = 1e300, high = -1e300;
    for (const SectionSample& sample : d.SectionSamples)
        for (const double v : sample.Values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    // The values are pass numbers, so the lowest is at least 1 and the highest must equal the
    // maximum stored with the samples. The expected y range below rests on both.
    ASSERT_GE(low, 1.0) << "pass numbers";
    ASSERT_EQ(high, d.SectionMaxPasses);
    WindowView scrolled = windowState(1).View;
    scrolled.SectionRange[ChartRange::XMin] = 5.0; // the user zoomed into a part before
    scrolled.SectionRange[ChartRange::XMax] = 6.0;
    view()->SetWindowView(1, scrolled, 1);
    view()->OnCommand(ID_ZOOM_ANPASSEN);
    const auto& r = windowState(1).View.SectionRange;
    // The margin is added on both sides. Distances from 0 to 25 would give a margin of 1 and a
    // range from -1 to 26.
    const double dx = (d.SectionLastDistance - d.SectionFirstDistance) / 25.0;
    EXPECT_NEAR(r[ChartRange::XMin], d.SectionFirstDistance - dx, 1e-9);
    EXPECT_NEAR(r[ChartRange::XMax], d.SectionLastDistance + dx, 1e-9);
    // The same rule for the values: passes 1 to 6 span 5, so the margin is 0.2 and the range runs
    // from 0.8 to 6.2.
    EXPECT_NEAR(r[ChartRange::YMin], low - (high - low) / 25.0, 1e-9);
    EXPECT_NEAR(r[ChartRange::YMax], high + (high - low) / 25.0, 1e-9);
    EXPECT_EQ(windowState(0).View, map) << "the synchronised map does not follow a chart";

    // Zoom + takes a fifth of each range off both sides, zoom - adds a third.
    struct Step
    {
        int command;
        // The share of the current span added on each side; a negative one narrows the range.
        double factor;
    };
    // One step in and one step out cancel each other: 0 to 30 loses 6 on both sides and becomes 6
    // to 24, and a third of that span of 18 adds the 6 again.
    for (const Step step : {Step{ID_ANSICHT_ZOOM_PLUS, -1.0 / 5.0}, Step{ID_ANSICHT_ZOOM_MINUS, 1.0 / 3.0},
                            Step{ID_ZOOM_IN, -1.0 / 5.0}}) {
        // The old range has to be copied, as the command overwrites the view that after refers to.
        const auto before = windowState(1).View.SectionRange;
        view()->OnCommand(step.command);
        const auto& after = windowState(1).View.SectionRange;
        // Works because each axis keeps its maximum at the index right after its minimum.
        for (const int lo : {ChartRange::XMin, ChartRange::YMin}) {
            const double span = before[lo + 1] - before[lo];
            EXPECT_NEAR(after[lo], before[lo] - step.factor * span, 1e-9) << step.command;
            EXPECT_NEAR(after[lo + 1], before[lo + 1] + step.factor * span, 1e-9) << step.command;
        }
        EXPECT_EQ(windowState(0).View, map) << step.command;
    }
}

TEST_F(ViewToolPathsTest, ZoomToDataOnASectionChartSkipsValuesThatAreNoNumber)
{
    frame->openRecordedSection(home);
    computeSectionAcrossTheLanes();
    sharedRuntime().ActiveWindow = 1;
    SectionData& d = view()->SectionSamples;
    double low = 1e300, high = -1e300;
    // The extremes are taken before a value is spoilt and still count it. The expectation below
    // therefore holds only if another sample has the same extreme.
    for (const SectionSample& sample : d.SectionSamples)
        for (const double v : sample.Values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    ASSERT_LT(low, high);
    // Samples without passes have no front value to replace, so they are skipped. The iterator is
    // used across both runs below, which relies on the zoom command leaving the sample vector in
    // place.
    const auto first = std::find_if(d.SectionSamples.begin(), d.SectionSamples.end(),
                                    [](const SectionSample& sample) { return !sample.Values.empty(); });
    ASSERT_NE(first, d.SectionSamples.end());
    // A damaged record's value, first of all: the range comes from the others.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        const double kept = first->Values.front();
        first->Values.front() = bad;
        WindowView scrolled = windowState(1).View;
        // This range lies far from any pass number, so one that the command left alone cannot pass
        // for the right one.
        scrolled.SectionRange[ChartRange::YMin] = 1000.0;
        scrolled.SectionRange[ChartRange::YMax] = 2000.0;
        view()->SetWindowView(1, scrolled, 1);
        view()->OnCommand(ID_ZOOM_ANPASSEN);
        const auto& r = windowState(1).View.SectionRange;
        EXPECT_NEAR(r[ChartRange::YMin], low - (high - low) / 25.0, 1e-9);
        EXPECT_NEAR(r[ChartRange::YMax], high + (high - low) / 25.0, 1e-9);
        // Puts the value back, so that the run with infinity starts from sound samples.
        first->Values.front() = kept;
    }

    // Passes whose values are all no number: the distances still set the x range, y stays.
    for (SectionSample& sample : d.SectionSamples)
        std::fill(sample.Values.begin(), sample.Values.end(), std::numeric_limits<double>::quiet_NaN());
    WindowView scrolled = windowState(1).View;
    scrolled.SectionRange[ChartRange::XMin] = 5.0;
    scrolled.SectionRange[ChartRange::XMax] = 6.0;
    scrolled.SectionRange[ChartRange::YMin] = 1000.0;
    scrolled.SectionRange[ChartRange::YMax] = 2000.0;
    view()->SetWindowView(1, scrolled, 1);
    view()->OnCommand(ID_ZOOM_ANPASSEN);
    const auto& r = windowState(1).View.SectionRange;
    const double dx = (d.SectionLastDistance - d.SectionFirstDistance) / 25.0;
    EXPECT_NEAR(r[ChartRange::XMin], d.SectionFirstDistance - dx, 1e-9);
    EXPECT_NEAR(r[ChartRange::XMax], d.SectionLastDistance + dx, 1e-9);
    // Compared exactly: the old y range is to be left untouched, not computed again.
    EXPECT_EQ(r[ChartRange::YMin], 1000.0);
    EXPECT_EQ(r[ChartRange::YMax], 2000.0);
}

// A click with the section tool leaves the line invalid and the chart as it stands: deleting records then
// must take their values out of the chart with them, or the chart goes on drawing the deleted passes.
TEST_F(ViewToolPathsTest, DeletingRecordsUnderAnInvalidSectionLineTakesTheirValuesOutOfTheChart)
{
    frame->openRecordedSection(home);
    computeSectionAcrossTheLanes();
    // Puts the line into the state such a click leaves, while the samples computed before remain.
    view()->Section.SectionValid = 0;
    const int before = recordCount();

    // The deletion works on the map in the left window, where the records are shown.
    sharedRuntime().ActiveWindow = 0;
    view()->OnCommand(ID_PUNKTE_LOESCHEN);
    ASSERT_LT(recordCount(), before);

    const SectionData& d = view()->SectionSamples;
    int outOfStep = 0;
    // Values and Positions run in parallel, one entry each for a pass. A deletion that shortens
    // just one of them would pair values with the wrong passes.
    for (const SectionSample& sample : d.SectionSamples)
        if (sample.Values.size() != sample.Positions.size())
            ++outOfStep;
    EXPECT_EQ(outOfStep, 0) << "samples whose values no longer match their passes";
    int beyond = 0; // pass numbers above the most passes that remain
    // A value above the stored maximum means that the pass numbers and the maximum were not
    // brought up to date together.
    for (const SectionSample& sample : d.SectionSamples)
        beyond += static_cast<int>(std::count_if(sample.Values.begin(), sample.Values.end(),
                                                 [&](double v) { return v > d.SectionMaxPasses; }));
    EXPECT_EQ(beyond, 0);
}

TEST_F(ViewToolPathsTest, AfterDeletingTheShownRecordsThePointInformationNamesNoRecordThatReusedANode)
{
    frame->openRecordedSection(home);
    // From here nothing rebuilds the windows behind the test's back, as while the render thread is busy.
    view()->Render->stopAndWait();
    const GraphicWindowState& s = windowState(0);
    // The loop below reads the window's cells as record positions, which needs a map and not a
    // chart.
    ASSERT_NE(s.WindowType, WindowTypes::SectionChart);
    ASSERT_NE(s.WindowType, WindowTypes::Histogram);
    // One pixel for each record that the raster names. A record covers many cells; emplace keeps
    // the first one found and ignores the rest. A cell of 0 names no record.
    std::map<POSITION, QPoint> pixelNaming;
    for (int y = 0; y < s.RasterHeight; ++y)
        for (int x = 0; x < s.RasterWidth; ++x)
            if (const uint32_t l0 = CellLayer(s, 0, x, y); l0 != 0)
                pixelNaming.emplace(l0, QPoint(x, y));
    ASSERT_GT(pixelNaming.size(), 100u);
    const int before = recordCount();

    sharedRuntime().ActiveWindow = 0;
    // With the render thread stopped, the command itself must see to it that the cells no longer
    // lead to records.
    view()->OnCommand(ID_PUNKTE_LOESCHEN);
    ASSERT_LT(recordCount(), before);

    // Records of the meter arriving meanwhile, far north of the windows: they take the freed nodes.
    std::vector<POSITION> added;
    for (int i = 0; i < 40; ++i) {
        RecordListEntry e{};
        e.Record.Time = EncodeRecordTime(16, 6, 2024, 9, 0, i, 0);
        std::tie(e.Record.Latitude, e.Record.Longitude) = position(5000.0 + i, 0.0);
        // An altitude that serves as a mark: if it turns up in the status text, a click on an old
        // cell has reached one of the new records.
        e.Record.Altitude = 777.77f;
        e.Record.Maschine = 1;
        e.Record.Schicht = 1;
        added.push_back(InsertRecordSorted(globalData(), e));
    }
    int clicked = 0;
    for (const POSITION p : added) {
        // A new record whose position equals one named by the raster has taken over that node.
        // Those on other nodes prove nothing and are skipped.
        const auto it = pixelNaming.find(p);
        if (it == pixelNaming.end())
            continue;
        ++clicked;
        view()->ShowPointInfo(0, it->second.x(), it->second.y());
        EXPECT_FALSE(status().contains(QStringLiteral("777.77"))) << status().toStdString();
        // The text expected for a pixel that has no record to report.
        EXPECT_TRUE(status().contains(QStringLiteral("keine Angaben"))) << status().toStdString();
    }
    // Without at least one reused node the loop would pass without having tested anything.
    ASSERT_GT(clicked, 0) << "no new record took the node of a painted one";
}

namespace {

//! The commands after which the record list starts again from its first node.
enum class ListRestart
{
    NewSection,
    NewJobSite,
    LoadSection
};

/** Records far north of the windows, as the meter or a partner PC sends them. */
std::vector<MeasurementRecord> farNorthRecords()
{
    std::vector<MeasurementRecord> out;
    for (int i = 0; i < 200; ++i) {
        MeasurementRecord r{};
        // One record a second from 9:00:00 on, with the seconds carried into minutes: record 125
        // gets 9:02:05.
        r.Time = EncodeRecordTime(16, 6, 2024, 9, i / 60, i % 60, 0);
        // 30 cm apart, from 5000 m to 5059.7 m north, so the track stays away from the pixels that
        // are clicked.
        std::tie(r.Latitude, r.Longitude) = position(5000.0 + 0.3 * i, 0.0);
        r.Altitude = 777.77f;
        r.Maschine = 1;
        r.Schicht = 1;
        out.push_back(r);
    }
    return out;
}

std::string listRestartName(const ::testing::TestParamInfo<ListRestart>& param)
{
    // Indexed by the value of the enumerator, so the order must match ListRestart. GoogleTest
    // accepts only letters, digits and underscores in such names.
    static const char* const names[] = {"NewSection", "NewJobSite", "LoadSection"};
    return names[static_cast<int>(param.param)];
}

// Joins the chart fixture with a parameter, so that the same test body runs once for each command.
class ListRestartTest : public ViewToolPathsTest, public ::testing::WithParamInterface<ListRestart>
{
};

} // namespace

TEST_P(ListRestartTest, ThePointInformationNamesNoRecordThatTookAPaintedRecordsNode)
{
    frame->openRecordedSection(home);
    // Kept as a copy, because the hook for loading a section needs it later.
    const QString site = globalData().SiteFolder;
    // Written for all three cases, though only loading a section reads it back. The record list in
    // memory is not meant to hold these records yet.
    writeRecordedSection(home, QStringLiteral("Abschnitt-02"), farNorthRecords());
    // From here nothing rebuilds the windows behind the test's back, as while the render thread is busy.
    view()->Render->stopAndWait();
    // One map for each window, as each has a raster of its own.
    std::array<std::map<POSITION, QPoint>, 2> pixelNaming;
    for (int w = 0; w < 2; ++w) {
        const GraphicWindowState& s = windowState(w);
        ASSERT_NE(s.WindowType, WindowTypes::SectionChart);
        ASSERT_NE(s.WindowType, WindowTypes::Histogram);
        for (int y = 0; y < s.RasterHeight; ++y)
            for (int x = 0; x < s.RasterWidth; ++x)
                if (const uint32_t l0 = CellLayer(s, 0, x, y); l0 != 0)
                    pixelNaming[static_cast<std::size_t>(w)].emplace(l0, QPoint(x, y));
        ASSERT_GT(pixelNaming[static_cast<std::size_t>(w)].size(), 100u) << w;
    }

    // The program's own project commands, the start-up's open among them.
    InstallProjectCommands(*view());
    // The hooks stand in for the dialogs and give the answers a user would, so that OnCommand runs
    // through without waiting for input.
    ProjectCommandHooks& hooks = projectCommandHooks();
    switch (GetParam()) {
    case ListRestart::NewSection:
        hooks.AskText = [](const QString&, const QString&) -> std::optional<QString> {
            return QStringLiteral("Abschnitt-03");
        };
        view()->OnCommand(ID_DATEI_NEUERABSCHNITT);
        ASSERT_EQ(globalData().SectionName, QStringLiteral("Abschnitt-03"));
        break;
    case ListRestart::NewJobSite:
        // Does the dialog's work as well: it accepts the new project itself and then reports
        // success.
        hooks.RunNewProjectDialog = [this](bool) {
            NewProjectCheck check;
            check.SiteFolder = home.file(QStringLiteral("Sites/Neu"));
            check.Section = QStringLiteral("Abschnitt-01");
            AcceptNewProject(globalData(), check, QStringLiteral("neu"), false, false);
            return true;
        };
        view()->OnCommand(ID_FILE_NEW);
        ASSERT_EQ(globalData().SiteFolder, home.file(QStringLiteral("Sites/Neu")));
        break;
    case ListRestart::LoadSection:
        hooks.ChooseSection = [site]() -> std::optional<SectionChoice> {
            return SectionChoice{site, QStringLiteral("Abschnitt-02")};
        };
        view()->OnCommand(ID_FILE_OPEN);
        ASSERT_EQ(globalData().SectionName, QStringLiteral("Abschnitt-02"));
        break;
    }
    // Loading brings its 200 records along from the file. The other two commands leave an empty
    // list, which is filled here with the same records, so all three cases reach the checks with
    // equal content.
    if (GetParam() != ListRestart::LoadSection) {
        ASSERT_EQ(recordCount(), 0);
        // Records arriving meanwhile take the list's nodes from the first on.
        for (const MeasurementRecord& r : farNorthRecords()) {
            RecordListEntry e{};
            e.Record = r;
            // A position of 0 would mean that no record was inserted.
            ASSERT_NE(InsertRecordSorted(globalData(), e), 0u);
        }
    }
    ASSERT_EQ(recordCount(), 200);

    for (int w = 0; w < 2; ++w) {
        ASSERT_NE(windowState(w).WindowType, WindowTypes::SectionChart);
        ASSERT_NE(windowState(w).WindowType, WindowTypes::Histogram);
        int clicked = 0;
        int named = 0;
        QString first;
        // Goes over the nodes painted before the command and clicks on the pixel that showed each
        // of them.
        for (const auto& [node, pixel] : pixelNaming[static_cast<std::size_t>(w)]) {
            {
                const GlobalDataBlock& g = globalData();
                // The lock covers the lookup alone and is released at the end of this block,
                // before ShowPointInfo runs.
                std::lock_guard lock(g.RecordStore.Lock);
                // A node that is not in use again cannot give a wrong name, so its pixel is not
                // clicked.
                if (!g.RecordStore.Records.isLinked(node))
                    continue;
            }
            ++clicked;
            view()->ShowPointInfo(w, pixel.x(), pixel.y());
            // The measuring-point capture and the right click read the same cells.
            const bool wrong = status().contains(QStringLiteral("777.77")) ||
                               !status().contains(QStringLiteral("keine Angaben")) ||
                               MeasuringPointCreation::CellRecord(windowState(w), pixel.x(), pixel.y()) != 0;
            // Counts each wrong click but keeps the text of the first only, so that hundreds of
            // failures end in one message. The short circuit leaves the counter alone for a right
            // answer.
            if (wrong && named++ == 0)
                first = status();
        }
        // Guards against a pass without a single click.
        ASSERT_GT(clicked, 0) << w << ": no record of the new list took the node of a painted one";
        EXPECT_EQ(named, 0) << w << ": " << clicked << " clicks, the first named: " << first.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ViewToolPathsTest, ListRestartTest,
                         ::testing::Values(ListRestart::NewSection, ListRestart::NewJobSite,
                                           ListRestart::LoadSection),
                         listRestartName);

TEST_F(ViewToolPathsTest, ZoomToDataAndTheZoomStepsOnAHistogramRescaleItAndItsAxis)
{
    frame->openRecordedSection(home);
    globalData().AlternativeValues[0].Source = 1;
    frame->chooseWindowTypes(WindowTypes::Zsw, WindowTypes::Histogram);
    globalData().SettingSlots.setInt(ProjectSettings::ZoomSynchron, 1);
    sharedRuntime().ActiveWindow = 1;
    const WindowView map = windowState(0).View;
    // An empty histogram would have no bars to scale.
    ASSERT_GT(view()->Histograms[1].TotalCount, 0);

    struct Step
    {
        int command;
        double factor; // of the y maximum
    };
    // Zoom to data acts on a histogram like one step in. The factors cancel out over the loop: a
    // maximum of 10 goes to 8, 6.4, 8 and back to 10.
    for (const Step step : {Step{ID_ZOOM_ANPASSEN, 0.8}, Step{ID_ANSICHT_ZOOM_PLUS, 0.8},
                            Step{ID_ANSICHT_ZOOM_MINUS, 1.25}, Step{ID_ZOOM_OUT, 1.25}}) {
        const double top = windowState(1).View.HistogramRange[ChartRange::YMax];
        ASSERT_GT(top, 0.0);
        const std::vector<std::string> before = labelsOf(windowState(1));
        view()->OnCommand(step.command);
        const auto& r = windowState(1).View.HistogramRange;
        EXPECT_NEAR(r[ChartRange::YMax], step.factor * top, 1e-9) << step.command;
        // The bars stand on zero, so only the upper end moves.
        EXPECT_EQ(r[ChartRange::YMin], 0.0) << step.command;
        EXPECT_FALSE(labelsOf(windowState(1)).empty());
        // Different labels show that the axis was set up again within the command and not at some
        // later repaint.
        EXPECT_NE(labelsOf(windowState(1)), before) << "the value axis follows, " << step.command;
        EXPECT_EQ(windowState(0).View, map) << step.command;
    }
}

TEST_F(ViewToolPathsTest, TheSectionArrowTurnsWithTheMap)
{
    frame->openRecordedSection(home);
    computeSectionAcrossTheLanes();
    const SectionLine& s = view()->Section;
    // The wings stand 10 pixels back from the arrow's tip, against the line's direction on the screen.
    auto wingDirection = [&s] {
        const auto& w = s.SectionArrowWings;
        return std::atan2(-(w[1] + w[3]) / 2.0, -(w[0] + w[2]) / 2.0);
    };
    // Computed from the ground points through the current view at each call, so it follows a turn.
    // Screen y grows downwards for both angles, which makes them comparable.
    auto lineDirection = [&s] {
        const QPoint a = LatLonToPixel(windowState(0), s.SectionStart.Longitude, s.SectionStart.Latitude);
        const QPoint b = LatLonToPixel(windowState(0), s.SectionEnd.Longitude, s.SectionEnd.Latitude);
        return std::atan2(b.y() - a.y(), b.x() - a.x());
    };
    EXPECT_NEAR(wingDirection(), 0.0, 0.05) << "west to east, north up";
    // Copies of the ends, since s refers to the live line.
    const GeoPoint start = s.SectionStart;
    const GeoPoint end = s.SectionEnd;

    for (int turn = 1; turn <= 3; ++turn) {
        view()->OnCommand(IDC_BILDROTATION);
        ASSERT_EQ(s.SectionValid, 1) << turn;
        // Each command turns the map by 45 degrees, counted down from north up.
        EXPECT_NEAR(windowState(0).View.Rotation, NorthUpRotation - turn * std::numbers::pi / 4, 1e-9);
        const double line = lineDirection();
        // After 45, 90 and 135 degrees the line is well away from horizontal. Without this check a
        // map that did not turn would pass the comparison that follows.
        EXPECT_GT(std::abs(line), 0.5) << "the line itself turned on the screen";
        // remainder brings the difference into the range from -pi to pi, so angles of 3.1 and -3.1
        // count as 0.08 apart and not as 6.2. The tolerance allows for ends rounded to whole
        // pixels.
        EXPECT_NEAR(std::remainder(wingDirection() - line, 2 * std::numbers::pi), 0.0, 0.2)
            << "turn " << turn << ": the arrow head points along the turned line";
    }
    // Exact equality holds only if the ends were never computed back from pixels, which would
    // shift them a little with each turn.
    EXPECT_EQ(s.SectionStart.Latitude, start.Latitude) << "the line stays on the ground";
    EXPECT_EQ(s.SectionEnd.Longitude, end.Longitude);
    EXPECT_EQ(windowState(1).WindowType, WindowTypes::SectionChart);
}

// Zoomed out, the line may shrink to a few pixels: a turn then must not take it for a click of the section
// tool, which draws no line; the line stays on the ground and its head keeps pointing along it.
TEST_F(ViewToolPathsTest, TurningTheMapZoomedOutKeepsTheSectionLine)
{
    frame->openRecordedSection(home);
    computeSectionAcrossTheLanes();
    const SectionLine& s = view()->Section;
    // The zoom commands must reach the map. If the chart were active, the line would not get
    // shorter and the loop below would not end.
    sharedRuntime().ActiveWindow = 0;
    auto lineLength = [&s] {
        const QPoint a = LatLonToPixel(windowState(0), s.SectionStart.Longitude, s.SectionStart.Latitude);
        const QPoint b = LatLonToPixel(windowState(0), s.SectionEnd.Longitude, s.SectionEnd.Latitude);
        return std::hypot(b.x() - a.x(), b.y() - a.y());
    };
    // Zooms out until the 22.5 m line measures 6 pixels or less on the screen.
    while (lineLength() > 6.0)
        view()->OnCommand(ID_ANSICHT_ZOOM_MINUS);
    const int zoomedOut = windowState(0).View.ZoomValue;

    view()->OnCommand(IDC_BILDROTATION);
    ASSERT_EQ(s.SectionValid, 1) << "the line went at 1:" << zoomedOut;
    view()->OnCommand(IDC_BILDROTATION);
    EXPECT_EQ(s.SectionValid, 1);
    EXPECT_TRUE(view()->MarkerState(0).SectionLine) << "the map beside the chart still shows it";

    // On a line of 6 pixels an error of one pixel already turns the direction by about 0.17, close
    // to the tolerance of 0.2. The map is therefore zoomed in again before the angles are
    // compared.
    while (windowState(0).View.ZoomValue > 250)
        view()->OnCommand(ID_ANSICHT_ZOOM_PLUS);
    const QPoint a = LatLonToPixel(windowState(0), s.SectionStart.Longitude, s.SectionStart.Latitude);
    const QPoint b = LatLonToPixel(windowState(0), s.SectionEnd.Longitude, s.SectionEnd.Latitude);
    const auto& w = s.SectionArrowWings;
    const double wing = std::atan2(-(w[1] + w[3]) / 2.0, -(w[0] + w[2]) / 2.0);
    const double line = std::atan2(b.y() - a.y(), b.x() - a.x());
    EXPECT_NEAR(std::remainder(wing - line, 2 * std::numbers::pi), 0.0, 0.2)
        << "the head points along the line turned twice";
}

TEST_F(ViewToolPathsTest, TheChartsHoverTextGivesTheDistanceInTheProjectsUnitAndNothingWithoutBars)
{
    frame->openRecordedSection(home);
    computeSectionAcrossTheLanes();
    GlobalDataBlock& g = globalData();
    DorvGrafik* chart = view()->Grafik[1];
    const QPoint at(chart->width() / 2, chart->height() / 2);
    // Converts the middle of the chart into its own coordinates, the distance along the line and
    // the value there, which the status text has to give.
    const auto [metres, value] = PixelToWorld(windowState(1), at.x(), at.y());
    // Near zero, metres and feet could look the same at two decimals.
    ASSERT_GT(metres, 1.0);

    struct Case
    {
        int usUnits;
        const char* unit;
        double shown;
    };
    // With 0.3048 m to the foot, a distance of 10 m would have to read 32.81 ft. The value beside
    // it is the same in both cases.
    for (const Case c : {Case{0, "m", metres}, Case{1, "ft", metres / UnitFactor::MetresPerFoot}}) {
        g.UnitFlags.Length = c.usUnits;
        g.UnitTexts.MediumLength = QString::fromLatin1(c.unit);
        hover(chart, at);
        const QString expected =
            QStringLiteral(": %1 %2; ").arg(c.shown, 0, 'f', 2).arg(QLatin1String(c.unit));
        EXPECT_TRUE(status().contains(expected)) << status().toStdString() << " / " << expected.toStdString();
        EXPECT_TRUE(status().contains(QStringLiteral(" = %1;").arg(value, 0, 'f', 2)))
            << "the value is no length: " << status().toStdString();
    }
    g.UnitFlags.Length = 0;

    view()->OnCommand(ID_HIDE_BARS);
    ASSERT_EQ(sharedRuntime().BarsShown.load(), 0);
    // A text of the test's own, so that any write to the status bar by the hovering shows.
    frame->frame->statusBar()->showMessage(QStringLiteral("vorher"));
    // Moved by 20 pixels, so that the pointer is at a new place and not where the last text was
    // made.
    hover(chart, at + QPoint(20, 0));
    hover(view()->Grafik[0], QPoint(40, 40));
    EXPECT_EQ(status(), QStringLiteral("vorher"));
    // The flag lives in the shared runtime, so the bars are switched on again.
    view()->OnCommand(ID_SHOW_BARS);
}

TEST_F(ViewToolPathsTest, TheScrollBarUnderALeftHistogramStepsItsReferenceAndTheThumbLeavesIt)
{
    frame->openRecordedSection(home);
    GlobalDataBlock& g = globalData();
    g.AlternativeValues[0].Source = 1;
    LegendPalette& legend = g.LegendPalettes[10];
    legend.MinValue = 0.0f;
    legend.MaxValue = 16.0f;
    windowState(0).HistogramKind = 0;
    frame->chooseWindowTypes(WindowTypes::Histogram, WindowTypes::Zsw);
    ASSERT_EQ(windowState(0).WindowType, WindowTypes::Histogram);
    auto* bar = static_cast<QScrollBar*>(view()->control(1140));
    auto* text = static_cast<QLabel*>(view()->control(1139));
    auto* rightBar = static_cast<QScrollBar*>(view()->control(1143));
    ASSERT_TRUE(bar->isVisible());
    // The state of the right window is noted, to show later that the left bar acts on its own
    // window only.
    const int rightBefore = rightBar->value();
    const double rightReference = view()->Histograms[1].ReferenceValue;

    struct Case
    {
        QAbstractSlider::SliderAction action;
        double from;
        double to;
        bool recounted;
    };
    // A single step adds 0.5 and does not stop at the legend's upper end: 15.9 becomes 16.4,
    // although the legend ends at 16. Going to the minimum and dragging leave the reference alone.
    for (const Case c : {Case{QAbstractSlider::SliderSingleStepAdd, 7.5, 8.0, true},
                         Case{QAbstractSlider::SliderSingleStepAdd, 15.9, 16.4, true},
                         Case{QAbstractSlider::SliderToMinimum, 7.5, 7.5, false},
                         Case{QAbstractSlider::SliderMove, 7.5, 7.5, false}}) {
        HistogramBlock& block = view()->Histograms[0];
        block.ReferenceValue = c.from;
        // No count can give -1, so whatever stands here afterwards tells whether the records were
        // counted again.
        block.TotalCount = -1;
        if (c.action == QAbstractSlider::SliderMove)
            bar->setSliderPosition(3); // a drag of the thumb
        bar->triggerAction(c.action);
        EXPECT_DOUBLE_EQ(block.ReferenceValue, c.to) << c.action;
        EXPECT_EQ(text->text(), QString::number(c.to, 'f', 1)) << c.action;
        // The bar counts in halves: a reference of 8.0 puts it at 16, and 16.4 at 32, unless its
        // maximum is lower.
        EXPECT_EQ(bar->value(), std::min(static_cast<int>(2 * c.to), bar->maximum())) << c.action;
        if (c.recounted)
            EXPECT_GT(block.TotalCount, 0) << "counted again, " << c.action;
        else
            EXPECT_EQ(block.TotalCount, -1) << "not counted again, " << c.action;
    }
    EXPECT_EQ(rightBar->value(), rightBefore) << "the right window's bar stays";
    EXPECT_DOUBLE_EQ(view()->Histograms[1].ReferenceValue, rightReference);
}

// --- background maps ----------------------------------------------------------------------------------

namespace {

// Gives each test an empty map library in its own home folder and one picture outside of it to
// import.
class MapNamingTest : public ChartFrameTest
{
protected:
    void SetUp() override
    {
        // Has to run first, because the folders below are made inside the home that the base
        // fixture provides.
        ChartFrameTest::SetUp();
        // The closing slash matters: the tests build file names by appending to this path
        // directly.
        library = home.file(QStringLiteral("Bibliothek/Maps/"));
        ASSERT_TRUE(QDir().mkpath(library));
        // The program takes the library's folder from this profile entry.
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Maps"), library);
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Eingang"))));
        source = home.file(QStringLiteral("Eingang/Luftbild.bmp"));
        ASSERT_TRUE(bitmaptest::writeFile(
            source, bitmaptest::makeBmp(40, 30, 24, {}, [](int, int) { return 0x336699u; })));
    }
    void importPicture()
    {
        // The answer is arranged before the command, which opens the file dialog and returns only
        // when that is closed.
        dialogtest::whenFileDialog(source);
        view()->OnCommand(ID_BITMAP_IMPORT);
        ASSERT_EQ(view()->ImportedMapPending, 1);
    }
    QStringList libraryEntries() const
    {
        // Folders are listed as well, since one test puts a folder in the place of a picture file.
        // Sorting by name gives the comparisons a fixed order.
        return QDir(library).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString library;
    QString source;
};

} // namespace

TEST_F(MapNamingTest, TheEditModesNeedAMapAndStayOffWithoutOne)
{
    ASSERT_EQ(view()->Maps->count(), 0);
    bool asked = false;
    // Answers any dialog that might open, so that an unexpected one fails the test and does not
    // block it.
    const QPointer<QTimer> watch = dialogtest::whenModal<QDialog>([&asked](QDialog* d) {
        asked = true;
        d->reject();
    });
    for (const int command :
         {ID_BITMAP_UHRSPRUNGSPUNKT, ID_BITMAP_VERSCHIEBEN, ID_BITMAP_DREHEN, ID_BITMAP_ZIEHEN})
        view()->OnCommand(command);
    // Lets the event loop run for a moment, so that a dialog opened with a delay would be seen as
    // well.
    QTest::qWait(50);
    // No dialog is expected, so the watch is still waiting and would answer the dialog of
    // something else. If it has gone already, the pointer is null and deleting it does nothing.
    delete watch.data();
    EXPECT_FALSE(asked);
    // The sum is zero only when none of the four modes was switched on.
    EXPECT_EQ(view()->MapOriginMode + view()->MapMoveMode + view()->MapRotateMode + view()->MapDragMode, 0);
}

TEST_F(MapNamingTest, CancellingTheNameDiscardsTheImport)
{
    importPicture();
    // While it has no name, the import lies in the library under the picture's name with
    // _ImportTmp added. The path has no extension, as a picture and a header file share it.
    const QString temporary = library + QStringLiteral("Luftbild_ImportTmp");
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN); // the mode edits the import
    ASSERT_EQ(view()->MapMoveMode, 1);
    ASSERT_EQ(view()->MapEditBase, temporary);
    bool prompted = false;
    dialogtest::whenModal<CTextEingabeDlg>([&prompted](CTextEingabeDlg* d) {
        prompted = true;
        // A name is typed before the dialog is cancelled, to show that cancelling counts and not
        // the text.
        d->edit()->setText(QStringLiteral("Plan"));
        d->reject();
    });
    // The same command switches the mode on and off, and here the dialog opens within this call.
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN); // leaving the mode asks for the import's name
    EXPECT_TRUE(prompted);
    EXPECT_EQ(view()->MapMoveMode, 0);
    EXPECT_EQ(view()->ImportedMapPending, 0);
    EXPECT_TRUE(libraryEntries().isEmpty()) << libraryEntries().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(view()->Maps->count(), 0);
    EXPECT_TRUE(view()->MapEditBase.isEmpty()) << "no edit goes to the discarded files";
}

TEST_F(MapNamingTest, ANameThatCannotBeSavedKeepsTheImportListedAndPendingForAnotherName)
{
    // A folder of the chosen name stands where the picture would go.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("Plan.hlk")));
    importPicture();
    const QString temporary = library + QStringLiteral("Luftbild_ImportTmp");
    // The same import is tried twice: the first name meets the folder and fails, the second
    // succeeds.
    for (const QString& name : {QStringLiteral("Plan"), QStringLiteral("Plan Nord")}) {
        // The name is captured by value, while the warning below is captured by reference and
        // outlives the command that fills it.
        dialogtest::whenModal<CTextEingabeDlg>([name](CTextEingabeDlg* d) {
            d->edit()->setText(name);
            d->okButton()->click();
        });
        QString warning;
        const QPointer<QTimer> watch = dialogtest::whenModal<QMessageBox>([&warning](QMessageBox* m) {
            warning = m->text();
            m->accept();
        });
        view()->OnCommand(ID_BITMAP_SAVE_AS);
        // With the second name no warning appears, so the watch is removed by hand before it can
        // answer a later message box.
        delete watch.data();
        if (name == QStringLiteral("Plan")) {
            EXPECT_TRUE(warning.contains(library + QStringLiteral("Plan.hlk"))) << "the failure is told";
            EXPECT_EQ(view()->ImportedMapPending, 1) << "still to be named";
            EXPECT_EQ(view()->Maps->list(), QStringList{temporary}) << "and still drawn";
            EXPECT_TRUE(QFile::exists(temporary + QStringLiteral(".hlk")));
            EXPECT_TRUE(QFile::exists(temporary + QStringLiteral(".hdr")));
            EXPECT_TRUE(QFileInfo(library + QStringLiteral("Plan.hlk")).isDir())
                << "the folder is left alone";
        }
    }
    EXPECT_EQ(view()->ImportedMapPending, 0);
    EXPECT_EQ(view()->Maps->list(), QStringList{library + QStringLiteral("Plan Nord")});
    // Nothing with the temporary name is left. Plan.hlk is the folder, and it comes last because a
    // space sorts before a dot.
    EXPECT_EQ(libraryEntries(), (QStringList{QStringLiteral("Plan Nord.hdr"), QStringLiteral("Plan Nord.hlk"),
                                             QStringLiteral("Plan.hlk")}));
}

// --- replay -------------------------------------------------------------------------------------------

namespace {

class ReplayBarTest : public ChartFrameTest
{
protected:
    //! Twelve records 2 m apart: machines 2, 1, 1, 2, ...; every fourth one hidden by the display filter.
    void SetUp() override
    {
        ChartFrameTest::SetUp();
        GlobalDataBlock& g = globalData();
        // Machine 0 counts as well, so the bar's list has three entries.
        g.MachineCount = 3;
        g.Machines[0].DrumName = QStringLiteral("unbekannt");
        g.Machines[1].DrumName = QStringLiteral("H2208F");
        g.Machines[1].VehicleType = QStringLiteral("Walze");
        g.Machines[2].DrumName = QStringLiteral("H2209R");
        g.Machines[2].VehicleType = QStringLiteral("Tandem");
        // Held to the end of SetUp, so that no other thread sees the list half filled.
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.Records.RemoveAll();
        for (int i = 0; i < 12; ++i) {
            RecordListEntry e{};
            std::tie(e.Record.Latitude, e.Record.Longitude) = position(2.0 * i, 0.0);
            e.Record.Time = EncodeRecordTime(15, 6, 2024, 9, 0, i, 0);
            // Records 0, 3, 6 and 9 belong to machine 2, the others to machine 1.
            e.Record.Maschine = static_cast<uint8_t>(i % 3 == 0 ? 2 : 1);
            e.Record.Schicht = 1;
            // Hides records 3, 7 and 11, which leaves nine to replay.
            e.Record.DatenStatus = i % 4 == 3 ? 0 : RecordStatus::Shown;
            g.RecordStore.Records.AddTail(e);
            // The two vectors repeat the pattern by index, so that a test can work out its
            // expectation without reading the list.
            machines.push_back(e.Record.Maschine);
            shown.push_back(i % 4 != 3);
        }
    }

    //! Both windows far off the records, at 1:250.
    void lookElsewhere()
    {
        // The windows start where no record lies, so any centring by the replay changes their view
        // clearly.
        for (int w = 0; w < 2; ++w) {
            WindowView v = windowState(w).View;
            v.ZoomValue = 250;
            std::tie(v.CentreLatitude, v.CentreLongitude) = position(5000.0, 5000.0);
            view()->SetWindowView(w, v, 1);
        }
    }

    //! The replay's own timer, stopped: the test runs each step itself.
    static QTimer* stepTimer(CPlayerDlg& d)
    {
        QTimer* t = d.findChild<QTimer*>();
        // Once stopped, the timer cannot fire between the steps the test runs by hand.
        if (t)
            t->stop();
        return t;
    }

    /** One step of the replay as its timer runs it; the wait it asks for next, or -1 when it stopped. */
    static int step(QTimer* t)
    {
        // timeout is a private signal that other classes cannot emit, so it is invoked by name.
        // The direct connection runs the replay's handler before this line returns.
        QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection);
        // The timer was stopped before the step, so it is active here only if the handler started
        // it again. Its interval is the wait asked for.
        const int wait = t->isActive() ? t->interval() : -1;
        t->stop();
        return wait;
    }

    std::vector<int> machines;
    std::vector<bool> shown;
};

} // namespace

TEST_F(ReplayBarTest, FollowingAMachinePausesOnlyAtItsRecordsAndCentresTheWindowsOnThem)
{
    struct Case
    {
        int preset;   // the project's current machine when the bar opens
        int choice;   // the machine chosen in the bar's list
        int expected; // the list's selection at the opening
    };
    // A current machine of 7 is not among the three, so the bar opens on entry 0. Machine 1 is
    // known and gets selected.
    for (const Case c : {Case{7, 2, 0}, Case{1, 0, 1}}) {
        SCOPED_TRACE(c.choice);
        globalData().SettingSlots.setInt(ProjectSettings::CurrentMachine, c.preset);
        lookElsewhere();
        const WindowView away = windowState(0).View;
        std::vector<int> waitedAt; // the record each pause of the replay stands before
        bool ended = false;
        // Runs while OnCommand below waits for the dialog to close. The captured references
        // therefore stay valid throughout.
        dialogtest::whenModal<CPlayerDlg>([&](CPlayerDlg* d) {
            QComboBox* list = d->machineList();
            EXPECT_EQ(list->count(), 3);
            EXPECT_EQ(list->itemText(2), QStringLiteral("H2209R - Tandem"));
            EXPECT_EQ(list->currentIndex(), c.expected);
            list->setCurrentIndex(c.choice);
            EXPECT_EQ(d->controller().machineFilter(), c.choice);
            // The choice is written to the project settings at once, besides setting the filter of
            // the replay.
            EXPECT_EQ(globalData().SettingSlots.intAt(ProjectSettings::CurrentMachine), c.choice);

            // The speed slider is taken when the mouse lets it go.
            QSlider* speed = d->speedSlider();
            speed->setSliderDown(true);
            speed->setSliderPosition(101);
            speed->setSliderDown(false);
            EXPECT_EQ(d->controller().delay(), 101);

            // Twelve records less the three hidden ones.
            EXPECT_EQ(d->positionSlider()->maximum(), 9) << "the shown records";
            d->playButton()->click();
            QTimer* t = stepTimer(*d);
            ASSERT_NE(t, nullptr);
            // The limit turns a replay that never ends into a failed check of ended, where an open
            // loop would hang.
            for (int n = 0; n < 100; ++n) {
                const int wait = step(t);
                if (wait < 0) {
                    ended = true;
                    break;
                }
                // A wait of 0 asks for the next step at once, as for records that are hidden or
                // belong to another machine.
                if (wait == 0)
                    continue;
                EXPECT_EQ(wait, 101);
                // The cursor stands on the last record replayed, so the pause comes before the one
                // after it.
                waitedAt.push_back(globalData().RecordStore.ReplayCursor.load() + 1);
                if (c.choice != 0 && waitedAt.size() == 1) {
                    // The records lie 2 m apart, so the index gives the place. With machine 2
                    // chosen, the first pause is at record 6, 12 m north.
                    const auto [lat, lon] = position(2.0 * waitedAt.front(), 0.0);
                    EXPECT_NEAR(windowState(0).View.CentreLatitude, lat, 1e-9) << "centred on the roller";
                    EXPECT_NEAR(windowState(1).View.CentreLongitude, lon, 1e-9);
                }
            }
            EXPECT_EQ(d->playButton()->text(), QStringLiteral(">"));
            EXPECT_EQ(d->positionSlider()->value(), 0) << "back at the start";
            d->endButton()->click();
        });
        view()->OnCommand(ID_ANALYSE_REPLAY);
        EXPECT_TRUE(ended);

        std::vector<int> expected;
        // For machine 2 this gives records 6 and 9, for all machines 1, 2, 4, 5, 6, 8, 9 and 10.
        // Record 0 is missing because the first step passes it without a pause.
        for (int i = 1; i < 12; ++i) // the replay goes on after the first step
            if (shown[static_cast<std::size_t>(i)] &&
                (c.choice == 0 || machines[static_cast<std::size_t>(i)] == c.choice))
                expected.push_back(i);
        EXPECT_EQ(waitedAt, expected);
        if (c.choice == 0) {
            EXPECT_EQ(windowState(0).View, away) << "following no machine moves no window";
        }
        EXPECT_EQ(globalData().RecordStore.ReplayActive.load(), 0);
        // Outside a replay the cursor stands beyond any record index, so it holds none back.
        EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), INT_MAX);
    }
}

TEST_F(ReplayBarTest, PauseKeepsThePositionAndPlayGoesOnFromWhereTheSliderStands)
{
    globalData().SettingSlots.setInt(ProjectSettings::CurrentMachine, 0);
    bool done = false;
    dialogtest::whenModal<CPlayerDlg>([&](CPlayerDlg* d) {
        QSlider* slider = d->positionSlider();
        ReplayController& replay = d->controller();
        d->playButton()->click();
        QTimer* t = stepTimer(*d);
        ASSERT_NE(t, nullptr);
        // Three pauses of the replay in, the user pauses it.
        int pauses = 0;
        // Steps without a wait do not count as pauses. With all machines the three pauses come
        // before records 1, 2 and 4.
        for (int n = 0; n < 50 && pauses < 3; ++n)
            pauses += step(t) > 0;
        ASSERT_EQ(pauses, 3);
        const int position = slider->value();
        const int cursor = globalData().RecordStore.ReplayCursor.load();
        EXPECT_GT(position, 0);
        // The same button pauses while the replay runs.
        d->playButton()->click();
        EXPECT_FALSE(replay.playing());
        EXPECT_FALSE(t->isActive());
        EXPECT_EQ(d->playButton()->text(), QStringLiteral(">"));
        // Delivers a timeout to the paused replay all the same; it must neither advance nor start
        // the timer again.
        EXPECT_EQ(step(t), -1) << "a paused replay stays";
        EXPECT_EQ(slider->value(), position) << "the slider stays where the replay stood";
        EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), cursor);

        // Play again: on at the record it paused at.
        d->playButton()->click();
        EXPECT_EQ(d->playButton()->text(), QStringLiteral("|  |"));
        int wait = 0;
        // Steps on to the next pause. The cursor is then where it was, so the record it paused
        // before is neither skipped nor counted twice.
        for (int n = 0; n < 50 && wait == 0; ++n)
            wait = step(t);
        EXPECT_GT(wait, 0);
        EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), cursor);
        EXPECT_EQ(slider->value(), position);

        // Paused, the user drags the slider back to the first step and plays from there.
        d->playButton()->click();
        // The slider counts shown records from 1, with 0 as the start, so step 1 belongs to the
        // record with index 0.
        slider->setValue(1);
        EXPECT_EQ(replay.position(), 1);
        d->playButton()->click();
        EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), 0) << "the first step is the first record";
        wait = 0;
        for (int n = 0; n < 50 && wait == 0; ++n)
            wait = step(t);
        EXPECT_GT(wait, 0);
        EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), 0) << "it waits at the second record";
        EXPECT_EQ(slider->value(), 1);
        // Moving the slider while it plays changes nothing; the replay sets it itself.
        slider->setValue(7);
        EXPECT_EQ(replay.position(), 1);
        d->endButton()->click();
        // A failed ASSERT leaves only this lambda, not the test, so the flag tells whether the
        // steps were carried through to the end.
        done = true;
    });
    view()->OnCommand(ID_ANALYSE_REPLAY);
    EXPECT_TRUE(done);
    EXPECT_EQ(globalData().RecordStore.ReplayActive.load(), 0);
}
