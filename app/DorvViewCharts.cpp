// The main view's entries into the chart window types (section chart and
// histogram), the colour scales under the windows and the window type
// dialogs: one-line switchboard entries over `SectionChart`, `Histogram`,
// `ChartAxes` and `CrossSection`, and their wiring.
#include "app/DorvView.h"

#include "app/CommandIds.h"
#include "app/controls/Achse.h"
#include "app/controls/ColorScrollBar.h"
#include "app/dialogs/FenstereinstellungDlg.h"
#include "app/dialogs/FensterTypAuswahlDlg.h"
#include "app/dialogs/SchnittBerechnungDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/ChartAxes.h"
#include "mapview/MapRenderer.h"
#include "mapview/ModelBinding.h"
#include "mapview/SectionChart.h"
#include "mapview/WindowTypeNames.h"
#include "project/ProjectCommandHooks.h"
#include "texts/Dictionary.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

using namespace Cmd;

namespace {

// Maps every value except 1 to 0, so the result can index the two-element arrays without a range
// check: -1 and 5 both give 0, the left window.
int windowOf(int window)
{
    return window == 1 ? 1 : 0;
}

// The legends of the histogram's value kinds lie in a row from FirstEndValue on. The clamp keeps
// the index inside that run of ten: kind -1 reads the first of them, kind 12 the last. The
// reference points into the global block, so a changed palette takes effect at the next call.
const LegendPalette& histogramLegend(const GraphicWindowState& ws)
{
    const int kind = std::clamp(ws.HistogramKind, 0, 9);
    return globalData().LegendPalettes[static_cast<std::size_t>(WindowTypes::FirstEndValue + kind)];
}

constexpr int kThumbPosition = 4; //!< the thumb set to a position by other means than dragging

// Scroll bar actions as the codes of a horizontal scroll message; 5 for a thumb drag, 6 and 7 for the ends.
int scrollCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return HistogramScroll::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
        return HistogramScroll::LineRight;
    case QAbstractSlider::SliderPageStepSub:
        return HistogramScroll::PageLeft;
    case QAbstractSlider::SliderPageStepAdd:
        return HistogramScroll::PageRight;
    case QAbstractSlider::SliderMove:
        return 5;
    case QAbstractSlider::SliderToMinimum:
        return 6;
    // SliderToMaximum ends up here, together with whatever action is not listed above.
    default:
        return 7;
    }
}

// Cuts the fraction off, towards zero. A value that is not finite gives 0, and the clamp comes
// before the cast because converting a double beyond the range of int is undefined: 84.6 gives 84,
// 3e9 gives 2000000000.
int truncated(double v)
{
    return std::isfinite(v) ? static_cast<int>(std::clamp(std::trunc(v), -2.0e9, 2.0e9)) : 0;
}

// Replaces an axis's whole content in one step under its mutex, the one DrawSectionChart takes to
// read the grid lines, so that a reader never gets a half-filled axis. The lock ends before
// repaint(), which paints within the call and so does not run with the mutex held.
void fillAxis(CAchse* axis, const AxisContent& content)
{
    if (!axis)
        return;
    {
        std::lock_guard guard(axis->mutex());
        axis->RemoveAll();
        axis->m_lines = content.Lines;
        axis->m_labels = content.Labels;
        axis->m_gridLines = content.GridLines;
        axis->m_liveLabel = -1;
    }
    axis->repaint();
}

} // namespace

