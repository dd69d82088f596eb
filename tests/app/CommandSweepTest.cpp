// Every command of the menu bar and the toolbar, used as a careless driver
// would after opening a recorded section: each one triggered where it is
// enabled, in the normal and the expert mode, every dialog it brings up
// cancelled, or answered with its default button. The program must stay up,
// keep its window and lose no record.
#include "ChartTestSupport.h"

#include "support/CommandSweep.h"

#include "project/ProjectFileCodec.h"

#include <QAbstractButton>
#include <QMenuBar>
#include <QToolBar>

#include <array>
#include <set>

using namespace charttest;
using namespace Cmd;
using namespace sweep;

namespace {

// Commands that end the program or leave it running on its own, and the expert's waste bin, which deletes
// the shown records at once, as it should.
const std::set<int> kLeftOut = {ID_APP_EXIT, ID_ENDLOSSCHLEIFE, ID_PUNKTE_LOESCHEN};

class CommandSweepTest : public ChartFrameTest
{
protected:
    // Triggers every enabled command of the menu bar, then of the toolbar, once each; returns the commands
    // triggered. With `records` not negative, every command must leave that many records in the list.
    std::vector<int> sweep(bool pressDefault, int records)
    {
        std::vector<int> triggered;
        Dismisser dismiss(pressDefault);
        forEachEnabledCommand(
            frame->frame->keptMenu(), frame->frame->toolBar(), kLeftOut,
            [this] { frame->frame->UpdateCommandStates(); },
            [&](QAction* a, int command) {
                dismiss.nextCommand();
                a->trigger();
                QTest::qWait(30);
                triggered.push_back(command);
                EXPECT_TRUE(frame->frame->isVisible());
                if (records >= 0) {
                    EXPECT_EQ(recordCount(), records);
                }
            });
        answered = dismiss.answered;
        return triggered;
    }

    int answered = 0; //!< dialogs the last sweep answered
};

TEST_F(CommandSweepTest, EveryCommandWithoutAJobSiteLeavesTheProgramUp)
{
    // As the program starts when its open dialog was cancelled: no job site, no records. (Cancelling every
    // dialog there is the live-commands walk's.)
    EXPECT_GT(sweep(true, -1).size(), 10u);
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

TEST_F(CommandSweepTest, EveryButtonOfEveryDialogLeavesTheProgramAndTheSectionFile)
{
    ASSERT_NO_FATAL_FAILURE(frame->openRecordedSection(home));
    const QString file = ProjectFilePath(globalData());
    int pressed = 0;
    for (int expert : {0, 1}) {
        sharedRuntime().ExpertMode = expert;
        ButtonPresser presser;
        forEachEnabledCommand(
            frame->frame->keptMenu(), frame->frame->toolBar(), kLeftOut,
            [this] { frame->frame->UpdateCommandStates(); },
            [&](QAction* a, int) {
                presser.nextCommand();
                a->trigger();
                QTest::qWait(30);
                EXPECT_TRUE(frame->frame->isVisible());
            });
        pressed += presser.pressed;
    }
    sharedRuntime().ExpertMode = 0;
    sharedRuntime().TestMode = 0;
    EXPECT_GT(pressed, 50);
    ProjectFileCodec::Content content;
    EXPECT_TRUE(ReadProjectFile(file, content));
}

} // namespace
