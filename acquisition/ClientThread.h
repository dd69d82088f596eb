#pragma once

#include "acquisition/PeerNetwork.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

struct GlobalDataBlock;
class RecordQueue;
class PeerNetworkHookSet;

/** \brief The client side of the site network for one partner PC, on a thread with its own event loop.
 *
 * Keeps one TCP connection from this PC's own address to the partner's
 * port and, while this PC records or is in the expert mode, asks the
 * partner every `RequestIntervalMs` for the records newer than the newest
 * it holds of each machine. Answers are checked; the records of drums this
 * PC knows, with a valid time and position and newer than that drum's
 * newest record, are queued with their machine index rewritten to the local
 * one. A lost connection or a missing answer drops the connection; a new one
 * is tried `ConnectRetryMs` later. Connection failures go to the status-bar
 * hook. The socket and the timers belong to the thread; the owner only
 * starts and stops it. Created and stopped by the communication thread.
 */
class CClientThread
{
public:
    /** \brief A client from `ownIp` to `partnerIp`; `hooks` (may be null) must outlive the thread. */
    CClientThread(QString ownIp, QString partnerIp, PeerNetworkOptions options, GlobalDataBlock& data,
                  RecordQueue& queue, const PeerNetworkHookSet* hooks = nullptr);
    /** \brief Stops and joins the thread when it still runs. */
    ~CClientThread();
    CClientThread(const CClientThread&) = delete;
    CClientThread& operator=(const CClientThread&) = delete;

    /** \brief Starts the thread and waits (at most `ReadyWait`) until it reports that it runs.
     *
     * False when it did not report in time or was started before. Any thread.
     */
    bool start();
    /** \brief Asks the thread to end (its socket is shut down as it ends); does not wait. */
    void requestStop();
    /** \brief Asks the thread to end and waits at most `StopWait`; false (logged) when it still runs. */
    bool stopAndWait();
    bool isRunning() const;

    const QString& ownIp() const { return mOwnIp; }
    const QString& partnerIp() const { return mPartnerIp; }

    //! Observations for tests and the status display; any thread.
    uint32_t requestNumber() const { return mRequestNumber.load(); }
    int answersRead() const { return mAnswersRead.load(); }
    int recordsQueued() const { return mRecordsQueued.load(); }
    int recordsRejected() const { return mRecordsRejected.load(); }
    int connectAttempts() const { return mConnectAttempts.load(); }
    bool isConnected() const { return mConnected.load() != 0; }

private:
    class Worker;
    class Thread;
    friend class Worker;

    const QString mOwnIp;
    const QString mPartnerIp;
    const PeerNetworkOptions mOptions;
    GlobalDataBlock& mData;
    RecordQueue& mQueue;
    const PeerNetworkHookSet* mHooks;
    std::unique_ptr<Thread> mThread;

    std::atomic<int32_t> mRunning{0};
    std::atomic<uint32_t> mRequestNumber{0};
    std::atomic<int> mAnswersRead{0};
    std::atomic<int> mRecordsQueued{0};
    std::atomic<int> mRecordsRejected{0};
    std::atomic<int> mConnectAttempts{0};
    std::atomic<int32_t> mConnected{0};
};

/** \brief Returns once no client thread is handing an answer's records to the record queue (waits at most
 *  the queue's lock wait). Any thread; the recording switch calls it after clearing `Recording`.
 *
 * A client reads the recording and expert-mode flags as its hand-over
 * begins, so one that begins after this call sees them as the caller left
 * them, and the records of one that had begun are queued when it returns.
 */
void AwaitPartnerHandOvers();