// Needs the renderer and the form's controls to exist already. A colour scale is wired only if the
// real ColorScrollBar has been installed by then, because colourScale gives null for a
// placeholder.
void CDorvView::wireCharts()
{
    RenderHooks& rh = Renderer->hooks();
    rh.DrawHistogramBackdrop = [this](int w) { DrawHistogramBackdrop(w); };
    // Empties the counts only. The reference value is the user's choice and stays.
    rh.ResetHistogramBlock = [this](int w) {
        HistogramBlock& b = Histograms[static_cast<std::size_t>(windowOf(w))];
        b.ClassCounts.fill(0);
        b.TotalCount = 0;
    };
    rh.DrawSectionChart = [this](int w) { DrawSectionChart(w); };
    // ZoomChecks holds the right box first, so window 1 uses index 0 and window 0 uses index 1. A
    // checked box means that all records are counted. Counting comes first because DrawHistogram
    // only shows what the block holds.
    rh.ComputeAndDrawHistogram = [this](int w) {
        ComputeHistogram(w, ZoomChecks[w == 1 ? 0 : 1]->isChecked());
        DrawHistogram(w);
    };
    // The renderer's model gets pointers to the counts inside Histograms, not copies, so that
    // array must stay in place as long as the model uses them.
    Renderer->model().ClassCounts = {&Histograms[0].ClassCounts, &Histograms[1].ClassCounts};

    Hooks.DrawSectionAxes = [this](int w) { DrawSectionAxes(w); };
    Hooks.DrawHistogramAxes = [this](int w) { DrawHistogramAxes(w); };
    Hooks.SetupLegend = [this](const LegendSetup& s) { SetupLegend(s); };
    Hooks.HistogramReference = [this](int w) {
        return Histograms[static_cast<std::size_t>(windowOf(w))].ReferenceValue;
    };
    // This hook is kept outside the view and may be called after the view is gone. The QPointer is
    // null then, and the call does nothing.
    const QPointer<CDorvView> self(this);
    projectCommandHooks().SetHistogramReference = [self](int w, double value) {
        if (self)
            self->Histograms[static_cast<std::size_t>(windowOf(w))].ReferenceValue = value;
    };

    SetCommandHandler(ID_ANSICHT_FENSTER_EINSTELLUNGEN, [this] { OnFenstereinstellungen(); });
    SetCommandHandler(IDC_FENSTER_TYP_BTN, [this] { OnFensterTyp(); });
    SetCommandHandler(IDC_ZOOM_CHECK_LINKS, [this] { OnZoomCheck(0); });
    SetCommandHandler(IDC_ZOOM_CHECK_RECHTS, [this] { OnZoomCheck(1); });

    for (int w = 0; w < 2; ++w) {
        const int id = w == 0 ? 1140 : 1143;
        auto* bar = static_cast<QScrollBar*>(control(id));
        // The bar counts in halves of the reference value (see StepHistogramReference), so a
        // single step of 1 stands for 0.5 and a page step of 2 for 1.0.
        bar->setSingleStep(1);
        bar->setPageStep(2);
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, id](int action) { OnHScroll(scrollCode(action), id); });
        // "Scroll here" of the bar's own menu sets the value without an action: as a thumb position it
        // leaves the reference value, and the thumb goes back to it.
        connect(bar, &QScrollBar::valueChanged, this, [this, id] { OnHScroll(kThumbPosition, id); });
        if (ColorScrollBar* scale = colourScale(w)) {
            scale->OwnerView = this;
            scale->Scale.WindowIndex = w;
            scale->ClassToggled = [this](int window) {
                DrawHistogramBackdrop(window);
                Renderer->RequestRedraw(window);
                PaintGrafikNew(window);
            };
        }
    }
}

// Null when the control under that id is missing or is still a placeholder of another type, so
// callers check the result.
ColorScrollBar* CDorvView::colourScale(int window) const
{
    return qobject_cast<ColorScrollBar*>(control(windowOf(window) == 0 ? 1030 : 1031));
}

// --- Colour scales ----------------------------------------------------------------------------------

void CDorvView::SetupLegend(const LegendSetup& s)
{
    ColorScrollBar* scale = colourScale(s.window);
    // The palette number becomes an array index below, so anything outside 0 to Count - 1 leaves
    // the scale as it was.
    if (!scale || s.palette < 0 || s.palette >= WindowTypes::Count)
        return;
    const LegendPalette& p = globalData().LegendPalettes[static_cast<std::size_t>(s.palette)];
    std::array<uint32_t, 18> back{};
    std::array<uint32_t, 18> text{};
    // Copies 18 colours of 4 bytes each, 72 bytes per array, whatever the class count is. The
    // palette's arrays must therefore hold at least 18 entries.
    std::memcpy(back.data(), p.BackColor, sizeof back);
    std::memcpy(text.data(), p.TextColor, sizeof text);
    ColourScaleModel& m = scale->Scale;
    m.WindowIndex = windowOf(s.window);
    m.SetClassColors(s.classCount, back, text);
    if (s.useLabels)
        m.SetLabels(s.labels);
    else
        m.SetValueRange(s.rangeMin, s.rangeMax);
    // Label 0 belongs to the range below the first class and label ClassCount + 1 to the range
    // above the last: with 5 classes that is index 6, which needs a list of at least 7. Both
    // overrides work on the list as the branch above left it, so they have to follow it.
    if (!s.labelBelow.isEmpty() && !m.Labels.isEmpty())
        m.Labels[0] = s.labelBelow;
    if (!s.labelAbove.isEmpty() && m.Labels.size() > m.ClassCount + 1)
        m.Labels[m.ClassCount + 1] = s.labelAbove;
    m.ClassesSwitchable = s.switchable ? 1 : 0;
    m.MarkedClass = s.markedClass;
    scale->update();
}

