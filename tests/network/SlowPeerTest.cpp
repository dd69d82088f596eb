// One PC of the site that holds connections open without asking anything whole (silent, half a request,
// a byte now and then) must not keep the server from answering the other partners.
#include "NetworkTestSupport.h"

using namespace nettest;

namespace {

const QString kSlowPc = QStringLiteral("127.0.0.4");

class SlowPeerTest : public NetworkTest
{
};

std::unique_ptr<QTcpSocket> connectTo(const QString& from, const QString& to, uint16_t port)
{
    auto s = std::make_unique<QTcpSocket>();
    if (!s->bind(QHostAddress(from), 0))
        return nullptr;
    s->connectToHost(QHostAddress(to), port);
    if (!s->waitForConnected(5000))
        return nullptr;
    return s;
}

QByteArray requestBytes(uint32_t number, const QString& drum, PackedTime time = 0)
{
    QByteArray out;
    EXPECT_TRUE(EncodeAbfrage(Abfrage{number, {{drum, time}}}, out));
    return out;
}

/** The misbehaving PC: its connections to the server, each fed a little of a request at every step. */
class SlowPc
{
public:
    enum Kind
    {
        Silent,      // connects and sends nothing
        HalfRequest, // half a request, then nothing
        Trickle      // a request one byte at a time
    };

    bool open(const QString& to, uint16_t port, Kind kind)
    {
        std::unique_ptr<QTcpSocket> s = connectTo(kSlowPc, to, port);
        if (!s)
            return false;
        const QByteArray request = requestBytes(7, QStringLiteral("123F"));
        if (kind == HalfRequest)
            s->write(request.left(request.size() / 2));
        s->flush();
        mConnections.push_back({std::move(s), kind == Trickle ? request : QByteArray(), 0});
        return true;
    }

    void step()
    {
        for (Connection& c : mConnections) {
            c.Socket->readAll();
            if (c.Sent + 1 < c.Request.size()) { // the last byte never comes
                c.Socket->write(c.Request.mid(c.Sent, 1));
                c.Socket->flush();
                ++c.Sent;
            }
        }
    }

    int stillOpen() const
    {
        int n = 0;
        for (const Connection& c : mConnections)
            n += c.Socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return n;
    }

private:
    struct Connection
    {
        std::unique_ptr<QTcpSocket> Socket;
        QByteArray Request;
        qsizetype Sent;
    };
    std::vector<Connection> mConnections;
};

} // namespace

TEST_F(SlowPeerTest, ConnectionsThatNeverAskAWholeRequestDoNotHoldBackTheOtherPartnersAnswers)
{
    PeerNetworkOptions options = fastOptions();
    options.Port = freePort();
    ASSERT_NE(options.Port, 0);
    // Far longer than the test waits for an answer: the slow connections stay while the partner asks.
    options.IdleTimeoutMs = 120000;
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")}, options);
    for (int s = 0; s < 20; ++s)
        a.insert(recordAt(1, s));
    a.startWith({kPcA, kPcB, kSlowPc});

    SlowPc slow;
    for (const SlowPc::Kind kind : {SlowPc::Silent, SlowPc::HalfRequest, SlowPc::Trickle, SlowPc::Trickle})
        ASSERT_TRUE(slow.open(kPcA, options.Port, kind));
    ASSERT_TRUE(waitFor([&] { return a.thread().acceptedCount() == 4; }));

    // The partner asks as its client does: a request, its answer, the next request.
    std::unique_ptr<QTcpSocket> partner = connectTo(kPcB, kPcA, options.Port);
    ASSERT_TRUE(partner);
    QByteArray buffer;
    for (uint32_t n = 1; n <= 10; ++n) {
        partner->write(requestBytes(n, QStringLiteral("123F"), recordAt(1, static_cast<int>(n)).Time));
        Antwort answer;
        const bool answered = waitFor(
            [&] {
                slow.step();
                partner->waitForReadyRead(5);
                buffer += partner->readAll();
                const DecodeResult r = DecodeAntwort(buffer, &answer);
                if (r.Status != DecodeStatus::Complete)
                    return false;
                buffer.remove(0, r.Consumed);
                return true;
            },
            10000);
        ASSERT_TRUE(answered) << "request " << n << " not answered";
        EXPECT_EQ(answer.RequestNumber, n);
        ASSERT_EQ(answer.Items.size(), 1u);
        // From the record the partner holds up to the newest.
        EXPECT_EQ(answer.Items[0].Records.size(), std::size_t(20 - n));
    }
    EXPECT_EQ(slow.stillOpen(), 4);
}

TEST_F(SlowPeerTest, APartnerCatchesUpWhileAnotherPcHoldsItsConnectionsIdle)
{
    PeerNetworkOptions options = fastOptions();
    options.Port = freePort();
    ASSERT_NE(options.Port, 0);
    options.IdleTimeoutMs = 120000;
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")}, options);
    SitePc b({QStringLiteral("unbekannt"), QStringLiteral("123F")}, options);
    for (int s = 0; s < 2500; ++s)
        a.insert(recordAt(1, s));
    a.startWith({kPcA, kPcB, kSlowPc});

    SlowPc slow;
    for (const SlowPc::Kind kind : {SlowPc::Silent, SlowPc::HalfRequest, SlowPc::Trickle, SlowPc::Silent})
        ASSERT_TRUE(slow.open(kPcA, options.Port, kind));
    ASSERT_TRUE(waitFor([&] { return a.thread().acceptedCount() == 4; }));

    b.startWith({kPcA, kPcB, kSlowPc});
    std::size_t got = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            slow.step();
            got += b.drain().size();
            return got >= 2500;
        },
        30000))
        << got << " of 2500 records";
    EXPECT_EQ(got, 2500u);
    EXPECT_EQ(slow.stillOpen(), 4);
}
