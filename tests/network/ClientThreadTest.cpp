/*
 * Drives CClientThread over real loopback sockets against a server that the test answers by hand.
 * The fixture owns what a client works on: the machine table, the record queue and the hooks that
 * collect status texts. Where a partner listens, a test accepts the client's connection, reads its
 * request and writes back a good, stale, broken or slow answer, or none. It then looks at the
 * client's counters, the queue and the state of the socket. The client runs on its own thread, so
 * results are polled with waitFor, and it must end before the fixture's members do.
 */
#include "NetworkTestSupport.h"

#include "acquisition/ClientThread.h"

#include <QTcpServer>

#include <optional>

using namespace nettest;

namespace {

/** A partner PC played by the test: it listens on `address` (127.0.0.2) and answers by hand. */
class FakePartner
{
public:
    explicit FakePartner(const QString& address = kPcA)
    {
        // A failed listen is kept here and not reported, so a test asserts listening() first;
        // otherwise a later accept() would just time out.
        mListening = mServer.listen(QHostAddress(address), kPort);
    }

    bool listening() const { return mListening; }

    // Returns null when no connection came within `ms`. The socket is a child of mServer: the
    // caller does not delete it and must not use it once this object is gone.
    QTcpSocket* accept(int ms = 5000)
    {
        // A connection may be queued already, and waitForNewConnection() would then wait for a
        // further one.
        if (!mServer.hasPendingConnections() && !mServer.waitForNewConnection(ms))
            return nullptr;
        // What is left of the former connection must not be taken for the start of this one's
        // first request.
        mBuffer.clear();
        return mServer.nextPendingConnection();
    }

    /** The next whole request on `s` within `ms`. */
    std::optional<Abfrage> readRequest(QTcpSocket& s, int ms = 5000)
    {
        std::optional<Abfrage> request;
        // Polls until a request is whole, the link is gone or the time is up; in the last two
        // cases the result stays empty.
        waitFor(
            [&] {
                s.waitForReadyRead(5);
                mBuffer += s.readAll();
                Abfrage a;
                const DecodeResult r = DecodeAbfrage(mBuffer, &a);
                if (r.Status == DecodeStatus::Complete) {
                    // Takes off the decoded bytes alone, so what has come of the next request
                    // stays for the next call. There is one buffer per partner, so one link is
                    // read at a time.
                    mBuffer.remove(0, r.Consumed);
                    request = std::move(a);
                }
                return request.has_value() || s.state() != QAbstractSocket::ConnectedState;
            },
            ms);
        return request;
    }

private:
    QTcpServer mServer;
    bool mListening = false;
    QByteArray mBuffer;
};

class ClientThreadTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        mData = std::make_unique<GlobalDataBlock>();
        mData->MachineCount = 3;
        // Requests list the drums in this order, so 123F is both machine 1 and item 1, and the
        // tests use that index directly.
        mData->Machines[0].DrumName = QStringLiteral("unbekannt");
        mData->Machines[1].DrumName = QStringLiteral("123F");
        mData->Machines[2].DrumName = QStringLiteral("123R");
        PeerNetworkHooks hooks;
        hooks.StatusText = [this](const QString& t) {
            // The hook may run on the client's thread while the test copies the list in status(),
            // hence one lock for both.
            std::lock_guard g(mLock);
            mStatus << t;
        };
        mHooks.set(std::move(hooks));
    }

    // The client works on the fixture's data, queue and hooks; tests hold the pointer as a local,
    // so it goes first. start() is checked with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::unique_ptr<CClientThread> makeClient(PeerNetworkOptions options = fastOptions(),
                                              const QString& partner = kPcA)
    {
        auto c = std::make_unique<CClientThread>(kPcB, partner, options, *mData, mQueue, &mHooks);
        EXPECT_TRUE(c->start());
        return c;
    }

    QStringList status() const
    {
        std::lock_guard g(mLock);
        return mStatus;
    }

    static QByteArray answerBytes(const Antwort& a)
    {
        QByteArray out;
        EXPECT_TRUE(EncodeAntwort(a, out));
        return out;
    }

    /** An answer to `request` in the local machines' order, with `records` for 123F. */
    static Antwort answerFor(const Abfrage& request, std::vector<MeasurementRecord> records)
    {
        Antwort a;
        a.RequestNumber = request.RequestNumber;
        // Makes one item per request item, in the same order, because the client drops an answer
        // with a different number of items. With the fixture's table that is three items, of which
        // the middle one has records.
        for (const AbfrageEintrag& item : request.Items)
            a.Items.push_back({item.DrumName, item.DrumName == QStringLiteral("123F")
                                                  ? records
                                                  : std::vector<MeasurementRecord>{}});
        return a;
    }

    std::unique_ptr<GlobalDataBlock> mData;
    RecordQueue mQueue;
    PeerNetworkHookSet mHooks;
    mutable std::mutex mLock;
    QStringList mStatus;
};

} // namespace

