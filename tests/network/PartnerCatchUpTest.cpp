// Two PCs of a site over real TCP on loopback: PC B, which holds nothing yet,
// catches up on everything PC A holds, whatever lies in A's lists, however
// many drums the site has and however slowly the answers travel.
#include "NetworkTestSupport.h"

#include "acquisition/PeerNetwork.h"
#include "platform/TextFiles.h"

#include <QFile>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cmath>

using namespace nettest;

namespace {

/** A time of April 2024, day `day` (31 spells no date), 10:00 and `k` centiseconds. */
PackedTime april(int day, int k)
{
    return EncodeRecordTime(day, 4, 2024, 10, 0, k / 100, k % 100);
}

class PartnerCatchUpTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        mOptions = fastOptions();
        mOptions.Port = freePort();
        ASSERT_NE(mOptions.Port, 0);
    }

    /** Everything B queues until it holds `count` records or `ms` ran out. */
    static std::vector<MeasurementRecord> collect(SitePc& b, std::size_t count, int ms)
    {
        std::vector<MeasurementRecord> got;
        waitFor(
            [&] {
                for (const MeasurementRecord& r : b.drain())
                    got.push_back(r);
                return got.size() >= count;
            },
            ms);
        return got;
    }

    PeerNetworkOptions mOptions;
};

} // namespace

