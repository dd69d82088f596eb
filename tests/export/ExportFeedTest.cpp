#include "export/ExportFeed.h"

#include "export/ExportProgress.h"
#include "export/OnlineExport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

//! Pause between the pieces of one reply: well below the feed's follow-up time, so they belong together.
constexpr auto kPieceGap = 20ms;
//! Pause between the full chunks of a reply without end.
constexpr auto kDripGap = 20ms;
//! How long a reply without end goes on at most, so a feed that waits for it cannot hold the test for good.
constexpr auto kDripLimit = 3s;

/** How the receiver answers one sentence. */
struct Answer
{
    std::vector<QByteArray> pieces; //!< written one after another, `kPieceGap` apart
    bool hangUp = false;            //!< closes the connection after the pieces
    bool drip = false;              //!< then sends full chunks, one every `kDripGap`, until the feed leaves
    bool late = false;              //!< waits `kPieceGap` before the first piece
};

/** The bytes the receiver should get for a sentence: the checksummed text, UTF-16LE. */
QByteArray wireBytes(const QString& sentence)
{
    QByteArray bytes;
    for (const QChar c : OnlineExport::WithChecksum(sentence)) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

/** The offset of the first CR LF of a UTF-16LE stream, -1 without one. */
qsizetype lineEnd(const QByteArray& b)
{
    for (qsizetype i = 0; i + 3 < b.size(); i += 2)
        if (b[i] == '\r' && b[i + 1] == 0 && b[i + 2] == '\n' && b[i + 3] == 0)
            return i;
    return -1;
}

/** A TCP socket bound to a free loopback port, into `a`, and listening with `backlog` unless that is
 * negative; -1 when that fails. */
int loopbackSocket(int backlog, sockaddr_in& a)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    a = sockaddr_in{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (backlog >= 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

/** A receiver on 127.0.0.1 that answers each sentence as its script says, on its own thread.
 *
 * It keeps every byte it got, counts the connections made to it, and counts
 * the times the feed moved on (sent more, or closed) while a reply was not
 * complete yet. The thread ends by itself after 20 s; `stop()` ends it now.
 */
class ScriptedReceiver
{
public:
    using Script = std::function<Answer(int sentence)>;

    explicit ScriptedReceiver(Script script) : mScript(std::move(script))
    {
        sockaddr_in a{};
        mListen = loopbackSocket(4, a);
        if (mListen < 0)
            return;
        mPort = ntohs(a.sin_port);
        mThread = std::thread([this] { serve(); });
    }
    ~ScriptedReceiver()
    {
        stop();
        ::close(mListen);
    }
    ScriptedReceiver(const ScriptedReceiver&) = delete;
    ScriptedReceiver& operator=(const ScriptedReceiver&) = delete;

    uint16_t port() const { return mPort; }
    QByteArray received() const
    {
        std::lock_guard g(mLock);
        return mReceived;
    }
    int earlyMoves() const { return mEarly.load(); }

    /** Waits until the first connection has ended (either side closed it); false when it did not in 10 s. */
    bool waitUntilEnded()
    {
        std::unique_lock g(mLock);
        return mEnded.wait_for(g, 10s, [this] { return mConnectionEnded; });
    }

    /** Ends the thread; afterwards `connections()` also counts connections still waiting to be taken. */
    void stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        ::fcntl(mListen, F_SETFL, O_NONBLOCK);
        for (int fd; (fd = ::accept(mListen, nullptr, nullptr)) >= 0;) {
            ++mConnections;
            ::close(fd);
        }
    }
    int connections() const { return mConnections.load(); }

private:
    void serve()
    {
        const auto giveUp = Clock::now() + 20s;
        int fd = -1;
        QByteArray pending;
        int sentence = 0;
        while (!mStop && Clock::now() < giveUp) {
            pollfd p[2] = {{mListen, POLLIN, 0}, {fd, POLLIN, 0}};
            if (::poll(p, 2, 10) <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                const int next = ::accept(mListen, nullptr, nullptr);
                if (next >= 0) {
                    // Only the first connection is served; later ones are counted and closed.
                    if (++mConnections == 1) {
                        fd = next;
                        const int on = 1;
                        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    } else {
                        ::close(next);
                    }
                }
            }
            if (fd < 0 || !(p[1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0) {
                endConnection(fd);
                continue;
            }
            {
                std::lock_guard g(mLock);
                mReceived.append(chunk, n);
            }
            pending.append(chunk, n);
            for (qsizetype end; fd >= 0 && (end = lineEnd(pending)) >= 0;) {
                pending.remove(0, end + 4);
                // The feed sends a sentence only once the reply to the one before has ended.
                if (!pending.isEmpty())
                    ++mEarly;
                const Answer a = mScript(sentence++);
                if (!answer(fd, a) || a.hangUp)
                    endConnection(fd);
            }
        }
        if (fd >= 0)
            endConnection(fd);
    }

    //! False when the connection is gone.
    bool answer(int fd, const Answer& a)
    {
        for (std::size_t i = 0; i < a.pieces.size(); ++i) {
            if (i > 0 || a.late) {
                std::this_thread::sleep_for(kPieceGap);
                if (feedMovedOn(fd))
                    ++mEarly;
            }
            if (::send(fd, a.pieces[i].constData(), static_cast<std::size_t>(a.pieces[i].size()),
                       MSG_NOSIGNAL) != a.pieces[i].size())
                return false;
        }
        if (!a.drip)
            return true;
        const QByteArray full(ExportFeed::ReplyChunk, 'r');
        for (const auto end = Clock::now() + kDripLimit; !mStop && Clock::now() < end;) {
            if (feedMovedOn(fd))
                return false; // the feed gave up on the reply
            if (::send(fd, full.constData(), static_cast<std::size_t>(full.size()), MSG_NOSIGNAL) !=
                full.size())
                return false;
            std::this_thread::sleep_for(kDripGap);
        }
        return true;
    }

    //! Whether the feed sent something or closed its end while a reply was still being written.
    static bool feedMovedOn(int fd)
    {
        pollfd q{fd, POLLIN, 0};
        return ::poll(&q, 1, 0) > 0;
    }

    void endConnection(int& fd)
    {
        // What the feed sent before it closed is still in the socket: take it in first.
        char chunk[4096];
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
            std::lock_guard g(mLock);
            mReceived.append(chunk, n);
        }
        ::close(fd);
        fd = -1;
        std::lock_guard g(mLock);
        mConnectionEnded = true;
        mEnded.notify_all();
    }

    Script mScript;
    int mListen = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::atomic<int> mEarly{0};
    mutable std::mutex mLock;
    std::condition_variable mEnded;
    bool mConnectionEnded = false;
    QByteArray mReceived;
    std::thread mThread;
};

/** A progress that can cancel at its first dispatch and can dispatch waiting messages, as the export's dialog
 * does. */
class FeedProgress : public ExportProgress
{
public:
    void pump() override
    {
        if (dispatch)
            QCoreApplication::processEvents();
        if (cancelAtFirstPump)
            cancel = true;
    }
    bool cancelled() const override { return cancel; }

    bool dispatch = false;
    bool cancelAtFirstPump = false;
    bool cancel = false;
};

const QString kHeader =
    QStringLiteral("$POHPR,0123456789ABCDEF0123456789ABCDEF,Baustelle Süd,A-01,DORV-Kunde-01");
const QString kRecord = QStringLiteral("$POHVE,0123456789ABCDEF0123456789ABCDEF,H2208F,05.03.2021,07:08:09");
const QString kLater = QStringLiteral("$POPRS,0123456789ABCDEF0123456789ABCDEF,1,0");

constexpr int kConnectMs = 2000;
//! Above the follow-up time of a reply of full chunks, short enough for the failure cases.
constexpr int kReplyMs = 500;

std::string hex(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}

QByteArray bytes(int n)
{
    QByteArray b(n, 'x');
    if (n > 0)
        b[n - 1] = '\n';
    return b;
}

} // namespace

TEST(ExportFeedTest, RepliesOfEveryShapeEndAndTheNextSentenceWaitsForThem)
{
    struct Case
    {
        const char* legend;
        std::vector<QByteArray> pieces;
    };
    const Case cases[] = {
        {"OK CR LF", {QByteArrayLiteral("OK\r\n")}},
        {"one byte", {bytes(1)}},
        {"29 bytes", {bytes(29)}},
        {"exactly 30 bytes", {bytes(30)}},
        {"31 bytes", {bytes(31)}},
        {"exactly 60 bytes", {bytes(60)}},
        {"95 bytes at once", {bytes(95)}},
        {"30 bytes, then 4", {bytes(30), bytes(4)}},
        {"30, 30, then 1 byte", {bytes(30), bytes(30), bytes(1)}},
        {"60 bytes as 30 and 30", {bytes(30), bytes(30)}},
        {"90 bytes as 60 and 30", {bytes(60), bytes(30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The third reply comes late: a feed that left bytes of an earlier reply unread takes them for it and
        // moves on too soon.
        ScriptedReceiver receiver([&c](int sentence) {
            return sentence < 2 ? Answer{.pieces = c.pieces}
                                : Answer{.pieces = {QByteArrayLiteral("OK\r\n")}, .late = true};
        });
        ExportFeed feed;
        feed.setTimeouts(kConnectMs, kReplyMs);
        FeedProgress progress;
        ASSERT_TRUE(feed.open(QStringLiteral("127.0.0.1"), receiver.port(), progress))
            << feed.error().toStdString();
        EXPECT_TRUE(feed.send(kHeader, progress)) << feed.error().toStdString();
        EXPECT_TRUE(feed.send(kRecord, progress)) << feed.error().toStdString();
        EXPECT_TRUE(feed.send(kLater, progress)) << feed.error().toStdString();
        EXPECT_TRUE(feed.error().isEmpty());
        EXPECT_TRUE(feed.isOpen());
        EXPECT_EQ(hex(receiver.received()), hex(wireBytes(kHeader) + wireBytes(kRecord) + wireBytes(kLater)));
        feed.close();
        ASSERT_TRUE(receiver.waitUntilEnded());
        EXPECT_EQ(receiver.earlyMoves(), 0) << "the feed moved on before the reply had ended";
        receiver.stop();
        EXPECT_EQ(receiver.connections(), 1);
    }
}

TEST(ExportFeedTest, EveryFailureIsKeptAndLaterSendsDoNothing)
{
    struct Case
    {
        const char* legend;
        Answer answer;
        bool cancel;
        int replyMs;
        QString error;
    };
    const Case cases[] = {
        {"a receiver that never replies", {}, false, kReplyMs, QStringLiteral("reply timeout")},
        {"a receiver that hangs up after the sentence",
         {.pieces = {}, .hangUp = true},
         false,
         kReplyMs,
         QStringLiteral("connection closed")},
        // Only the cancel can end this wait early.
        {"a cancel while waiting for the reply", {}, true, 60000, QStringLiteral("cancelled")},
        // Full chunks keep the reply open; the reply time-out still ends it.
        {"a reply of full chunks without end",
         {.pieces = {}, .drip = true},
         false,
         kReplyMs,
         QStringLiteral("reply timeout")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        ScriptedReceiver receiver([&c](int) { return c.answer; });
        ExportFeed feed;
        feed.setTimeouts(kConnectMs, c.replyMs);
        FeedProgress progress;
        ASSERT_TRUE(feed.open(QStringLiteral("127.0.0.1"), receiver.port(), progress))
            << feed.error().toStdString();
        progress.cancelAtFirstPump = c.cancel;

        EXPECT_FALSE(feed.send(kHeader, progress));
        EXPECT_EQ(feed.error().toStdString(), c.error.toStdString());
        EXPECT_FALSE(feed.isOpen());
        ASSERT_TRUE(receiver.waitUntilEnded()) << "the feed closes the connection at its failure";
        EXPECT_EQ(hex(receiver.received()), hex(wireBytes(kHeader)));

        progress.cancel = false;
        progress.cancelAtFirstPump = false;
        EXPECT_FALSE(feed.send(kRecord, progress));
        EXPECT_FALSE(feed.send(kLater, progress));
        EXPECT_EQ(feed.error().toStdString(), c.error.toStdString()) << "the first failure is the one kept";
        EXPECT_FALSE(feed.isOpen());
        receiver.stop();
        EXPECT_EQ(receiver.connections(), 1) << "later sends do not connect again";
        EXPECT_EQ(hex(receiver.received()), hex(wireBytes(kHeader)));
    }
}

TEST(ExportFeedTest, ACancelWhileTheReceiverTakesNothingInEndsTheSendWait)
{
    // A receiver whose connection is made but never read: a long sentence stays in the connection, and the
    // feed waits for it to leave. The dialog must stay responsive and its cancel end that wait.
    sockaddr_in a{};
    const int listener = loopbackSocket(1, a);
    ASSERT_GE(listener, 0);
    const int small = 4096;
    ASSERT_EQ(::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);

    ExportFeed feed;
    feed.setTimeouts(kConnectMs, 3000);
    FeedProgress progress;
    ASSERT_TRUE(feed.open(QStringLiteral("127.0.0.1"), ntohs(a.sin_port), progress))
        << feed.error().toStdString();
    progress.cancelAtFirstPump = true;
    const QString longSentence = kRecord + QLatin1Char(',') + QString(8 << 20, QLatin1Char('0'));
    EXPECT_FALSE(feed.send(longSentence, progress));
    EXPECT_EQ(feed.error().toStdString(), "cancelled");
    EXPECT_FALSE(feed.isOpen());
    EXPECT_EQ(feed.sentCount(), 0);
    ::close(listener);
}

TEST(ExportFeedTest, ARefusedConnectionIsReportedAndLaterSendsDoNothing)
{
    // A bound socket that does not listen: connecting to its port is refused, and no one else can take it.
    sockaddr_in a{};
    const int bound = loopbackSocket(-1, a);
    ASSERT_GE(bound, 0);

    ExportFeed feed;
    feed.setTimeouts(kConnectMs, kReplyMs);
    FeedProgress progress;
    EXPECT_FALSE(feed.open(QStringLiteral("127.0.0.1"), ntohs(a.sin_port), progress));
    EXPECT_FALSE(feed.isOpen());
    EXPECT_TRUE(feed.error().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << feed.error().toStdString();
    const QString error = feed.error();
    EXPECT_FALSE(feed.send(kHeader, progress));
    EXPECT_EQ(feed.error().toStdString(), error.toStdString());
    EXPECT_EQ(feed.sentCount(), 0);
    ::close(bound);
}

TEST(ExportFeedTest, AReplyFollowedByAHangUpStillCounts)
{
    struct Case
    {
        const char* legend;
        int size;
    };
    // Nothing can follow a closed connection, so a reply of full chunks has ended too.
    const Case cases[] = {{"4 bytes", 4}, {"exactly 30 bytes", 30}, {"exactly 60 bytes", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        ScriptedReceiver receiver([&c](int) { return Answer{.pieces = {bytes(c.size)}, .hangUp = true}; });
        ExportFeed feed;
        feed.setTimeouts(kConnectMs, kReplyMs);
        FeedProgress progress;
        ASSERT_TRUE(feed.open(QStringLiteral("127.0.0.1"), receiver.port(), progress));
        EXPECT_TRUE(feed.send(kHeader, progress)) << feed.error().toStdString();
        EXPECT_EQ(hex(receiver.received()), hex(wireBytes(kHeader)));

        EXPECT_FALSE(feed.send(kRecord, progress)) << "the next sentence has no one to go to";
        EXPECT_FALSE(feed.error().isEmpty());
        EXPECT_FALSE(feed.isOpen());
    }
}

TEST(ExportFeedTest, AHangUpNoticedWhileDispatchingFailsTheNextSend)
{
    // The export's dialog dispatches waiting messages between sentences, and the socket takes the receiver's
    // hang-up in then. The export asks isOpen() before each sentence: the feed must stay on until it has
    // reported the failure, or the export stops feeding and calls the run a success.
    ScriptedReceiver receiver(
        [](int) { return Answer{.pieces = {QByteArrayLiteral("OK\r\n")}, .hangUp = true}; });
    ExportFeed feed;
    feed.setTimeouts(kConnectMs, kReplyMs);
    FeedProgress progress;
    progress.dispatch = true;
    ASSERT_TRUE(feed.open(QStringLiteral("127.0.0.1"), receiver.port(), progress));
    ASSERT_TRUE(feed.send(kHeader, progress)) << feed.error().toStdString();
    ASSERT_TRUE(receiver.waitUntilEnded());
    for (int i = 0; i < 5; ++i)
        progress.pump();

    EXPECT_TRUE(feed.isOpen()) << "no failure has been reported yet";
    EXPECT_FALSE(feed.send(kRecord, progress));
    EXPECT_EQ(feed.error().toStdString(), "connection closed");
    EXPECT_FALSE(feed.isOpen());
    EXPECT_EQ(hex(receiver.received()), hex(wireBytes(kHeader)));
}

TEST(ExportFeedTest, AReplyFloodIsTakenInNoFasterThanTheFeedReadsIt)
{
    // A receiver that answers the first sentence with an endless stream as fast as the connection takes it.
    // The feed reads 30 bytes at a time; what it does not read yet must wait in the connection, not pile up
    // in the program's memory until the reply time-out.
    constexpr int64_t kCap = int64_t{512} << 20;
    sockaddr_in a{};
    const int listener = loopbackSocket(1, a);
    ASSERT_GE(listener, 0);
    std::atomic<int64_t> flooded{0};
    std::thread flood([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        char first[64];
        if (::read(fd, first, sizeof first) > 0) {
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            const QByteArray block(1 << 16, 'r');
            const auto giveUp = Clock::now() + 20s;
            while (flooded.load() < kCap && Clock::now() < giveUp) {
                const ssize_t n =
                    ::send(fd, block.constData(), static_cast<std::size_t>(block.size()), MSG_NOSIGNAL);
                if (n > 0) {
                    flooded += n;
                    continue;
                }
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    break; // the feed has closed the connection
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
        }
        ::close(fd);
    });

    ExportFeed feed;
    feed.setTimeouts(kConnectMs, 2000);
    FeedProgress progress;
    progress.dispatch = true; // as the export's dialog, which lets the socket take in what arrives
    ASSERT_TRUE(feed.open(QStringLiteral("127.0.0.1"), ntohs(a.sin_port), progress));
    EXPECT_FALSE(feed.send(kHeader, progress));
    EXPECT_EQ(feed.error().toStdString(), "reply timeout");
    feed.close();
    flood.join();
    ::close(listener);
    // The socket buffers of the two ends hold a few ten megabytes at most.
    EXPECT_LT(flooded.load(), int64_t{128} << 20);
}

TEST(ExportFeedTest, AConnectionThatTakesLongerThanOneWaitStepIsWaitedForUntilItsTimeOut)
{
    // A listener whose queue is full drops the feed's connection request and the system asks again a moment
    // later, as a receiver across a network answers late. The feed must wait for the whole connect time-out
    // (or a cancel), not give up after its first short wait.
    struct Case
    {
        const char* legend;
        bool emptyQueue; //!< the queue is emptied while the feed waits, so the repeated request gets through
        bool cancel;
        int connectMs;
        QString error; //!< empty: the feed opens
    };
    const Case cases[] = {
        {"a receiver that accepts late", true, false, 10000, QString()},
        {"a receiver that never accepts", false, false, 300, QStringLiteral("connect timeout")},
        {"a cancel while connecting", false, true, 60000, QStringLiteral("cancelled")},
    };
    /** Empties the listener's queue at the feed's first dispatch, or cancels there. */
    class ConnectProgress : public FeedProgress
    {
    public:
        ConnectProgress(int listener, const Case& c) : mListener(listener), mCase(c) {}
        ~ConnectProgress() override
        {
            if (mTaken >= 0)
                ::close(mTaken);
        }
        void pump() override
        {
            if (mCase.cancel)
                cancel = true;
            if (!mCase.emptyQueue || mTaken >= 0)
                return;
            ::fcntl(mListener, F_SETFL, O_NONBLOCK);
            mTaken = ::accept(mListener, nullptr, nullptr);
        }

    private:
        int mListener;
        const Case& mCase;
        int mTaken = -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        sockaddr_in a{};
        const int listener = loopbackSocket(0, a);
        ASSERT_GE(listener, 0);
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "fills the queue";

        ConnectProgress progress(listener, c);
        ExportFeed feed;
        feed.setTimeouts(c.connectMs, kReplyMs);
        const bool opened = feed.open(QStringLiteral("127.0.0.1"), ntohs(a.sin_port), progress);
        EXPECT_EQ(opened, c.error.isEmpty());
        EXPECT_EQ(feed.isOpen(), c.error.isEmpty());
        EXPECT_EQ(feed.error().toStdString(), c.error.toStdString());
        feed.close();
        ::close(filler);
        ::close(listener);
    }
}
