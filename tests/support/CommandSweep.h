#pragma once

// Helpers of the tests that use the program as a careless driver would: every
// command of the menu bar and the toolbar, every dialog answered by itself,
// and the fingers' gestures on a map window.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace sweep {

inline int commandOf(const QAction* a)
{
    bool ok = false;
    const int c = a->data().toInt(&ok);
    return ok ? c : 0;
}

inline void collect(const QList<QAction*>& from, std::vector<QAction*>& into)
{
    for (QAction* a : from) {
        if (QMenu* m = a->menu())
            collect(m->actions(), into);
        else if (!a->isSeparator() && commandOf(a) != 0)
            into.push_back(a);
    }
}

/** The commands of a menu bar, then those of a toolbar, in their order. */
inline std::vector<QAction*> frameCommands(const QWidget* menuBar, const QWidget* toolBar)
{
    std::vector<QAction*> out;
    collect(menuBar->actions(), out);
    collect(toolBar->actions(), out);
    return out;
}

/** Counts one more look at dialog `w` and returns the count (kept on the dialog, so it dies with it). */
inline int countLook(QWidget* w)
{
    const int tries = w->property("sweepTries").toInt() + 1;
    w->setProperty("sweepTries", tries);
    return tries;
}

/** Posts the cancelling of dialog `w` (looked at `tries` times); one that will not close is hidden. */
inline void postCancel(QWidget* w, int tries)
{
    const char* how = tries > 6 ? "hide" : qobject_cast<QDialog*>(w) ? "reject" : "close";
    QMetaObject::invokeMethod(w, how, Qt::QueuedConnection);
}

/** Calls `each(action, command)` for every command of a menu bar and a toolbar, in order, that is enabled
 * once `update` has brought the command states up to date; `leftOut` are passed over. */
template <typename Update, typename Each>
void forEachEnabledCommand(const QWidget* menuBar, const QWidget* toolBar, const std::set<int>& leftOut,
                           Update update, Each each)
{
    for (QAction* a : frameCommands(menuBar, toolBar)) {
        const int command = commandOf(a);
        if (leftOut.count(command))
            continue;
        update();
        if (!a->isEnabled())
            continue;
        SCOPED_TRACE(testing::Message() << "command " << command << " \"" << a->text().toStdString() << "\"");
        each(a, command);
    }
}

/** Answers every modal dialog and closes every popup that comes up, as often as they come: with the
 * dialog's default button ("Enter on everything"), or by cancelling it. A dialog that is still up after
 * its default button was pressed (a file dialog without a name, a check that refused) is cancelled. The
 * answers are posted: a dialog's answer may bring up the next dialog, which this timer must answer too.
 */
class Dismisser
{
public:
    explicit Dismisser(bool pressDefault) : mPressDefault(pressDefault)
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] { tick(); });
        mTimer.start(15);
    }
    int answered = 0;

    //! A new command: its dialogs get default answers again.
    void nextCommand() { mDefaults = 0; }

private:
    void tick()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Counted per dialog: a dialog that refuses its default answer with a message comes back after it.
        const int tries = countLook(w);
        // A command that keeps asking (a name refused again and again) is cancelled after a few answers.
        if (tries == 1 && mPressDefault && mDefaults < 8) {
            ++answered;
            ++mDefaults;
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->defaultButton()) {
                QMetaObject::invokeMethod(box->defaultButton(), "click", Qt::QueuedConnection);
                return;
            }
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                    return;
                }
            QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
            return;
        }
        if (tries > 3 || !mPressDefault || mDefaults >= 8) {
            ++answered;
            postCancel(w, tries);
        }
    }

    bool mPressDefault;
    int mDefaults = 0; //!< default answers given for the current command
    QTimer mTimer;
};

inline void drag(QWidget* canvas, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(canvas, button, Qt::NoModifier, from);
    for (int i = 1; i <= 3; ++i) {
        const QPoint p = from + (to - from) * i / 3;
        QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, button, Qt::NoModifier, to);
}

inline void wheel(QWidget* canvas, QPoint at, int delta)
{
    QWheelEvent e(QPointF(at), canvas->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &e);
}

// What a driver's fingers do on a map window: clicks, drags inside, out of and along its edge, a drag that
// does not move, a double click, the right button and the wheel.
inline void handle(QWidget* canvas)
{
    const QPoint c(canvas->width() / 2, canvas->height() / 2);
    const QPoint corner(canvas->width() - 1, canvas->height() - 1);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, c);
    drag(canvas, c, c + QPoint(120, 80));
    drag(canvas, c, QPoint(-60, -40));
    drag(canvas, QPoint(0, 0), corner);
    drag(canvas, corner, corner);
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, c);
    drag(canvas, c, c + QPoint(-30, 50), Qt::RightButton);
    wheel(canvas, c, 120);
    wheel(canvas, c, -240);
}

/** Presses every button, check box and radio button of the first dialog a command brings up, one at a time
 * (its closing buttons left out), cancels every dialog those bring up, and at last cancels the first one.
 * Each dialog class is explored once.
 */
class ButtonPresser
{
public:
    ButtonPresser()
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] { tick(); });
        mTimer.start(20);
    }
    int pressed = 0;

    //! A new command: the next dialog is explored.
    void nextCommand()
    {
        mRoot = nullptr;
        mButtons.clear();
    }

private:
    static bool closes(const QAbstractButton* b)
    {
        static const QStringList texts = {QStringLiteral("OK"),        QStringLiteral("Abbrechen"),
                                          QStringLiteral("Cancel"),    QStringLiteral("Schließen"),
                                          QStringLiteral("Close"),     QStringLiteral("Ende"),
                                          QStringLiteral("Übernehmen")};
        const auto* push = qobject_cast<const QPushButton*>(b);
        return (push && push->isDefault()) || texts.contains(b->text().remove(QLatin1Char('&')).trimmed());
    }
    static void cancel(QWidget* w) { postCancel(w, countLook(w)); }
    void tick()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Qt's own dialogs (files, printers) are not explored: only cancelled.
        const QString name = QString::fromLatin1(w->metaObject()->className());
        if (!mRoot && !mExplored.contains(name) && !name.startsWith(QLatin1Char('Q'))) {
            mRoot = w;
            mExplored << name;
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->window() == w && b->isVisible() && b->isEnabled() && !closes(b))
                    mButtons.push_back(b);
        }
        if (w != mRoot) {
            cancel(w);
            return;
        }
        while (!mButtons.empty()) {
            QPointer<QAbstractButton> b = mButtons.front();
            mButtons.erase(mButtons.begin());
            if (b && b->isVisible() && b->isEnabled()) {
                ++pressed;
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                return;
            }
        }
        cancel(w);
    }

    QPointer<QWidget> mRoot;
    std::vector<QPointer<QAbstractButton>> mButtons;
    QStringList mExplored; //!< dialog classes explored once already
    QTimer mTimer;
};

} // namespace sweep
