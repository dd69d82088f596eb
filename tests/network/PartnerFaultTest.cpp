// Two PCs of a job site exchange their records while a third partner on
// their list misbehaves in every way it can, as a server and as a client:
// junk, stalls, messages broken off mid-way, absurd counts, records that are
// no records, and a flood of connections. The two honest PCs must get each
// other's records, each exactly once, take nothing of the third's, close
// its connections, and stop cleanly afterwards.
#include "NetworkTestSupport.h"

#include <QTcpServer>

#include <cmath>
#include <limits>
#include <list>
#include <random>
#include <set>

using namespace nettest;

namespace {

const QString kHostile = QStringLiteral("127.0.0.4");

class PartnerFaultTest : public NetworkTest
{
};

QByteArray junk(std::mt19937& rng, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

QByteArray requestBytes(uint32_t number, const QString& drum)
{
    QByteArray out;
    EncodeAbfrage(Abfrage{number, {{drum, 0}}}, out);
    return out;
}

/** An answer framed right whose records no PC may take: bad dates, positions not on the globe. */
QByteArray poisonedAnswer(const Abfrage& request)
{
    Antwort a;
    a.RequestNumber = request.RequestNumber;
    for (const AbfrageEintrag& item : request.Items) {
        std::vector<MeasurementRecord> records;
        MeasurementRecord r = recordAt(1, 5000);
        r.Time = 2024023010000000LL; // 30 February
        records.push_back(r);
        r = recordAt(1, 5001);
        r.Latitude = std::numeric_limits<double>::quiet_NaN();
        records.push_back(r);
        r = recordAt(1, 5002);
        r.Longitude = 1e300;
        records.push_back(r);
        r = recordAt(1, 5003);
        r.Latitude = -91.0;
        records.push_back(r);
        a.Items.push_back({item.DrumName, records});
    }
    QByteArray out;
    EncodeAntwort(a, out);
    return out;
}

/** The partner that misbehaves: a server the honest PCs' clients reach, and clients of its own. */
class HostilePartner
{
public:
    explicit HostilePartner(unsigned seed) : mRng(seed)
    {
        mListening = mServer.listen(QHostAddress(kHostile), kPort);
    }
    bool listening() const { return mListening; }

    /** One step: answers the clients that reached it, opens bad connections of its own (with `attack`) and
     * holds a flood of idle ones (with `flood`). */
    void step(bool attack, bool flood)
    {
        while (QTcpSocket* s = mServer.nextPendingConnection())
            mServed.push_back({s, QByteArray(), mServedCount++ % 5});
        for (Served& s : mServed)
            serve(s);
        mServed.remove_if(
            [](const Served& s) { return s.socket->state() == QAbstractSocket::UnconnectedState; });

        if (attack && mClients.size() < 12) {
            for (const QString& target : {kPcA, kPcB}) {
                if (std::unique_ptr<QTcpSocket> s = connectFrom(kHostile, target)) {
                    const int kind = static_cast<int>(mRng() % 4);
                    const QByteArray request = requestBytes(mNumber++, QStringLiteral("123F"));
                    if (kind == 0) // junk
                        s->write(junk(mRng, 1 + static_cast<int>(mRng() % 3000)));
                    else if (kind == 1) // half a request, then silence
                        s->write(request.left(request.size() / 2));
                    else if (kind == 2) // half a request, then gone
                        s->write(request.left(request.size() / 2));
                    else // a request promising more items than any table holds
                        s->write(QByteArray::fromHex("01000000ffffff7f"));
                    s->flush();
                    if (kind == 2)
                        s->abort();
                    else
                        mClients.push_back(std::move(s));
                }
            }
        }
        // Whatever the honest PCs closed is gone; what they answered junk with is read and dropped.
        for (auto& s : mClients)
            s->readAll();
        mClients.remove_if([](const std::unique_ptr<QTcpSocket>& s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        });

        while (flood && mFlood.size() < 300) {
            auto s = std::make_unique<QTcpSocket>();
            s->bind(QHostAddress(kHostile), 0);
            s->connectToHost(QHostAddress(mFlood.size() % 2 ? kPcA : kPcB), kPort);
            mFlood.push_back(std::move(s));
        }
        if (!flood)
            mFlood.clear();
    }

    /** Leaves: every socket closed, the server too. */
    void leave()
    {
        mFlood.clear();
        mClients.clear();
        for (Served& s : mServed)
            s.socket->abort();
        mServed.clear();
        mServer.close();
    }

    //! The sockets it keeps open to the honest PCs that those have not closed yet.
    std::size_t openClients() const { return mClients.size(); }
    int servedCount() const { return mServedCount; }

private:
    struct Served
    {
        QTcpSocket* socket; // owned by the server
        QByteArray buffer;
        int kind;
    };

    void serve(Served& s)
    {
        s.buffer += s.socket->readAll();
        Abfrage request;
        const DecodeResult r = DecodeAbfrage(s.buffer, &request);
        if (r.Status != DecodeStatus::Complete)
            return;
        s.buffer.remove(0, r.Consumed);
        switch (s.kind) {
        case 0: // junk instead of an answer
            s.socket->write(junk(mRng, 1 + static_cast<int>(mRng() % 3000)));
            break;
        case 1: // silence: the client has to give up by itself
            break;
        case 2: { // half an answer, then gone
            const QByteArray answer = poisonedAnswer(request);
            s.socket->write(answer.left(answer.size() / 2));
            s.socket->flush();
            s.socket->abort();
            break;
        }
        case 3: // an answer claiming more items than allowed
            s.socket->write(QByteArray::fromHex("0000000000010000"));
            break;
        default: // well framed, but no record in it may be taken
            s.socket->write(poisonedAnswer(request));
            break;
        }
    }

    std::mt19937 mRng;
    QTcpServer mServer;
    bool mListening = false;
    std::list<Served> mServed;
    int mServedCount = 0;
    std::list<std::unique_ptr<QTcpSocket>> mClients;
    std::list<std::unique_ptr<QTcpSocket>> mFlood;
    uint32_t mNumber = 1;
};

std::set<int64_t> timesOf(const std::vector<MeasurementRecord>& records)
{
    std::set<int64_t> times;
    for (const MeasurementRecord& r : records)
        times.insert(int64_t(r.Time));
    return times;
}

} // namespace

TEST_F(PartnerFaultTest, TwoHonestPcsExchangeEveryRecordOnceWhileAThirdPartnerMisbehaves)
{
    PeerNetworkOptions options = fastOptions();
    options.IdleTimeoutMs = 500;
    options.AnswerTimeoutMs = 500;
    // A knows the drum 123F as its machine 1, B as its machine 2; 77F the other way round.
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F"), QStringLiteral("77F")}, options);
    SitePc b({QStringLiteral("unbekannt"), QStringLiteral("77F"), QStringLiteral("123F")}, options);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    HostilePartner hostile(seed);
    ASSERT_TRUE(hostile.listening());

    const QStringList site = {kPcA, kPcB, kHostile};
    a.startWith(site);
    b.startWith(site);

    // Six seconds of trouble while both PCs record; the flood comes and goes.
    std::vector<MeasurementRecord> toA; // what B recorded, A must get
    std::vector<MeasurementRecord> toB;
    std::vector<MeasurementRecord> gotA;
    std::vector<MeasurementRecord> gotB;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 6000) {
        // One record each way every 60 ms; a step slowed by a loaded machine is caught up, not skipped.
        hostile.step(true, (t.elapsed() / 1500) % 2 == 1);
        while (static_cast<int>(toB.size()) < static_cast<int>(t.elapsed() / 60)) {
            const MeasurementRecord ra = recordAt(1, static_cast<int>(toB.size()), 50.0 + toB.size() * 1e-6);
            a.insert(ra);
            toB.push_back(ra);
            const MeasurementRecord rb = recordAt(1, static_cast<int>(toA.size()), 51.0 + toA.size() * 1e-6);
            b.insert(rb);
            toA.push_back(rb);
        }
        for (const MeasurementRecord& r : a.drain())
            gotA.push_back(r);
        for (const MeasurementRecord& r : b.drain())
            gotB.push_back(r);
        waitFor([] { return false; }, 5);
    }
    // The connections it stalled or broke off are closed by the honest PCs, not kept for ever.
    EXPECT_TRUE(waitFor(
        [&] {
            hostile.step(false, false);
            return hostile.openClients() == 0;
        },
        5000))
        << hostile.openClients() << " of its connections still open";
    const int served = hostile.servedCount();
    hostile.leave();

