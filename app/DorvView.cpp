/*
 * Builds the main form and runs its commands. Each child widget is created once and registered
 * under a numeric control id, and layout, panel setup and event handling find it again by that id.
 * Clicks and posted commands meet in OnCommand, which looks up a handler, runs it and then
 * recomputes which commands are enabled. Work that belongs to other subsystems is reached through
 * the Hooks functions, which are tested before use because they may be unset. A size or split
 * change goes through LayoutView, which sets geometry, raster sizes, buffers, views, panels and
 * the active frame in that order. Settings, records and run flags live in the global data block
 * and the shared runtime state, so code that touches them has to respect the record lock and pause
 * the drawing.
 */
#include "app/DorvView.h"

#include "acquisition/CommunicationThread.h"
#include "acquisition/SerialReceiver.h"
#include "acquisition/SiteNetworkSettings.h"
#include "app/CommandIcons.h"
#include "app/CommandIds.h"
#include "app/CommandTexts.h"
#include "app/DorvApp.h"
#include "app/ExpertMode.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PlainTexts.h"
#include "app/SiteCommands.h"
#include "app/StorageMessages.h"
#include "app/StatusIcons.h"
#include "app/ViewCommands.h"
#include "app/controls/Achse.h"
#include "app/controls/ColorLabel.h"
#include "app/controls/ColorScrollBar.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/EinheitenDlg.h"
#include "app/dialogs/PasswortDlg.h"
#include "app/dialogs/SpracheDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"
#include "mapview/ModelBinding.h"
#include "mapview/MouseTools.h"
#include "mapview/RecordsAtPoint.h"
#include "mapview/RecolourThread.h"
#include "mapview/RenderThread.h"
#include "planning/BackgroundMaps.h"
#include "planning/GeoLibrary.h"
#include "planning/GeolineSet.h"
#include "project/ProjectFile.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>

#include <climits>
#include <mutex>

using namespace Cmd;

namespace {

/** The controls of one map window, by id. */
struct WindowIds
{
    // Control ids, not pointers: the widget is looked up at each use, so one swapped in by
    // InstallControl is found without touching this table.
    int legend, change, value, scroll, zoom, verticalAxis, horizontalAxis;
};
// The index is the window number, 0 for left and 1 for right, as in windowState() and canvas().
constexpr std::array<WindowIds, 2> kWindowIds = {{
    {1030, IDC_AENDERN_LINKS, 1139, 1140, IDC_ZOOM_CHECK_LINKS, 1056, 1057},
    {1031, IDC_AENDERN_RECHTS, 1142, 1143, IDC_ZOOM_CHECK_RECHTS, 1058, 1059},
}};

//! Form controls that carry a command (the icons 1531 and 1548 open the meter error dialog when clicked).
constexpr std::array<int, 14> kCommandControls = {
    IDC_FENSTER_TYP_BTN,  IDC_SCHICHTEN_AUSWAHL_BTN, IDC_SPEICHERN_BTN, IDC_MENU_AUS_BTN,
    IDC_MESSPUNKT_BTN,    IDC_VORGABEN_BTN,          IDC_START_BTN,     IDC_ONLINE_BTN,
    IDC_WARNUNG_ICON,     IDC_FEHLER_ICON,           IDC_AENDERN_LINKS, IDC_AENDERN_RECHTS,
    IDC_ZOOM_CHECK_LINKS, IDC_ZOOM_CHECK_RECHTS};

//! Form buttons whose tooltips and status prompts come from the command texts.
constexpr std::array<int, 9> kTipControls = {1523, 1524, 1525, 1526, 1527, 1528, 1529, 1530, 1539};

constexpr uint32_t kFrameRed = 0x000000FF; // 0x00BBGGRR

// Makes an empty framed panel that holds a place in the form until InstallControl or InstallCanvas
// swaps in the real widget.
QWidget* placeholder(QWidget* parent, const QString& name, bool white)
{
    auto* w = new QFrame(parent);
    w->setObjectName(name);
    w->setFrameShape(QFrame::StyledPanel);
    if (white) {
        // Without auto fill a child widget does not paint its palette's Window colour, and the
        // white set below would not show.
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, Qt::white);
        w->setPalette(pal);
    }
    return w;
}

} // namespace

// MainFrame is null when the parent is no CMainFrame, which is why its uses are guarded. The
// controls must exist before anything is wired to them.
CDorvView::CDorvView(CDorvApp* app, CDorvDoc* doc, QWidget* parent)
    : QWidget(parent), App(app), MainFrame(qobject_cast<CMainFrame*>(parent)), mDoc(doc)
{
    setObjectName(QStringLiteral("DorvView"));
    createControls();
    bindShellHandlers();
    // The initial view hook merely stores the view in the window state and ignores the third
    // argument. It is an ordinary hook and can be replaced by one that also redraws.
    Hooks.SetWindowView = [](int window, const WindowView& view, int) { ::windowState(window).View = view; };
    wireSubsystems();
}

