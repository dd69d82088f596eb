/*
 * Builds the main window's toolbar, status bar, menu and shortcuts around integer command ids, and
 * keeps their texts and states current. Each action or button that stands for a command carries
 * the id as a dynamic property, and a triggered action passes it to the view's OnCommand. Menu
 * items start without text: TranslateMenu fills them in and settles once which entries a
 * restricted driver loses. UpdateCommandStates then applies one set of rules to toolbar, menu and
 * shortcuts, while the event filter turns hovering over a toolbar button into tooltips and status
 * prompts.
 */
#include "app/MainFrm.h"

#include "app/CommandIcons.h"
#include "app/CommandIds.h"
#include "app/CommandTexts.h"
#include "app/DorvDoc.h"
#include "app/DorvView.h"
#include "app/PlainTexts.h"
#include "app/SiteCommands.h"
#include "platform/DorvHome.h"
#include "platform/Registry.h"
#include "texts/TextTable.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QCloseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace Cmd;

namespace {
constexpr const char* kCommandProperty = "command";

// Yields 0 for a null object or one without the property, so 0 means "no command" to the callers.
int commandOf(const QObject* o)
{
    return o ? o->property(kCommandProperty).toInt() : 0;
}
} // namespace

CMainFrame::CMainFrame(CDorvApp* app, QWidget* parent) : QMainWindow(parent), mApp(app)
{
    setWindowTitle(QStringLiteral("Dorv"));
    UserNameSource = [] { return platform::userName(); };
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::OnCreate()
{
    // The bars and the menu come before the view because ShowMenu, ShowBars and TranslateMenu use
    // their pointers unchecked, and these have to be set once the view starts its initial update.
    createToolBar();
    createStatusBar();
    createMenu();
    createAccelerators();

    mDoc = new CDorvDoc(this);
    // Until this assignment mView is null, and the triggered handlers drop their commands.
    mView = new CDorvView(mApp, mDoc, this);
    setCentralWidget(mView);
    mView->OnInitialUpdate();
    return true;
}

void CMainFrame::createToolBar()
{
    mToolBar = new QToolBar(this);
    mToolBar->setObjectName(QStringLiteral("Symbolleiste"));
    mToolBar->setIconSize(QSize(16, 16));
    mToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, mToolBar);
    for (int command : ToolbarCommands) {
        QAction* a = mToolBar->addAction(CommandIcon(command), QString());
        a->setProperty(kCommandProperty, command);
        a->setData(command);
        connect(a, &QAction::triggered, this, [this, command] {
            if (mView)
                mView->OnCommand(command);
        });
        mToolbarActions.insert(command, a);
        // The button is a separate object from its action. It needs its own copy of the command id
        // because the event filter is handed the button, not the action.
        if (QWidget* button = mToolBar->widgetForAction(a)) {
            button->setProperty(kCommandProperty, command);
            button->setObjectName(QStringLiteral("tool%1").arg(command));
            button->installEventFilter(this);
        }
    }
}

void CMainFrame::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("Statusleiste"));
    // Key-state panes: the platform offers no portable query of the lock keys, so they stay empty.
    for (const char* name : {"CapsLock", "NumLock", "ScrollLock"}) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString::fromLatin1(name));
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setMinimumWidth(36);
        bar->addPermanentWidget(pane);
    }
    // An empty text means that the last message was cleared, for instance after an item's status
    // tip, so the idle prompt is put back.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            ShowIdlePrompt();
    });
}

void CMainFrame::createMenu()
{
    mMenuBar = new QMenuBar(this);
    mMenuBar->setObjectName(QStringLiteral("Hauptmenue"));
    const auto& layout = MainMenuLayout();
    for (std::size_t pos = 0; pos < layout.size(); ++pos) {
        QMenu* menu = mMenuBar->addMenu(QString());
        menu->setObjectName(QStringLiteral("menu%1").arg(pos));
        // The array has eight slots, so the layout may hold at most eight pop-ups.
        mPopups[pos] = menu;
        for (int command : layout[pos].items) {
            // A 0 in the layout stands for a separator. It gets no command property and so cannot
            // be mistaken for a command later.
            if (command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString());
            a->setProperty(kCommandProperty, command);
            a->setData(command);
            connect(a, &QAction::triggered, this, [this, command] {
                if (mView)
                    mView->OnCommand(command);
            });
        }
        // States are renewed just before the pop-up appears, so the user sees the rules applied to
        // the view's present state. qOverload<>() selects the variant without arguments.
        connect(menu, &QMenu::aboutToShow, this, qOverload<>(&CMainFrame::UpdateCommandStates));
        connect(menu, &QMenu::aboutToHide, this, &CMainFrame::ShowIdlePrompt);
    }
    setMenuBar(mMenuBar);
    // The window starts without a menu; the bars' state attaches it.
    mMenuBar->setVisible(false);
}

