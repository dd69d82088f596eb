#include "acquisition/CommunicationThread.h"

#include "acquisition/ClientThread.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "platform/Archive.h"
#include "platform/SocketQueue.h"
#include "texts/TextTable.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <list>
#include <vector>

namespace {

constexpr qint64 kReadBufferBytes = 64 * 1024;
constexpr int kServerStartErrorText = 616;
constexpr const char* kUnknownPeer = "???.???.???.???";

int machineIndex(const GlobalDataBlock& data, const QString& drumName)
{
    const int count = data.MachineCount.load();
    for (int i = 0; i < count; ++i)
        if (data.Machines[static_cast<std::size_t>(i)].DrumName == drumName)
            return i;
    return -1;
}

/** Bytes of a drum name in a message (an archive string). */
qint64 encodedNameBytes(const QString& name)
{
    QByteArray bytes;
    platform::Archive(bytes).writeString(name);
    return bytes.size();
}

/** Bytes written to the socket that its peer has not acknowledged yet: those the socket still holds and
 * those in the system's send queue. */
qint64 undeliveredBytes(QTcpSocket& socket)
{
    return socket.bytesToWrite() + platform::queuedSendBytes(socket.socketDescriptor());
}

/** The dotted IPv4 text of an address (also of an IPv4-mapped IPv6 address); empty when it has none. */
QString ipv4Text(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : QString();
}

} // namespace

Antwort CollectAntwort(GlobalDataBlock& data, const Abfrage& request, AnswerFingers* fingers, qint64 maxBytes)
{
    Antwort answer;
    answer.RequestNumber = request.RequestNumber;
    answer.Items.resize(request.Items.size());
    // Every item goes out, so the number, the item count and the items without their records come off
    // the bound first.
    qint64 roomForRecords = maxBytes - 8;
    for (const AbfrageEintrag& asked : request.Items)
        roomForRecords -= encodedNameBytes(asked.DrumName) + 4;
    for (std::size_t k = 0; k < request.Items.size(); ++k) {
        const AbfrageEintrag& asked = request.Items[k];
        AntwortBlock& item = answer.Items[k];
        item.DrumName = asked.DrumName;
        const qint64 fit = std::min<qint64>(PeerLimits::MaxRecordsPerItem,
                                            std::max<qint64>(0, roomForRecords / MeasurementRecordBytes));
        if (fit == 0)
            continue; // asked for again once the partner has the earlier drums' records

        std::lock_guard lock(data.RecordStore.Lock);
        const int i = machineIndex(data, asked.DrumName);
        if (i < 0)
            continue;
        const MyListForData<POSITION>& positions = data.MachineRows[static_cast<std::size_t>(i)].PositionList;
        const MyListForData<RecordListEntry>& records = data.RecordStore.Records;
        if (positions.IsEmpty())
            continue;
        const auto timeAt = [&](POSITION p, PackedTime& t) {
            const POSITION element = positions.GetAt(p);
            if (!records.isLinked(element))
                return false;
            t = records.GetAt(element).Record.Time;
            return true;
        };

        // The start is the newest record not newer than the stamp, else the first one. The position list is
        // in time order, so the walk may begin at any of its nodes: where this connection's last answer for
        // the drum ended when that node is still linked, else at the newest.
        const POSITION tail = positions.GetTailPosition();
        POSITION p = tail;
        POSITION* finger = fingers ? &fingers->LastSent[asked.DrumName] : nullptr;
        PackedTime t = 0;
        if (finger && positions.isLinked(*finger))
            p = *finger;
        else if (timeAt(positions.GetHeadPosition(), t) && t > asked.Time)
            p = positions.GetHeadPosition(); // a partner that holds nothing of the drum yet
        int64_t steps = 0;
        if (!timeAt(p, t))
            p = tail;
        if (timeAt(p, t) && t <= asked.Time) {
            for (;;) { // forward while the next record is not newer either
                POSITION next = p;
                positions.GetNext(next);
                PackedTime tn = 0;
                if (next == 0 || !timeAt(next, tn) || tn > asked.Time)
                    break;
                p = next;
                t = tn;
                ++steps;
            }
        } else {
            for (;;) { // back while the record is newer and an earlier one exists
                if (!timeAt(p, t))
                    break;
                POSITION previous = p;
                positions.GetPrev(previous);
                if (t <= asked.Time || previous == 0)
                    break;
                p = previous;
                ++steps;
            }
        }
        if (fingers)
            fingers->Steps += steps;
        if (p == tail && !(t > asked.Time)) {
            if (finger)
                *finger = p;
            continue; // the requester holds the newest already
        }

        item.Records.reserve(static_cast<std::size_t>(std::min<qint64>(positions.GetCount(), fit)));
        POSITION last = p;
        for (POSITION q = p; q != 0 && item.Records.size() < static_cast<std::size_t>(fit);) {
            const POSITION here = q;
            const POSITION element = positions.GetNext(q);
            if (!records.isLinked(element))
                break;
            // The partner refuses such a record and its newest does not move: an answer full of them
            // would be asked for again and again, and the records after them never sent.
            const MeasurementRecord& record = records.GetAt(element).Record;
            if (!IsAcceptablePartnerRecord(record))
                continue;
            item.Records.push_back(record);
            last = here;
        }
        if (finger)
            *finger = last;
        roomForRecords -= static_cast<qint64>(item.Records.size()) * MeasurementRecordBytes;
    }
    return answer;
}

