/*
 * Tests the communication thread in both of its roles: as a server that answers the record
 * requests of listed partners, and as the owner of one client thread for each other partner. A
 * test builds SitePc objects and hands them a list of addresses; the thread listens on the first
 * one it can bind. Requests then come from a second SitePc or from a raw socket with bytes made by
 * the test. Commands are posted to the thread, so a check has to wait for a counter or for
 * waitForStopHandled(). The switches in sharedRuntime() apply to every PC in the process.
 */
#include "NetworkTestSupport.h"

#include "platform/TextFiles.h"

#include <QFile>

#include <sys/socket.h>

using namespace nettest;

namespace {

class CommunicationThreadTest : public NetworkTest
{
};

QByteArray requestBytes(uint32_t number, const std::vector<AbfrageEintrag>& items)
{
    QByteArray out;
    EXPECT_TRUE(EncodeAbfrage(Abfrage{number, items}, out));
    return out;
}

/** Reads whole answers from a raw peer until `count` arrived or `ms` ran out. */
std::vector<Antwort> readAnswers(QTcpSocket& s, std::size_t count, int ms)
{
    // A caller that wants to show that no further answer comes asks for one more than it expects
    // and lets `ms` run out.
    std::vector<Antwort> answers;
    QByteArray buffer;
    waitFor(
        [&] {
            s.waitForReadyRead(5);
            buffer += s.readAll();
            // One read can bring several answers or a part of one, so whole answers are taken off
            // the front until the rest does not decode.
            for (;;) {
                Antwort a;
                const DecodeResult r = DecodeAntwort(buffer, &a);
                if (r.Status != DecodeStatus::Complete)
                    break;
                buffer.remove(0, r.Consumed);
                answers.push_back(std::move(a));
            }
            return answers.size() >= count;
        },
        ms);
    return answers;
}

} // namespace

TEST_F(CommunicationThreadTest, LifecycleCallsAreSafeInAnyOrder)
{
    {
        // Without a thread nobody will ever handle the posted stop, and waitForStopHandled() must
        // return all the same.
        SitePc pc({QStringLiteral("unbekannt")});
        EXPECT_FALSE(pc.thread().isRunning());
        pc.thread().requestStop();
        EXPECT_TRUE(pc.thread().stopAndWait());
        pc.thread().postStartControl(QStringList{kPcA});
        pc.thread().postStopControl();
        pc.thread().waitForStopHandled();
    }
    {
        SitePc pc({QStringLiteral("unbekannt")});
        ASSERT_TRUE(pc.thread().start());
        EXPECT_TRUE(pc.thread().isRunning());
        // This count is 0 while the thread runs and 1 after its end. The second stopAndWait()
        // below finds the thread ended and still returns true.
        EXPECT_EQ(sharedRuntime().CommThreadEnded.load(), 0);
        EXPECT_FALSE(pc.thread().start());
        EXPECT_TRUE(pc.thread().stopAndWait());
        EXPECT_FALSE(pc.thread().isRunning());
        EXPECT_EQ(sharedRuntime().CommThreadEnded.load(), 1);
        EXPECT_TRUE(pc.thread().stopAndWait());
        pc.thread().postStartControl(QStringList{kPcA}); // after the end: dropped
    }
    {
        // Destroyed while serving with a client thread running.
        SitePc pc({QStringLiteral("unbekannt")});
        pc.startWith({kPcA, kPcB});
        EXPECT_EQ(pc.thread().ownIp(), kPcA);
        // Of the two addresses in the list one is the PC's own, which leaves one client.
        EXPECT_EQ(pc.thread().clientCount(), 1);
    }
}

