// The driver's usual state, used carelessly: the started program records a
// simulated roller from a pseudo-terminal while every enabled command of the
// menu bar, the toolbar and the keys is triggered (its dialogs cancelled or
// answered by their default buttons) and every mouse tool is tried on both
// map windows. No record may be lost: the list only grows, and after
// recording the section's file holds every record and measuring point.
#include "ViewTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainFrm.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "support/CommandSweep.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenuBar>
#include <QToolBar>

#include <mutex>
#include <set>

using namespace viewtest;
using namespace sweep;

class RecordingSweepTest : public MeterSectionTest, public ::testing::WithParamInterface<bool>
{
};

// Parameter: the dialogs answered by their default buttons (settings changed while recording) or cancelled.
TEST_P(RecordingSweepTest, EveryCommandAndMouseToolWhileRecordingLosesNoRecord)
{
    CDorvView* view = program->view();
    CMainFrame* frame = program->app.mainFrame();
    GlobalDataBlock& g = globalData();
    ASSERT_EQ(WriteProject(g, ProjectFilePath(g), true, true), ProjectWriteResult::Written);

    ASSERT_NO_FATAL_FAILURE(startRecording(10));

    // Commands that end the program or leave it running on its own, and the expert's waste bin.
    const std::set<int> leftOut = {Cmd::ID_APP_EXIT,   Cmd::ID_ENDLOSSCHLEIFE, Cmd::ID_PUNKTE_LOESCHEN,
                                   Cmd::ID_RECORDING,  Cmd::IDC_START_BTN,     Cmd::ID_ONLINE,
                                   Cmd::IDC_ONLINE_BTN};
    int last = recordCount();
    auto stillRecording = [&] {
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(sharedRuntime().Recording.load(), 1);
        const int now = recordCount();
        EXPECT_GE(now, last) << "records were lost";
        last = now;
    };
    int triggered = 0;
    int tools = 0;
    for (int expert : {0, 1}) {
        sharedRuntime().ExpertMode = expert;
        Dismisser dismiss(GetParam());
        forEachEnabledCommand(
            frame->keptMenu(), frame->toolBar(), leftOut, [frame] { frame->UpdateCommandStates(); },
            [&](QAction* a, int) {
                dismiss.nextCommand();
                a->trigger();
                ++triggered;
                if (a->isCheckable() && a->isChecked()) {
                    ++tools;
                    for (int w = 0; w < 2; ++w)
                        handle(view->canvas(w));
                }
                QTest::qWait(30);
                stillRecording();
            });
        // The keys: a measuring point (F1) and the zoom keys (F2, F3).
        for (int command : {Cmd::IDC_MESSPUNKT_BTN, Cmd::ID_ZOOM_IN, Cmd::ID_ZOOM_OUT}) {
            SCOPED_TRACE(testing::Message() << "key of command " << command);
            QAction* key = frame->accelerator(command);
            ASSERT_NE(key, nullptr);
            frame->UpdateCommandStates();
            if (!key->isEnabled())
                continue;
            dismiss.nextCommand();
            key->trigger();
            ++triggered;
            QTest::qWait(30);
            stillRecording();
        }
    }
    sharedRuntime().ExpertMode = 0;
    sharedRuntime().TestMode = 0;
    EXPECT_GT(triggered, 30);
    EXPECT_GT(tools, 4);
    ASSERT_TRUE(waitUntil([&] { return recordCount() > last; }, 10000)) << "recording stopped taking records";

    view->OnCommand(Cmd::ID_RECORDING);
    EXPECT_EQ(sharedRuntime().Recording.load(), 0);
    view->OnCommand(Cmd::ID_ONLINE);
    feed->stop();
    const int records = recordCount();
    // F1 took a point wherever its dialog was answered.
    EXPECT_EQ(g.MeasuringPoints.size() > 0, GetParam());
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(g), content));
    EXPECT_EQ(static_cast<int>(content.Records.size()), records) << "the file and the list differ";
    EXPECT_EQ(static_cast<int>(content.MeasuringPoints.size()), g.MeasuringPoints.size())
        << "measuring points taken while recording are in the file";
    frame->close();
}

INSTANTIATE_TEST_SUITE_P(Answers, RecordingSweepTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Default" : "Cancel";
                         });