// --- the worker on the communication thread ---------------------------------------------------------

/** The part of the communication thread that lives on it: the listening socket, the accepted connections,
 * the partners with their client threads, the 100 ms timer and the network log entries. */
class CCommunicationThread::Worker : public QObject
{
public:
    explicit Worker(CCommunicationThread& owner) : mOwner(owner), mOptions(owner.mOptions)
    {
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] { onTimer(); });
        mTimer.start(mOptions.TickMs);
    }

    ~Worker() override { DeleteContents(); }

    void onStartControl(const QStringList& ipList)
    {
        log(QStringLiteral("OnUserMessage(IoCmdStartControl)"));
        TryToStartControl(ipList);
        mOwner.mCommandsHandled.fetch_add(1);
    }

    void onStopControl()
    {
        log(QStringLiteral("OnUserMessage(IoCmdStopControl)"));
        DeleteContents();
        mOwner.mCommandsHandled.fetch_add(1);
        {
            std::lock_guard g(mOwner.mStateLock);
            ++mOwner.mStopsHandled;
        }
        mOwner.mStopCv.notify_all();
    }

    /** The thread's end. */
    void exitInstance()
    {
        mTimer.stop();
        DeleteContents();
    }

private:
    struct Connection
    {
        QTcpSocket* Socket = nullptr; //!< owned; deleted with the connection
        QByteArray Buffer;            //!< bytes of a request not yet whole
        int IdleMs = 0;               //!< time left before the connection is dropped
        qint64 Undelivered = 0;       //!< answer bytes its peer had not received at the last tick
        QString PeerIp = QString::fromLatin1(kUnknownPeer);
        quint16 PeerPort = 0;
        int PartnerIndex = -1;
        AnswerFingers Fingers; //!< where the answers on this connection ended, per drum
    };

    struct Partner
    {
        QString Address;
        std::unique_ptr<CClientThread> Client; //!< none for the own address
    };

    void log(const QString& text) const
    {
        mOwner.mNetLog.writeStamped(text + QStringLiteral("\r\n"), QTime::currentTime());
    }

    QString socketLine(const char* where, const Connection& c) const
    {
        return QStringLiteral("%1 - Socket Removed (Peer IP=%2:%3 PartnerIndex=%4)")
            .arg(QLatin1String(where), c.PeerIp)
            .arg(c.PeerPort)
            .arg(c.PartnerIndex);
    }

    int GetPartnerIndex(const QString& address) const
    {
        if (mOwnIp.isEmpty())
            return -1;
        for (std::size_t i = 0; i < mPartners.size(); ++i)
            if (mPartners[i].Address == address)
                return static_cast<int>(i);
        return -1;
    }

    void TryToStartControl(const QStringList& ipList)
    {
        log(QStringLiteral("TryToStartControl - Beginn"));
        DeleteContents();

        QStringList addresses = PartnerAddressesFrom(ipList);
        if (addresses.size() > PeerLimits::MaxPartners) {
            log(QStringLiteral("TryToStartControl - more than %1 partners, refused: %2")
                    .arg(PeerLimits::MaxPartners)
                    .arg(addresses.mid(PeerLimits::MaxPartners).join(QLatin1Char(','))));
            addresses = addresses.mid(0, PeerLimits::MaxPartners);
        }
        for (const QString& address : addresses)
            mPartners.push_back({address, nullptr});
        mOwner.mPartnerCount.store(static_cast<int>(mPartners.size()));

        QString details = QStringLiteral("\r\nDetails:");
        for (std::size_t k = 0; k < mPartners.size(); ++k) {
            const QString& address = mPartners[k].Address;
            details += QStringLiteral("\r\n %1. Create : Port=%2;Typ=SOCK_STREAM;IP=\"%3\";")
                           .arg(k + 1)
                           .arg(mOptions.Port)
                           .arg(address);
            auto server = std::make_unique<QTcpServer>();
            server->setProxy(QNetworkProxy::NoProxy); // listens on this PC's own address, never at a proxy
            server->setListenBacklogSize(5);
            details += QStringLiteral(" Listen : ");
            if (server->listen(QHostAddress(address), mOptions.Port)) {
                mListen = std::move(server);
                mOwnIp = address;
                break;
            }
            details += QStringLiteral("ERROR=%1;").arg(static_cast<int>(server->serverError()));
        }

        if (mListen) {
            mOwner.setOwnIp(mOwnIp);
            QObject::connect(mListen.get(), &QTcpServer::newConnection, this, [this] { AcceptConnection(); });
            for (Partner& partner : mPartners) {
                if (partner.Address == mOwnIp)
                    continue;
                partner.Client = std::make_unique<CClientThread>(mOwnIp, partner.Address, mOptions,
                                                                 mOwner.mData, mOwner.mQueue, &mOwner.mHooks);
                partner.Client->start();
                mOwner.mClientCount.fetch_add(1);
            }
        } else if (!mPartners.empty()) {
            const QString entry = appTexts().current(kServerStartErrorText);
            QString shown = entry;
            shown.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
            mOwner.mHooks.showMessage(shown + details);
            log(QStringLiteral("TryToStartControl - Error - %1 (%2) ").arg(entry, details));
        }
        log(QStringLiteral("TryToStartControl - Ende"));
    }

    void AcceptConnection()
    {
        while (mListen && mListen->hasPendingConnections()) {
            QTcpSocket* socket = mListen->nextPendingConnection();
            if (!socket)
                break;
            auto c = std::make_unique<Connection>();
            c->Socket = socket;
            if (const QString ip = ipv4Text(socket->peerAddress()); !ip.isEmpty())
                c->PeerIp = ip;
            c->PeerPort = socket->peerPort();
            c->PartnerIndex = GetPartnerIndex(c->PeerIp);
            bool accepted = c->PartnerIndex >= 0;
            if (accepted && connectionsOf(c->PartnerIndex) >= PeerLimits::MaxConnectionsPerPartner) {
                // A partner holds no more connections than it needs; the rest are refused, not queued.
                log(QStringLiteral(
                        "AcceptConnection - too many connections, refused (Peer IP=%1:%2 PartnerIndex=%3)")
                        .arg(c->PeerIp)
                        .arg(c->PeerPort)
                        .arg(c->PartnerIndex));
                accepted = false;
            }
            if (sharedRuntime().BarsShown.load() != 0)
                mOwner.mHooks.statusText(
                    QStringLiteral("Peer IP=\"%1:%2\" %3 (PartnerIndex %4)")
                        .arg(c->PeerIp)
                        .arg(c->PeerPort)
                        .arg(accepted ? QStringLiteral("Accepted") : QStringLiteral("NOT ACCEPTED"))
                        .arg(c->PartnerIndex));
            if (!accepted) {
                mOwner.mRefusedCount.fetch_add(1);
                socket->abort();
                socket->deleteLater();
                continue;
            }
            socket->setParent(this);
            socket->setReadBufferSize(kReadBufferBytes);
            c->IdleMs = mOptions.IdleTimeoutMs;
            Connection* raw = c.get();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, raw] { ReadAbfrage(raw); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, raw] { CloseSocket(raw); });
            mAccepted.push_back(std::move(c));
            mOwner.mAcceptedCount.fetch_add(1);
            log(QStringLiteral("AcceptConnection - Socket Added (Peer IP=%1:%2 PartnerIndex=%3)")
                    .arg(raw->PeerIp)
                    .arg(raw->PeerPort)
                    .arg(raw->PartnerIndex));
        }
    }

    void ReadAbfrage(Connection* c)
    {
        if (!contains(c))
            return;
        Abfrage newest;
        bool haveRequest = false;
        do {
            // At most one read buffer at a time: the decoder bounds what stays behind.
            c->Buffer += c->Socket->read(kReadBufferBytes);
            for (;;) {
                Abfrage request;
                const DecodeResult r = DecodeAbfrage(c->Buffer, &request);
                if (r.Status == DecodeStatus::NeedMore)
                    break;
                if (r.Status == DecodeStatus::Bad) {
                    mOwner.mClosedMalformed.fetch_add(1);
                    log(QStringLiteral("ReadAbfrage - malformed request (%1) (Peer IP=%2:%3 PartnerIndex=%4)")
                            .arg(QLatin1String(r.Reason), c->PeerIp)
                            .arg(c->PeerPort)
                            .arg(c->PartnerIndex));
                    CloseSocket(c);
                    return;
                }
                c->Buffer.remove(0, r.Consumed);
                c->IdleMs = mOptions.IdleTimeoutMs;
                newest = std::move(request);
                haveRequest = true;
            }
        } while (c->Socket->bytesAvailable() > 0);
        // Only the newest request of a burst is answered: one followed by further bytes is dropped.
        if (!haveRequest || !c->Buffer.isEmpty() || c->Socket->bytesAvailable() > 0)
            return;

        QByteArray bytes;
        if (!EncodeAntwort(CollectAntwort(mOwner.mData, newest, &c->Fingers, MaxPendingAnswerBytes), bytes))
            return;
        if (c->Socket->bytesToWrite() + bytes.size() > MaxPendingAnswerBytes) {
            // The peer asks without reading its answers.
            log(QStringLiteral("ReadAbfrage - answers not read, closed (Peer IP=%1:%2 PartnerIndex=%3)")
                    .arg(c->PeerIp)
                    .arg(c->PeerPort)
                    .arg(c->PartnerIndex));
            CloseSocket(c);
            return;
        }
        // The socket sends from the event loop; a failure there closes the connection through its signal.
        // What the system takes goes to it at once: a peer that closed its sending side after the request
        // has its connection closed as soon as that end is read, and what is still here then is lost.
        c->IdleMs = mOptions.IdleTimeoutMs;
        c->Socket->write(bytes);
        mOwner.mAnswersSent.fetch_add(1);
        c->Socket->flush(); // may close the connection and delete `c`: nothing may follow that uses it
    }

    void onTimer()
    {
        for (auto& c : mAccepted) {
            // A peer still taking in its answer is not idle: on a slow link a large answer takes longer
            // than the idle time, and dropping it half sent would have the peer ask for it again and again.
            const qint64 undelivered = c->Socket ? undeliveredBytes(*c->Socket) : 0;
            if (undelivered < c->Undelivered)
                c->IdleMs = mOptions.IdleTimeoutMs;
            else
                c->IdleMs -= mOptions.TickMs;
            c->Undelivered = undelivered;
        }
        for (auto it = mAccepted.begin(); it != mAccepted.end(); ++it) {
            if ((*it)->IdleMs < 0) {
                log(socketLine("InaktivTimerCount<0", **it));
                shutDown(**it);
                mAccepted.erase(it);
                break; // one connection per tick
            }
        }
    }

    int connectionsOf(int partner) const
    {
        int n = 0;
        for (const auto& c : mAccepted)
            n += c->PartnerIndex == partner ? 1 : 0;
        return n;
    }

    bool contains(const Connection* c) const
    {
        for (const auto& p : mAccepted)
            if (p.get() == c)
                return true;
        return false;
    }

    void CloseSocket(Connection* c)
    {
        for (auto it = mAccepted.begin(); it != mAccepted.end(); ++it) {
            if (it->get() == c) {
                log(socketLine("CloseSocket", *c));
                shutDown(*c);
                mAccepted.erase(it);
                return;
            }
        }
    }

    static void shutDown(Connection& c)
    {
        if (!c.Socket)
            return;
        c.Socket->disconnect();
        c.Socket->abort();
        c.Socket->deleteLater();
        c.Socket = nullptr;
    }

    void DeleteContents()
    {
        for (Partner& partner : mPartners)
            if (partner.Client)
                partner.Client->requestStop();
        for (Partner& partner : mPartners)
            if (partner.Client)
                partner.Client->stopAndWait();
        mPartners.clear();
        mOwner.mPartnerCount.store(0);
        mOwner.mClientCount.store(0);
        while (!mAccepted.empty()) {
            std::unique_ptr<Connection> c = std::move(mAccepted.front());
            mAccepted.pop_front();
            log(socketLine("DeleteContents", *c));
            shutDown(*c);
        }
        mListen.reset();
        mOwnIp.clear();
        mOwner.setOwnIp(QString());
    }

    CCommunicationThread& mOwner;
    const PeerNetworkOptions& mOptions;
    QTimer mTimer;
    std::unique_ptr<QTcpServer> mListen;
    QString mOwnIp;
    std::vector<Partner> mPartners;
    std::list<std::unique_ptr<Connection>> mAccepted;
};

