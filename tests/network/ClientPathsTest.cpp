// The client of one partner PC on the ways a site's network goes wrong: a partner that swallows the
// connection attempt, an own address the PC no longer has, and a record queue that stays busy while a
// request is built or an answer is taken.
#include "NetworkTestSupport.h"

#include "acquisition/ClientThread.h"

#include <QTcpServer>

#include <optional>

using namespace nettest;

namespace {

/** The partner PC on 127.0.0.2, played by the test. */
class Partner
{
public:
    explicit Partner(int backlog = 50)
    {
        mServer.setListenBacklogSize(backlog);
        mListening = mServer.listen(QHostAddress(kPcA), kPort);
    }

    bool listening() const { return mListening; }
    QTcpServer& server() { return mServer; }

    /** The next connection that comes from `from` within `ms`; others are closed. */
    QTcpSocket* acceptFrom(const QString& from, int ms = 10000)
    {
        QTcpSocket* found = nullptr;
        waitFor(
            [&] {
                mServer.waitForNewConnection(5);
                while (!found && mServer.hasPendingConnections()) {
                    QTcpSocket* s = mServer.nextPendingConnection();
                    if (s->peerAddress() == QHostAddress(from))
                        found = s;
                    else
                        s->abort();
                }
                return found != nullptr;
            },
            ms);
        mBuffer.clear();
        return found;
    }

    /** The next whole request on `s` within `ms`. */
    std::optional<Abfrage> readRequest(QTcpSocket& s, int ms = 10000)
    {
        std::optional<Abfrage> request;
        waitFor(
            [&] {
                s.waitForReadyRead(5);
                mBuffer += s.readAll();
                Abfrage a;
                const DecodeResult r = DecodeAbfrage(mBuffer, &a);
                if (r.Status == DecodeStatus::Complete) {
                    mBuffer.remove(0, r.Consumed);
                    request = std::move(a);
                }
                return request.has_value() || s.state() != QAbstractSocket::ConnectedState;
            },
            ms);
        return request;
    }

    /** Bytes that arrived on `s` and are not a whole request yet. */
    QByteArray pending(QTcpSocket& s)
    {
        mBuffer += s.readAll();
        return mBuffer;
    }

private:
    QTcpServer mServer;
    bool mListening = false;
    QByteArray mBuffer;
};

class ClientPathsTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        mData = std::make_unique<GlobalDataBlock>();
        mData->MachineCount = 2;
        mData->Machines[0].DrumName = QStringLiteral("unbekannt");
        mData->Machines[1].DrumName = QStringLiteral("123F");
        PeerNetworkHooks hooks;
        hooks.StatusText = [this](const QString& t) {
            std::lock_guard g(mLock);
            mStatus << t;
        };
        mHooks.set(std::move(hooks));
    }

    std::unique_ptr<CClientThread> makeClient(const QString& ownIp = kPcB,
                                              const PeerNetworkOptions& options = fastOptions())
    {
        auto c = std::make_unique<CClientThread>(ownIp, kPcA, options, *mData, mQueue, &mHooks);
        EXPECT_TRUE(c->start());
        return c;
    }

    QStringList status() const
    {
        std::lock_guard g(mLock);
        return mStatus;
    }

    /** The answer to `request`: for each item, in the request's order, `recordsOf(item)`. */
    template <typename RecordsOf> static QByteArray answerWith(const Abfrage& request, RecordsOf&& recordsOf)
    {
        Antwort a;
        a.RequestNumber = request.RequestNumber;
        for (const AbfrageEintrag& item : request.Items)
            a.Items.push_back({item.DrumName, recordsOf(item)});
        QByteArray out;
        EXPECT_TRUE(EncodeAntwort(a, out));
        return out;
    }

    /** The answer to `request` with `records` for 123F, in the local machines' order. */
    static QByteArray answerBytes(const Abfrage& request, const std::vector<MeasurementRecord>& records)
    {
        return answerWith(request, [&](const AbfrageEintrag& item) {
            return item.DrumName == QStringLiteral("123F") ? records : std::vector<MeasurementRecord>{};
        });
    }

    std::vector<MeasurementRecord> drain()
    {
        std::vector<MeasurementRecord> out;
        MeasurementRecord r{};
        while (mQueue.takeHead(r))
            out.push_back(r);
        return out;
    }

    std::unique_ptr<GlobalDataBlock> mData;
    RecordQueue mQueue;
    PeerNetworkHookSet mHooks;
    mutable std::mutex mLock;
    QStringList mStatus;
};

} // namespace

