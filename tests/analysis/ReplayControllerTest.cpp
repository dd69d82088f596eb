/*
 * Drives the replay of recorded passes step by step, without a timer or windows. The controller
 * works on a GlobalDataBlock and on hooks that the fixture replaces with counters and lists. A
 * test adds records, opens the replay with a machine to follow or 0 for none, calls play, and then
 * calls advance until it answers a negative number. Each answer is the wait before the next step,
 * while the shared ReplayCursor shows how far the records are handled.
 */
#include "analysis/ReplayController.h"

#include "core/GlobalDataBlock.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

class ReplayControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = std::make_unique<GlobalDataBlock>();
        data->MachineCount = 3;
        // The flag is read at each call, so a test can move a window outside at any time before
        // the step.
        hooks.IsOutsideWindow = [this](int window, const RecordListEntry&) { return outside[window]; };
        // The longitude is dropped because the tests tell the records apart by latitude alone.
        hooks.CentreWindow = [this](int window, double latitude, double) {
            centred.push_back({window, latitude});
        };
        hooks.ReapplyViews = [this] { ++reapplied; };
    }

    /** A record of `machine`; `shown` sets the display-filter bit that makes it a replay step. */
    void add(int machine, bool shown, double latitude = 50.0)
    {
        RecordListEntry e{};
        e.Record.Maschine = static_cast<uint8_t>(machine);
        e.Record.Latitude = latitude;
        e.Record.DatenStatus = shown ? RecordStatus::Shown : 0;
        data->RecordStore.Records.AddTail(e);
    }

    // Read from the record store and not from the controller, since this shared value is what the
    // tests want to see moved.
    int cursor() const { return data->RecordStore.ReplayCursor.load(); }

    /** Runs the replay to its end; the waits it asked for, in order. */
    std::vector<int> runToEnd(ReplayController& r)
    {
        std::vector<int> waits;
        // The limit turns a replay that never ends into a failed test instead of a hanging one.
        for (int guard = 0; guard < 10000; ++guard) {
            const int w = r.advance();
            if (w < 0)
                return waits;
            waits.push_back(w);
        }
        ADD_FAILURE() << "the replay did not end";
        return waits;
    }

    std::unique_ptr<GlobalDataBlock> data;
    ReplayController::Hooks hooks;
    bool outside[2] = {false, false};
    std::vector<std::pair<int, double>> centred;
    int reapplied = 0;
};

} // namespace

TEST_F(ReplayControllerTest, ASectionWithoutRecordsHasOneStepAndEndsAtOnceBackAtTheStart)
{
    // The slider needs at least one step, so an empty section reports 1 step for 0 records. Play
    // still reapplies the views once before the first advance ends the run.
    ReplayController r(*data, hooks);
    r.open(0);
    EXPECT_EQ(r.steps(), 1);
    EXPECT_EQ(r.recordCount(), 0);
    r.play();
    EXPECT_EQ(reapplied, 1);
    EXPECT_EQ(r.advance(), -1);
    EXPECT_FALSE(r.playing());
    EXPECT_EQ(r.position(), 0);
}

TEST_F(ReplayControllerTest, TheCursorWalksEveryRecordAndEveryStepWaitsWithoutAMachineToFollow)
{
    // Indices 0, 2 and 3 are shown, which gives three steps; index 1 is passed over.
    add(1, true);
    add(2, false);
    add(2, true);
    add(1, true);
    ReplayController r(*data, hooks);
    r.open(0);
    r.setDelay(7);
    EXPECT_EQ(r.steps(), 3);
    r.play();
    // The first step is the record the cursor stops at; the walk goes on with the record after it.
    EXPECT_EQ(cursor(), 0);
    std::vector<int> cursors;
    std::vector<int> positions;
    // The first advance handles index 2 with the cursor at 1, the second index 3 with the cursor
    // at 2. The third finds nothing more, answers -1 and leaves the cursor at 4, the record count.
    for (int w = r.advance(); w >= 0; w = r.advance()) {
        EXPECT_EQ(w, 7);
        cursors.push_back(cursor());
        positions.push_back(r.position());
    }
    EXPECT_EQ(cursors, (std::vector<int>{1, 2}))
        << "while a record is handled the cursor stands one below it";
    EXPECT_EQ(positions, (std::vector<int>{1, 2}));
    EXPECT_EQ(cursor(), 4);
    EXPECT_EQ(r.position(), 0) << "at the end the slider goes back to the start";
    EXPECT_FALSE(r.playing());
    EXPECT_TRUE(centred.empty()) << "no window is re-centred without a machine to follow";
}

TEST_F(ReplayControllerTest, FollowingAMachinePassesOtherMachinesWithoutPauseAndCentresOutsideWindows)
{
    add(1, true, 50.0);
    add(2, true, 50.1);
    add(1, true, 50.2);
    add(2, true, 50.3);
    add(1, true, 50.4);
    // Only window 1 is outside, so window 0 must not appear among the centred ones.
    outside[1] = true;
    ReplayController r(*data, hooks);
    r.open(1);
    r.play();
    // Machine 1 owns indices 0, 2 and 4. Index 0 is the start, so 2 and 4 are the steps that wait,
    // and each of them centres the window.
    const std::vector<int> waits = runToEnd(r);
    EXPECT_EQ(waits.size(), 2u) << "only machine 1's steps after the start wait";
    ASSERT_EQ(centred.size(), 2u);
    EXPECT_EQ(centred[0], (std::pair<int, double>{1, 50.2}));
    EXPECT_EQ(centred[1], (std::pair<int, double>{1, 50.4}));
}

TEST_F(ReplayControllerTest, PlayStartsFromTheSliderAndPauseKeepsThePosition)
{
    for (int i = 0; i < 10; ++i)
        add(1, true);
    ReplayController r(*data, hooks);
    r.open(0);
    // Positions count from 1 here while records count from 0.
    r.setPosition(4);
    r.play();
    EXPECT_EQ(cursor(), 3) << "the fourth step is the record at index 3";
    // This step handles index 4; the cursor stands one below it, so it still reads 3.
    EXPECT_GE(r.advance(), 0);
    EXPECT_EQ(r.position(), 4);
    r.pause();
    EXPECT_EQ(r.advance(), -1);
    EXPECT_EQ(cursor(), 3) << "a pause does not move the cursor";
    EXPECT_EQ(r.position(), 4);
    // The cursor moves from 3 to 10, one past the last index, so that no record stays hidden
    // behind the replay.
    r.finish();
    EXPECT_EQ(cursor(), 10) << "closing paints every record again";
}

TEST_F(ReplayControllerTest, TheDelayStaysBetweenOneAndTwoHundredAndOneMilliseconds)
{
    ReplayController r(*data, hooks);
    r.open(0);
    EXPECT_EQ(r.delay(), 1);
    struct Case
    {
        int from;
        bool faster;
        int to;
    };
    // A step is 10 ms. From 5 the faster step would fall below 1 and stops there, and 195 + 10 =
    // 205 is cut to 201. The steps 185 to 195 and 100 to 90 stay inside the range.
    for (const Case& c :
         {Case{5, true, 1}, Case{195, false, 201}, Case{185, false, 195}, Case{100, true, 90}}) {
        SCOPED_TRACE(c.from);
        r.setDelay(c.from);
        c.faster ? r.faster() : r.slower();
        EXPECT_EQ(r.delay(), c.to);
    }
}