// --- the thread ---------------------------------------------------------------------------------------

/** Builds the worker on the thread, reports that it runs, runs the event loop and tears down at its end. */
class CCommunicationThread::Thread : public QThread
{
public:
    explicit Thread(CCommunicationThread& owner) : mOwner(owner) {}

    bool waitReady(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mLock);
        return mReadyCv.wait_for(lock, wait, [this] { return mWorker != nullptr || mEnded; });
    }

    /** Runs `f` on the thread with the worker; false when the thread does not run. Any thread. */
    template <typename F> bool post(F f)
    {
        std::lock_guard g(mLock);
        if (!mWorker)
            return false;
        Worker* worker = mWorker;
        return QMetaObject::invokeMethod(
            worker, [worker, f = std::move(f)] { f(*worker); }, Qt::QueuedConnection);
    }

protected:
    void run() override
    {
        {
            Worker worker(mOwner);
            {
                std::lock_guard g(mLock);
                mWorker = &worker;
                mOwner.mRunning.store(1);
            }
            mReadyCv.notify_all();
            exec();
            {
                std::lock_guard g(mLock);
                mWorker = nullptr;
            }
            worker.exitInstance();
        }
        {
            std::lock_guard g(mLock);
            mEnded = true;
        }
        mOwner.mRunning.store(0);
        // Waiters for a stop that will never be handled now are released.
        {
            std::lock_guard g(mOwner.mStateLock);
            mOwner.mStopsHandled = mOwner.mStopsPosted;
        }
        mOwner.mStopCv.notify_all();
        sharedRuntime().CommThreadEnded.store(1);
    }