void CMainFrame::createAccelerators()
{
    // X servers take Ctrl+Alt+F1..F12 for switching consoles, so expert mode answers to Ctrl+Shift+F12 too.
    const std::array<std::pair<QList<QKeySequence>, int>, 5> keys = {{
        {{QKeySequence(Qt::Key_F1)}, IDC_MESSPUNKT_BTN},
        {{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)},
         IDC_TEST_FREI},
        {{QKeySequence(Qt::Key_F2)}, ID_ZOOM_IN},
        {{QKeySequence(Qt::Key_F3)}, ID_ZOOM_OUT},
        {{QKeySequence(Qt::Key_F4)}, IDC_START_BTN},
    }};
    for (const auto& [key, command] : keys) {
        auto* a = new QAction(this);
        a->setShortcuts(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setProperty(kCommandProperty, command);
        // The init-capture makes a real copy of the id; a structured binding cannot be captured by
        // name in C++17.
        connect(a, &QAction::triggered, this, [this, command = command] {
            if (mView)
                mView->OnCommand(command);
        });
        // The action sits in no menu or toolbar, so its shortcuts work only once it is added to
        // the window itself.
        addAction(a);
        mAccelerators.insert(command, a);
    }
}

void CMainFrame::ShowToolbarButton(int command, bool show)
{
    // A command without a toolbar button is ignored. The setting lasts until a state update whose
    // rule for this command supplies a visibility of its own.
    if (QAction* a = toolbarAction(command))
        a->setVisible(show);
}

void CMainFrame::ShowMenu(bool show)
{
    mMenuBar->setVisible(show);
}

void CMainFrame::ShowBars(bool show)
{
    mToolBar->setVisible(show);
    statusBar()->setVisible(show);
}

void CMainFrame::TranslateMenu(bool reattach)
{
    if (mFirstTranslation) {
        const uint32_t hide = platform::RegReadDword(QString::fromLatin1(HideMenuForDriverPath), 1);
        mDriverRestricted = DriverRestriction(hide, UserNameSource ? UserNameSource() : QString());
        // The removal has to come before the captions are set, since those are matched to the
        // pop-ups by position. The menu object stays in mPopups, but menuAction walks the bar and
        // no longer finds its items.
        if (mDriverRestricted)
            mMenuBar->removeAction(mPopups[PlanningMenuPosition]->menuAction());
        mFirstTranslation = false;
    }
    const std::vector<int> entries = MenuCaptionEntries(mDriverRestricted);
    const QList<QAction*> top = mMenuBar->actions();
    // Stops at the shorter of the two lists, so surplus pop-ups keep their titles and surplus
    // entries go unused.
    for (qsizetype pos = 0; pos < top.size() && pos < static_cast<qsizetype>(entries.size()); ++pos)
        top[pos]->setText(appTexts().current(entries[static_cast<std::size_t>(pos)]));
    for (int command : MenuTranslationOrder())
        TranslateMenuItem(command);
    if (reattach)
        ShowMenu(true);
    // The idle prompt is itself a translated text and has to be fetched again.
    ShowIdlePrompt();
}