TEST_F(CommunicationThreadTest, ListensOnTheFirstBindablePartnerAndStartsClientsForTheOthers)
{
    SitePc pc({QStringLiteral("unbekannt")});
    // 10.255.255.1 is not this PC's; 127.0.0.5 is, but the program listens on the first address it can bind.
    pc.startWith({QStringLiteral("10.255.255.1"), kPcA, QStringLiteral("127.0.0.5"), kPcA,
                  QStringLiteral("300.1.1.1"), QStringLiteral("abc")});
    EXPECT_EQ(pc.thread().ownIp(), kPcA);
    // Six entries leave three partners: the second kPcA is a repeat, and the last two are not
    // valid IPv4 addresses. One of the three is the PC itself, so two clients run.
    EXPECT_EQ(pc.thread().partnerCount(), 3);
    EXPECT_EQ(pc.thread().clientCount(), 2);
    EXPECT_TRUE(pc.messages().isEmpty());
    // Nothing listens on 127.0.0.5: its client reports the failed connection in the status bar.
    EXPECT_TRUE(waitFor([&] {
        return pc.status()
                   .filter(QStringLiteral("m_pSocket->Connect(127.0.0.5,61964) fehlgeschlagen ("))
                   .size() >= 2;
    }));

    // The stop command tears everything down.
    pc.thread().postStopControl();
    // Posting returns before the command is handled, so without this wait the checks below could
    // still see the old state.
    pc.thread().waitForStopHandled();
    EXPECT_TRUE(pc.thread().ownIp().isEmpty());
    EXPECT_EQ(pc.thread().partnerCount(), 0);
    EXPECT_EQ(pc.thread().clientCount(), 0);
}

TEST_F(CommunicationThreadTest, APcMissingFromItsListSaysSoOnceAndAnEmptyListStaysSilent)
{
    SitePc pc({QStringLiteral("unbekannt")});
    // The only address in the list cannot be bound, so the PC has nothing to listen on. The user
    // gets a single message that lists the failed attempt under its number.
    pc.startWith({QStringLiteral("10.255.255.1")});
    EXPECT_TRUE(pc.thread().ownIp().isEmpty());
    ASSERT_EQ(pc.messages().size(), 1);
    const QString message = pc.messages().front();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Server nicht gestartet.\r\nAdressen pruefen.\r\nDetails:\r\n 1. "
                       "Create : Port=61964;Typ=SOCK_STREAM;IP=\"10.255.255.1\"; Listen : ERROR=")))
        << message.toStdString();

    // An empty list leaves no visible trace, so this counter tells when it was handled. It is read
    // before posting; read afterwards, it might include the command already, and the wait would
    // fail.
    const int handled = pc.thread().controlCommandsHandled();
    pc.thread().postStartControl(QStringList{});
    ASSERT_TRUE(waitFor([&] { return pc.thread().controlCommandsHandled() > handled; }));
    EXPECT_EQ(pc.messages().size(), 1);
    EXPECT_EQ(pc.thread().partnerCount(), 0);
}

