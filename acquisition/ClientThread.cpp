#include "acquisition/ClientThread.h"

#include "acquisition/ArchiveCodec.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr qint64 kReadBufferBytes = 64 * 1024;

void clientLog(const QByteArray& text)
{
    WriteClientLog(text);
}

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

/** Held while a client compares an answer's records with the newest ones and queues them.
 *
 * Every PC answers with every drum it holds, so the clients of two partners
 * often bring the same records at once; without one step for the test and
 * the queueing both find a record new, queue it twice and may set a drum's
 * newest record back, which has it sent and queued again. Taken before the
 * queue's lock, never while holding it.
 */
std::timed_mutex& handOverLock()
{
    static std::timed_mutex lock;
    return lock;
}

} // namespace

/** The part of a client that lives on its thread: the socket, the counters of the timer and the trace. */
class CClientThread::Worker : public QObject
{
public:
    explicit Worker(CClientThread& owner)
        : mOwner(owner), mOptions(owner.mOptions), mAnswerTimeout(owner.mOptions.AnswerTimeoutMs),
          mRequestInterval(owner.mOptions.RequestIntervalMs), mConnectRetry(owner.mOptions.ConnectRetryMs)
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] { onTick(); });
        mTimer.start(mOptions.TickMs);
    }

    ~Worker() override { shutDown(); }

    /** Ends the connection; the thread's end. */
    void shutDown()
    {
        mTimer.stop();
        dropSocket();
    }