QAction* CMainFrame::menuAction(int command) const
{
    for (QAction* top : mMenuBar->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (!a->isSeparator() || command == ID_MENU_PLACEHOLDER)
                    if (commandOf(a) == command)
                        return a;
    return nullptr;
}

void CMainFrame::TranslateMenuItem(int command)
{
    QAction* a = menuAction(command);
    if (!a)
        return; // not in the menu (or in a removed pop-up): nothing to set
    // After the first pass these two items are gone, so later translations already return at the
    // null check above. A toolbar button with the same command has its own action and is
    // unaffected.
    if (mDriverRestricted && (command == ID_OPTIONEN_PFADE || command == ID_DATEI_EXPORT)) {
        for (QAction* top : mMenuBar->actions())
            if (QMenu* menu = top->menu())
                menu->removeAction(a);
        // Deletion waits for the event loop, so the action stays valid for code still running on
        // it.
        a->deleteLater();
        return;
    }
    if (command == ID_MENU_PLACEHOLDER) {
        a->setSeparator(true);
        return;
    }
    const int k = CommandTextIndex(command);
    if (k < 0)
        return;
    a->setText(SplitCommandText(k, CommandTextPart::Tip));
    // The menu sends the item's status tip to the window after every hover, so the prompt goes there: a
    // prompt put into the status bar on the hover itself would be overwritten at once.
    a->setStatusTip(SplitCommandText(k, CommandTextPart::Prompt));
}

QString CMainFrame::GetMessageString(int command) const
{
    return CommandPrompt(command);
}

QString CMainFrame::OnToolTipNeedText(int command)
{
    mTipText = CommandTip(command);
    return mTipText;
}

void CMainFrame::UpdateCommandStates()
{
    if (mView)
        mView->UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates(const CommandInputs& in)
{
    // Enabling applies to each action passed in, but a missing checked value leaves the check mark
    // as it was. Visibility is honoured for toolbar buttons only, so a menu item whose rule hides
    // it stays listed and can merely be greyed out.
    auto apply = [&in](QAction* a, int command, bool toolbar) {
        const CommandUiState s = CommandUpdate(command, in);
        a->setEnabled(CommandEnabled(command, in));
        if (s.checked) {
            a->setCheckable(true);
            a->setChecked(*s.checked);
        }
        if (toolbar && s.visible)
            a->setVisible(*s.visible);
    };
    for (auto it = mToolbarActions.cbegin(); it != mToolbarActions.cend(); ++it)
        apply(it.value(), it.key(), true);
    for (QAction* top : mMenuBar->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    apply(a, commandOf(a), false);
    // Shortcuts have no look to update. Disabling the action is enough to stop its keys,
    // independently of whether the matching toolbar button is visible.
    for (auto it = mAccelerators.cbegin(); it != mAccelerators.cend(); ++it)
        it.value()->setEnabled(CommandEnabled(it.key(), in));
}

void CMainFrame::SetStatusPrompt(const QString& text)
{
    if (text.isEmpty())
        ShowIdlePrompt();
    else
        statusBar()->showMessage(text);
}

void CMainFrame::ShowIdlePrompt()
{
    // The message is shown without a timeout and stays until another replaces it or it is cleared.
    const QString idle = GetMessageString(AFX_IDS_IDLEMESSAGE);
    if (!idle.isEmpty())
        statusBar()->showMessage(idle);
    else
        statusBar()->clearMessage();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    const int command = commandOf(watched);
    if (command != 0) {
        switch (event->type()) {
        case QEvent::ToolTip: {
            const QString tip = OnToolTipNeedText(command);
            // Hiding removes a tip that may still be showing from the neighbouring button.
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), TipShownAsWritten(tip),
                                   qobject_cast<QWidget*>(watched));
            // Reporting the event as handled keeps Qt from showing its own tooltip on top of this
            // one.
            return true;
        }
        // Enter and Leave go on to the base class after the prompt changes, so the button still
        // gets them.
        case QEvent::Enter:
            SetStatusPrompt(GetMessageString(command));
            break;
        case QEvent::Leave:
            ShowIdlePrompt();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A job-site copy runs in this window's loop: closing now would stop it half made.
    if (SiteCopyRunning()) {
        // The request is dropped rather than postponed: the view keeps running, and the user has
        // to close the window again after the copy.
        event->ignore();
        return;
    }
    if (mView)
        mView->OnDestroy();
    QMainWindow::closeEvent(event);
}

QMenu* CMainFrame::createPopupMenu()
{
    // The window's own menu would offer one nameless item that hides the toolbar alone, out of step with
    // the menu button and the state the update rules read.
    return nullptr;
}
