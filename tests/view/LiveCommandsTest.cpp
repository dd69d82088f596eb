// Every command a user can reach in the running program is either disabled or
// does something: the real program is started (offscreen), and each command of
// the menu, the toolbar, the keys and the form's buttons is sent through the
// place the user would use (menu item, toolbar button, key, form button). An
// enabled command must open a dialog or change the program's state; a command
// whose handler the program has not installed must be disabled. Nothing here
// installs a handler or a hook.
//
// Connecting a command: install its handler in program code with
// `CDorvView::SetCommandHandler` (and whatever hook it needs); then find the
// command's row in `kProbes` below and make sure its expectation says what the
// command does:
//   - `dialog("CClassName")` when it opens that dialog (it is closed again by
//     Cancel; `dialog()` accepts any dialog),
//   - `state()` when it changes what `programState()` records (add the field
//     it changes there if it is missing),
//   - `dialogOrState()` when it depends on the situation.
// Add `.toggles()` when pressing it twice puts the program back (or
// `.undoneBy({...})` with the commands that do), `.afterPressing(c)` when it
// has something to do only after command c, and `.only(...)` when it is
// reachable only in some of the walked situations.
// A command that is enabled but has no expectation (`unknown()`) fails the
// test with its number.
#include "ViewTestSupport.h"

#include "app/CommandIds.h"
#include "app/CommandRouting.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "app/dialogs/LadenDlg.h"
#include "app/dialogs/PasswortDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "planning/BackgroundMaps.h"
#include "planning/BitmapTestSupport.h"
#include "platform/Profile.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <map>
#include <set>

using namespace Cmd;
using namespace viewtest;

namespace {

//! The situations the walk runs in.
enum Situation : unsigned
{
    NoJobSite = 1,     //!< right after start-up, the open dialog cancelled
    JobSiteExpert = 2, //!< a job site with records open, expert mode on
    Everywhere = NoJobSite | JobSiteExpert
};

enum class Expect
{
    Unknown,       //!< nobody has said yet what the command does
    Dialog,        //!< a modal dialog opens
    State,         //!< `programState()` changes
    DialogOrState, //!< one or the other, by the situation
    Never          //!< the command has no handler by design and must stay disabled
};

/** What pressing one command is expected to do. */
struct Probe
{
    Probe(int c, Expect e) : command(c), expect(e) {}

    int command = 0;
    Expect expect = Expect::Unknown;
    const char* dialogClass = nullptr; //!< the dialog's class, nullptr for any
    std::vector<int> undo;             //!< commands that put the program back afterwards
    int after = 0;                     //!< a command pressed first, so that this one has something to do
    unsigned situations = Everywhere;  //!< where its expectation applies (elsewhere it must be disabled)