void CDorvView::createControls()
{
    // Registers a widget under its id. The id is also stamped on the widget as a property, because
    // eventFilter receives just the object and reads the id back from there. A name that is
    // already set is kept.
    auto add = [this](int id, QWidget* w) {
        w->setProperty("controlId", id);
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("control%1").arg(id));
        mControls.insert(id, w);
        return w;
    };

    // The order is bottom, right, top, left, the reverse of the one in PlaceActiveFrame, so match
    // the strips by id and not by index.
    const std::array<int, 4> frameIds = {1025, 1023, 1024, 1022};
    for (std::size_t i = 0; i < frameIds.size(); ++i) {
        FrameStrips[i] = new CColorLabel(this);
        add(frameIds[i], FrameStrips[i]);
    }
    // This array starts with the right window: index 0 is 1142, which kWindowIds lists under
    // window 1. The zoom checks, change buttons, scroll bars and legends are ordered the same way,
    // so a window number must not be used as an index into them; go through kWindowIds.
    const std::array<int, 2> valueIds = {1142, 1139};
    for (std::size_t i = 0; i < 2; ++i)
        add(valueIds[i], HistogramValueTexts[i] = new QLabel(this));
    const std::array<int, 8> statusIds = {1029, 1032, 1028, 1027, 1033, 1026, 1021, 1020};
    for (std::size_t i = 0; i < statusIds.size(); ++i) {
        add(statusIds[i], StatusTexts[i] = new QLabel(this));
        // The meter's own words (vehicle type, chassis number) appear here: shown as sent, never as markup.
        StatusTexts[i]->setTextFormat(Qt::PlainText);
    }
    const std::array<int, 24> iconIds = {1557, 1556, 1555, 1554, 1553, 1552, 1551, 1550,
                                         1549, 1532, 1548, 1531, 1546, 1547, 1537, 1538,
                                         1544, 1542, 1540, 1535, 1545, 1543, 1541, 1536};
    for (std::size_t i = 0; i < iconIds.size(); ++i) {
        StatusIcons[i] = new QLabel(this);
        StatusIcons[i]->setAlignment(Qt::AlignCenter);
        // The two clickable icons get a 44 pixel picture, the others one of 18.
        const bool large = iconIds[i] == IDC_WARNUNG_ICON || iconIds[i] == IDC_FEHLER_ICON;
        StatusIcons[i]->setPixmap(StatusIconPicture(iconIds[i], large ? 44 : 18));
        add(iconIds[i], StatusIcons[i]);
    }
    Compass = add(IDC_KOMPASS, placeholder(this, QStringLiteral("Kompass"), false));
    const std::array<int, 2> zoomIds = {IDC_ZOOM_CHECK_RECHTS, IDC_ZOOM_CHECK_LINKS};
    for (std::size_t i = 0; i < 2; ++i) {
        ZoomChecks[i] = new QPushButton(this);
        ZoomChecks[i]->setCheckable(true);
        add(zoomIds[i], ZoomChecks[i]);
        // Copied into a local so that the lambda captures the value: it runs long after the loop
        // and its index are gone.
        const int id = zoomIds[i];
        connect(ZoomChecks[i], &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }
    const std::array<int, 2> changeIds = {IDC_AENDERN_RECHTS, IDC_AENDERN_LINKS};
    for (std::size_t i = 0; i < 2; ++i) {
        LegendButtons[i] = new QPushButton(this);
        add(changeIds[i], LegendButtons[i]);
        const int id = changeIds[i];
        connect(LegendButtons[i], &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }
    const std::array<int, 2> iconTextIds = {1534, 1533};
    for (std::size_t i = 0; i < 2; ++i) {
        add(iconTextIds[i], StatusIconTexts[i] = new QLabel(this));
        StatusIconTexts[i]->setAlignment(Qt::AlignCenter);
        StatusIconTexts[i]->setPixmap(StatusIconPicture(iconTextIds[i], 18));
    }

    // Runs parallel to iconOf below: position 4, for example, pairs IDC_MENU_AUS_BTN with icon
    // 223. Insert or move entries in both arrays together.
    const std::array<int, 8> toolIds = {
        IDC_ONLINE_BTN,   IDC_START_BTN,     IDC_VORGABEN_BTN,          IDC_MESSPUNKT_BTN,
        IDC_MENU_AUS_BTN, IDC_SPEICHERN_BTN, IDC_SCHICHTEN_AUSWAHL_BTN, IDC_FENSTER_TYP_BTN};
    const std::array<int, 8> iconOf = {227, 226, 225, 224, 223, 222, 221, 220};
    for (std::size_t i = 0; i < toolIds.size(); ++i) {
        auto* b = new QPushButton(this);
        b->setIcon(ButtonIcon(iconOf[i]));
        b->setIconSize(QSize(32, 32));
        b->setFocusPolicy(Qt::NoFocus);
        ToolButtons[i] = b;
        const int id = toolIds[i];
        add(id, b);
        if (id == IDC_START_BTN || id == IDC_ONLINE_BTN) {
            // Push-like check boxes: only their switch (Online, recording) decides the checked state.
            b->setCheckable(true);
            // Qt flips a checkable button before it emits clicked. The first line flips it back,
            // so the button still shows the old state when the command runs. setChecked does not
            // emit clicked, so this does not call itself again.
            connect(b, &QPushButton::clicked, this, [this, b, id] {
                b->setChecked(!b->isChecked());
                OnCommand(id);
            });
        } else {
            connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        }
    }
    const std::array<int, 2> scrollIds = {1143, 1140};
    for (std::size_t i = 0; i < 2; ++i)
        add(scrollIds[i], HistogramScrollBars[i] = new QScrollBar(Qt::Horizontal, this));
    const std::array<int, 4> axisIds = {1058, 1059, 1056, 1057};
    for (std::size_t i = 0; i < axisIds.size(); ++i)
        add(axisIds[i], Axes[i] = new CAchse(this));
    Legends[0] = add(1031, new ColorScrollBar(this));
    Legends[1] = add(1030, new ColorScrollBar(this));

    // Hidden buttons that serve only as command numbers; never shown.
    const std::array<std::pair<int, const char*>, 6> hidden = {{{IDC_TIMER_1S, "Timer"},
                                                                {IDC_TEST_FREI, "TestFrei"},
                                                                {IDC_BILDROTATION, "Bildrotation"},
                                                                {IDC_QLM_STATUS, "QlmStatus"},
                                                                {IDC_DRAW_KREUZ, "DrawKreuz"},
                                                                {IDC_AUTO_RESTART, "AutoRestart"}}};
    // Registered like the visible controls, so control() finds them, but they get no click
    // connection here.
    for (const auto& [id, name] : hidden) {
        auto* b = new QPushButton(QString::fromLatin1(name), this);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
        add(id, b);
    }

    LeftCanvas = placeholder(this, QStringLiteral("LeftGrafik"), true);
    RightCanvas = placeholder(this, QStringLiteral("RightGrafik"), true);

    for (int id : kTipControls)
        if (QWidget* w = control(id))
            w->installEventFilter(this);
    // The meter's error and warning icons are clickable pictures.
    for (int id : {IDC_WARNUNG_ICON, IDC_FEHLER_ICON}) {
        // No null test is needed: both ids were registered with the status icons above.
        control(id)->installEventFilter(this);
        control(id)->setCursor(Qt::PointingHandCursor);
    }
    // Siblings created later lie on top of earlier ones, and the strips were created first. Unless
    // raised, they would be covered by the canvases and axes.
    for (CColorLabel* strip : FrameStrips)
        strip->raise();
}

void CDorvView::bindShellHandlers()
{
    // Only commands that do their whole work here are installed. The entries that open another
    // subsystem's dialog or view change (OnProjektGrundeinstellungen, OnVorgabenBtn, OnAnalyseReplay,
    // OnZoomGesamtansicht, OnZoomSynchron, ...) are installed with SetCommandHandler by the code that
    // builds that dialog or change; until then their commands are shown disabled.
    const std::initializer_list<std::pair<int, void (CDorvView::*)()>> shell = {
        {ID_SHOW_BARS, &CDorvView::OnShowBars},
        {ID_HIDE_BARS, &CDorvView::OnHideBars},
        {ID_EDIT_ZOOM, &CDorvView::OnEditZoom},
        {ID_EDIT_CUT, &CDorvView::OnEditCut},
        {ID_SYNCHRONISIEREN, &CDorvView::OnSynchronisieren},
        {IDC_TEST_FREI, &CDorvView::OnTestFrei},
        {ID_EDIT_HAND, &CDorvView::OnEditHand},
        {ID_EDIT_FERNGLAS, &CDorvView::OnEditFernglas},
        {ID_EDIT_LINEAL, &CDorvView::OnEditLineal},
        {ID_ANALYSE_DISTANZMESSUNG, &CDorvView::OnEditLineal},
        {ID_PUNKTE_LOESCHEN, &CDorvView::OnPunkteLoeschen},
        {IDC_MENU_AUS_BTN, &CDorvView::OnMenuAusBtn},
        {IDC_SCHICHTEN_AUSWAHL_BTN, &CDorvView::SelectLayer},
        {ID_PROJEKT_SCHICHT_WAEHLEN, &CDorvView::OnProjektSchichtWaehlen},
        {ID_ANSICHT_GETEILTER_BILDSCHIRM, &CDorvView::OnSplitScreen},
        {ID_ANSICHT_ZOOM_BEREICH, &CDorvView::OnZoomBereich},
        {ID_ANALYSE_FILTER, &CDorvView::OnAnalyseFilter},
        {ID_OPTIONEN_SPRACHE, &CDorvView::OnOptionenSprache},
        {ID_EDIT_POSITION, &CDorvView::OnEditPosition},
        {ID_ANALYSE_PUNKTANALYSE, &CDorvView::OnEditPosition},
        {ID_OPTIONEN_EINHEITEN, &CDorvView::OnOptionenEinheiten},
    };
    // The init capture copies the member pointer into the lambda. The list lives only as long as
    // this function, so a reference into it would dangle when the command runs.
    for (const auto& [id, member] : shell)
        mHandlers.insert(id, [this, member = member] { (this->*member)(); });
    // App is tested when the command runs, so a view built without an application object still has
    // the entry, which then does nothing.
    mHandlers.insert(ID_APP_ABOUT, [this] {
        if (App)
            App->OnAppAbout();
    });
    mHandlers.insert(ID_APP_EXIT, [this] { window()->close(); });
}

// --- Command dispatch ---------------------------------------------------------------------------

void CDorvView::OnCommand(int command)
{
    // Commands still queued when the window closed would run on stopped threads: a closed window has none.
    if (mDestroyed)
        return;
    // While a job site is copied, what would change it or end the program is ignored, however it comes.
    if (SiteCopyRunning() && WaitsForSiteCopy(command))
        return;
    // A command without an entry, or with an empty function, runs nothing but still reaches the
    // state update below.
    const auto it = mHandlers.constFind(command);
    if (it != mHandlers.constEnd() && *it)
        (*it)();
    // A handler may change modes, layers or the site, so the enabled states are recomputed after
    // each command and handlers need not do it themselves.
    UpdateCommandStates();
}

void CDorvView::PostCommand(int command)
{
    // The queued call runs after control has returned to the event loop, so the handler that posts
    // a command finishes first. With this view as context object, Qt drops the call if the view is
    // destroyed before.
    QMetaObject::invokeMethod(
        this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
}

void CDorvView::SetCommandHandler(int command, std::function<void()> handler)
{
    // Replaces an earlier handler for the same command. Installing an empty function takes the
    // command out of service, as the look-ups treat it like a missing entry.
    mHandlers.insert(command, std::move(handler));
}

bool CDorvView::HasCommandHandler(int command) const
{
    const auto it = mHandlers.constFind(command);
    return it != mHandlers.constEnd() && *it;
}

// Takes a snapshot of what the enabling rules need, so that CommandEnabled can decide from plain
// values without reading shared state itself.
CommandInputs CDorvView::commandInputs() const
{
    const SharedRuntimeState& rt = sharedRuntime();
    const GlobalDataBlock& g = globalData();
    CommandInputs in;
    in.BarsShown = rt.BarsShown.load() != 0;
    in.ExpertMode = rt.ExpertMode.load() != 0;
    in.Recording = rt.Recording.load() != 0;
    in.Online = rt.Online.load() != 0;
    in.TestMode = rt.TestMode.load() != 0;
    in.MouseTool = rt.MouseTool.load();
    in.FilterOn = Filter.FilterActive != 0;
    in.SiteOpen = !g.SiteFolder.isEmpty();
    {
        // Records can arrive while this runs, so the count is read under the list's lock. The
        // scope ends at once, so the hooks called further down run without it.
        std::lock_guard guard(g.RecordStore.Lock);
        in.RecordCount = g.RecordStore.Records.GetCount();
    }
    in.ZoomSynchron = g.SettingSlots.intAt(ProjectSettings::ZoomSynchron) != 0;
    in.SplitScreen = g.SettingSlots.intAt(ProjectSettings::SplitScreen) != 0;
    in.LayerCount = g.LayerCount;
    // An unset hook counts as zero geolines; the map file count and the GeoLib flag below fall
    // back in the same way.
    in.GeolineCount = Hooks.GeolineCount ? Hooks.GeolineCount() : 0;
    in.ShowStationNames = ShowStationNames != 0;
    in.GeolineMoveMode = GeolineMoveMode != 0;
    in.GeolineRotateMode = GeolineRotateMode != 0;
    in.MapBelowData = MapBelowData != 0;
    in.MapFileCount = Hooks.MapFileCount ? Hooks.MapFileCount() : 0;
    in.MapOriginMode = MapOriginMode != 0;
    in.MapMoveMode = MapMoveMode != 0;
    in.MapRotateMode = MapRotateMode != 0;
    in.MapDragMode = MapDragMode != 0;
    in.ImportedMapPending = ImportedMapPending != 0;
    in.GeoLibAvailable = Hooks.GeoLibAvailable ? Hooks.GeoLibAvailable() : false;
    in.CopyRunning = SiteCopyRunning();
    in.WindowTypes = {::windowState(0).WindowType, ::windowState(1).WindowType};
    // Only entries with a callable function count as handled, the same test that HasCommandHandler
    // makes.
    for (auto it = mHandlers.cbegin(); it != mHandlers.cend(); ++it)
        if (*it)
            in.Handled.insert(it.key());
    return in;
}

// Works in two passes, because the first one may itself change a mode that the enabling rules
// read.
void CDorvView::UpdateCommandStates()
{
    const CommandInputs in = commandInputs();
    // The geoline edit modes end whenever their command is not available.
    if (!CommandEnabled(ID_GEOLINIE_KALIBRIEREN, in))
        GeolineMoveMode = 0;
    if (!CommandEnabled(ID_GEOLINIE_DREHEN, in))
        GeolineRotateMode = 0;
    // The geoline set is in edit mode while either of the two modes is on; when both were cleared
    // above, this ends it.
    if (Geolines)
        Geolines->setEditMode(GeolineMoveMode != 0 || GeolineRotateMode != 0);
    // The form's buttons follow the same rule as the menu: no installed handler, no live button.
    for (int id : kCommandControls)
        if (QWidget* c = control(id))
            c->setEnabled(CommandEnabled(id, in));
    // The inputs are collected again instead of passing the first set: the move and rotate modes
    // may just have been cleared, and the menu must not show the old ones.
    if (MainFrame)
        MainFrame->UpdateCommandStates(commandInputs());
}

// --- Form layout --------------------------------------------------------------------------------

void CDorvView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resize events can come before the view is initialised. They are passed over here, so whoever
    // sets mInitialised has to lay out the form once.
    if (mInitialised && MainFrame)
        LayoutView(event->size().width(), event->size().height());
}

// Collects sizes and window types, lets ComputeFormLayout work out the rectangles, and then
// applies them. The steps after the geometry depend on one another, so keep their order.
void CDorvView::LayoutView(int width, int height)
{
    const GlobalDataBlock& g = globalData();
    FormLayoutInput in;
    in.width = width;
    in.height = height;
    in.split = g.SettingSlots.intAt(ProjectSettings::SplitScreen) != 0;
    for (int w = 0; w < 2; ++w) {
        in.windowTypes[static_cast<std::size_t>(w)] = ::windowState(w).WindowType;
        // The cast is unchecked: a widget installed under an axis id must be a CAchse.
        const auto* axis =
            static_cast<CAchse*>(control(kWindowIds[static_cast<std::size_t>(w)].horizontalAxis));
        // The axes are measured for a 2 by 2 and a 10 by 5 character cell, so the layout follows
        // their font instead of fixed pixel widths.
        in.axisCellSmall[static_cast<std::size_t>(w)] = axis->GetCharCellSize(2, 2);
        in.axisCellLarge[static_cast<std::size_t>(w)] = axis->GetCharCellSize(10, 5);
    }
    const FormLayout layout = ComputeFormLayout(in);
    for (const auto& [id, rect] : layout.topStrip)
        if (QWidget* c = control(id))
            c->setGeometry(rect);
    for (int w = 0; w < 2; ++w) {
        const WindowLayout& wl = layout.windows[static_cast<std::size_t>(w)];
        const WindowIds& ids = kWindowIds[static_cast<std::size_t>(w)];
        control(ids.legend)->setGeometry(wl.legend);
        control(ids.change)->setGeometry(wl.changeButton);
        control(ids.value)->setGeometry(wl.valueCaption);
        control(ids.scroll)->setGeometry(wl.scrollBar);
        control(ids.zoom)->setGeometry(wl.zoomCheck);
        control(ids.horizontalAxis)->setGeometry(wl.horizontalAxis);
        // When the layout places no vertical axis, the old geometry stays; whether the axis is
        // seen is decided later in applyPanel.
        if (wl.verticalAxisPlaced)
            control(ids.verticalAxis)->setGeometry(wl.verticalAxis);
        canvas(w)->setGeometry(wl.canvas);
        // Two rectangles per window: the outer one at 2*w and the canvas at 2*w+1. The right
        // window, w = 1, thus uses entries 2 and 3. PlaceActiveFrame reads the outer ones, the
        // raster sizes below the canvas ones.
        LayoutRects[static_cast<std::size_t>(2 * w)] = wl.outer;
        LayoutRects[static_cast<std::size_t>(2 * w + 1)] = wl.canvas;
    }
    {
        // The render threads read the raster sizes while painting: change them only while they stand still.
        PausedDrawing paused(sharedRuntime());
        for (int w = 0; w < 2; ++w) {
            ::windowState(w).RasterWidth = LayoutRects[static_cast<std::size_t>(2 * w + 1)].width();
            ::windowState(w).RasterHeight = LayoutRects[static_cast<std::size_t>(2 * w + 1)].height();
        }
    }
    // Called after the raster sizes are set and the pause has ended. The views are applied
    // afterwards, so they meet buffers already renewed for the new size.
    if (Hooks.AllocateWindowBuffers)
        Hooks.AllocateWindowBuffers();
    ReapplyBothViews();
    SetupWindowPanels();
    PlaceActiveFrame();
    update();
}

// Recomputes for both windows which controls show and what they contain, from window type, split
// state and histogram kind. Call it when one of these or the language changes.
void CDorvView::SetupWindowPanels()
{
    const bool split = globalData().SettingSlots.intAt(ProjectSettings::SplitScreen) != 0;
    for (int w = 0; w < 2; ++w) {
        // Every type starts without switches: a histogram sets up no scale and would keep a section chart's.
        if (ColorScrollBar* scale = colourScale(w)) {
            scale->Scale.ClassesSwitchable = 0;
            scale->Scale.MarkedClass = -1;
        }
        PanelInput in;
        in.window = w;
        in.split = split;
        in.windowType = ::windowState(w).WindowType;
        in.histogramKind = ::windowState(w).HistogramKind;
        // Without a hook the reference is 0.0 and the priority class names stay empty.
        in.histogramReference = Hooks.HistogramReference ? Hooks.HistogramReference(w) : 0.0;
        if (Hooks.PriorityClassNames)
            in.priorityClassNames = Hooks.PriorityClassNames();
        applyPanel(w, ComputePanelSetup(in, globalData().LegendPalettes));
    }
    UpdateTitle();
}

// Carries out a computed setup on one window's controls. It makes no decisions of its own beyond
// choosing the axes hook.
void CDorvView::applyPanel(int window, const PanelSetup& p)
{
    const WindowIds& ids = kWindowIds[static_cast<std::size_t>(window)];
    control(ids.value)->setVisible(p.valueCaption);
    control(ids.zoom)->setVisible(p.zoomCheck);
    control(ids.scroll)->setVisible(p.scrollBar);
    control(ids.change)->setVisible(p.changeButton);
    control(ids.legend)->setVisible(p.legend);
    canvas(window)->setVisible(p.canvas);
    if (p.setupLegend && Hooks.SetupLegend)
        Hooks.SetupLegend(p.legendSetup);
    if (p.axes == AxesKind::Histogram) {
        static_cast<QLabel*>(control(ids.value))->setText(p.valueText);
        auto* bar = static_cast<QScrollBar*>(control(ids.scroll));
        // Setting range and value would emit valueChanged, and a listener would take that for the
        // user scrolling. The blocker holds the signals back until this block ends.
        const QSignalBlocker block(bar);
        // A negative maximum becomes 0, which leaves the bar a single position.
        bar->setRange(0, std::max(0, p.scrollMax));
        bar->setValue(p.scrollPos);
    }
    // Every kind other than section and histogram takes the map axes.
    const std::function<void(int)>& axes = p.axes == AxesKind::Section     ? Hooks.DrawSectionAxes
                                           : p.axes == AxesKind::Histogram ? Hooks.DrawHistogramAxes
                                                                           : Hooks.DrawMapAxes;
    if (axes)
        axes(window);
    // Set after the axes hook has run, so the computed setup has the last word on visibility,
    // whatever the hook did.
    control(ids.horizontalAxis)->setVisible(p.horizontalAxis);
    control(ids.verticalAxis)->setVisible(p.verticalAxis);
    if (p.shown)
        control(ids.legend)->update();
}

void CDorvView::PlaceActiveFrame()
{
    // Every value but 1 counts as the left window, so an unexpected number cannot index outside
    // LayoutRects.
    const int active = sharedRuntime().ActiveWindow.load() == 1 ? 1 : 0;
    const std::array<QRect, 4> strips = ActiveFrameRects(LayoutRects[static_cast<std::size_t>(2 * active)]);
    const std::array<int, 4> ids = {1022, 1024, 1023, 1025}; // left, top, right, bottom
    for (std::size_t i = 0; i < ids.size(); ++i) {
        QWidget* strip = control(ids[i]);
        strip->setGeometry(strips[i]);
        // Widgets installed or raised since the last call may cover the strips, so they are
        // brought to the top again.
        strip->raise();
        strip->update();
    }
}

void CDorvView::UpdateTitle()
{
    const QString title = TitleFor(globalData());
    QWidget* top = MainFrame ? static_cast<QWidget*>(MainFrame) : window();
    // The title is compared first, so the frequent calls from layout and layer changes touch the
    // window only when the text differs.
    if (top->windowTitle() != title)
        top->setWindowTitle(title);
}

void CDorvView::refilterAndRedraw()
{
    // Re-filtering rebuilds both windows itself.
    if (Hooks.ApplyFilterToAll)
        Hooks.ApplyFilterToAll();
    else
        ReapplyBothViews();
}

void CDorvView::ReapplyBothViews()
{
    for (int w = 0; w < 2; ++w) {
        // Works on a copy: the hook may write to the same window state while it still reads its
        // argument.
        const WindowView view = ::windowState(w).View;
        if (Hooks.SetWindowView)
            Hooks.SetWindowView(w, view, 1);
    }
}

// --- Bars, tools and modes ----------------------------------------------------------------------

void CDorvView::OnShowBars()
{
    sharedRuntime().BarsShown = 1;
    if (MainFrame)
        MainFrame->ShowBars(true);
}

void CDorvView::OnHideBars()
{
    // exchange stores tool 0 and returns the old one in a single step. leftMouseTool needs both:
    // the old value as argument and the new one in the shared state.
    const int before = sharedRuntime().MouseTool.exchange(0);
    leftMouseTool(before);
    sharedRuntime().BarsShown = 0;
    if (MainFrame)
        MainFrame->ShowBars(false);
}

// NextMouseTool decides from the current and the requested tool, so the result need not be the
// requested one. The new tool must be stored before leftMouseTool runs, because that compares
// against the shared state.
void CDorvView::setMouseTool(int tool)
{
    const int before = sharedRuntime().MouseTool.load();
    sharedRuntime().MouseTool = NextMouseTool(before, tool);
    leftMouseTool(before);
}

void CDorvView::leftMouseTool(int before)
{
    // Whichever way the point analysis tool is left, its mark goes with it.
    if (before != MouseTools::PointAnalysis || sharedRuntime().MouseTool.load() == MouseTools::PointAnalysis)
        return;
    // Cleared before the repaint, so both windows are drawn without the mark.
    PointAnalysis.Active = 0;
    if (Hooks.PaintGrafikNew) {
        Hooks.PaintGrafikNew(0);
        Hooks.PaintGrafikNew(1);
    }
}

void CDorvView::OnEditHand()
{
    setMouseTool(0);
}

void CDorvView::OnEditFernglas()
{
    setMouseTool(1);
}

void CDorvView::OnEditZoom()
{
    setMouseTool(2);
}

void CDorvView::OnZoomBereich()
{
    setMouseTool(2);
}

void CDorvView::OnEditCut()
{
    setMouseTool(3);
}

void CDorvView::OnEditLineal()
{
    setMouseTool(4);
}

void CDorvView::OnEditPosition()
{
    setMouseTool(MouseTools::PointAnalysis);
}

void CDorvView::OnTestFrei()
{
    // The password dialog is passed as a function, so it is built only if ToggleExpertMode calls
    // it. Anything but Accepted returns false.
    ToggleExpertMode([this] {
        CPasswortDlg dlg(this);
        return dlg.exec() == QDialog::Accepted;
    });
}

void CDorvView::OnMenuAusBtn()
{
    SharedRuntimeState& rt = sharedRuntime();
    rt.BarsShown = rt.BarsShown.load() != 0 ? 0 : 1;
    const bool shown = rt.BarsShown.load() != 0;
    // 223 is the icon the button was created with and stands for visible bars, 279 for hidden
    // ones.
    static_cast<QPushButton*>(control(IDC_MENU_AUS_BTN))->setIcon(ButtonIcon(shown ? 223 : 279));
    if (MainFrame)
        MainFrame->ShowBars(shown);
    if (Hooks.ApplyFilterToAll)
        Hooks.ApplyFilterToAll();
    if (MainFrame)
        MainFrame->ShowMenu(shown);
}

void CDorvView::SelectLayer()
{
    GlobalDataBlock& g = globalData();
    // With a layer count of 1 or less there is nothing to choose; a count of 2 is the first that
    // opens the dialog.
    if (g.LayerCount - 1 < 1)
        return;
    CAuswahlDlg dlg(this);
    dlg.m_title = appTexts().current(78);
    dlg.m_items = LayerChoiceItems(g);
    // The setting counts from 1 and the list from 0: current layer 3 preselects row 2.
    // ApplyLayerChoice gets the row number as the dialog leaves it.
    dlg.m_selection = g.SettingSlots.intAt(ProjectSettings::CurrentLayer) - 1;
    // The costly refilter runs only when the dialog was accepted and ApplyLayerChoice reports
    // true.
    if (dlg.exec() == QDialog::Accepted && ApplyLayerChoice(g, dlg.m_selection))
        refilterAndRedraw();
    UpdateTitle();
}

void CDorvView::OnPunkteLoeschen()
{
    const bool split = globalData().SettingSlots.intAt(ProjectSettings::SplitScreen) != 0;
    const int w = DeleteTargetWindow(sharedRuntime().ActiveWindow.load(), split);
    const int type = ::windowState(w).WindowType;
    // Windows of types 8 and 9 are left before anything is touched, so the wait cursor need not be
    // undone here.
    if (type == 8 || type == 9)
        return;
    // Qt keeps override cursors on a stack, so each way out below must restore exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // False means that the drawing could not be paused and no record was deleted, so there is
    // nothing to redraw.
    if (!FreeRecordNodes([&] { DeleteShownRecords(globalData(), w, Hooks.IsOutsideWindow); })) {
        QApplication::restoreOverrideCursor();
        return;
    }
    refilterAndRedraw();
    ComputeSectionData(); // the chart without the deleted passes
    QApplication::restoreOverrideCursor();
}

// Runs a step that frees record nodes and then removes what still refers to them: first the
// section samples, then the window cells. The drawing stays paused throughout, so no render thread
// sees a half-cleaned state. Callers must redraw after a true result, as map rasters may be left
// empty.
bool CDorvView::FreeRecordNodes(const std::function<void()>& step)
{
    // The freed nodes go to the next records that arrive, before the windows are rebuilt: no cell may still
    // name one, or it would name the new record.
    PausedDrawing paused(sharedRuntime());
    // Without the pause the step is not run at all; the caller learns this from the false result.
    if (!paused.owns())
        return false;
    // The record lock is taken only after the step has returned, so a step may take it itself.
    step();
    // A freed node goes to the next record that arrives: a sample naming it would chart that record at
    // its place.
    {
        const RecordStore& store = globalData().RecordStore;
        std::lock_guard lock(store.Lock);
        int32_t passes = 0;
        for (SectionSample& sample : SectionSamples.SectionSamples) {
            // The values stand beside their passes: they go with them, as the chart is not always computed
            // again afterwards (not while the section line is invalid).
            const bool paired = sample.Values.size() == sample.Positions.size();
            // Compacts in place: kept is the next free slot and never passes i. With three
            // positions of which the second is no longer linked, the third moves to index 1, kept
            // ends at 2 and the list is cut to two, its order unchanged.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < sample.Positions.size(); ++i) {
                if (!store.Records.isLinked(sample.Positions[i]))
                    continue;
                sample.Positions[kept] = sample.Positions[i];
                if (paired)
                    sample.Values[kept] = sample.Values[i];
                ++kept;
            }
            sample.Positions.resize(kept);
            if (paired)
                sample.Values.resize(kept);
            passes = std::max(passes, static_cast<int32_t>(kept));
        }
        // The maximum can only fall here. If it was 5 and the longest remaining sample has 3
        // passes, it becomes 3; if it was 2, it stays 2. With no samples left it is 0.
        SectionSamples.SectionMaxPasses = std::min(SectionSamples.SectionMaxPasses, passes);
    }
    for (int i = 0; i < 2; ++i) {
        GraphicWindowState& s = ::windowState(i);
        if (s.WindowType == WindowTypes::SectionChart || s.WindowType == WindowTypes::Histogram ||
            !CellsUsable(s))
            continue;
        // Both factors are widened before multiplying, so a large raster does not overflow int.
        ClearCells(s, static_cast<std::size_t>(s.RasterWidth) * static_cast<std::size_t>(s.RasterHeight));
        // The counters describe the cells just cleared and must start from zero with them.
        s.CoveredCells.store(0);
        s.PassSum.store(0);
    }
    return true;
}

