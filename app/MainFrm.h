#pragma once

#include "app/CommandRouting.h"

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>

class CDorvApp;
class CDorvDoc;
class CDorvView;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;

/** \brief The main window: the main view, the toolbar of 27 buttons, the status bar and the kept menu.
 *
 * Menu captions, menu items, tooltips and status prompts come from the
 * current texts; the menu is attached only while the bars are shown. Every
 * menu item, toolbar button and accelerator sends its command to the view.
 * GUI thread only.
 */
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(CDorvApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    /** \brief Creates the bars, the menu and the view; false when the window cannot be built. */
    bool OnCreate();

    CDorvApp* app() const { return mApp; }
    CDorvView* view() const { return mView; }
    CDorvDoc* document() const { return mDoc; }

    /** \brief Shows or hides one toolbar button. */
    void ShowToolbarButton(int command, bool show);
    /** \brief Attaches the kept menu to the window, or takes the menu bar away (the menu is kept). */
    void ShowMenu(bool show);
    /** \brief Shows or hides the toolbar and the status bar together. */
    void ShowBars(bool show);
    /** \brief Retitles the menu from the current texts; attaches it when `reattach` is true.
     *
     * The first call decides the driver restriction, which then holds for the run.
     */
    void TranslateMenu(bool reattach);
    /** \brief Sets one item of the kept menu from its command text (or removes or separates it). */
    void TranslateMenuItem(int command);
    /** \brief The status-bar prompt of a command. */
    QString GetMessageString(int command) const;
    /** \brief The tooltip of a toolbar button (kept in the frame's tip text); empty when it has none. */
    QString OnToolTipNeedText(int command);

    /** \brief Renews every command's visible, enabled and checked state from the view's state now. */
    void UpdateCommandStates();
    /** \brief Applies the update rules to the given state. */
    void UpdateCommandStates(const CommandInputs& in);

    /** \brief Shows a prompt in the message pane until the next one. */
    void SetStatusPrompt(const QString& text);
    /** \brief Shows the idle prompt in the message pane. */
    void ShowIdlePrompt();

    QToolBar* toolBar() const { return mToolBar; }
    QMenuBar* keptMenu() const { return mMenuBar; }
    QMenu* popup(int position) const { return mPopups[static_cast<std::size_t>(position)]; }
    QAction* toolbarAction(int command) const { return mToolbarActions.value(command, nullptr); }
    /** \brief The item of a command in the menu as it stands now, or nullptr. */
    QAction* menuAction(int command) const;
    QAction* accelerator(int command) const { return mAccelerators.value(command, nullptr); }
    bool driverRestricted() const { return mDriverRestricted; }
    QString tipText() const { return mTipText; }

    /** \brief Where the login name comes from for the driver restriction (the system by default). */
    std::function<QString()> UserNameSource;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    //! Closing the main window shuts the program down (the view stops its threads first).
    void closeEvent(QCloseEvent* event) override;
    //! No menu on a right click on the bars: the toolbar comes and goes with the status bar and the menu.
    QMenu* createPopupMenu() override;

private:
    void createToolBar();
    void createStatusBar();
    void createMenu();
    void createAccelerators();

    CDorvApp* mApp;
    CDorvDoc* mDoc = nullptr;
    CDorvView* mView = nullptr;
    QMenuBar* mMenuBar = nullptr;
    std::array<QMenu*, 8> mPopups{};
    QToolBar* mToolBar = nullptr;
    QHash<int, QAction*> mToolbarActions;
    QHash<int, QAction*> mAccelerators;
    QString mTipText;
    bool mDriverRestricted = false;
    bool mFirstTranslation = true;
};