    //! Pressing it again puts the program back.
    Probe toggles() const { return undoneBy({command}); }
    Probe undoneBy(std::vector<int> commands) const
    {
        Probe p = *this;
        p.undo = std::move(commands);
        return p;
    }
    Probe afterPressing(int first) const
    {
        Probe p = *this;
        p.after = first;
        return p;
    }
    Probe only(unsigned s) const
    {
        Probe p = *this;
        p.situations = s;
        return p;
    }
};

Probe dialog(int command, const char* dialogClass = nullptr)
{
    Probe p{command, Expect::Dialog};
    p.dialogClass = dialogClass;
    return p;
}
Probe state(int command)
{
    return Probe{command, Expect::State};
}
Probe dialogOrState(int command)
{
    return Probe{command, Expect::DialogOrState};
}
[[maybe_unused]] Probe unknown(int command)
{
    return Probe{command, Expect::Unknown};
}
Probe never(int command)
{
    return Probe{command, Expect::Never};
}

// One row per command a user can reach. Rows marked "not connected yet" wait for the code that builds the
// command; their expectation is what that command is to do.
const std::vector<Probe> kProbes = {
    // Toolbar.
    state(ID_EDIT_HAND).afterPressing(ID_EDIT_FERNGLAS),
    state(ID_EDIT_FERNGLAS).toggles(),
    state(ID_EDIT_LINEAL).toggles(),
    // The print selection dialog (with the printer setup over it, as no printer was chosen yet); then the
    // framework's print commands, which only the view's own dispatch (and the preview's print button)
    // sends: walked while the site still has records.
    dialog(ID_PRINT_WINDOW).only(JobSiteExpert),
    dialogOrState(ID_FILE_PRINT).only(JobSiteExpert), // prints on the printer chosen in the setup
    state(ID_FILE_PRINT_DIRECT).only(JobSiteExpert),
    dialog(ID_FILE_PRINT_PREVIEW, "PrintPreviewDlg").only(JobSiteExpert),
    state(ID_EDIT_CUT).toggles(),
    // A zoom step from a scale of the series; the zoom to the data after a step out, so that it has
    // something to change.
    state(ID_ANSICHT_ZOOM_PLUS).afterPressing(ID_ANSICHT_ZOOM_MINUS),
    state(ID_ANSICHT_ZOOM_MINUS),
    state(ID_ANSICHT_ZOOM_SYNCHRON), // the partner window follows as well
    state(ID_EDIT_ZOOM).toggles(),
    state(ID_ZOOM_ANPASSEN).afterPressing(ID_ANSICHT_ZOOM_MINUS),
    state(ID_EDIT_POSITION).toggles(),
    dialog(ID_FILE_NEW),
    dialog(ID_FILE_OPEN, "CLadenDlg"),
    never(ID_ADD_TO_PROJECT),
    dialog(ID_FILE_SAVE_AS),
    dialog(ID_EXTRA, "CEinstellbareEndwerteDlg"),
    state(ID_STATION_EINBLENDEN).toggles(),
    never(ID_SPRACHE_AUSWAEHLEN),
    // Replay needs records: walked before the points are deleted.
    dialog(ID_ANALYSE_REPLAY, "CPlayerDlg").only(JobSiteExpert),
    state(ID_PUNKTE_LOESCHEN).only(JobSiteExpert),
    dialog(ID_TEST_MODUS, "CTestDlg").only(JobSiteExpert),
    dialog(ID_KML_EXPORT, "QMessageBox").only(JobSiteExpert), // the end message; the export has no dialog
    dialog(ID_ENDLOSSCHLEIFE, "CEndlosschleifeDlg"),
    dialog(ID_APP_ABOUT),
    never(ID_FILTER_BUTTON_0),
    never(ID_FILTER_BUTTON_1),
    never(ID_FILTER_BUTTON_2),
    never(ID_FILTER_BUTTON_3),
    // Menu.
    dialog(ID_DATEI_NEUERABSCHNITT).only(JobSiteExpert),
    dialog(ID_DATEI_IMPORT, "QFileDialog"), // the folder browser
    dialog(ID_DATEI_EXPORT, "CDateiExportDlg").only(JobSiteExpert),
    dialog(ID_DATEI_IC_EXPORT_ALL, "CDateiIcExportAllDlg").only(JobSiteExpert),
    dialog(ID_DATEI_IC_EXPORT_PROOF, "CDateiIcExportProofDlg").only(JobSiteExpert),
    state(ID_APP_EXIT), // walked last, alone
    dialog(ID_PROJEKT_GRUNDEINSTELLUNGEN, "CGrundEinstellungenDlg").only(JobSiteExpert),
    dialog(ID_PROJEKT_KOORDINATENSYSTEM, "CGeoDllErweitertDlg").only(JobSiteExpert),
    dialog(ID_PROJEKT_MESSPUNKTE, "CPositionsEingabeDlg").only(JobSiteExpert),
    dialog(ID_PROJEKT_KALIBRIERUNG, "CKalibrierungDlg").only(JobSiteExpert),
    dialog(ID_PROJEKT_SCHICHT_WAEHLEN, "CAuswahlDlg").only(JobSiteExpert),
    dialog(ID_PROJEKT_SCHICHTBEARBEITEN, "CEditSchichtDlg").only(JobSiteExpert),
    dialog(ID_PROJEKT_GEOLINIEN, "CDateienListe").only(JobSiteExpert),
    dialog(ID_PROJEKT_LANDKARTEN, "CDateienListe").only(JobSiteExpert),
    dialog(ID_KOMMUNIKATION_DORV, "CDorvNetzDlg"),
    state(ID_ANSICHT_ZOOM_GESAMTANSICHT).afterPressing(ID_ANSICHT_ZOOM_MINUS),
    state(ID_ANSICHT_ZOOM_BEREICH).toggles(),
    state(ID_ANSICHT_GETEILTER_BILDSCHIRM).toggles(),
    dialog(ID_ANSICHT_FENSTER_EINSTELLUNGEN, "FenstereinstellungDlg"),
    state(ID_DATEI_BITMAP_LAYER).toggles(),
    dialog(ID_BITMAP_IMPORT, "QFileDialog"),
    // The map edit modes need a listed map, naming needs a pending import.
    state(ID_BITMAP_UHRSPRUNGSPUNKT).toggles(),
    state(ID_BITMAP_VERSCHIEBEN).toggles(),
    state(ID_BITMAP_ZIEHEN).toggles(),
    state(ID_BITMAP_DREHEN).toggles(),
    dialog(ID_BITMAP_SAVE_AS, "CTextEingabeDlg"),
    dialog(ID_GEOLINIEN_IMPORT, "CGeolinienImportDlg"),
    // The job site holds one geoline; leaving a mode asks whether to keep the changes (closed: No).
    state(ID_GEOLINIE_KALIBRIEREN).toggles().only(JobSiteExpert),
    state(ID_GEOLINIE_DREHEN).toggles().only(JobSiteExpert),
    dialog(ID_GEOLINIE_EINSTELLUNGEN, "CGlKlbDlg").only(JobSiteExpert),
    dialog(ID_ANALYSE_FILTER, "CFilterDlg"),
    state(ID_ANALYSE_DISTANZMESSUNG).toggles(),
    state(ID_ANALYSE_PUNKTANALYSE).toggles(),
    dialog(ID_OPTIONEN_SPRACHE, "CSpracheDlg"),
    dialog(ID_OPTIONEN_EINHEITEN, "CEinheitenDlg"),
    dialog(ID_OPTIONEN_PFADE, "CRegDirDlg"),
    // Keys (F1 to F4 and the expert key; F1 and F4 are the form buttons 1527 and 1529 below).
    state(ID_ZOOM_IN).afterPressing(ID_ZOOM_OUT),
    state(ID_ZOOM_OUT),
    dialogOrState(IDC_TEST_FREI),
    // Form buttons.
    dialog(IDC_FENSTER_TYP_BTN, "FensterTypAuswahlDlg"),
    dialog(IDC_SCHICHTEN_AUSWAHL_BTN, "CAuswahlDlg").only(JobSiteExpert),
    dialog(IDC_SPEICHERN_BTN, "QFileDialog").only(JobSiteExpert), // the folder browser
    state(IDC_MENU_AUS_BTN).toggles(),
    // The capture needs Online and a job site; with a meter sending it asks for the point's kind.
    dialog(IDC_MESSPUNKT_BTN, "CPositionserfassungDlg").only(JobSiteExpert),
    dialog(IDC_VORGABEN_BTN, "CArbeitsvorgabenDlg"),
    // Recording switches Online on as well; stopping it leaves Online on.
    state(IDC_START_BTN).undoneBy({IDC_START_BTN, IDC_ONLINE_BTN}).only(JobSiteExpert),
    state(IDC_ONLINE_BTN).toggles(),
    dialog(IDC_WARNUNG_ICON, "CFehlertextDlg"),
    dialog(IDC_FEHLER_ICON, "CFehlertextDlg"),
    dialog(IDC_AENDERN_LINKS), // the legend dialog of the window's type
    dialog(IDC_AENDERN_RECHTS),
    state(IDC_ZOOM_CHECK_LINKS).toggles(),
    state(IDC_ZOOM_CHECK_RECHTS).toggles(),
    // Commands the program sends itself.
    dialog(IDC_AUTO_RESTART, "CAutoRestartDlg"),
    state(IDC_BILDROTATION), // the compass's delayed turn
};

/** Everything a command may change that a user would notice, as one text. */
QString programState(const CDorvView& view, const CMainFrame& frame)
{
    const SharedRuntimeState& rt = sharedRuntime();
    const GlobalDataBlock& g = globalData();
    QStringList parts;
    for (int v : {rt.MouseTool.load(), rt.BarsShown.load(), rt.ExpertMode.load(), rt.TestMode.load(),
                  rt.Online.load(), rt.Recording.load(), rt.ActiveWindow.load()})
        parts << QString::number(v);
    for (int slot :
         {ProjectSettings::SplitScreen, ProjectSettings::ZoomSynchron, ProjectSettings::CurrentLayer})
        parts << QString::number(g.SettingSlots.intAt(slot));
    parts << g.SiteFolder << g.SectionName << QString::number(g.LayerCount);
    {
        std::lock_guard lock(g.RecordStore.Lock);
        parts << QString::number(g.RecordStore.Records.GetCount());
    }
    for (int w = 0; w < 2; ++w) {
        const GraphicWindowState& ws = windowState(w);
        parts << QString::number(ws.WindowType) << QString::number(ws.HistogramKind)
              << QString::number(ws.View.ZoomValue, 'g', 17) << QString::number(ws.View.Rotation, 'g', 17)
              << QString::number(ws.View.CentreLongitude, 'g', 17)
              << QString::number(ws.View.CentreLatitude, 'g', 17);
    }
    for (int v : {view.Filter.FilterActive, view.PointAnalysis.Active, view.Section.SectionValid,
                  view.ShowStationNames, view.GeolineMoveMode, view.GeolineRotateMode, view.MapDragMode,
                  view.MapRotateMode, view.MapMoveMode, view.MapOriginMode, view.MapBelowData,
                  view.ImportedMapPending})
        parts << QString::number(v);
    for (int id : {IDC_ZOOM_CHECK_LINKS, IDC_ZOOM_CHECK_RECHTS})
        if (const auto* b = qobject_cast<const QAbstractButton*>(view.control(id)))
            parts << QString::number(b->isChecked());
    parts << QString::number(frame.isVisible()) << QString::number(frame.keptMenu()->isVisible())
          << QString::number(frame.toolBar()->isVisible());
    // A printout: the file the application's printer wrote (it prints into PDF files here).
    if (CDorvApp* app = CDorvApp::instance()) {
        const QFileInfo printed(app->Printer().outputFileName());
        parts << QString::number(printed.size())
              << QString::number(printed.lastModified().toMSecsSinceEpoch());
    }
    return parts.join(QLatin1Char('|'));
}

/** Closes every modal dialog that comes up, Cancel-like, unless an action for its class is set. */
class ModalCloser
{
public:
    ModalCloser()
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] { look(); });
        mTimer.start(15);
    }

    //! What to do with the next dialogs of a class instead of cancelling them.
    std::map<QString, std::function<void(QWidget*)>> actions;
    //! Classes of the dialogs seen since the last `clear()`.
    QStringList seen;
    void clear() { seen.clear(); }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == mHandled)
            return;
        mHandled = modal;
        const QString cls = QString::fromLatin1(modal->metaObject()->className());
        seen << cls;
        const QPointer<QWidget> guard(modal);
        // Act after this tick, so the dialog has finished showing itself.
        QTimer::singleShot(0, modal, [this, guard, cls] {
            if (!guard)
                return;
            if (const auto it = actions.find(cls); it != actions.end()) {
                it->second(guard);
                return;
            }
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->reject();
            else
                guard->close();
        });
    }

    QTimer mTimer;
    QPointer<QWidget> mHandled;
};