void CDorvView::OnSynchronisieren()
{
    ProjectSettings& slots = globalData().SettingSlots;
    // Any value other than 0 counts as on and becomes 0, so the slot holds 0 or 1 afterwards.
    slots.setInt(ProjectSettings::ZoomSynchron, slots.intAt(ProjectSettings::ZoomSynchron) != 0 ? 0 : 1);
    if (Hooks.SyncPartnerWindow)
        Hooks.SyncPartnerWindow(sharedRuntime().ActiveWindow.load());
}

void CDorvView::OnTestModus()
{
    SharedRuntimeState& rt = sharedRuntime();
    // Switching off needs no dialog and keeps the limits, which are offered again the next time.
    if (rt.TestMode.load() != 0) {
        rt.TestMode = 0;
        return;
    }
    // The dialog edits copies, so cancelling leaves the stored limits as they were. On success
    // both limits are stored before the mode goes on.
    TestValueSet minimum = TestMinimum;
    TestValueSet maximum = TestMaximum;
    if (Hooks.RunTestDialog && Hooks.RunTestDialog(minimum, maximum)) {
        TestMinimum = minimum;
        TestMaximum = maximum;
        rt.TestMode = 1;
    }
}

void CDorvView::OnExtra()
{
    if (Hooks.RunEndwerteDialog)
        Hooks.RunEndwerteDialog();
}