TEST_F(ClientPathsTest, APartnerThatSwallowsTheConnectionAttemptIsGivenUpAndTriedAgainUntilItAnswers)
{
    // A listening queue of one that nobody empties: once a first peer fills it, the system drops further
    // connection attempts without an answer, as a partner PC does whose cable was pulled.
    Partner partner(0);
    ASSERT_TRUE(partner.listening());
    partner.server().pauseAccepting();
    std::unique_ptr<QTcpSocket> filler = connectFrom(QStringLiteral("127.0.0.9"));
    ASSERT_TRUE(filler);

    std::unique_ptr<CClientThread> c = makeClient();
    // The system alone would wait minutes for the attempt; the client gives up after its retry interval.
    ASSERT_TRUE(waitFor([&] { return c->connectAttempts() >= 3; }));
    EXPECT_FALSE(c->isConnected());
    EXPECT_EQ(c->requestNumber(), 0u);
    const QString timedOut = QStringLiteral("m_pSocket->Connect(127.0.0.2,61964) fehlgeschlagen (%1)")
                                 .arg(static_cast<int>(QAbstractSocket::SocketTimeoutError));
    EXPECT_TRUE(status().contains(timedOut)) << status().join(u'\n').toStdString();

    // The partner comes back: the next attempt gets through and the requests begin.
    partner.server().resumeAccepting();
    QTcpSocket* link = partner.acceptFrom(kPcB);
    ASSERT_TRUE(link);
    const std::optional<Abfrage> request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->Items.size(), 2u);
    EXPECT_TRUE(waitFor([&] { return c->isConnected(); }));
}

TEST_F(ClientPathsTest, WithoutAnAddressOfThisPcTheClientNeverReachesThePartner)
{
    Partner partner;
    ASSERT_TRUE(partner.listening());
    // 192.0.2.1 is reserved for documentation: no PC has it, as when the site's address was changed.
    std::unique_ptr<CClientThread> foreign = makeClient(QStringLiteral("192.0.2.1"));
    std::unique_ptr<CClientThread> none = makeClient(QString());
    ASSERT_TRUE(waitFor([&] { return foreign->connectAttempts() >= 3; }));

    EXPECT_FALSE(foreign->isConnected());
    EXPECT_FALSE(
        status().filter(QStringLiteral("m_pSocket->Create(0,1,192.0.2.1) fehlgeschlagen (")).isEmpty())
        << status().join(u'\n').toStdString();
    EXPECT_EQ(none->connectAttempts(), 0) << "without an own address nothing is tried";
    EXPECT_TRUE(status().filter(QStringLiteral("Connect(")).isEmpty());
    partner.server().waitForNewConnection(50);
    EXPECT_FALSE(partner.server().hasPendingConnections());
    EXPECT_EQ(foreign->requestNumber() + none->requestNumber(), 0u);
    EXPECT_TRUE(foreign->stopAndWait());
    EXPECT_TRUE(none->stopAndWait());
}

TEST_F(ClientPathsTest, ABusyRecordQueueHoldsTheExchangeBackButLosesNoRecord)
{
    Partner partner;
    ASSERT_TRUE(partner.listening());
    mQueue.setNewestRecord(*mData, recordAt(1, 50));

    // The queue is busy before the first request: it is not sent until the queue is free again.
    mQueue.semaphore().lock();
    std::unique_ptr<CClientThread> c = makeClient();
    QTcpSocket* link = partner.acceptFrom(kPcB);
    ASSERT_TRUE(link);
    const bool retried = waitFor([&] { return c->requestNumber() >= 2; }, 20000);
    link->waitForReadyRead(10);
    const QByteArray early = partner.pending(*link);
    mQueue.semaphore().unlock();
    ASSERT_TRUE(retried) << "a request that could not be built is tried again";
    EXPECT_TRUE(early.isEmpty()) << "nothing goes out while the queue is busy";

    std::optional<Abfrage> request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->RequestNumber, c->requestNumber());
    EXPECT_EQ(request->Items[1].Time, recordAt(1, 50).Time);

    // The queue is busy when the answer comes: its records are not taken, so the next request asks for
    // them again and the repeated answer brings them.
    const MeasurementRecord fresh = recordAt(7, 100);
    mQueue.semaphore().lock();
    link->write(answerBytes(*request, {fresh}));
    const bool read = waitFor([&] { return c->answersRead() == 1; }, 20000);
    mQueue.semaphore().unlock();
    ASSERT_TRUE(read);
    EXPECT_EQ(c->recordsQueued(), 0);
    EXPECT_TRUE(mQueue.isEmpty());

    request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->Items[1].Time, recordAt(1, 50).Time) << "the same records are asked for again";
    link->write(answerBytes(*request, {fresh}));
    ASSERT_TRUE(waitFor([&] { return c->answersRead() == 2; }));
    const std::vector<MeasurementRecord> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(int64_t(got[0].Time), int64_t(fresh.Time));
    EXPECT_EQ(int(got[0].Maschine), 1);
    EXPECT_EQ(link->state(), QAbstractSocket::ConnectedState);
}