TEST_F(ClientThreadTest, StopAndWaitWithoutStartAndStartTwiceAreHarmless)
{
    // Never started: stopAndWait() must still report success although there is no thread to wait
    // for.
    CClientThread idle(kPcB, kPcA, fastOptions(), *mData, mQueue);
    idle.requestStop();
    EXPECT_TRUE(idle.stopAndWait());
    EXPECT_FALSE(idle.isRunning());

    std::unique_ptr<CClientThread> c = makeClient();
    EXPECT_TRUE(c->isRunning());
    // The second start() is refused and the thread goes on running, so a single stopAndWait() ends
    // it.
    EXPECT_FALSE(c->start());
    EXPECT_TRUE(c->stopAndWait());
    EXPECT_FALSE(c->isRunning());
}

TEST_F(ClientThreadTest, AnUnreachablePartnerIsTriedAgainAndReported)
{
    std::unique_ptr<CClientThread> c = makeClient();
    // Nobody listens on the partner's address, so a third attempt shows that two failures did not
    // end the thread. The request number stays 0 because no request goes out without a connection.
    EXPECT_TRUE(waitFor([&] { return c->connectAttempts() >= 3; }));
    EXPECT_FALSE(c->isConnected());
    EXPECT_EQ(c->requestNumber(), 0u);
    EXPECT_FALSE(
        status().filter(QStringLiteral("m_pSocket->Connect(127.0.0.2,61964) fehlgeschlagen (")).isEmpty());
}