void CDorvView::OnVorgabenBtn()
{
    QString version = Hooks.MeterSoftwareVersion ? Hooks.MeterSoftwareVersion() : QString();
    // An unset hook and a version the hook returns empty end the same way: the dialog shows two
    // dashes.
    if (version.isEmpty())
        version = QStringLiteral("--");
    if (Hooks.RunArbeitsvorgabenDialog)
        Hooks.RunArbeitsvorgabenDialog(version);
}

void CDorvView::OnProjektSchichtbearbeiten()
{
    const ProjectSettings& slots = globalData().SettingSlots;
    // Copied before the dialog opens. slots is a reference to the live settings, so the comparison
    // below sees what the dialog changed.
    const int32_t layer = slots.intAt(ProjectSettings::CurrentLayer);
    if (!Hooks.RunEditSchichtDialog || !Hooks.RunEditSchichtDialog())
        return;
    // Deleting the current layer makes the table's last one current: its records are shown from now on.
    if (slots.intAt(ProjectSettings::CurrentLayer) != layer)
        refilterAndRedraw();
    else
        ReapplyBothViews();
    UpdateTitle(); // the current layer may have been renamed
}

void CDorvView::OnProjektGrundeinstellungen()
{
    // The views are redrawn only when the dialog reports true.
    if (Hooks.RunGrundEinstellungenDialog && Hooks.RunGrundEinstellungenDialog())
        ReapplyBothViews();
}