/** The places a user reaches a command through, in the real frame and view. */
struct Places
{
    QList<QAction*> actions; //!< menu item, toolbar button, key; hidden ones are left out
    QWidget* control = nullptr;
};

//! Form controls the user presses (the other command buttons of the form are hidden command numbers).
const std::set<int> kFormControls = {
    IDC_FENSTER_TYP_BTN,  IDC_SCHICHTEN_AUSWAHL_BTN, IDC_SPEICHERN_BTN, IDC_MENU_AUS_BTN,
    IDC_MESSPUNKT_BTN,    IDC_VORGABEN_BTN,          IDC_START_BTN,     IDC_ONLINE_BTN,
    IDC_WARNUNG_ICON,     IDC_FEHLER_ICON,           IDC_AENDERN_LINKS, IDC_AENDERN_RECHTS,
    IDC_ZOOM_CHECK_LINKS, IDC_ZOOM_CHECK_RECHTS};

class LiveCommandsTest : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<ModalCloser> closer;
    std::unique_ptr<CDorvApp> app;

    void SetUp() override
    {
        prepareJobSite();
        closer = std::make_unique<ModalCloser>();
        app = std::make_unique<CDorvApp>(QStringList{QStringLiteral("Dorv")});
        ASSERT_TRUE(app->InitInstance());
        frame()->resize(1280, 860);
        frame()->show();
        // The start-up asks for a project; the first walk runs without one.
        ASSERT_TRUE(waitUntil([this] { return closer->seen.contains(QStringLiteral("CLadenDlg")); }, 10000))
            << "the start-up did not ask for a project";
        ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        ASSERT_TRUE(globalData().SiteFolder.isEmpty());
    }
    void TearDown() override
    {
        if (app && frame() && frame()->isVisible())
            frame()->close();
        app.reset();
        closer.reset();
    }

    CMainFrame* frame() const { return app->mainFrame(); }
    CDorvView* view() const { return frame()->view(); }

    /** A job site "Baustelle" with one section holding records, on disk only. */
    void prepareJobSite()
    {
        SetupDataFolders({});
        GlobalDataBlock& g = globalData();
        ResetProjectDefaults(g, projectCommandHooks());
        g.SiteFolder = ReadProjectFolder() + QStringLiteral("Baustelle");
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.LayerCount = 3;
        g.Layers[1].Name = QStringLiteral("Planum");
        g.Layers[2].Name = QStringLiteral("Deckschicht");
        {
            std::lock_guard lock(g.RecordStore.Lock);
            g.RecordStore.Records.RemoveAll();
            for (int i = 0; i < 40; ++i) {
                RecordListEntry e{};
                e.Record.Time = 20240501120000LL + i;
                // Around the windows' first centre, so that the records lie inside them.
                e.Record.Latitude = 52.0 + i * 2e-6;
                e.Record.Longitude = 12.0 + (i % 4) * 2e-6;
                e.Record.Schicht = 1;
                e.Record.Bandagenbreite = 2130;
                g.RecordStore.Records.AddTail(e);
            }
        }
        EnsureDataTree(g.SiteFolder);
        ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
        // One geoline in geographic coordinates along the records, so its edit commands have work.
        QFile line(g.SiteFolder + QStringLiteral("/PlaningData/Lines/Achse.hgl"));
        ASSERT_TRUE(line.open(QIODevice::WriteOnly));
        line.write("1 12.0 52.0 100.0\r\n2 12.00002 52.00004 100.2\r\n3 12.00004 52.00008 100.4\r\n");
        line.close();
        // A background map of the job site, so that its edit modes have a map to work on.
        ASSERT_TRUE(
            bitmaptest::writeFile(siteMap() + QStringLiteral(".hlk"),
                                  bitmaptest::makeBmp(16, 16, 24, {}, [](int, int) { return 0x336699u; })));
        MapGeoreference plan;
        plan.BaseLatitude = 52.0;
        plan.BaseLongitude = 12.0;
        ASSERT_TRUE(WriteMapHeader(siteMap(), plan));
        {
            std::lock_guard lock(g.RecordStore.Lock);
            g.RecordStore.Records.RemoveAll();
        }
        g.SiteFolder.clear();
        g.SectionName.clear();
    }

    static QString siteMap() { return globalData().SiteFolder + QStringLiteral("/PlaningData/Maps/Plan"); }

    /** Opens the job site through the open command and its dialog, then switches expert mode on by key. */
    void openJobSiteAsExpert()
    {
        closer->actions[QStringLiteral("CLadenDlg")] = [](QWidget* w) {
            auto* d = static_cast<CLadenDlg*>(w);
            d->siteList()->setCurrentRow(d->SiteNames.indexOf(QStringLiteral("Baustelle")));
            d->sectionList()->setCurrentRow(0);
            d->loadButton()->click();
        };
        frame()->toolbarAction(ID_FILE_OPEN)->trigger();
        closer->actions.erase(QStringLiteral("CLadenDlg"));
        ASSERT_TRUE(globalData().SiteFolder.endsWith(QStringLiteral("Baustelle")));
        // The job site's maps, as the planning data's load lists them.
        if (view()->Maps->count() == 0)
            view()->Hooks.ReplaceMapList({siteMap()});
        switchExpertMode();
        ASSERT_EQ(sharedRuntime().ExpertMode.load(), 1);
        view()->UpdateCommandStates();
    }

    void switchExpertMode()
    {
        closer->actions[QStringLiteral("CPasswortDlg")] = [](QWidget* w) {
            auto* d = static_cast<CPasswortDlg*>(w);
            d->passwordField()->setText(QStringLiteral("8TulRoxbed"));
            d->OnOK();
        };
        frame()->accelerator(IDC_TEST_FREI)->trigger();
        waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
        closer->actions.erase(QStringLiteral("CPasswortDlg"));
    }

    Places placesOf(int command) const
    {
        Places p;
        // A hidden action is disabled by Qt itself; the user reaches the command elsewhere or not at all.
        for (QAction* a :
             {frame()->toolbarAction(command), frame()->menuAction(command), frame()->accelerator(command)})
            if (a && a->isVisible())
                p.actions << a;
        if (kFormControls.count(command))
            p.control = view()->control(command);
        return p;
    }

    /** Presses a command where the user would: its first place, or the program's own dispatch. */
    void press(int command, const Places& places)
    {
        if (!places.actions.isEmpty() && places.actions.first()->isEnabled()) {
            places.actions.first()->trigger();
        } else if (auto* b = qobject_cast<QAbstractButton*>(places.control)) {
            b->click();
        } else if (places.control) {
            const QPointF at(places.control->width() / 2.0, places.control->height() / 2.0);
            QMouseEvent release(QEvent::MouseButtonRelease, at, places.control->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(places.control, &release);
        } else {
            view()->OnCommand(command);
        }
        // Commands that post further commands finish on the next turns of the event loop.
        QTest::qWait(30);
        waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
    }

    bool enabledAt(int command, const Places& places) const
    {
        if (!places.actions.isEmpty() || places.control) {
            bool enabled = false;
            for (QAction* a : places.actions)
                enabled = enabled || a->isEnabled();
            if (places.control)
                enabled = enabled || places.control->isEnabled();
            return enabled;
        }
        return CommandEnabled(command, view()->commandInputs());
    }

    /** Walks every probed command in one situation; returns the commands found live. */
    std::set<int> walk(Situation situation)
    {
        std::set<int> live;
        for (const Probe& probe : kProbes) {
            if (probe.command == ID_APP_EXIT)
                continue;
            SCOPED_TRACE(testing::Message() << "command " << probe.command << " in situation " << situation);
            view()->UpdateCommandStates();
            const Places places = placesOf(probe.command);
            // Every place of a command agrees.
            for (QAction* a : places.actions)
                EXPECT_EQ(a->isEnabled(), places.actions.first()->isEnabled()) << "places disagree";
            if (!enabledAt(probe.command, places))
                continue;
            live.insert(probe.command);
            EXPECT_NE(probe.expect, Expect::Never) << "a command without a handler by design is enabled";
            EXPECT_NE(probe.expect, Expect::Unknown)
                << "enabled, but nobody has said what it does: fill its row in kProbes";
            if (probe.expect == Expect::Never || probe.expect == Expect::Unknown)
                continue;
            EXPECT_TRUE(probe.situations & situation) << "enabled where it is expected to be disabled";
            EXPECT_TRUE(view()->HasCommandHandler(probe.command))
                << "enabled without a handler the program installed";

            if (probe.after != 0) {
                press(probe.after, placesOf(probe.after));
                view()->UpdateCommandStates();
            }
            const QString before = programState(*view(), *frame());
            closer->clear();
            press(probe.command, places);
            const QString after = programState(*view(), *frame());
            const bool dialogSeen = !closer->seen.isEmpty();
            const bool changed = before != after;
            switch (probe.expect) {
            case Expect::Dialog:
                EXPECT_TRUE(dialogSeen) << "no dialog opened";
                if (probe.dialogClass && dialogSeen) {
                    EXPECT_EQ(closer->seen.first(), QString::fromLatin1(probe.dialogClass));
                }
                break;
            case Expect::State:
                EXPECT_TRUE(changed) << "nothing changed: " << before.toStdString();
                break;
            case Expect::DialogOrState:
                EXPECT_TRUE(dialogSeen || changed) << "no dialog opened and nothing changed";
                break;
            default:
                break;
            }
            if (!probe.undo.empty() && changed) {
                for (int c : probe.undo) {
                    view()->UpdateCommandStates();
                    press(c, placesOf(c));
                }
                EXPECT_EQ(programState(*view(), *frame()), before) << "it was not put back";
            }
        }
        return live;
    }
};

} // namespace