private:
    void status(const QString& text) const
    {
        if (mOwner.mHooks)
            mOwner.mHooks->statusText(text);
    }

    void onTick()
    {
        const int tick = mOptions.TickMs;
        if (mSocket && !mConnected) {
            // A connection under way gets as long as the retry interval.
            mConnectWait -= tick;
            if (mConnectWait < 0)
                connectFailed(QAbstractSocket::SocketTimeoutError);
            return;
        }
        if (mSocket && mWaiting) {
            mAnswerTimeout -= tick;
            if (mAnswerTimeout < 0) {
                mWaiting = false;
                clientLog("AnswerTimeout\r\n");
                dropSocket();
            }
            return;
        }
        if (mSocket) {
            mRequestInterval -= tick;
            if (mRequestInterval < 1) {
                if (SendRequest()) {
                    mWaiting = true;
                    mAnswerTimeout = mOptions.AnswerTimeoutMs;
                    mArrivedSinceRestart = 0;
                } else {
                    mRequestInterval = mOptions.RequestIntervalMs;
                }
            }
            return;
        }
        mConnectRetry -= tick;
        if (mConnectRetry < 0)
            tryConnect();
    }

    void tryConnect()
    {
        mConnectRetry = mOptions.ConnectRetryMs;
        if (mOwner.mOwnIp.isEmpty())
            return;
        mOwner.mConnectAttempts.fetch_add(1);
        auto* socket = new QTcpSocket(this);
        // Partners are on the site's own network: a proxy named by the system would carry the connection
        // elsewhere (the partner then sees the proxy's address and refuses it), or nowhere.
        socket->setProxy(QNetworkProxy::NoProxy);
        if (!socket->bind(QHostAddress(mOwner.mOwnIp), 0)) {
            status(QStringLiteral("m_pSocket->Create(%1,%2,%3) fehlgeschlagen (%4)")
                       .arg(0)
                       .arg(1)
                       .arg(mOwner.mOwnIp)
                       .arg(static_cast<int>(socket->error())));
            delete socket;
            return;
        }
        socket->setReadBufferSize(kReadBufferBytes);
        mSocket = socket;
        mConnected = false;
        mConnectWait = mOptions.ConnectRetryMs;
        QObject::connect(socket, &QTcpSocket::connected, this, [this] { onConnected(); });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { ReadAntwort(); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError e) { onSocketError(e); });
        socket->connectToHost(QHostAddress(mOwner.mPartnerIp), mOptions.Port);
    }

    void onConnected()
    {
        mConnected = true;
        mOwner.mConnected.store(1);
        mWaiting = false;
        mBuffer.clear();
        mRequestInterval = mOptions.RequestIntervalMs;
    }

    void connectFailed(QAbstractSocket::SocketError error)
    {
        status(QStringLiteral("m_pSocket->Connect(%1,%2) fehlgeschlagen (%3)")
                   .arg(mOwner.mPartnerIp)
                   .arg(mOptions.Port)
                   .arg(static_cast<int>(error)));
        dropSocket();
    }

    void onSocketError(QAbstractSocket::SocketError error)
    {
        if (!mSocket)
            return;
        if (!mConnected) {
            connectFailed(error);
            return;
        }
        // The partner closed or the link broke: connect again after the retry interval.
        clientLog("SocketError " + num(static_cast<int>(error)) + "\r\n");
        mWaiting = false;
        dropSocket();
    }

    void dropSocket()
    {
        if (!mSocket)
            return;
        QTcpSocket* socket = mSocket;
        mSocket = nullptr;
        mConnected = false;
        mOwner.mConnected.store(0);
        mBuffer.clear();
        mConnectRetry = mOptions.ConnectRetryMs;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    bool SendRequest()
    {
        const SharedRuntimeState& rt = sharedRuntime();
        if (rt.Recording.load() == 0 && rt.ExpertMode.load() == 0)
            return false;
        const uint32_t number = mOwner.mRequestNumber.fetch_add(1) + 1;
        QByteArray log = "SendRequest Nr." + num(number) + ';';

        Abfrage request;
        request.RequestNumber = number;
        {
            std::unique_lock lock(mOwner.mQueue.semaphore(), std::defer_lock);
            if (!lock.try_lock_for(RecordQueue::LockWait)) {
                clientLog(log + "ERROR;EndSendRequest\r\n");
                return false;
            }
            const int count = mOwner.mData.MachineCount.load();
            request.Items.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const auto k = static_cast<std::size_t>(i);
                request.Items.push_back(
                    {mOwner.mData.Machines[k].DrumName, mOwner.mData.MachineRows[k].NewestRecord.Time});
            }
        }
        log += "MA=" + num(static_cast<qint64>(request.Items.size())) + ";ProcessArchiveAbfrage->";

        QByteArray bytes;
        bool sent = false;
        if (!EncodeAbfrage(request, bytes)) {
            log += "ERROR;";
        } else if (mSocket->write(bytes) != bytes.size()) {
            log += "-SendRequest-Exception-";
            clientLog(log + "EndSendRequest\r\n");
            dropSocket();
            return false;
        } else {
            log += "OK;";
            sent = true;
        }
        clientLog(log + "EndSendRequest\r\n");
        return sent;
    }

    void ReadAntwort()
    {
        if (!mSocket)
            return;
        bool anyAnswer = false;
        QByteArray log = "ReadAntwort ";
        do {
            const QByteArray chunk = mSocket->read(kReadBufferBytes);
            mBuffer += chunk;
            // The answer time starts again when the answer makes progress, counted in records: a slow link
            // brings many in that time, a partner that lets a byte drip now and then brings none and is
            // dropped as one that does not answer.
            mArrivedSinceRestart += chunk.size();
            if (mWaiting && mArrivedSinceRestart >= MeasurementRecordBytes) {
                mAnswerTimeout = mOptions.AnswerTimeoutMs;
                mArrivedSinceRestart = 0;
            }
            while (!mBuffer.isEmpty()) {
                Antwort answer;
                const DecodeResult r = DecodeAntwort(mBuffer, &answer);
                if (r.Status == DecodeStatus::NeedMore)
                    break;
                log += "ProcessArchiveAntwort->";
                if (r.Status == DecodeStatus::Bad) {
                    log += "ERROR;-ReadAntwort-Exception-(" + QByteArray(r.Reason) + ")";
                    clientLog(log + "EndReadAntwort\r\n");
                    mWaiting = false;
                    dropSocket();
                    return;
                }
                mBuffer.remove(0, r.Consumed);
                anyAnswer = true;
                log += "OK;";
                takeAnswer(answer, log);
                mOwner.mAnswersRead.fetch_add(1); // counted once its records are queued
            }
        } while (mSocket && mSocket->bytesAvailable() > 0);
        if (!anyAnswer)
            return;
        clientLog(log + "EndReadAntwort\r\n");
        mRequestInterval = mOptions.RequestIntervalMs;
        mWaiting = false;
    }

    void takeAnswer(const Antwort& answer, QByteArray& log)
    {
        const uint32_t expected = mOwner.mRequestNumber.load();
        log += "aNr=" + num(answer.RequestNumber) + ":rNr=" + num(expected) + ';';
        if (answer.RequestNumber != expected)
            return;

        std::vector<QString> names;
        {
            std::unique_lock lock(mOwner.mQueue.semaphore(), std::defer_lock);
            if (!lock.try_lock_for(RecordQueue::LockWait)) {
                log += "ERROR;";
                return;
            }
            const int count = mOwner.mData.MachineCount.load();
            names.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                names.push_back(mOwner.mData.Machines[static_cast<std::size_t>(i)].DrumName);
        }
        const auto count = static_cast<int>(names.size());
        log += "aMA=" + num(static_cast<qint64>(answer.Items.size())) + ":rMA=" + num(count) + ';';
        if (static_cast<int>(answer.Items.size()) != count)
            return;
        log += '1';
        std::unique_lock handOver(handOverLock(), std::defer_lock);
        if (!handOver.try_lock_for(RecordQueue::LockWait)) {
            log += "ERROR;"; // nothing taken: the next request asks for the same records
            return;
        }
        // The answer to a request of a recording run that has ended is not taken: its records would reach the
        // list but not the closed section file and, as the drums' newest, would never be asked for again.
        // The next run asks for them. Read under the hand-over lock, which the switch waits for.
        const SharedRuntimeState& rt = sharedRuntime();
        if (rt.Recording.load() == 0 && rt.ExpertMode.load() == 0)
            return;
        for (const AntwortBlock& item : answer.Items) {
            log += "23";
            int j = 0;
            while (j < count && names[static_cast<std::size_t>(j)] != item.DrumName)
                ++j;
            log += "M=" + num(j) + ';';
            if (j < count) {
                log += "ZA=" + num(static_cast<qint64>(item.Records.size())) + ';';
                for (MeasurementRecord record : item.Records) {
                    mAnswerTimeout = mOptions.AnswerTimeoutMs;
                    if (!IsAcceptablePartnerRecord(record)) {
                        mOwner.mRecordsRejected.fetch_add(1);
                        log += 'X';
                        continue;
                    }
                    // A record that cannot be compared or queued (the queue busy or full, or the table
                    // renumbered since j was found in the names copied above) ends the answer here: one
                    // queued after it would become the drum's newest and the record would never be asked for
                    // again, and a comparison that timed out would let an old record in twice. What is left
                    // out comes with the next answer.
                    record.Maschine = static_cast<uint8_t>(j);
                    switch (mOwner.mQueue.PutPartnerRecord(mOwner.mData, record, item.DrumName)) {
                    case RecordQueue::PartnerPut::Refused:
                        log += "ERROR;";
                        return;
                    case RecordQueue::PartnerPut::Queued:
                        mOwner.mRecordsQueued.fetch_add(1);
                        break;
                    case RecordQueue::PartnerPut::NotNewer:
                        break;
                    }
                    log += '4';
                }
            }
            log += "5;";
        }
    }

    CClientThread& mOwner;
    const PeerNetworkOptions& mOptions;
    QTimer mTimer;
    QTcpSocket* mSocket = nullptr;
    QByteArray mBuffer;
    bool mConnected = false;
    bool mWaiting = false;
    int mAnswerTimeout;
    int mRequestInterval;
    int mConnectRetry;
    int mConnectWait = 0;
    qint64 mArrivedSinceRestart = 0; //!< bytes received since the answer time last started again
};