void CDorvView::OnAnalyseReplay()
{
    // Replay is refused while online.
    if (sharedRuntime().Online.load() != 0)
        return;
    RecordStore& store = globalData().RecordStore;
    // The cursor is reset before replay is switched on and, at the end, after it is switched off.
    // The flag is therefore never raised over a position left by an earlier replay.
    store.ReplayCursor = INT_MAX;
    store.ReplayActive = 1;
    if (Hooks.RunPlayerDialog)
        Hooks.RunPlayerDialog();
    store.ReplayActive = 0;
    store.ReplayCursor = INT_MAX;
    ReapplyBothViews();
}

void CDorvView::OnAnalyseFilter()
{
    // Holds the position-redraw mark while the dialog runs; gives up waiting after 100 looks.
    SharedRuntimeState& rt = sharedRuntime();
    TryTakeBusyFlag(rt.PositionRedrawPending, 100, 1);
    // A cancelled dialog, like an unset hook, gives false and so switches the filter off; it does
    // not keep the former state.
    const bool ok = Hooks.RunFilterDialog && Hooks.RunFilterDialog();
    {
        // The render thread reads the filter under the record-list lock.
        std::lock_guard lock(globalData().RecordStore.Lock);
        Filter.FilterActive = ok ? 1 : 0;
    }
    // Called after the record lock is released, so the refilter can take the lock itself. It also
    // runs after a cancel, because the filter may just have gone off.
    if (Hooks.ApplyFilterToAll)
        Hooks.ApplyFilterToAll();
    rt.PositionRedrawPending = 0;
}