TEST_F(CommunicationThreadTest, RecordsOfADrumReachThePartnerUnderItsOwnMachineIndex)
{
    // PC A knows 123F as machine 1, PC B as machine 2; 777F is A's alone, 999R B's alone.
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F"), QStringLiteral("777F")});
    SitePc b({QStringLiteral("unbekannt"), QStringLiteral("999R"), QStringLiteral("123F")});
    const QString log = mHome.file(QStringLiteral("net.log"));
    // Opened before startWith(), because the lines written during the start are looked for below.
    ASSERT_TRUE(a.thread().networkLog().open(log));
    constexpr int kRecords = 2500;
    for (int s = 0; s < kRecords; ++s)
        a.insert(recordAt(1, s, 50.0 + s * 1e-6));
    // This is 777F, which B does not have. If records were taken over by index, it would land on
    // B's machine 2, which is 123F.
    a.insert(recordAt(2, 10));
    MeasurementRecord badDate = recordAt(1, 1234);
    badDate.Time = 2024023010203000LL; // 30 February: listed first, never taken by B
    a.insert(badDate);

    const QStringList site = {kPcA, kPcB};
    a.startWith(site);
    b.startWith(site);
    ASSERT_EQ(a.thread().ownIp(), kPcA);
    ASSERT_EQ(b.thread().ownIp(), kPcB);

    std::vector<MeasurementRecord> got;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const MeasurementRecord& r : b.drain())
                got.push_back(r);
            return got.size() >= static_cast<std::size_t>(kRecords);
        },
        30000))
        << got.size();
    // The loop above also ends with more than 2500 records. An exact count rules out that the one
    // of 777F or the one of 30 February came along.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kRecords));
    for (int s = 0; s < kRecords; ++s) {
        const MeasurementRecord r = got[static_cast<std::size_t>(s)];
        const MeasurementRecord expected = recordAt(1, s, 50.0 + s * 1e-6);
        // Stops at the first wrong time, since one missing or extra record would shift all later
        // ones.
        ASSERT_EQ(int64_t(r.Time), int64_t(expected.Time)) << s;
        EXPECT_EQ(int(r.Maschine), 2);
        EXPECT_EQ(double(r.Latitude), double(expected.Latitude));
        EXPECT_EQ(int(r.ZSW), int(expected.ZSW));
        EXPECT_EQ(int(r.Schicht), 1);
    }
    EXPECT_EQ(int64_t(b.queue().newestRecord(b.data(), 2).Time), int64_t(recordAt(1, kRecords - 1).Time));
    // Machine 1 is 123F on A but 999R on B, so a time here would mean that A's index had been used
    // on B.
    EXPECT_EQ(int64_t(b.queue().newestRecord(b.data(), 1).Time), 0);
    // Nothing of B's went to A: B holds no records.
    EXPECT_TRUE(a.drain().empty());

    // An address that is not on the list is refused at once.
    const int refused = a.thread().refusedCount();
    std::unique_ptr<QTcpSocket> stranger = connectFrom(QStringLiteral("127.0.0.9"));
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(closedByPeer(*stranger, 5000));
    EXPECT_TRUE(waitFor([&] { return a.thread().refusedCount() == refused + 1; }));

    // The stop has to come before the log is closed, because the last two lines expected below are
    // written while stopping.
    a.thread().postStopControl();
    a.thread().waitForStopHandled();
    a.thread().networkLog().close();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The log is UTF-16 in little-endian order and opens with a byte order mark, which mid(2)
    // skips.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = platform::fromUtf16Le(bytes.mid(2));
    // The peer's port differs from run to run, so those two texts end at the colon before it.
    for (const char* expected :
         {" - OnUserMessage(IoCmdStartControl)\r\n", " - TryToStartControl - Beginn\r\n",
          " - TryToStartControl - Ende\r\n",
          " - AcceptConnection - Socket Added (Peer IP=127.0.0.3:", " - OnUserMessage(IoCmdStopControl)\r\n",
          " - DeleteContents - Socket Removed (Peer IP=127.0.0.3:"}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected)));
    }
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.9")));
    // The log text opens like a time of day, two characters and then a colon.
    EXPECT_EQ(text.left(5).at(2), QLatin1Char(':'));
}

TEST_F(CommunicationThreadTest, NoRequestsWhileNeitherRecordingNorInExpertMode)
{
    // Both PCs read the same runtime, so this one switch keeps A and B from asking.
    sharedRuntime().Recording = 0;
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")});
    SitePc b({QStringLiteral("unbekannt"), QStringLiteral("123F")});
    a.insert(recordAt(1, 5));
    a.startWith({kPcA, kPcB});
    b.startWith({kPcA, kPcB});
    // Waits until a link to A exists; without one, the silence that follows would prove nothing.
    ASSERT_TRUE(waitFor([&] { return a.thread().acceptedCount() >= 1; }));
    // Twenty request intervals without a request.
    QThread::msleep(20 * fastOptions().RequestIntervalMs);
    EXPECT_EQ(a.thread().answersSent(), 0);
    EXPECT_TRUE(b.queue().isEmpty());

    // Recording is still 0, so expert mode alone must set the requests going, and A's one record
    // reaches B.
    sharedRuntime().ExpertMode = 1;
    EXPECT_TRUE(waitFor([&] { return b.queue().count() == 1; }));
}

