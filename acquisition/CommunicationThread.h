#pragma once

#include "acquisition/ArchiveCodec.h"
#include "acquisition/PeerNetwork.h"
#include "core/DiagnosticLogs.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

struct GlobalDataBlock;
class RecordQueue;

/** \brief The server side of the site network, on a thread with its own event loop.
 *
 * On the start command it tears everything down, takes the partners from
 * the site's IP list, listens on the first partner address that this PC
 * can bind (its own address) and starts one `CClientThread` per other
 * partner; at most 32 partners are taken, the rest refused with a log line.
 * Connections are accepted only from partner addresses (the source address
 * is checked on every connection), at most four per partner at once, and a
 * connection whose unsent answers pass a few megabytes is closed. Each whole request is
 * answered when no further data is buffered behind it: per drum, the
 * records newer than the requester's, walked from the machine's newest
 * under the record-list lock, at most 1000. A connection that sends no
 * whole request for `IdleTimeoutMs` and a connection that sends a
 * malformed message are closed. Control and socket events go to the
 * network log.
 *
 * The main view creates one at start-up, calls `start()` (which returns once
 * the thread runs), hands it to the diagnostic logs as their
 * `CommunicationLogHost` (they post the start and stop commands), and at
 * shutdown calls `requestStop()` and waits for `sharedRuntime().CommThreadEnded`
 * or calls `stopAndWait()`. GUI thread for all members but the observers.
 */
class CCommunicationThread : public CommunicationLogHost
{
public:
    static constexpr int IoCmdStartControl = 1964;
    static constexpr int IoCmdStopControl = 2006;

    /** \brief A thread serving `data` and queueing partners' records into `queue`; both must outlive it. */
    explicit CCommunicationThread(PeerNetworkOptions options = {});
    CCommunicationThread(PeerNetworkOptions options, GlobalDataBlock& data, RecordQueue& queue);
    /** \brief Stops and joins the thread (and its client threads) when it still runs. */
    ~CCommunicationThread() override;
    CCommunicationThread(const CCommunicationThread&) = delete;
    CCommunicationThread& operator=(const CCommunicationThread&) = delete;

    /** \brief Installs the status-bar and message-box hooks; callable while the thread runs. */
    void setHooks(PeerNetworkHooks hooks);

    /** \brief Starts the thread and waits (at most `ReadyWait`) until it reports that it runs.
     *
     * Clears `sharedRuntime().CommThreadEnded`; the thread sets it again as
     * its last act. False when it did not report in time or was started before.
     */
    bool start();
    /** \brief Asks the thread to end (it tears the network down first); does not wait. */
    void requestStop();
    /** \brief Asks the thread to end and waits at most `StopWait`; false (logged) when it still runs. */
    bool stopAndWait();
    bool isRunning() const;

    // The diagnostic logs' view of the thread.
    NetworkLogFile& networkLog() override { return mNetLog; }
    /** \brief Posts the start command with the partner list of the data block as it stands now.
     *
     * The list is copied here, on the GUI thread that alone changes it.
     * Returns at once; nothing happens when the thread does not run.
     */
    void postStartControl() override;
    /** \brief Posts the start command with the given IP list (entries as the settings file holds them). */
    void postStartControl(const QStringList& ipList);
    void postStopControl() override;
    /** \brief Waits until every stop command posted so far has been handled, at most `StopWait` (logged). */
    void waitForStopHandled() override;

    //! Observations for tests and the status display; any thread.
    QString ownIp() const;
    int partnerCount() const { return mPartnerCount.load(); }
    int clientCount() const { return mClientCount.load(); }
    int acceptedCount() const { return mAcceptedCount.load(); }
    int refusedCount() const { return mRefusedCount.load(); }
    int closedMalformedCount() const { return mClosedMalformed.load(); }
    int answersSent() const { return mAnswersSent.load(); }
    //! Start and stop commands handled so far.
    int controlCommandsHandled() const { return mCommandsHandled.load(); }

    //! Bytes of answers a connection may leave unsent (its peer not reading) before it is closed; one
    //! answer is cut to fit.
    static constexpr qint64 MaxPendingAnswerBytes = 4 * 1024 * 1024;

private:
    class Worker;
    class Thread;
    friend class Worker;

    void setOwnIp(const QString& ip);
    bool post(int command, const QStringList& ipList);

    const PeerNetworkOptions mOptions;
    GlobalDataBlock& mData;
    RecordQueue& mQueue;
    PeerNetworkHookSet mHooks;
    NetworkLogFile mNetLog;
    std::unique_ptr<Thread> mThread;

    mutable std::mutex mStateLock;
    QString mOwnIp;
    std::condition_variable mStopCv;
    uint64_t mStopsPosted = 0;
    uint64_t mStopsHandled = 0;

    std::atomic<int32_t> mRunning{0};
    std::atomic<int> mPartnerCount{0};
    std::atomic<int> mClientCount{0};
    std::atomic<int> mAcceptedCount{0};
    std::atomic<int> mRefusedCount{0};
    std::atomic<int> mClosedMalformed{0};
    std::atomic<int> mAnswersSent{0};
    std::atomic<int> mCommandsHandled{0};
};

/** \brief Where the previous answers on one connection ended, per drum name.
 *
 * A partner catching up asks each time with the newest record it got, so the
 * next answer starts where the last one ended: the search for it starts at
 * the node of the last record sent instead of the machine's newest, and a
 * request costs the answer's size, not the list's length. Any linked node of
 * the machine's (time-ordered) position list is a valid start, so a node
 * removed or reused since only costs a longer walk. One per connection;
 * owned by the thread that answers on it.
 */
struct AnswerFingers
{
    QHash<QString, POSITION> LastSent; //!< position-list node of the last record sent, per drum name
    int64_t Steps = 0;                 //!< nodes walked to find where answers start, for tests
};

/** \brief The answer to one request from this PC's data: per request item, the records of the drum of that
 * name that are newer than the item's time, at most 1000; records a partner refuses
 * (`IsAcceptablePartnerRecord`) are passed over and leave room for the ones after them.
 *
 * Each item starts with the newest record that is not newer than the stamp
 * when there is one, else with the machine's first record, as a walk back
 * from the machine's newest would find it. With `fingers` the search starts
 * where the connection's previous answer for that drum ended. The records
 * are cut so that the answer's wire form stays within `maxBytes` (every item
 * is there, the later ones empty when the earlier fill it): the partner asks
 * again from what it got. Holds the record-list lock while it reads each
 * machine. Any thread.
 */
Antwort CollectAntwort(GlobalDataBlock& data, const Abfrage& request, AnswerFingers* fingers = nullptr,
                       qint64 maxBytes = std::numeric_limits<qint64>::max());