void CDorvView::OnKommunikationDorv()
{
    GlobalDataBlock& g = globalData();
    // Taken before the dialog, which may change the machine list; the comparison near the end
    // needs the old names.
    const QStringList drumsBefore = SiteMachineNames(g);
    if (!Hooks.RunDorvNetzDialog || !Hooks.RunDorvNetzDialog())
        return;
    // From here on no path returns early, so logs closed here reach the reopening call below.
    if (Hooks.CloseDiagnosticLogs)
        Hooks.CloseDiagnosticLogs();
    // Assumes success beforehand: this function does not clear the flag, so a failed write has to
    // do it while SaveSettings runs. Without a save hook it stays true.
    mSettingsWritten = true;
    if (Hooks.SaveSettings)
        Hooks.SaveSettings();
    // Read back only what was written: the files as they were would undo the views, the layer and the
    // switches changed since they were last written.
    if (mSettingsWritten) {
        if (Hooks.LoadSettings)
            Hooks.LoadSettings();
    } else {
        WriteExceptLog("OnKommunikationDorv-SettingsNotWritten\r\n");
        TellSettingsNotWritten(this, g.SiteFolder);
    }
    if (Hooks.OpenDiagnosticLogs)
        Hooks.OpenDiagnosticLogs();
    // Recording appends to the section's file as it stands: a machine table the list changed is written
    // there first, or later records would carry indices that name other drums, or none, in the file.
    if (sharedRuntime().Recording.load() == 0 && SiteMachineNames(g) != drumsBefore &&
        QFileInfo(ProjectFilePath(g)).isFile())
        SaveProject(g);
    sharedRuntime().RenderPause = 0;
}