    // Calm again: everything recorded reaches the other PC.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const MeasurementRecord& r : a.drain())
                gotA.push_back(r);
            for (const MeasurementRecord& r : b.drain())
                gotB.push_back(r);
            return gotA.size() >= toA.size() && gotB.size() >= toB.size();
        },
        30000))
        << "A got " << gotA.size() << " of " << toA.size() << ", B " << gotB.size() << " of " << toB.size();
    waitFor([] { return false; }, 300);
    for (const MeasurementRecord& r : a.drain())
        gotA.push_back(r);
    for (const MeasurementRecord& r : b.drain())
        gotB.push_back(r);

    EXPECT_GT(toA.size(), 50u);
    EXPECT_GT(served, 5) << "the honest PCs' clients asked the hostile partner";
    // Each record once, under the receiver's own machine index, and nothing of the hostile partner's.
    EXPECT_EQ(gotA.size(), toA.size());
    EXPECT_EQ(gotB.size(), toB.size());
    EXPECT_EQ(timesOf(gotA), timesOf(toA));
    EXPECT_EQ(timesOf(gotB), timesOf(toB));
    for (const MeasurementRecord& r : gotA) {
        EXPECT_EQ(int(r.Maschine), 2);
        EXPECT_TRUE(std::isfinite(r.Latitude) && r.Latitude >= 51.0 && r.Latitude < 52.0);
    }
    for (const MeasurementRecord& r : gotB) {
        EXPECT_EQ(int(r.Maschine), 2);
        EXPECT_TRUE(std::isfinite(r.Latitude) && r.Latitude >= 50.0 && r.Latitude < 51.0);
    }

    // Both PCs still answer a well-behaved request and stop in time.
    std::unique_ptr<QTcpSocket> peer = connectFrom(kPcB, kPcA);
    ASSERT_TRUE(peer);
    peer->write(requestBytes(99, QStringLiteral("123F")));
    QByteArray answer;
    EXPECT_TRUE(waitFor(
        [&] {
            peer->waitForReadyRead(5);
            answer += peer->readAll();
            return DecodeAntwort(answer, nullptr).Status == DecodeStatus::Complete;
        },
        5000));
    EXPECT_TRUE(a.thread().stopAndWait());
    EXPECT_TRUE(b.thread().stopAndWait());
}
