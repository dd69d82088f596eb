/*
 * Exercises the client side of a local watchdog. Start options set two flags in the shared runtime
 * state; a budget call then connects to a fixed port, sends its number and waits a bounded time
 * for a reply. A fake listener on that port plays the watchdog in several modes and is set up
 * before the call. The flags and the current directory belong to the whole process, so the fixture
 * resets them after each test.
 */
#include "app/Watchdog.h"

#include "core/SharedRuntimeState.h"
#include "platform/DorvHome.h"
#include "support/FakeWatchdog.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class WatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override { mOldDir = QDir::currentPath(); }
    // Also runs after a failed ASSERT in the test body. Leaving WatchdogOff at 1 keeps later tests
    // in this process from trying to connect.
    void TearDown() override
    {
        QDir::setCurrent(mOldDir);
        sharedRuntime().WatchdogOff.store(1);
        sharedRuntime().WatchdogRestart.store(0);
    }
    // Goes through the real option handling, so it also moves the current directory to the program
    // folder; TearDown moves it back.
    static void switchOn()
    {
        ApplyStartOptions({QStringLiteral("/opt/dorv/Dorv"), QStringLiteral("-Watchdog=ON")});
    }

    QString mOldDir;
};

} // namespace

TEST_F(WatchdogTest, StartOptionsSetTheFlagsAndTheCurrentDirectory)
{
    // The option is matched by case but may sit inside a longer argument: "x-Watchdog=ONLY"
    // switches on, "-watchdog=on" does not. The first flag is inverted, so 0 means on.
    const struct
    {
        QStringList arguments;
        int off;
        int restart;
    } cases[] = {
        {{QStringLiteral("Dorv")}, 1, 0},
        {{QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON")}, 0, 0},
        {{QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON0")}, 0, 1},
        {{QStringLiteral("Dorv"), QStringLiteral("-watchdog=on")}, 1, 0},
        {{QStringLiteral("/a b/Dorv"), QStringLiteral("x-Watchdog=ONLY")}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Each case starts in another directory; otherwise the folder set by the previous case
        // would satisfy the check below.
        QDir::setCurrent(QDir::tempPath());
        ApplyStartOptions(c.arguments);
        EXPECT_EQ(sharedRuntime().WatchdogOff.load(), c.off);
        EXPECT_EQ(sharedRuntime().WatchdogRestart.load(), c.restart);
        EXPECT_EQ(QDir::currentPath(), QDir(platform::programFolder()).canonicalPath());
    }
}

TEST_F(WatchdogTest, BudgetsArriveAsDecimalTextAndTheReplyByteCompletesTheCall)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::Answer, Watchdog::Port);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    switchOn();
    EXPECT_TRUE(WatchdogBudget(120));
    EXPECT_TRUE(WatchdogBudget(0));
    // The largest 32-bit unsigned value shows that the number is not formatted as signed, which
    // would give -1.
    EXPECT_TRUE(WatchdogBudget(4294967295u));
    EXPECT_EQ(watchdog.messages(), (std::vector<std::string>{"120", "0", "4294967295"}));
}

TEST_F(WatchdogTest, WithTheOptionOffNoConnectionIsMade)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::Passive, Watchdog::Port);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    ApplyStartOptions({QStringLiteral("Dorv")});
    // With the option off the call reports success although nothing is sent.
    EXPECT_TRUE(WatchdogBudget(120));
    EXPECT_FALSE(watchdog.connectionPending());
    // The same listener does see a connection once the option is on (the check above is meaningful).
    switchOn();
    // Nobody replies here, so the call gives up after 50 ms with false, yet the connection has
    // been made.
    EXPECT_FALSE(WatchdogBudget(120, 50));
    EXPECT_TRUE(watchdog.connectionPending());
}

TEST_F(WatchdogTest, AWatchdogThatClosesWithoutAByteStillCountsAsAnAnswer)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::CloseWithoutAnswer, Watchdog::Port);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    switchOn();
    EXPECT_TRUE(WatchdogBudget(60));
    EXPECT_EQ(watchdog.messages(), std::vector<std::string>{"60"});
}

TEST_F(WatchdogTest, AWatchdogThatNeverAnswersDoesNotHoldTheCallerPastTheBound)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::NeverAnswer, Watchdog::Port);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    switchOn();
    const auto start = Clock::now();
    EXPECT_FALSE(WatchdogBudget(3600, 300));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(elapsed, 300);
    // The generous 5 s margin absorbs a busy machine while still catching a call that hangs.
    EXPECT_LT(elapsed, 300 + 5000);
}

TEST_F(WatchdogTest, NoWatchdogListeningGivesFalse)
{
    switchOn();
    // Needs the port to be free, since no fake is started. Unlike the switched-off case, an
    // unreachable watchdog is a failure.
    EXPECT_FALSE(WatchdogBudget(120));
}

TEST(EndlessLoopTest, BlocksForTheDurationAndReturnsAtOnceForZero)
{
    auto start = Clock::now();
    RunEndlessLoop(0.0);
    // A negative duration is treated like zero; both calls together must fit into the 50 ms.
    RunEndlessLoop(-1.0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
    start = Clock::now();
    RunEndlessLoop(0.05);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
}