/** The thread: builds the worker, reports that it runs, runs the event loop, shuts the worker down. */
class CClientThread::Thread : public QThread
{
public:
    explicit Thread(CClientThread& owner) : mOwner(owner) {}

    bool waitReady(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mLock);
        return mReadyCv.wait_for(lock, wait, [this] { return mReady; });
    }

protected:
    void run() override
    {
        {
            Worker worker(mOwner);
            {
                std::lock_guard g(mLock);
                mReady = true;
                mOwner.mRunning.store(1);
            }
            mReadyCv.notify_all();
            exec();
            worker.shutDown();
        }
        mOwner.mRunning.store(0);
    }

private:
    CClientThread& mOwner;
    std::mutex mLock;
    std::condition_variable mReadyCv;
    bool mReady = false;
};

void AwaitPartnerHandOvers()
{
    std::unique_lock handOver(handOverLock(), std::defer_lock);
    if (!handOver.try_lock_for(RecordQueue::LockWait))
        WriteExceptLog("AwaitPartnerHandOvers: a client still hands records over\r\n");
}

CClientThread::CClientThread(QString ownIp, QString partnerIp, PeerNetworkOptions options,
                             GlobalDataBlock& data, RecordQueue& queue, const PeerNetworkHookSet* hooks)
    : mOwnIp(std::move(ownIp)), mPartnerIp(std::move(partnerIp)), mOptions(options), mData(data),
      mQueue(queue), mHooks(hooks)
{
}

CClientThread::~CClientThread()
{
    if (!stopAndWait())
        mThread->wait(); // every wait inside the thread is bounded, so it does end
}

bool CClientThread::start()
{
    if (mThread)
        return false;
    mThread = std::make_unique<Thread>(*this);
    mThread->start();
    if (mThread->waitReady(mOptions.ReadyWait))
        return true;
    WriteExceptLog("CClientThread::start: thread did not report that it runs\r\n");
    return false;
}

void CClientThread::requestStop()
{
    if (mThread)
        mThread->quit();
}

bool CClientThread::stopAndWait()
{
    if (!mThread)
        return true;
    mThread->quit();
    if (mThread->wait(QDeadlineTimer(mOptions.StopWait)))
        return true;
    WriteExceptLog("CClientThread::stopAndWait: thread of partner " + mPartnerIp.toLatin1() +
                   " did not end in time\r\n");
    return false;
}

bool CClientThread::isRunning() const
{
    return mRunning.load() != 0;
}