void CDorvView::OnZoomGesamtansicht()
{
    // Posted, not called, so the command runs once the current handler has returned.
    PostCommand(ID_ZOOM_ANPASSEN);
}

void CDorvView::OnZoomSynchron()
{
    PostCommand(ID_SYNCHRONISIEREN);
}

void CDorvView::OnSplitScreen()
{
    ProjectSettings& slots = globalData().SettingSlots;
    slots.setInt(ProjectSettings::SplitScreen, slots.intAt(ProjectSettings::SplitScreen) != 0 ? 0 : 1);
    // The form keeps its size when the split changes, so no resize event comes and the layout must
    // be run by hand.
    LayoutView(width(), height());
}

void CDorvView::ShowScreenKeyboard()
{
    StartScreenKeyboard();
}

// --- Language and units -------------------------------------------------------------------------

void CDorvView::ApplyLanguage()
{
    // Loads the texts first; every look-up below would otherwise still return the old language.
    ApplyLanguageTexts(globalData().SiteFolder);
    if (MainFrame)
        MainFrame->TranslateMenu(sharedRuntime().BarsShown.load() != 0);
    const int quality = sharedRuntime().GpsQuality.load();
    // Only 0 to 9 have a name of their own. A quality of 4 reads the entry at offset 4, while -1
    // or 12 falls back to offset 0.
    const QString gps =
        appTexts().current(TextEntry::GpsQualityNames + (quality >= 0 && quality <= 9 ? quality : 0));
    static_cast<QLabel*>(control(1020))->setText(gps);
    if (Hooks.ResetPreparedStatusTexts)
        Hooks.ResetPreparedStatusTexts(gps);
    static_cast<QLabel*>(control(1021))->setText(GetHauptansichtText(16, true));
    for (int id : {1027, 1028, 1026})
        static_cast<QLabel*>(control(id))->clear();
    const QString change = GetHauptansichtText(12, true);
    for (QPushButton* b : LegendButtons)
        b->setText(change);
    // The caption depends on the checked state: text 14 while checked, 13 otherwise.
    for (QPushButton* b : ZoomChecks)
        b->setText(GetHauptansichtText(b->isChecked() ? 14 : 13, true));
}