TEST_F(LiveCommandsTest, EveryReachableCommandIsDisabledOrDoesSomething)
{
    // Every command a user can reach has a row.
    std::set<int> probed;
    for (const Probe& p : kProbes)
        EXPECT_TRUE(probed.insert(p.command).second) << "two rows for " << p.command;
    std::set<int> reachable(ToolbarCommands.begin(), ToolbarCommands.end());
    for (const MenuPopup& popup : MainMenuLayout())
        for (int c : popup.items)
            if (c != 0 && c != ID_MENU_PLACEHOLDER)
                reachable.insert(c);
    for (int c : {IDC_MESSPUNKT_BTN, IDC_TEST_FREI, ID_ZOOM_IN, ID_ZOOM_OUT, IDC_START_BTN})
        reachable.insert(c);
    for (int c = IDC_FENSTER_TYP_BTN; c <= IDC_ONLINE_BTN; ++c)
        reachable.insert(c);
    for (int c : reachable)
        EXPECT_TRUE(probed.count(c)) << "no row for the reachable command " << c;

    const std::set<int> liveWithout = walk(NoJobSite);
    openJobSiteAsExpert();
    const std::set<int> liveWith = walk(JobSiteExpert);

    // What the shell builds itself is live; a few commands are checked to be live in each situation.
    for (int c : {ID_EDIT_FERNGLAS, ID_ANALYSE_FILTER, ID_OPTIONEN_SPRACHE, IDC_ONLINE_BTN, IDC_MENU_AUS_BTN,
                  IDC_AUTO_RESTART, ID_OPTIONEN_PFADE, ID_DATEI_IMPORT, IDC_AENDERN_LINKS, ID_STATION_EINBLENDEN,
                  ID_GEOLINIEN_IMPORT})
        EXPECT_TRUE(liveWithout.count(c)) << c;
    for (int c :
         {ID_PROJEKT_SCHICHTBEARBEITEN, ID_EXTRA, IDC_START_BTN, IDC_SCHICHTEN_AUSWAHL_BTN, ID_TEST_MODUS,
          ID_PRINT_WINDOW, ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW,
          ID_DATEI_NEUERABSCHNITT, ID_ENDLOSSCHLEIFE, ID_PUNKTE_LOESCHEN, ID_PROJEKT_KOORDINATENSYSTEM,
          ID_PROJEKT_GRUNDEINSTELLUNGEN, IDC_SPEICHERN_BTN, IDC_AENDERN_LINKS, IDC_AENDERN_RECHTS,
          ID_PROJEKT_MESSPUNKTE})
        EXPECT_TRUE(liveWith.count(c)) << c;
    // The geoline commands with the job site's geoline.
    for (int c : {ID_PROJEKT_GEOLINIEN, ID_GEOLINIE_KALIBRIEREN, ID_GEOLINIE_DREHEN, ID_GEOLINIE_EINSTELLUNGEN})
        EXPECT_TRUE(liveWith.count(c)) << c;
    // The window type dialogs and the histograms' area boxes, with and without a job site.
    for (int c : {ID_ANSICHT_FENSTER_EINSTELLUNGEN, IDC_FENSTER_TYP_BTN, IDC_ZOOM_CHECK_LINKS,
                  IDC_ZOOM_CHECK_RECHTS}) {
        EXPECT_TRUE(liveWithout.count(c)) << c;
        EXPECT_TRUE(liveWith.count(c)) << c;
    }
    // The map windows' zoom commands and keys and the compass's turn, with and without a job site.
    for (int c : {ID_ANSICHT_ZOOM_PLUS, ID_ANSICHT_ZOOM_MINUS, ID_ZOOM_ANPASSEN, ID_ANSICHT_ZOOM_GESAMTANSICHT,
                  ID_ANSICHT_ZOOM_SYNCHRON, ID_ZOOM_IN, ID_ZOOM_OUT, IDC_BILDROTATION}) {
        EXPECT_TRUE(liveWithout.count(c)) << c;
        EXPECT_TRUE(liveWith.count(c)) << c;
    }

    // The map layer switch and the map import, with and without a job site.
    for (int c : {ID_DATEI_BITMAP_LAYER, ID_BITMAP_IMPORT}) {
        EXPECT_TRUE(liveWithout.count(c)) << c;
        EXPECT_TRUE(liveWith.count(c)) << c;
    }
    // The map edit modes need a listed map: the job site has one.
    for (int c : {ID_BITMAP_UHRSPRUNGSPUNKT, ID_BITMAP_VERSCHIEBEN, ID_BITMAP_ZIEHEN, ID_BITMAP_DREHEN}) {
        EXPECT_FALSE(liveWithout.count(c)) << c;
        EXPECT_TRUE(liveWith.count(c)) << c;
    }

    // Exit closes the main window.
    view()->UpdateCommandStates();
    ASSERT_TRUE(frame()->menuAction(ID_APP_EXIT)->isEnabled());
    frame()->menuAction(ID_APP_EXIT)->trigger();
    EXPECT_TRUE(waitUntil([this] { return !frame()->isVisible(); }, 5000));
}