private:
    CCommunicationThread& mOwner;
    std::mutex mLock;
    std::condition_variable mReadyCv;
    Worker* mWorker = nullptr;
    bool mEnded = false;
};

// --- the owner ----------------------------------------------------------------------------------------

CCommunicationThread::CCommunicationThread(PeerNetworkOptions options)
    : CCommunicationThread(options, globalData(), InsertListe())
{
}

CCommunicationThread::CCommunicationThread(PeerNetworkOptions options, GlobalDataBlock& data,
                                           RecordQueue& queue)
    : mOptions(options), mData(data), mQueue(queue)
{
}

CCommunicationThread::~CCommunicationThread()
{
    if (!stopAndWait())
        mThread->wait(); // every wait inside the thread is bounded, so it does end
}

void CCommunicationThread::setHooks(PeerNetworkHooks hooks)
{
    mHooks.set(std::move(hooks));
}

bool CCommunicationThread::start()
{
    if (mThread)
        return false;
    sharedRuntime().CommThreadEnded.store(0);
    mThread = std::make_unique<Thread>(*this);
    mThread->start();
    if (mThread->waitReady(mOptions.ReadyWait) && isRunning())
        return true;
    WriteExceptLog("CCommunicationThread::start: thread did not report that it runs\r\n");
    return false;
}