TEST_F(CommunicationThreadTest, OnlyTheNewestRequestOfABurstIsAnswered)
{
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")});
    for (int s = 0; s < 20; ++s)
        a.insert(recordAt(1, s));
    a.startWith({kPcA, kPcB});
    std::unique_ptr<QTcpSocket> peer = connectFrom(kPcB);
    ASSERT_TRUE(peer);
    // Both requests go out in one write. An answer to the first would carry 20 records, so number
    // and size both tell which request was answered.
    peer->write(requestBytes(1, {{QStringLiteral("123F"), 0}}) +
                requestBytes(2, {{QStringLiteral("123F"), recordAt(1, 15).Time}, {QStringLiteral("x"), 0}}));
    // Asks for two answers though one is expected, so the full 1000 ms pass in which a second one
    // could arrive.
    const std::vector<Antwort> answers = readAnswers(*peer, 2, 1000);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].RequestNumber, 2u);
    ASSERT_EQ(answers[0].Items.size(), 2u);
    // The time asked from is included: 15, 16, 17, 18 and 19 make five records.
    EXPECT_EQ(answers[0].Items[0].Records.size(), 5u); // 15 to 19
    // A drum that A does not know still gets an item, an empty one. The answer thus has as many
    // items as the request, which a client insists on.
    EXPECT_EQ(answers[0].Items[1].DrumName, QStringLiteral("x"));
    EXPECT_TRUE(answers[0].Items[1].Records.empty());
}