// --- Section chart ----------------------------------------------------------------------------------

void CDorvView::OpenSectionDialog(int window)
{
    // The section runs over a fixed set of records along a drawn line, so nothing opens while
    // recording or without a valid line.
    if (sharedRuntime().Recording.load() != 0 || Section.SectionValid == 0)
        return;
    window = windowOf(window);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const GraphicWindowState& ws = ::windowState(window);
    CSchnittBerechnungDlg dlg(this);
    dlg.WindowIndex = window;
    dlg.View = this;
    // The dialog works on the view's own samples, not on a copy. What it changes stays after it
    // closes and is what ComputeSectionData and DrawSectionChart read.
    dlg.Section = &SectionSamples;
    dlg.Input.Start = LatLonToPixel(ws, Section.SectionStart.Longitude, Section.SectionStart.Latitude);
    dlg.Input.End = LatLonToPixel(ws, Section.SectionEnd.Longitude, Section.SectionEnd.Latitude);
    // Ground metres per screen pixel: a zoom value of 100 at 4000 pixels per metre gives 0.025. An
    // unknown screen resolution gives 0 instead of a division by zero.
    dlg.Input.MetresPerPixel = DisplayPixelsPerMetre > 0.0 ? ws.View.ZoomValue / DisplayPixelsPerMetre : 0.0;
    dlg.Input.Layer = globalData().SettingSlots.intAt(ProjectSettings::CurrentLayer);
    // The window may move while the samples are taken (it follows the roller, it turns with the drive):
    // every pixel of the line is placed on the ground by the view the line was drawn in.
    auto drawnIn = std::make_shared<GraphicWindowState>();
    drawnIn->WindowType = ws.WindowType;
    drawnIn->View = ws.View;
    dlg.Input.PixelToWorld = [drawnIn](int x, int y) { return PixelToWorld(*drawnIn, x, y); };
    dlg.Input.RecordsAtPoint = [this](double longitude, double latitude, int layer) {
        std::vector<POSITION> positions;
        RecordsAtPoint(longitude, latitude, positions, layer);
        return positions;
    };
    dlg.exec();
    QApplication::restoreOverrideCursor();
}

// Takes the window that shows the section chart as the target and the other window's type as the
// value to plot. Without a valid line, or when neither window is a section chart, nothing changes.
void CDorvView::ComputeSectionData()
{
    if (Section.SectionValid == 0)
        return;
    const int chart = SectionChartWindow(::windowState(0).WindowType, ::windowState(1).WindowType);
    if (chart < 0)
        return;
    const int partnerType = ::windowState(chart == 0 ? 1 : 0).WindowType;
    SectionSamples.SectionValueCaption = GetWindowTypeName(partnerType, false);
    // A working copy: the computation gets this one, and the window itself changes only through
    // SetWindowView, which also recomputes and redraws it.
    WindowView view = ::windowState(chart).View;
    // Without a loaded model each call reports -1.
    const ModelCallFn callModel = [this](ModelRecord& r) { return Model ? Model->CallModel(&r) : -1; };
    ::ComputeSectionData(SectionSamples, globalData(), partnerType, callModel, view);
    SetWindowView(chart, view, 1);
}

