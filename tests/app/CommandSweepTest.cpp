// Every command of the menu bar and the toolbar, used as a careless driver
// would after opening a recorded section: each one triggered where it is
// enabled, in the normal and the expert mode, every dialog it brings up
// cancelled, or answered with its default button. The program must stay up,
// keep its window and lose no record.
#include "ChartTestSupport.h"

#include "project/ProjectFileCodec.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QWheelEvent>

#include <array>
#include <set>

using namespace charttest;
using namespace Cmd;

namespace {

// Commands that end the program or leave it running on its own, and the expert's waste bin, which deletes
// the shown records at once, as it should.
const std::set<int> kLeftOut = {ID_APP_EXIT, ID_ENDLOSSCHLEIFE, ID_PUNKTE_LOESCHEN};

int commandOf(const QAction* a)
{
    bool ok = false;
    const int c = a->data().toInt(&ok);
    return ok ? c : 0;
}

void collect(const QList<QAction*>& from, std::vector<QAction*>& into)
{
    for (QAction* a : from) {
        if (QMenu* m = a->menu())
            collect(m->actions(), into);
        else if (!a->isSeparator() && commandOf(a) != 0)
            into.push_back(a);
    }
}

// Answers every modal dialog and closes every popup that comes up, as often as they come: with the
// dialog's default button ("Enter on everything"), or by cancelling it. A dialog that is still up after
// its default button was pressed (a file dialog without a name, a check that refused) is cancelled. The
// answers are posted: a dialog's answer may bring up the next dialog, which this timer must answer too.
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
        const int tries = w->property("sweepTries").toInt() + 1;
        w->setProperty("sweepTries", tries);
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
            const char* how = tries > 6 ? "hide" : qobject_cast<QDialog*>(w) ? "reject" : "close";
            QMetaObject::invokeMethod(w, how, Qt::QueuedConnection);
        }
    }

    bool mPressDefault;
    int mDefaults = 0; //!< default answers given for the current command
    QTimer mTimer;
};

void drag(QWidget* canvas, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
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

void wheel(QWidget* canvas, QPoint at, int delta)
{
    QWheelEvent e(QPointF(at), canvas->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &e);
}

// What a driver's fingers do on a map window: clicks, drags inside, out of and along its edge, a drag that
// does not move, a double click, the right button and the wheel.
void handle(QWidget* canvas)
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

class CommandSweepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = std::make_unique<ChartFrame>();
        ASSERT_TRUE(frame->created);
        ASSERT_TRUE(frame->exposed);
    }
    void TearDown() override { frame.reset(); }

    // Triggers every enabled command of the menu bar, then of the toolbar, once each; returns the commands
    // triggered. With `records` not negative, every command must leave that many records in the list.
    std::vector<int> sweep(bool pressDefault, int records)
    {
        std::vector<QAction*> actions;
        collect(frame->frame->keptMenu()->actions(), actions);
        collect(frame->frame->toolBar()->actions(), actions);
        std::vector<int> triggered;
        Dismisser dismiss(pressDefault);
        for (QAction* a : actions) {
            const int command = commandOf(a);
            if (kLeftOut.count(command))
                continue;
            frame->frame->UpdateCommandStates();
            if (!a->isEnabled())
                continue;
            SCOPED_TRACE(testing::Message()
                         << "command " << command << " \"" << a->text().toStdString() << "\"");
            dismiss.nextCommand();
            a->trigger();
            QTest::qWait(30);
            triggered.push_back(command);
            EXPECT_TRUE(frame->frame->isVisible());
            if (records >= 0) {
                EXPECT_EQ(recordCount(), records);
            }
        }
        answered = dismiss.answered;
        return triggered;
    }

    TempHome home;
    std::unique_ptr<ChartFrame> frame;
    int answered = 0; //!< dialogs the last sweep answered
};

TEST_F(CommandSweepTest, EveryCommandWithoutAJobSiteLeavesTheProgramUp)
{
    // As the program starts when its open dialog was cancelled: no job site, no records.
    EXPECT_GT(sweep(false, 0).size(), 10u);
    sharedRuntime().ExpertMode = 1;
    EXPECT_GT(sweep(true, -1).size(), 10u);
    sharedRuntime().ExpertMode = 0;
    sharedRuntime().TestMode = 0;
}