TEST_F(ClientPathsTest, AQueueBusyInTheMiddleOfAnAnswerLosesNoRecordAndQueuesNoneTwice)
{
    // A big answer, so that the queue can become busy while its records are being taken.
    constexpr int kDrums = 100;
    constexpr int kPerDrum = 1000;
    mData->MachineCount = kDrums + 1;
    for (int d = 1; d <= kDrums; ++d)
        mData->Machines[static_cast<std::size_t>(d)].DrumName = QStringLiteral("%1F").arg(d);
    std::vector<MeasurementRecord> held;
    for (int k = 0; k < kPerDrum; ++k)
        held.push_back(recordAt(7, k));
    // As a partner answers: per drum from the newest record not newer than the stamp (else the first).
    const auto answer = [&](const Abfrage& request) {
        return answerWith(request, [&](const AbfrageEintrag& item) {
            std::vector<MeasurementRecord> records;
            if (item.DrumName != QStringLiteral("unbekannt")) {
                std::size_t from = 0;
                while (from + 1 < held.size() && held[from + 1].Time <= item.Time)
                    ++from;
                records.assign(held.begin() + static_cast<std::ptrdiff_t>(from), held.end());
            }
            return records;
        });
    };

    Partner partner;
    ASSERT_TRUE(partner.listening());
    std::unique_ptr<CClientThread> c = makeClient();
    QTcpSocket* link = partner.acceptFrom(kPcB);
    ASSERT_TRUE(link);
    std::optional<Abfrage> request = partner.readRequest(*link);
    ASSERT_TRUE(request.has_value());
    link->write(answer(*request));
    ASSERT_TRUE(waitFor([&] { return c->recordsQueued() > 0; }, 20000));
    {
        // Busy for longer than a wait for the queue lasts, twice over.
        std::lock_guard busy(mQueue.semaphore());
        QThread::msleep(static_cast<unsigned long>(RecordQueue::LockWait.count() * 5 / 2));
    }
    ASSERT_TRUE(waitFor([&] { return c->answersRead() == 1; }, 20000));
    EXPECT_LT(c->recordsQueued(), kDrums * kPerDrum) << "the queue became busy too late";

    // The partner answers every request until the PC holds its newest record of every drum.
    const auto complete = [&] {
        for (int d = 1; d <= kDrums; ++d)
            if (mQueue.newestRecord(*mData, d).Time < held.back().Time)
                return false;
        return true;
    };
    for (int round = 0; round < 10 && !complete(); ++round) {
        request = partner.readRequest(*link);
        ASSERT_TRUE(request.has_value());
        const int read = c->answersRead();
        link->write(answer(*request));
        ASSERT_TRUE(waitFor([&] { return c->answersRead() > read; }, 20000));
    }
    EXPECT_TRUE(complete());

    std::vector<std::vector<PackedTime>> got(kDrums + 1);
    // The record is packed: its time is read by value, never bound as a reference.
    for (const MeasurementRecord& r : drain())
        got[r.Maschine].push_back(PackedTime{r.Time});
    std::vector<PackedTime> expected;
    for (const MeasurementRecord& r : held)
        expected.push_back(PackedTime{r.Time});
    int drumsWrong = 0;
    for (int d = 1; d <= kDrums; ++d)
        drumsWrong += got[static_cast<std::size_t>(d)] != expected ? 1 : 0;
    EXPECT_EQ(drumsWrong, 0) << "records lost or queued twice";
    EXPECT_TRUE(got[0].empty());
}