TEST_F(ClientThreadTest, AnswersAreCheckedRemappedAndQueued)
{
    FakePartner partner;
    ASSERT_TRUE(partner.listening());
    MeasurementRecord known = recordAt(7, 100); // the partner's machine index 7 becomes 1 here
    // Makes 50 the newest known time of machine 1. It is set before the client starts, so the
    // first request already asks for 123F from there.
    mQueue.setNewestRecord(*mData, recordAt(1, 50));
    std::unique_ptr<CClientThread> c = makeClient();
    QTcpSocket* link = partner.accept();
    ASSERT_TRUE(link);

    std::optional<Abfrage> request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->RequestNumber, 1u);
    ASSERT_EQ(request->Items.size(), 3u);
    EXPECT_EQ(request->Items[1].DrumName, QStringLiteral("123F"));
    EXPECT_EQ(request->Items[1].Time, recordAt(1, 50).Time);

    // Three records that each fail one check: a latitude that is not a number, the date 31
    // February, and a longitude beyond 180 degrees.
    MeasurementRecord nanPosition = recordAt(7, 101);
    nanPosition.Latitude = std::numeric_limits<double>::quiet_NaN();
    MeasurementRecord badDate = recordAt(7, 102);
    badDate.Time = 2024023110000000LL;
    MeasurementRecord farAway = recordAt(7, 103);
    farAway.Longitude = 200.0;
    const MeasurementRecord equal = recordAt(7, 50);
    // Of these five records one is both new and valid. `equal` has the very time the request asked
    // from; a real server includes that time in its answer, so a client has to skip it.
    Antwort a = answerFor(*request, {equal, known, nanPosition, badDate, farAway});
    a.Items[2].DrumName = QStringLiteral("777R"); // a drum this PC does not know
    a.Items[2].Records = {recordAt(9, 200)};
    link->write(answerBytes(a));

    // Draining the queue before the answer counts as read could miss records that are still being
    // added.
    ASSERT_TRUE(waitFor([&] { return c->answersRead() == 1; }));
    const std::vector<MeasurementRecord> got = [&] {
        std::vector<MeasurementRecord> out;
        MeasurementRecord r{};
        while (mQueue.takeHead(r))
            out.push_back(r);
        return out;
    }();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(int64_t(got[0].Time), int64_t(known.Time));
    EXPECT_EQ(int(got[0].Maschine), 1);
    EXPECT_EQ(int(got[0].Schicht), 1);
    // Five records were left out but three are counted: the invalid ones. The one already known
    // and the one of 777R are passed over without counting.
    EXPECT_EQ(c->recordsRejected(), 3);

    // The next request carries the new newest record; a stale answer and one for another table are dropped.
    request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->RequestNumber, 2u);
    // The queue was emptied above, yet the request asks from time 100: the newest time of a
    // machine is kept apart from the queued records.
    EXPECT_EQ(request->Items[1].Time, known.Time);
    // Request 2 is open, so an answer numbered 1 comes too late. Its record at 300 is new and
    // valid and would be queued if the numbers were not compared.
    Antwort stale = answerFor(*request, {recordAt(7, 300)});
    stale.RequestNumber = 1;
    link->write(answerBytes(stale));
    request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    // Here the number fits, but two items stand against the three asked for. The next request on
    // the same link shows that the client drops such an answer without closing the connection.
    Antwort shorter = answerFor(*request, {recordAt(7, 300)});
    shorter.Items.pop_back();
    link->write(answerBytes(shorter));
    request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(mQueue.isEmpty());
    EXPECT_EQ(link->state(), QAbstractSocket::ConnectedState);
}

TEST_F(ClientThreadTest, MalformedAnswersCloseTheConnectionWithoutQueueingAnything)
{
    FakePartner partner;
    ASSERT_TRUE(partner.listening());
    std::unique_ptr<CClientThread> c = makeClient();

    // Writes the request number and the item count, which open an answer, as 4-byte integers in
    // this machine's byte order.
    const auto header = [](uint32_t number, int32_t items) {
        QByteArray b;
        b.append(reinterpret_cast<const char*>(&number), 4);
        b.append(reinterpret_cast<const char*>(&items), 4);
        return b;
    };
    const QByteArray name = QByteArray::fromHex("fffeff0131");
    const struct
    {
        const char* legend;
        // Receives the number of the request just read, so that a case can be judged by its
        // content and not be dropped as stale.
        std::function<QByteArray(uint32_t)> bytes;
    } cases[] = {
        {"1001 records", [&](uint32_t n) { return header(n, 3) + name + QByteArray::fromHex("e9030000"); }},
        {"negative record count",
         [&](uint32_t n) { return header(n, 3) + name + QByteArray::fromHex("ffffffff"); }},
        {"negative item count", [&](uint32_t n) { return header(n, -1); }},
        {"300 items", [&](uint32_t n) { return header(n, 300); }},
        {"string length 2^32",
         [&](uint32_t n) {
             return header(n, 3) + QByteArray::fromHex("fffeffffffffffffffffff0000000001000000");
         }},
        {"junk", [](uint32_t) { return QByteArray(64, '\xEE'); }},
        {"truncated",
         [&](uint32_t n) { return header(n, 3) + name + QByteArray::fromHex("01000000") + "abc"; }},
    };
    // One client goes through all seven cases: after each close it connects again, and the next
    // accept() takes that new connection.
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.legend);
        QTcpSocket* link = partner.accept();
        ASSERT_TRUE(link);
        const std::optional<Abfrage> request = partner.readRequest(*link);
        ASSERT_TRUE(request.has_value());
        link->write(cs.bytes(request->RequestNumber));
        link->flush();
        // Malformed: closed at once; truncated: closed when the answer time runs out.
        EXPECT_TRUE(closedByPeer(*link, 5000));
        // The queue is not drained between cases, so a record let in by an earlier one would show
        // here too.
        EXPECT_TRUE(mQueue.isEmpty());
        EXPECT_EQ(c->recordsQueued(), 0);
    }
    // Seven links need at least seven attempts. There may be more, as the client tries again after
    // the last close.
    EXPECT_GE(c->connectAttempts(), static_cast<int>(std::size(cases)));
}