TEST_F(CommunicationThreadTest, HostileRequestsCloseTheConnectionAndTheServerCarriesOn)
{
    PeerNetworkOptions options = fastOptions();
    // This limit ends the last two cases and the slow sender, which do not deliver a whole request
    // in time. It is short so that they end well within the 5000 ms given to closedByPeer().
    options.IdleTimeoutMs = 300;
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")}, options);
    a.insert(recordAt(1, 1));
    a.startWith({kPcA, kPcB});

    const QByteArray head = QByteArray::fromHex("01000000");
    const QByteArray oneItem = head + QByteArray::fromHex("01000000");
    const struct
    {
        const char* legend;
        QByteArray bytes;
        bool malformed;
    } cases[] = {
        {"negative item count", head + QByteArray::fromHex("ffffffff"), true},
        {"huge item count", head + QByteArray::fromHex("ffffff7f"), true},
        {"string length 2^32", oneItem + QByteArray::fromHex("fffeffffffffffffffffff0000000001000000"), true},
        {"string length 0xFFFFFFFE", oneItem + QByteArray::fromHex("fffeffffffffffffffff"), true},
        {"junk", QByteArray("GET / HTTP/1.1\r\nHost: dorv\r\n\r\n"), true},
        {"truncated", requestBytes(5, {{QStringLiteral("123F"), 0}}).left(13), false},
        {"nothing at all", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const int malformed = a.thread().closedMalformedCount();
        std::unique_ptr<QTcpSocket> peer = connectFrom(kPcB);
        ASSERT_TRUE(peer);
        peer->write(c.bytes);
        QByteArray got;
        EXPECT_TRUE(closedByPeer(*peer, 5000, &got));
        EXPECT_TRUE(got.isEmpty());
        // The count is read right after the close, without waiting, so the thread has to raise it
        // before it closes the socket. A connection that ran out of time does not count as
        // malformed.
        EXPECT_EQ(a.thread().closedMalformedCount(), malformed + (c.malformed ? 1 : 0));
    }

    {
        SCOPED_TRACE("slow sender");
        std::unique_ptr<QTcpSocket> peer = connectFrom(kPcB);
        ASSERT_TRUE(peer);
        const QByteArray request = requestBytes(6, {{QStringLiteral("123F"), 0}});
        QElapsedTimer t;
        t.start();
        QByteArray got;
        // The pause of 60 ms between bytes is a fifth of the idle limit. If every byte restarted
        // that limit it would never run out, so the time must be measured over the request as a
        // whole.
        for (qsizetype i = 0; i < request.size() && peer->state() == QAbstractSocket::ConnectedState; ++i) {
            peer->write(request.mid(i, 1));
            peer->flush();
            closedByPeer(*peer, 60, &got);
        }
        EXPECT_TRUE(closedByPeer(*peer, 5000, &got));
        EXPECT_TRUE(got.isEmpty());
        // Sending every byte would take about 60 ms times the size. An earlier end means that the
        // connection was closed before the request was complete.
        EXPECT_LT(t.elapsed(), 60 * request.size());
    }

    // A well-behaved peer is still served.
    std::unique_ptr<QTcpSocket> peer = connectFrom(kPcB);
    ASSERT_TRUE(peer);
    peer->write(requestBytes(7, {{QStringLiteral("123F"), 0}}));
    const std::vector<Antwort> answers = readAnswers(*peer, 1, 5000);
    ASSERT_EQ(answers.size(), 1u);
    // A holds one record, and a request from time 0 brings it: the closed connections before have
    // not disturbed the server.
    EXPECT_EQ(answers[0].Items.at(0).Records.size(), 1u);
}

TEST_F(CommunicationThreadTest, AtMost32PartnersAreTakenAndTheRestRefusedWithALogLine)
{
    SitePc pc({QStringLiteral("unbekannt")});
    const QString log = mHome.file(QStringLiteral("net.log"));
    ASSERT_TRUE(pc.thread().networkLog().open(log));
    QStringList list{kPcA};
    for (int i = 1; i < 40; ++i)
        list << QStringLiteral("127.0.1.%1").arg(i);
    pc.startWith(list);
    EXPECT_EQ(pc.thread().partnerCount(), 32);
    // One less than the partners, because kPcA is the PC itself.
    EXPECT_EQ(pc.thread().clientCount(), 31);
    pc.thread().postStopControl();
    pc.thread().waitForStopHandled();
    pc.thread().networkLog().close();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = platform::fromUtf16Le(file.readAll().mid(2));
    // The refused addresses follow one another in list order: the first has a comma behind it, the
    // last the line end.
    EXPECT_TRUE(text.contains(QStringLiteral("more than 32 partners, refused: 127.0.1.32,")));
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.1.39\r\n")));
}

TEST_F(CommunicationThreadTest, APartnerHoldsNoMoreThanFourConnectionsAtOnce)
{
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")});
    a.startWith({kPcA, kPcB});
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(connectFrom(kPcB));
        ASSERT_TRUE(peers.back());
    }
    // A connect can succeed before the thread has taken the connection. Without this wait an extra
    // one below might still find a free place.
    ASSERT_TRUE(waitFor([&] { return a.thread().acceptedCount() == 4; }));
    const int refused = a.thread().refusedCount();
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<QTcpSocket> extra = connectFrom(kPcB);
        ASSERT_TRUE(extra);
        EXPECT_TRUE(closedByPeer(*extra, 5000));
    }
    EXPECT_TRUE(waitFor([&] { return a.thread().refusedCount() == refused + 3; }));
    // Refused connections do not raise this count.
    EXPECT_EQ(a.thread().acceptedCount(), 4);

    // A connection that ends makes room for a new one, which is served.
    peers.front()->disconnectFromHost();
    peers.erase(peers.begin());
    std::unique_ptr<QTcpSocket> next;
    // The thread may notice the closed connection a little later, so the first attempts can still
    // be refused. A socket that stays open for 200 ms counts as taken, and each new attempt
    // replaces the one before.
    ASSERT_TRUE(waitFor([&] {
        next = connectFrom(kPcB);
        return next && !closedByPeer(*next, 200);
    }));
    next->write(requestBytes(1, {{QStringLiteral("123F"), 0}}));
    EXPECT_EQ(readAnswers(*next, 1, 5000).size(), 1u);
}