void CDorvView::OnOptionenSprache()
{
    CSpracheDlg dlg(this);
    dlg.View = this;
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (!ChangeLanguage(dlg.Selection, globalData().SiteFolder))
        return;
    ApplyLanguage();
    // Sets up the panels after the texts have changed, so captions, axes and title are made anew.
    SetupWindowPanels();
}

void CDorvView::OnOptionenEinheiten()
{
    CEinheitenDlg dlg(this);
    dlg.View = this;
    dlg.exec();
}

// --- Controls -----------------------------------------------------------------------------------

void CDorvView::InstallControl(int id, QWidget* widget)
{
    // Replaces a control that is already registered. An unknown id, a null widget or the widget
    // already in place changes nothing.
    QWidget* old = control(id);
    if (!old || !widget || old == widget)
        return;
    // Reparenting hides a widget and moves it to the parent's origin, so geometry and visibility
    // are copied afterwards.
    widget->setParent(this);
    widget->setGeometry(old->geometry());
    widget->setVisible(old->isVisible());
    widget->setProperty("controlId", id);
    mControls.insert(id, widget);
    // These members keep pointers of their own beside the id map. They must be moved over too, or
    // they would point to the old widget after its deletion.
    if (old == Compass)
        Compass = widget;
    for (QWidget*& legend : Legends)
        if (legend == old)
            legend = widget;
    // The window states may hold the same pointers for use outside this class, so both windows are
    // searched as well.
    for (int w = 0; w < 2; ++w) {
        GraphicWindowState& ws = ::windowState(w);
        for (QWidget** handedOut : {&ws.HorizontalAxis, &ws.VerticalAxis, &ws.ColourScale})
            if (*handedOut == old)
                *handedOut = widget;
    }
    for (int tipId : kTipControls)
        if (tipId == id)
            widget->installEventFilter(this);
    // Deletion waits for the event loop, so the old widget stays valid if the call comes from one
    // of its own handlers.
    old->deleteLater();
}

void CDorvView::InstallCanvas(int window, QWidget* widget)
{
    // A reference to the member itself, so the assignment below replaces it. Window 0 is the left
    // canvas, any other number the right one.
    QWidget*& slot = window == 0 ? LeftCanvas : RightCanvas;
    if (!widget || slot == widget)
        return;
    widget->setParent(this);
    widget->setGeometry(slot->geometry());
    widget->setVisible(slot->isVisible());
    slot->deleteLater();
    slot = widget;
    // The new canvas was added last and would lie over the active frame.
    for (CColorLabel* strip : FrameStrips)
        strip->raise();
}

bool CDorvView::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::ToolTip) {
        const int id = w->property("controlId").toInt();
        // The result decides whether the event ends here: an id without a command text returns
        // false, and normal handling goes on.
        return OnToolTipNeedText(id, static_cast<QHelpEvent*>(event)->globalPos());
    }
    // Makes a picture behave like a button: it needs a left release while enabled and with the
    // pointer still inside, so dragging off before letting go cancels the click.
    // UpdateCommandStates disables these icons when their command is not available.
    if (w && event->type() == QEvent::MouseButtonRelease && w->isEnabled() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        const int id = w->property("controlId").toInt();
        if (id == IDC_WARNUNG_ICON || id == IDC_FEHLER_ICON) {
            OnCommand(id);
            return true;
        }
    }
    // Puts the idle prompt back in place of the one shown with the tooltip. The event is not
    // consumed, so the widget still gets its Leave.
    if (w && event->type() == QEvent::Leave && MainFrame)
        MainFrame->ShowIdlePrompt();
    return QWidget::eventFilter(watched, event);
}

bool CDorvView::OnToolTipNeedText(int id, const QPoint& globalPos)
{
    const int k = CommandTextIndex(id);
    if (k < 0)
        return false;
    ToolTipText = SplitCommandText(k, CommandTextPart::Tip);
    // An empty tip hides the one still showing from another control. The status prompt below is
    // set in either case.
    if (ToolTipText.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, TipShownAsWritten(ToolTipText), control(id));
    if (MainFrame)
        MainFrame->SetStatusPrompt(SplitCommandText(k, CommandTextPart::Prompt));
    return true;
}