void CDorvView::DrawSectionAxes(int window)
{
    const GraphicWindowState& ws = ::windowState(windowOf(window));
    auto* horizontal = qobject_cast<CAchse*>(ws.HorizontalAxis);
    auto* vertical = qobject_cast<CAchse*>(ws.VerticalAxis);
    if (!horizontal || !vertical)
        return;
    const GlobalDataBlock& g = globalData();
    ChartAxesInput in;
    // The character cell is measured on the horizontal axis and serves for both axes.
    in.CharCell = horizontal->GetCharCellSize(1, 1);
    in.HorizontalClient = horizontal->GetClientSize();
    in.VerticalClient = vertical->GetClientSize();
    in.UsUnits = g.UnitFlags.Length != 0;
    in.LargeUnit = g.UnitTexts.LargeLength;
    in.MediumUnit = g.UnitTexts.MediumLength;
    in.SmallUnit = g.UnitTexts.SmallLength;
    // The caption was set by the last ComputeSectionData, so after a change of the partner's type
    // that has to run before the axes are drawn.
    in.Caption = SectionSamples.SectionValueCaption;
    const ChartAxesContent axes = ComputeSectionAxes(ws, in);
    fillAxis(horizontal, axes.Horizontal);
    fillAxis(vertical, axes.Vertical);
}

void CDorvView::DrawSectionChart(int window)
{
    GraphicWindowState& ws = ::windowState(windowOf(window));
    if (ws.MemoryBitmap.isNull())
        return;
    SectionChartStyle style;
    style.Legend = &globalData().LegendPalettes[WindowTypes::SectionChart];
    // Without a colour scale ThickRank stays unset. Otherwise it asks the scale at drawing time
    // whether the class of that rank is switched on.
    if (const ColorScrollBar* scale = colourScale(window))
        style.ThickRank = [scale](int rank) { return scale->Scale.classOn(rank); };
    // The chart's grid is the one DrawSectionAxes left in the two axes, so the axes must be filled
    // first for the lines to match. Each list is copied under its axis's mutex, and drawing then
    // goes on without the lock.
    for (auto [control, grid] : {std::pair{ws.HorizontalAxis, &style.HorizontalGrid},
                                 std::pair{ws.VerticalAxis, &style.VerticalGrid}})
        if (auto* axis = qobject_cast<CAchse*>(control)) {
            std::lock_guard guard(axis->mutex());
            *grid = axis->m_gridLines;
        }
    style.Printing = sharedRuntime().Printing.load() != 0;
    // An exception ends this drawing only and is logged. It does not reach the renderer that
    // called the hook, and the bitmap keeps what was drawn so far.
    try {
        ::DrawSectionChart(ws.MemoryBitmap, ws, SectionSamples, style);
    } catch (const std::exception&) {
        WriteExceptLog("DrawSectionChart-Exception\r\n");
    }
}

// --- Histogram --------------------------------------------------------------------------------------

void CDorvView::ComputeHistogram(int window, bool wholeData)
{
    window = windowOf(window);
    GraphicWindowState& ws = ::windowState(window);
    HistogramBlock& block = Histograms[static_cast<std::size_t>(window)];
    // The render thread clears a histogram window's cells when it restarts it: keep it out meanwhile.
    DrawingLockGuard lock(sharedRuntime(), 2000);
    if (!lock.owns()) {
        WriteExceptLog("ComputeHistogram: drawing lock busy\r\n");
        // Without the lock the old counts may belong to another area, so the block is emptied: the
        // window then shows no bars rather than wrong ones.
        block.ClassCounts.fill(0);
        block.TotalCount = 0;
        return;
    }
    // The area comes from the other window, the partner, unless wholeData asks for all records.
    const HistogramArea area = HistogramAreaOf(globalData(), ::windowState(window == 0 ? 1 : 0), wholeData);
    ::ComputeHistogram(Renderer->model(), globalData(), ws, area, DisplayPixelsPerMetre, block);
}

void CDorvView::DrawHistogram(int window)
{
    GraphicWindowState& ws = ::windowState(windowOf(window));
    ::DrawHistogram(ws, histogramLegend(ws), Histograms[static_cast<std::size_t>(windowOf(window))]);
}

void CDorvView::DrawHistogramBackdrop(int window)
{
    GraphicWindowState& ws = ::windowState(windowOf(window));
    ::DrawHistogramBackdrop(ws, histogramLegend(ws),
                            Histograms[static_cast<std::size_t>(windowOf(window))].ReferenceValue);
}