void CCommunicationThread::requestStop()
{
    if (mThread)
        mThread->quit();
}

bool CCommunicationThread::stopAndWait()
{
    if (!mThread)
        return true;
    mThread->quit();
    if (mThread->wait(QDeadlineTimer(mOptions.StopWait)))
        return true;
    WriteExceptLog("CCommunicationThread::stopAndWait: thread did not end in time\r\n");
    return false;
}

bool CCommunicationThread::isRunning() const
{
    return mRunning.load() != 0;
}

QString CCommunicationThread::ownIp() const
{
    std::lock_guard g(mStateLock);
    return mOwnIp;
}

void CCommunicationThread::setOwnIp(const QString& ip)
{
    std::lock_guard g(mStateLock);
    mOwnIp = ip;
}

void CCommunicationThread::postStartControl()
{
    postStartControl(mData.PartnerAddresses);
}

void CCommunicationThread::postStartControl(const QStringList& ipList)
{
    if (!mThread)
        return;
    mThread->post([ipList](Worker& w) { w.onStartControl(ipList); });
}

void CCommunicationThread::postStopControl()
{
    if (!mThread)
        return;
    std::lock_guard g(mStateLock);
    if (mThread->post([](Worker& w) { w.onStopControl(); }))
        ++mStopsPosted;
}

void CCommunicationThread::waitForStopHandled()
{
    std::unique_lock lock(mStateLock);
    if (!mStopCv.wait_for(lock, mOptions.StopWait, [this] { return mStopsHandled >= mStopsPosted; }))
        WriteExceptLog("CCommunicationThread::waitForStopHandled: stop command not handled in time\r\n");
}
