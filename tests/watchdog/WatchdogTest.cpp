#include "app/Watchdog.h"

#include "core/SharedRuntimeState.h"
#include "platform/DorvHome.h"

#include <gtest/gtest.h>

#include <QDir>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/** A stand-in for the watchdog program on 127.0.0.1:40512. */
class FakeWatchdog
{
public:
    enum class Mode
    {
        Passive,            //!< listens but never accepts
        Answer,             //!< reads the budget, answers one byte
        CloseWithoutAnswer, //!< reads the budget, closes the connection
        NeverAnswer         //!< reads the budget, keeps the connection open
    };

    explicit FakeWatchdog(Mode mode) : mMode(mode)
    {
        mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(Watchdog::Port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        mListening = ::bind(mListen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                     ::listen(mListen, 8) == 0;
        if (mListening && mMode != Mode::Passive)
            mThread = std::thread([this] { serve(); });
    }

    ~FakeWatchdog()
    {
        mRun.store(false);
        if (mThread.joinable())
            mThread.join();
        for (int fd : mHeld)
            ::close(fd);
        ::close(mListen);
    }

    bool listening() const { return mListening; }

    /** True when a connection waits in the backlog (Passive mode). */
    bool connectionPending() const
    {
        pollfd p{mListen, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    std::vector<std::string> messages() const
    {
        std::lock_guard g(mLock);
        return mMessages;
    }

private:
    void serve()
    {
        while (mRun.load()) {
            pollfd p{mListen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int conn = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                continue;
            std::string message;
            char buffer[64];
            // The budget comes without a terminator: read until the sender pauses.
            for (int timeout = 2000;; timeout = 50) {
                pollfd c{conn, POLLIN, 0};
                if (::poll(&c, 1, timeout) <= 0)
                    break;
                const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                message.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard g(mLock);
                mMessages.push_back(message);
            }
            if (mMode == Mode::Answer)
                ::send(conn, "!", 1, MSG_NOSIGNAL);
            if (mMode == Mode::NeverAnswer)
                mHeld.push_back(conn);
            else
                ::close(conn);
        }
    }

    Mode mMode;
    int mListen = -1;
    bool mListening = false;
    std::atomic<bool> mRun{true};
    std::thread mThread;
    std::vector<int> mHeld;
    mutable std::mutex mLock;
    std::vector<std::string> mMessages;
};

class WatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override { mOldDir = QDir::currentPath(); }
    void TearDown() override
    {
        QDir::setCurrent(mOldDir);
        sharedRuntime().WatchdogOff.store(1);
        sharedRuntime().WatchdogRestart.store(0);
    }
    static void switchOn()
    {
        ApplyStartOptions({QStringLiteral("/opt/dorv/Dorv"), QStringLiteral("-Watchdog=ON")});
    }

    QString mOldDir;
};

} // namespace

TEST_F(WatchdogTest, StartOptionsSetTheFlagsAndTheCurrentDirectory)
{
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
        QDir::setCurrent(QDir::tempPath());
        ApplyStartOptions(c.arguments);
        EXPECT_EQ(sharedRuntime().WatchdogOff.load(), c.off);
        EXPECT_EQ(sharedRuntime().WatchdogRestart.load(), c.restart);
        EXPECT_EQ(QDir::currentPath(), QDir(platform::programFolder()).canonicalPath());
    }
}

TEST_F(WatchdogTest, BudgetsArriveAsDecimalTextAndTheReplyByteCompletesTheCall)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::Answer);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    switchOn();
    EXPECT_TRUE(WatchdogBudget(120));
    EXPECT_TRUE(WatchdogBudget(0));
    EXPECT_TRUE(WatchdogBudget(4294967295u));
    EXPECT_EQ(watchdog.messages(), (std::vector<std::string>{"120", "0", "4294967295"}));
}

TEST_F(WatchdogTest, WithTheOptionOffNoConnectionIsMade)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::Passive);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    ApplyStartOptions({QStringLiteral("Dorv")});
    EXPECT_TRUE(WatchdogBudget(120));
    EXPECT_FALSE(watchdog.connectionPending());
    // The same listener does see a connection once the option is on (the check above is meaningful).
    switchOn();
    EXPECT_FALSE(WatchdogBudget(120, 50));
    EXPECT_TRUE(watchdog.connectionPending());
}

TEST_F(WatchdogTest, AWatchdogThatClosesWithoutAByteStillCountsAsAnAnswer)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::CloseWithoutAnswer);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    switchOn();
    EXPECT_TRUE(WatchdogBudget(60));
    EXPECT_EQ(watchdog.messages(), std::vector<std::string>{"60"});
}

TEST_F(WatchdogTest, AWatchdogThatNeverAnswersDoesNotHoldTheCallerPastTheBound)
{
    FakeWatchdog watchdog(FakeWatchdog::Mode::NeverAnswer);
    ASSERT_TRUE(watchdog.listening()) << "port 40512 is taken";
    switchOn();
    const auto start = Clock::now();
    EXPECT_FALSE(WatchdogBudget(3600, 300));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 300 + 5000);
}

TEST_F(WatchdogTest, NoWatchdogListeningGivesFalse)
{
    switchOn();
    EXPECT_FALSE(WatchdogBudget(120));
}

TEST(EndlessLoopTest, BlocksForTheDurationAndReturnsAtOnceForZero)
{
    auto start = Clock::now();
    RunEndlessLoop(0.0);
    RunEndlessLoop(-1.0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
    start = Clock::now();
    RunEndlessLoop(0.05);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
}
