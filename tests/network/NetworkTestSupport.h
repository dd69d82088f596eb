#pragma once

// Shared helpers of the site-network tests: one "PC" (its own project block,
// record queue and communication thread), loopback addresses, bounded waits
// that keep the test thread's event loop running, and raw peers.
#include "acquisition/ArchiveCodec.h"
#include "acquisition/CommunicationThread.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "support/TempHome.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

namespace nettest {

constexpr uint16_t kPort = 61964;
inline const QString kPcA = QStringLiteral("127.0.0.2");
inline const QString kPcB = QStringLiteral("127.0.0.3");

/** A port nothing listens on now at either PC's address, so that runs beside other test programs do not
 * collide; 0 when none was found. */
inline uint16_t freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer first;
        QTcpServer second;
        if (first.listen(QHostAddress(kPcA), 0) && second.listen(QHostAddress(kPcB), first.serverPort()))
            return first.serverPort();
    }
    return 0;
}

/** Short timings so that a test sees many ticks quickly. */
inline PeerNetworkOptions fastOptions()
{
    PeerNetworkOptions o;
    o.Port = kPort;
    o.TickMs = 10;
    o.IdleTimeoutMs = 2000;
    o.AnswerTimeoutMs = 1000;
    o.RequestIntervalMs = 20;
    o.ConnectRetryMs = 50;
    return o;
}

/** Waits until `done` holds, running the test thread's events, at most `ms`; true when it held. */
inline bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

/** A record of machine `machine`, `second` seconds after 1 March 2024 10:00:00. */
inline MeasurementRecord recordAt(uint8_t machine, int second, double latitude = 50.0)
{
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(1, 3, 2024, 10 + second / 3600, second / 60 % 60, second % 60, 0);
    r.Latitude = latitude;
    r.Longitude = 11.0;
    r.Altitude = 300.0f;
    r.DatenStatus = 0xFF24;
    r.Maschine = machine;
    r.Schicht = 1;
    r.ZSW = static_cast<int16_t>(second % 30000);
    return r;
}

/** One PC of the site: its project block with a machine table, its queue and its communication thread. */
class SitePc
{
public:
    SitePc(const QStringList& drums, PeerNetworkOptions options = fastOptions())
        : mData(std::make_unique<GlobalDataBlock>()), mQueue(std::make_unique<RecordQueue>())
    {
        mData->MachineCount = static_cast<uint8_t>(drums.size());
        for (int i = 0; i < drums.size(); ++i)
            mData->Machines[static_cast<std::size_t>(i)].DrumName = drums[i];
        mThread = std::make_unique<CCommunicationThread>(options, *mData, *mQueue);
        PeerNetworkHooks hooks;
        hooks.StatusText = [this](const QString& t) {
            std::lock_guard g(mLock);
            mStatus << t;
        };
        hooks.ShowMessage = [this](const QString& t) {
            std::lock_guard g(mLock);
            mMessages << t;
        };
        mThread->setHooks(std::move(hooks));
    }

    // The thread and its client threads report through the hooks above until they end: they go first,
    // before the lists and the lock the hooks write to.
    ~SitePc() { mThread.reset(); }

    /** Inserts a record into the record list as the render thread does. */
    void insert(const MeasurementRecord& r)
    {
        RecordListEntry e{};
        e.Record = r;
        ASSERT_NE(InsertRecordSorted(*mData, *mQueue, e), 0u);
    }

    /** Starts the thread and the control with an IP list; waits until the control command was handled. */
    void startWith(const QStringList& ipList)
    {
        ASSERT_TRUE(mThread->start());
        const int handled = mThread->controlCommandsHandled();
        mThread->postStartControl(ipList);
        ASSERT_TRUE(waitFor([&] { return mThread->controlCommandsHandled() > handled; }));
    }

    QStringList status() const
    {
        std::lock_guard g(mLock);
        return mStatus;
    }
    QStringList messages() const
    {
        std::lock_guard g(mLock);
        return mMessages;
    }

    /** Everything queued now, oldest first. */
    std::vector<MeasurementRecord> drain()
    {
        std::vector<MeasurementRecord> out;
        MeasurementRecord r{};
        while (mQueue->takeHead(r))
            out.push_back(r);
        return out;
    }

    GlobalDataBlock& data() { return *mData; }
    RecordQueue& queue() { return *mQueue; }
    CCommunicationThread& thread() { return *mThread; }

private:
    std::unique_ptr<GlobalDataBlock> mData;
    std::unique_ptr<RecordQueue> mQueue;
    std::unique_ptr<CCommunicationThread> mThread;
    mutable std::mutex mLock;
    QStringList mStatus;
    QStringList mMessages;
};

/** A raw TCP peer on the test thread, bound to a loopback address. */
inline std::unique_ptr<QTcpSocket> connectFrom(const QString& from, const QString& to = kPcA)
{
    auto s = std::make_unique<QTcpSocket>();
    if (!s->bind(QHostAddress(from), 0))
        return nullptr;
    s->connectToHost(QHostAddress(to), kPort);
    if (!s->waitForConnected(5000))
        return nullptr;
    return s;
}

/** True when the peer closed the socket within `ms` (bytes it sent meanwhile are collected into `got`). */
inline bool closedByPeer(QTcpSocket& s, int ms, QByteArray* got = nullptr)
{
    return waitFor(
        [&] {
            s.waitForReadyRead(5);
            const QByteArray bytes = s.readAll();
            if (got)
                *got += bytes;
            return s.state() == QAbstractSocket::UnconnectedState;
        },
        ms);
}

/** Resets the program-wide flags the network reads, and gives text 616 a known value. */
class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedRuntime().Recording = 1;
        sharedRuntime().ExpertMode = 0;
        sharedRuntime().BarsShown = 1;
        std::lock_guard g(appTexts().lock);
        mSavedText = appTexts().CurrentTexts[616];
        appTexts().CurrentTexts[616] = QStringLiteral("Server nicht gestartet.|Adressen pruefen.");
    }
    void TearDown() override
    {
        sharedRuntime().Recording = 0;
        sharedRuntime().ExpertMode = 0;
        std::lock_guard g(appTexts().lock);
        appTexts().CurrentTexts[616] = mSavedText;
    }

    TempHome mHome;
    QString mSavedText;
};

} // namespace nettest