TEST_F(PartnerCatchUpTest, ARunOfRecordsNoPartnerTakesDoesNotHoldBackTheRecordsAfterIt)
{
    const struct
    {
        const char* legend;
        void (*spoil)(MeasurementRecord&, int k);
    } kinds[] = {
        {"altitude infinite", [](MeasurementRecord& r, int) { r.Altitude = HUGE_VALF; }},
        {"31 April", [](MeasurementRecord& r, int k) { r.Time = april(31, k); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.legend);
        const QStringList drums = {QStringLiteral("unbekannt"), QStringLiteral("123F")};
        SitePc a(drums, mOptions);
        SitePc b(drums, mOptions);
        // Good records in March, 2500 that B refuses in April, then good ones in May.
        for (int s = 0; s < 20; ++s)
            a.insert(recordAt(1, s));
        for (int k = 0; k < 2500; ++k) {
            MeasurementRecord bad = recordAt(1, 0);
            bad.Time = april(30, k);
            kind.spoil(bad, k);
            ASSERT_FALSE(IsAcceptablePartnerRecord(bad));
            a.insert(bad);
        }
        std::vector<MeasurementRecord> later;
        for (int s = 0; s < 30; ++s) {
            MeasurementRecord r = recordAt(1, s);
            r.Time = EncodeRecordTime(2, 5, 2024, 10, 0, s, 0);
            later.push_back(r);
            a.insert(r);
        }

        const QStringList site = {kPcA, kPcB};
        a.startWith(site);
        b.startWith(site);
        const std::vector<MeasurementRecord> got = collect(b, 50, 15000);
        ASSERT_EQ(got.size(), 50u);
        for (int s = 0; s < 20; ++s)
            EXPECT_EQ(int64_t(got[static_cast<std::size_t>(s)].Time), int64_t(recordAt(1, s).Time)) << s;
        for (int s = 0; s < 30; ++s)
            EXPECT_EQ(int64_t(got[static_cast<std::size_t>(20 + s)].Time),
                      int64_t(later[static_cast<std::size_t>(s)].Time))
                << s;
    }
}

TEST_F(PartnerCatchUpTest, ASiteWithManyDrumsFarBehindCatchesUpOnAllOfThem)
{
    // 100 drums with 1200 records each: one answer of everything new would pass the bound of what a
    // connection may leave unsent.
    constexpr int kDrums = 100;
    constexpr int kEach = 1200;
    QStringList drums = {QStringLiteral("unbekannt")};
    for (int d = 1; d <= kDrums; ++d)
        drums << QStringLiteral("%1F").arg(d);
    SitePc a(drums, mOptions);
    SitePc b(drums, mOptions);
    for (int d = 1; d <= kDrums; ++d)
        for (int s = 0; s < kEach; ++s)
            a.insert(recordAt(static_cast<uint8_t>(d), s));

    const QStringList site = {kPcA, kPcB};
    a.startWith(site);
    b.startWith(site);
    const std::vector<MeasurementRecord> got = collect(b, std::size_t{kDrums} * kEach, 60000);
    ASSERT_EQ(got.size(), std::size_t{kDrums} * kEach);
    std::vector<int> next(kDrums + 1, 0);
    for (const MeasurementRecord& r : got) {
        ASSERT_GE(int(r.Maschine), 1);
        ASSERT_LE(int(r.Maschine), kDrums);
        int& s = next[r.Maschine];
        ASSERT_EQ(int64_t(r.Time), int64_t(recordAt(r.Maschine, s).Time)) << int(r.Maschine);
        ++s;
    }
    for (int d = 1; d <= kDrums; ++d)
        EXPECT_EQ(next[static_cast<std::size_t>(d)], kEach) << d;
}

TEST_F(PartnerCatchUpTest, AnAnswerThatTakesLongerToReadThanTheIdleTimeArrivesWhole)
{
    // A slow link: the partner takes its answer in small pieces, longer than a connection may stay idle.
    mOptions.IdleTimeoutMs = 2000;
    constexpr int kDrums = 68; // an answer of about 4 MB
    QStringList drums = {QStringLiteral("unbekannt")};
    Abfrage request{5, {}};
    for (int d = 1; d <= kDrums; ++d) {
        drums << QStringLiteral("%1F").arg(d);
        request.Items.push_back({drums.back(), 0});
    }
    SitePc a(drums, mOptions);
    for (int d = 1; d <= kDrums; ++d)
        for (int s = 0; s < 1000; ++s)
            a.insert(recordAt(static_cast<uint8_t>(d), s));
    a.startWith({kPcA, kPcB});

    QTcpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress(kPcB), 0));
    // Small segments and a small window, as on a slow link: the server's system then takes only part of
    // the answer into its own buffers (on loopback it would take nearly all of it at once).
    const int segment = 536;
    ASSERT_EQ(setsockopt(static_cast<int>(peer.socketDescriptor()), IPPROTO_TCP, TCP_MAXSEG, &segment,
                         sizeof segment),
              0);
    const int window = 4096;
    ASSERT_EQ(
        setsockopt(static_cast<int>(peer.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &window, sizeof window),
        0);
    peer.connectToHost(QHostAddress(kPcA), mOptions.Port);
    ASSERT_TRUE(peer.waitForConnected(5000));
    peer.setReadBufferSize(4096);
    QByteArray bytes;
    ASSERT_TRUE(EncodeAbfrage(request, bytes));
    peer.write(bytes);
    ASSERT_TRUE(peer.waitForBytesWritten(5000));

    QByteArray got;
    Antwort answer;
    DecodeResult r;
    waitFor(
        [&] {
            peer.waitForReadyRead(5);
            got += peer.read(4096);
            r = DecodeAntwort(got, &answer);
            return r.Status != DecodeStatus::NeedMore || peer.state() != QAbstractSocket::ConnectedState;
        },
        60000);
    ASSERT_EQ(r.Status, DecodeStatus::Complete) << got.size() << " bytes before the connection ended";
    ASSERT_EQ(answer.Items.size(), std::size_t{kDrums});
    for (const AntwortBlock& item : answer.Items)
        EXPECT_EQ(item.Records.size(), 1000u);

    // A peer that takes nothing of its answer is still dropped once the idle time has passed.
    QTcpSocket stuck;
    ASSERT_TRUE(stuck.bind(QHostAddress(kPcB), 0));
    ASSERT_EQ(
        setsockopt(static_cast<int>(stuck.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &window, sizeof window),
        0);
    stuck.connectToHost(QHostAddress(kPcA), mOptions.Port);
    ASSERT_TRUE(stuck.waitForConnected(5000));
    stuck.setReadBufferSize(4096);
    const QString logName = mHome.file(QStringLiteral("net.log"));
    ASSERT_TRUE(a.thread().networkLog().open(logName));
    const int sent = a.thread().answersSent();
    stuck.write(bytes);
    ASSERT_TRUE(stuck.waitForBytesWritten(5000));
    ASSERT_TRUE(waitFor([&] { return a.thread().answersSent() > sent; }));
    const auto dropped = [&] {
        QFile file(logName);
        return file.open(QIODevice::ReadOnly) &&
               platform::fromUtf16Le(file.readAll().mid(2))
                   .contains(QStringLiteral("InaktivTimerCount<0 - Socket Removed (Peer IP=127.0.0.3:%1 ")
                                 .arg(stuck.localPort()));
    };
    EXPECT_TRUE(waitFor(dropped, 30000));
    a.thread().networkLog().close();
}