void CDorvView::DrawHistogramAxes(int window)
{
    window = windowOf(window);
    const GraphicWindowState& ws = ::windowState(window);
    auto* horizontal = qobject_cast<CAchse*>(ws.HorizontalAxis);
    auto* vertical = qobject_cast<CAchse*>(ws.VerticalAxis);
    if (!horizontal || !vertical)
        return;
    ChartAxesInput in;
    in.CharCell = horizontal->GetCharCellSize(1, 1);
    in.HorizontalClient = horizontal->GetClientSize();
    in.VerticalClient = vertical->GetClientSize();
    in.Caption = GetWindowCaption(window, false);
    const ChartAxesContent axes = ComputeHistogramAxes(ws, histogramLegend(ws), in);
    // Goes over both windows, not just the one passed in, and repaints the scale of each that is a
    // histogram at the moment.
    for (int w = 0; w < 2; ++w)
        if (::windowState(w).WindowType == WindowTypes::Histogram)
            if (ColorScrollBar* scale = colourScale(w))
                scale->repaint();
    fillAxis(horizontal, axes.Horizontal);
    fillAxis(vertical, axes.Vertical);
}

void CDorvView::OnHScroll(int code, int scrollBar)
{
    if (scrollBar == 1140)
        StepHistogramReference(0, code);
    else if (scrollBar == 1143)
        StepHistogramReference(1, code);
}

// Moves the reference value by one scroll code within the legend's range, then brings the text and
// the bar into line with it. That last part runs for every code, which is how a dragged thumb
// returns to the unchanged value.
void CDorvView::StepHistogramReference(int window, int code)
{
    window = windowOf(window);
    const GraphicWindowState& ws = ::windowState(window);
    const LegendPalette& legend = histogramLegend(ws);
    HistogramBlock& block = Histograms[static_cast<std::size_t>(window)];
    // The leading :: is needed: inside the class the plain name finds this method, which hides the
    // free function.
    block.ReferenceValue =
        ::StepHistogramReference(block.ReferenceValue, code, legend.MinValue, legend.MaxValue);
    // Other codes (the thumb) change nothing: the window is not computed again for them.
    if (code >= HistogramScroll::LineLeft && code <= HistogramScroll::PageRight)
        SetWindowView(window, WindowView(ws.View), 1);
    static_cast<QLabel*>(control(window == 0 ? 1139 : 1142))
        ->setText(QString::asprintf("%.1f", block.ReferenceValue));
    auto* bar = static_cast<QScrollBar*>(control(window == 0 ? 1140 : 1143));
    // Setting the bar below would emit valueChanged, which is wired to OnHScroll and would lead
    // back into this method.
    const QSignalBlocker blocker(bar);
    // The bar holds twice the value: a legend maximum of 80 gives the range 0 to 160, and a
    // reference of 42.5 stands at 85. The lower bound of 0 keeps the range valid for a negative
    // maximum.
    bar->setRange(0, std::max(0, truncated(2.0 * legend.MaxValue)));
    const int position = truncated(2.0 * block.ReferenceValue);
    // Qt emits actionTriggered before it copies the slider position into the value. Setting the
    // position as well as the value makes that later copy keep this result instead of the user's
    // thumb position.
    bar->setSliderPosition(position);
    bar->setValue(position);
}

// Stores the values only. Neither the windows nor the bars and texts are renewed here, so the
// caller has to see to that.
void CDorvView::SetHistogramReferencesFromLegends()
{
    for (int w = 0; w < 2; ++w)
        Histograms[static_cast<std::size_t>(w)].ReferenceValue =
            histogramLegend(::windowState(w)).ReferenceValue;
}

void CDorvView::OnZoomCheck(int window)
{
    window = windowOf(window);
    QPushButton* box = ZoomChecks[window == 1 ? 0 : 1];
    box->setText(GetHauptansichtText(box->isChecked() ? 14 : 13, true));
    // Giving the window its own view again starts a new count. The box's state is not passed
    // along: the ComputeAndDrawHistogram hook reads it when the renderer calls it. The view is
    // copied so that the argument does not refer to the state being changed.
    SetWindowView(window, WindowView(::windowState(window).View), 1);
}

// --- Window type dialogs ----------------------------------------------------------------------------

void CDorvView::OnFenstereinstellungen()
{
    FenstereinstellungDlg dlg(this);
    dlg.View = this;
    dlg.exec();
}

void CDorvView::OnFensterTyp()
{
    FensterTypAuswahlDlg dlg(this);
    dlg.View = this;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The controls are placed again at the unchanged client size because which panels a window
    // shows depends on its type.
    LayoutView(width(), height());
    // Called whatever was chosen, since it returns by itself when neither window is a section
    // chart. It also covers a change of the partner's type, which alters the plotted value.
    ComputeSectionData();
}