TEST_F(CommandSweepTest, EveryCommandCancelledLeavesTheProgramAndItsRecords)
{
    ASSERT_NO_FATAL_FAILURE(frame->openRecordedSection(home));
    const int records = recordCount();
    EXPECT_GT(sweep(false, records).size(), 40u);
    EXPECT_GT(answered, 30);

    // The expert mode's commands as well (its buttons shown).
    sharedRuntime().ExpertMode = 1;
    frame->frame->UpdateCommandStates();
    ASSERT_TRUE(frame->frame->toolbarAction(ID_TEST_MODUS)->isVisible());
    const std::vector<int> expert = sweep(false, records);
    EXPECT_NE(std::find(expert.begin(), expert.end(), ID_TEST_MODUS), expert.end());
    sharedRuntime().ExpertMode = 0;
    sharedRuntime().TestMode = 0;

    // The view's own buttons (Online, Start, window type, layers, ...), each pressed twice: on and off.
    {
        Dismisser dismiss(false);
        int pressed = 0;
        for (QAbstractButton* b : frame->view()->findChildren<QAbstractButton*>()) {
            if (!b->property("controlId").isValid() || !b->isVisible() || !b->isEnabled())
                continue;
            SCOPED_TRACE(testing::Message() << "button " << b->property("controlId").toInt());
            for (int k = 0; k < 2; ++k) {
                dismiss.nextCommand();
                b->click();
                QTest::qWait(30);
                EXPECT_TRUE(frame->frame->isVisible());
                EXPECT_EQ(recordCount(), records);
            }
            ++pressed;
        }
        EXPECT_GT(pressed, 5);
    }
    EXPECT_EQ(sharedRuntime().Recording.load(), 0);
    frame->waitPainted();
    EXPECT_EQ(sharedRuntime().PaintedCount[0].load(), records);
}

TEST_F(CommandSweepTest, EveryCommandWithItsDialogsDefaultLeavesTheProgramAndTheSectionFile)
{
    ASSERT_NO_FATAL_FAILURE(frame->openRecordedSection(home));
    const QString file = ProjectFilePath(globalData());
    const int records = recordCount();
    EXPECT_GT(sweep(true, -1).size(), 40u);
    EXPECT_GT(answered, 20);
    sharedRuntime().ExpertMode = 1;
    EXPECT_GT(sweep(true, -1).size(), 20u);
    sharedRuntime().ExpertMode = 0;
    sharedRuntime().TestMode = 0;
    // Whatever the commands opened or made, the recorded section's file still holds its records.
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(file, content));
    EXPECT_GE(static_cast<int>(content.Records.size()), records);
}

TEST_F(CommandSweepTest, EveryMouseToolOnEveryWindowTypeLeavesTheProgramAndItsRecords)
{
    ASSERT_NO_FATAL_FAILURE(frame->openRecordedSection(home));
    const int records = recordCount();
    sharedRuntime().ExpertMode = 1;
    std::vector<QAction*> bar;
    collect(frame->frame->toolBar()->actions(), bar);
    const std::array<std::pair<int, int>, 3> types = {
        std::pair{WindowTypes::Passes, WindowTypes::Zsw},
        {WindowTypes::Passes, WindowTypes::SectionChart},
        {WindowTypes::Histogram, WindowTypes::CompactionDegree}};
    int tools = 0;
    for (const auto& [left, right] : types) {
        frame->chooseWindowTypes(left, right);
        Dismisser dismiss(false);
        for (QAction* a : bar) {
            frame->frame->UpdateCommandStates();
            if (!a->isCheckable() || !a->isEnabled() || !a->isVisible() || kLeftOut.count(commandOf(a)))
                continue;
            SCOPED_TRACE(testing::Message() << "types " << left << "/" << right << ", tool " << commandOf(a));
            dismiss.nextCommand();
            if (!a->isChecked())
                a->trigger();
            ++tools;
            for (int w = 0; w < 2; ++w) {
                handle(frame->view()->canvas(w));
                QTest::qWait(20);
                EXPECT_TRUE(frame->frame->isVisible());
                EXPECT_EQ(recordCount(), records);
            }
        }
    }
    EXPECT_GT(tools, 10);
    sharedRuntime().ExpertMode = 0;
    frame->waitPainted();
}

} // namespace