TEST_F(CommunicationThreadTest, APeerThatAsksWithoutReadingIsClosedBeforeItsAnswersPassAFewMegabytes)
{
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")});
    for (int s = 0; s < 1000; ++s)
        a.insert(recordAt(1, s, 50.0 + s * 1e-6));
    a.startWith({kPcA, kPcB});
    auto peer = std::make_unique<QTcpSocket>();
    peer->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    // Port 0 lets the system choose one. The address has to be kPcB, since A refuses peers that
    // are not on its list.
    ASSERT_TRUE(peer->bind(QHostAddress(kPcB), 0));
    peer->connectToHost(QHostAddress(kPcA), kPort);
    ASSERT_TRUE(peer->waitForConnected(5000));
    // Once Qt holds 4096 unread bytes it takes no more from the kernel, so the answers pile up
    // towards the server.
    peer->setReadBufferSize(4096);

    // Each answer holds 1000 records (about 60 KB); 250 of them are about 15 MB, none read.
    const QByteArray request = requestBytes(1, {{QStringLiteral("123F"), 0}});
    bool closed = false;
    int asked = 0;
    for (; asked < 250 && !closed; ++asked) {
        // Each round waits, for up to 2000 ms, until its answer is sent or the link is down.
        // Requests sent in one burst would be answered once, and too little data would pile up to
        // reach the server's limit.
        const int sent = a.thread().answersSent();
        peer->write(request);
        peer->flush();
        waitFor(
            [&] {
                return a.thread().answersSent() > sent || peer->state() != QAbstractSocket::ConnectedState;
            },
            2000);
        closed = peer->state() != QAbstractSocket::ConnectedState;
    }
    EXPECT_TRUE(closed) << "still connected after " << asked << " unread answers";
    // At about 60 KB an answer, 200 would be some 12 MB, so the server has to close before that
    // much is waiting.
    EXPECT_LT(asked, 200);
}

TEST_F(CommunicationThreadTest, APeerThatClosesItsSendingSideAfterItsRequestStillGetsTheAnswer)
{
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")});
    for (int s = 0; s < 20; ++s)
        a.insert(recordAt(1, s));
    a.startWith({kPcA, kPcB});
    // The request and the end of input may reach the thread together or one after the other, so a
    // single round could miss one of the two orders.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<QTcpSocket> peer = connectFrom(kPcB);
        ASSERT_TRUE(peer);
        peer->write(requestBytes(9, {{QStringLiteral("123F"), recordAt(1, 10).Time}}));
        // The request has to leave Qt's buffer first: shutdown() works on the bare descriptor, and
        // nothing can be sent after it.
        ASSERT_TRUE(peer->waitForBytesWritten(5000));
        // As a tool that pipes a request in does: the request, then end of input.
        ASSERT_EQ(::shutdown(static_cast<int>(peer->socketDescriptor()), SHUT_WR), 0);
        QByteArray got;
        // Gathers what arrives until the server closes. The result is not checked, because the
        // decoded answer decides.
        closedByPeer(*peer, 5000, &got);
        Antwort answer;
        ASSERT_EQ(DecodeAntwort(got, &answer).Status, DecodeStatus::Complete) << got.size() << " bytes";
        EXPECT_EQ(answer.RequestNumber, 9u);
        ASSERT_EQ(answer.Items.size(), 1u);
        EXPECT_EQ(answer.Items[0].Records.size(), 10u); // 10 to 19
    }
}

TEST_F(CommunicationThreadTest, TheAnyAddressInTheListIsNoPartner)
{
    const struct
    {
        const char* legend;
        QStringList list;
    } cases[] = {
        // Listening there would take every address of the PC, its own one missing from the list or not.
        {"first", {QStringLiteral("0.0.0.0"), kPcA, kPcB}},
        // Connecting there reaches this PC itself.
        {"after the own address", {kPcA, QStringLiteral("0.0.0.0"), kPcB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Built anew for each case; its end at the bottom of the loop frees the address for the
        // next one.
        SitePc pc({QStringLiteral("unbekannt")});
        pc.startWith(c.list);
        EXPECT_EQ(pc.thread().ownIp(), kPcA);
        EXPECT_EQ(pc.thread().partnerCount(), 2);
        EXPECT_EQ(pc.thread().clientCount(), 1);
    }
    SitePc pc({QStringLiteral("unbekannt")});
    pc.startWith({QStringLiteral("0.0.0.0"), QStringLiteral("10.255.255.1")});
    EXPECT_TRUE(pc.thread().ownIp().isEmpty());
    EXPECT_EQ(pc.thread().clientCount(), 0);
    EXPECT_EQ(pc.messages().size(), 1);
}
