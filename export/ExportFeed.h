#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class ExportProgress;
class QTcpSocket;

/** \brief The TCP feed of the project text export: sends checksummed sentences to a receiver and waits for
 * its reply to each.
 *
 * The feed is off for the host "", "0.0.0.0" and the port 0. Connecting and
 * each reply have time-outs (a reply of full chunks that never ends too);
 * while it waits the feed dispatches waiting messages through the export's
 * progress and gives up when it is cancelled. The first failure closes the
 * connection and is kept in `error()`; later sends do nothing. GUI thread.
 */
class ExportFeed
{
public:
    static constexpr int DefaultConnectTimeoutMs = 5000;
    static constexpr int DefaultReplyTimeoutMs = 10000;
    //! Reply bytes read per chunk; a shorter chunk ends the reply.
    static constexpr int ReplyChunk = 30;

    ExportFeed();
    ~ExportFeed();
    ExportFeed(const ExportFeed&) = delete;
    ExportFeed& operator=(const ExportFeed&) = delete;

    /** \brief Whether a target switches the feed on at all. */
    static bool TargetIsSet(const QString& host, int32_t port);
    /** \brief The target as it is shown to the user: "host:port". */
    static QString TargetText(const QString& host, int32_t port);

    /** \brief Connects within the time-out; false (with the reason in `error()`) when it failed. */
    bool open(const QString& host, uint16_t port, ExportProgress& progress);
    /** \brief Appends the checksum, sends the sentence and reads the receiver's reply; false on a failure. */
    bool send(const QString& sentence, ExportProgress& progress);
    void close();

    /** \brief Whether the feed is on: opened, and no failure since; a hang-up counts from the send that meets
     * it. */
    bool isOpen() const;
    int sentCount() const { return mSent; }
    const QString& error() const { return mError; }

    void setTimeouts(int connectMs, int replyMs)
    {
        mConnectTimeoutMs = connectMs;
        mReplyTimeoutMs = replyMs;
    }

private:
    bool fail(const QString& reason);

    std::unique_ptr<QTcpSocket> mSocket;
    int mConnectTimeoutMs = DefaultConnectTimeoutMs;
    int mReplyTimeoutMs = DefaultReplyTimeoutMs;
    int mSent = 0;
    QString mError;
};