TEST_F(ClientThreadTest, APartnerThatStopsAnsweringIsDroppedAndTriedAgain)
{
    FakePartner partner;
    ASSERT_TRUE(partner.listening());
    PeerNetworkOptions options = fastOptions();
    // The first request is read but left unanswered, so these 200 ms run out long before the 5000
    // ms allowed for the close.
    options.AnswerTimeoutMs = 200;
    std::unique_ptr<CClientThread> c = makeClient(options);
    QTcpSocket* first = partner.accept();
    ASSERT_TRUE(first);
    ASSERT_TRUE(partner.readRequest(*first).has_value());
    EXPECT_TRUE(closedByPeer(*first, 5000));
    QTcpSocket* second = partner.accept();
    ASSERT_TRUE(second);
    EXPECT_TRUE(partner.readRequest(*second).has_value());
}

TEST_F(ClientThreadTest, TwoPartnersWithTheSameDrumsRecordsQueueEachRecordOnce)
{
    // Every PC answers with every drum it holds, so two partners bring the same records of the other PCs'
    // drums; their clients take their answers at the same time.
    constexpr int kDrums = 100;
    constexpr int kPerDrum = 1000;
    // Index 0 keeps "unbekannt", and 1 to 100 become "1F" to "100F", which replaces the fixture's
    // 123F and 123R.
    mData->MachineCount = kDrums + 1;
    for (int d = 1; d <= kDrums; ++d)
        mData->Machines[static_cast<std::size_t>(d)].DrumName = QStringLiteral("%1F").arg(d);
    FakePartner first;
    FakePartner second(QStringLiteral("127.0.0.4"));
    ASSERT_TRUE(first.listening());
    ASSERT_TRUE(second.listening());
    std::unique_ptr<CClientThread> c1 = makeClient();
    std::unique_ptr<CClientThread> c2 = makeClient(fastOptions(), QStringLiteral("127.0.0.4"));
    QTcpSocket* link1 = first.accept();
    QTcpSocket* link2 = second.accept();
    ASSERT_TRUE(link1 && link2);
    // Gives each drum except "unbekannt" the times round * 1000 to round * 1000 + 999: round 1
    // brings 1000 to 1999, all newer than round 0. The machine index 7 is the same for every drum,
    // so the item's name has to decide where a record goes.
    const auto answer = [&](const Abfrage& request, int round) {
        Antwort a;
        a.RequestNumber = request.RequestNumber;
        for (const AbfrageEintrag& item : request.Items) {
            std::vector<MeasurementRecord> records;
            if (item.DrumName != QStringLiteral("unbekannt"))
                for (int k = 0; k < kPerDrum; ++k)
                    records.push_back(recordAt(7, round * kPerDrum + k));
            a.Items.push_back({item.DrumName, std::move(records)});
        }
        return answerBytes(a);
    };
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        const std::optional<Abfrage> r1 = first.readRequest(*link1);
        const std::optional<Abfrage> r2 = second.readRequest(*link2);
        ASSERT_TRUE(r1.has_value() && r2.has_value());
        {
            // Both answers arrive while the queue is busy, so both clients go on from the same point.
            std::lock_guard busy(mQueue.semaphore());
            link1->write(answer(*r1, round));
            link2->write(answer(*r2, round));
            ASSERT_TRUE(waitFor([&] { return link1->bytesToWrite() == 0 && link2->bytesToWrite() == 0; }));
            // The condition is never true, so this is a plain pause. bytesToWrite() at 0 means
            // that the kernel has the bytes, not that the clients have read them.
            waitFor([] { return false; }, 100);
        }
        // The lock must be released by now, as the clients need it to queue their records. After
        // round 0 both counters have to be above 0, after round 1 above 1.
        ASSERT_TRUE(waitFor([&] { return c1->answersRead() > round && c2->answersRead() > round; }));
    }

    std::vector<int> perDrum(kDrums + 1, 0);
    std::vector<PackedTime> last(kDrums + 1, 0);
    int outOfOrder = 0;
    MeasurementRecord r{};
    // A record queued twice lifts its drum's count above 3000 and repeats a time; one queued
    // behind a newer record breaks the rising order of times.
    while (mQueue.takeHead(r)) {
        ++perDrum[r.Maschine];
        outOfOrder += r.Time <= last[r.Maschine] ? 1 : 0;
        last[r.Maschine] = r.Time;
    }
    EXPECT_EQ(perDrum[0], 0);
    // Wrong drums are added up and compared once, so a failure prints one line and not up to a
    // hundred.
    int drumsWrong = 0;
    for (int d = 1; d <= kDrums; ++d)
        drumsWrong += perDrum[static_cast<std::size_t>(d)] != kRounds * kPerDrum ? 1 : 0;
    EXPECT_EQ(drumsWrong, 0) << "drum 1 has " << perDrum[1] << " records";
    EXPECT_EQ(outOfOrder, 0) << "records queued again or behind a newer one";
}