TEST_F(ClientPathsTest, APartnerFloodingRecordsFillsAQueueNobodyTakesOnlyToItsBoundAndLosesNone)
{
    // A partner with records without end: every answer brings the next 1000 of each drum after the stamp.
    constexpr int kDrums = 50;
    constexpr int kPerAnswer = 1000;
    mData->MachineCount = kDrums + 1;
    for (int d = 1; d <= kDrums; ++d)
        mData->Machines[static_cast<std::size_t>(d)].DrumName = QStringLiteral("%1F").arg(d);
    // The k-th record of a drum is k centiseconds after midnight on 1 March 2024.
    const auto timeOf = [](int64_t k) {
        return EncodeRecordTime(1, 3, 2024, static_cast<int>(k / 360000), static_cast<int>(k / 6000 % 60),
                                static_cast<int>(k / 100 % 60), static_cast<int>(k % 100));
    };
    const auto indexOf = [](int64_t t) {
        return t / 1000000 % 100 * 360000 + t / 10000 % 100 * 6000 + t / 100 % 100 * 100 + t % 100;
    };
    const auto answer = [&](const Abfrage& request) {
        return answerWith(request, [&](const AbfrageEintrag& item) {
            std::vector<MeasurementRecord> records;
            if (item.DrumName != QStringLiteral("unbekannt")) {
                const int64_t from = item.Time == 0 ? 0 : indexOf(item.Time) + 1;
                for (int64_t k = from; k < from + kPerAnswer; ++k) {
                    MeasurementRecord r = recordAt(7, 0);
                    r.Time = timeOf(k);
                    records.push_back(r);
                }
            }
            return records;
        });
    };

    Partner partner;
    ASSERT_TRUE(partner.listening());
    // Building an answer of 50000 records takes this test longer than the short answer time on a busy machine
    // under the sanitizers; the client must not give up on the partner meanwhile.
    PeerNetworkOptions patient = fastOptions();
    patient.AnswerTimeoutMs = 60000;
    patient.IdleTimeoutMs = 60000;
    std::unique_ptr<CClientThread> c = makeClient(kPcB, patient);
    QTcpSocket* link = partner.acceptFrom(kPcB);
    ASSERT_TRUE(link);
    const auto exchange = [&] {
        std::optional<Abfrage> request = partner.readRequest(*link);
        ASSERT_TRUE(request.has_value());
        const int read = c->answersRead();
        link->write(answer(*request));
        ASSERT_TRUE(waitFor([&] { return c->answersRead() > read; }, 20000));
    };

    // Nobody takes from the queue (the render thread is held) while the partner answers on and on.
    constexpr int kRounds = 14;
    for (int round = 0; round < kRounds; ++round) {
        exchange();
        ASSERT_LE(mQueue.count(), RecordQueue::MaxPartnerBacklog) << "after answer " << round + 1;
    }
    EXPECT_GT(mQueue.count(), 0);

    // Taken again: every drum's records arrive in order, none left out, none twice.
    std::vector<std::vector<int64_t>> got(kDrums + 1);
    const auto take = [&] {
        for (const MeasurementRecord& r : drain())
            got[r.Maschine].push_back(indexOf(PackedTime{r.Time}));
    };
    const auto enough = [&] {
        for (int d = 1; d <= kDrums; ++d)
            if (got[static_cast<std::size_t>(d)].size() < std::size_t{kRounds} * kPerAnswer)
                return false;
        return true;
    };
    for (int round = 0; round < 4 * kRounds && !enough(); ++round) {
        take();
        exchange();
    }
    take();
    EXPECT_TRUE(enough());
    int drumsWrong = 0;
    for (int d = 1; d <= kDrums; ++d) {
        const std::vector<int64_t>& g = got[static_cast<std::size_t>(d)];
        for (std::size_t k = 0; k < g.size(); ++k)
            if (g[k] != static_cast<int64_t>(k)) {
                ++drumsWrong;
                break;
            }
    }
    EXPECT_EQ(drumsWrong, 0) << "records lost or queued twice";
    EXPECT_TRUE(got[0].empty());
}