TEST_F(ClientThreadTest, AnAnswerThatTricklesInIsGivenUpWhileASlowButSteadyOneArrivesWhole)
{
    FakePartner partner;
    ASSERT_TRUE(partner.listening());
    PeerNetworkOptions options = fastOptions();
    // The slow case sends 40 records at two per step, so it needs at least 20 steps of 40 ms. That
    // is 800 ms, twice this limit, and it must still succeed.
    options.AnswerTimeoutMs = 400;
    std::unique_ptr<CClientThread> c = makeClient(options);
    const struct
    {
        const char* legend;
        int bytesPerStep; // every 40 ms
        bool arrives;
    } cases[] = {
        // About a record every 5 s: the answer makes no real progress, and the partner is dropped.
        {"a byte at a time", 1, false},
        // Two records' worth per step: slower than the answer time in all, but steady.
        {"a slow link", 2 * MeasurementRecordBytes, true},
    };
    int queued = 0;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.legend);
        QTcpSocket* link = partner.accept();
        ASSERT_TRUE(link);
        const std::optional<Abfrage> request = partner.readRequest(*link);
        ASSERT_TRUE(request.has_value());
        std::vector<MeasurementRecord> records;
        // Times start at 1000 * (queued + 1). The trickle queues nothing, so the second case sends
        // 1000 to 1039 again, and they still count as new.
        for (int s = 0; s < 40; ++s)
            records.push_back(recordAt(7, 1000 * (queued + 1) + s));
        const QByteArray bytes = answerBytes(answerFor(*request, records));
        // A trickle is given three records' worth of bytes, far more time than the answer time.
        const qsizetype limit = cs.arrives ? bytes.size() : 3 * MeasurementRecordBytes;
        qsizetype sent = 0;
        while (sent < limit) {
            link->write(bytes.mid(sent, cs.bytesPerStep));
            link->flush();
            sent += cs.bytesPerStep;
            // Serves both as the 40 ms pause between two steps and as the check whether the client
            // has given up.
            if (closedByPeer(*link, 40))
                break;
        }
        if (cs.arrives) {
            EXPECT_TRUE(waitFor([&] { return c->recordsQueued() == queued + 40; }));
            queued += 40;
            EXPECT_EQ(link->state(), QAbstractSocket::ConnectedState);
        } else {
            EXPECT_LT(sent, limit);
            EXPECT_EQ(link->state(), QAbstractSocket::UnconnectedState);
            EXPECT_EQ(c->recordsQueued(), queued);
        }
    }
}
