#include "export/ExportFeed.h"

#include "core/DiagnosticLogs.h"
#include "export/ExportProgress.h"
#include "export/OnlineExport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kWaitStepMs = 20;
//! After a full chunk, how long more of the reply may take before it counts as complete.
constexpr int kFollowUpMs = 200;
//! What the socket takes in ahead of the reply reads; more waits in the connection, so a receiver that
//! floods its reply cannot fill the program's memory.
constexpr qint64 kReadBufferBytes = 64 * 1024;
} // namespace

ExportFeed::ExportFeed() = default;

ExportFeed::~ExportFeed()
{
    close();
}

bool ExportFeed::TargetIsSet(const QString& host, int32_t port)
{
    const QString h = host.trimmed();
    return !h.isEmpty() && h != QStringLiteral("0.0.0.0") && port > 0 && port <= 65535;
}

QString ExportFeed::TargetText(const QString& host, int32_t port)
{
    return host.trimmed() + QLatin1Char(':') + QString::number(port);
}

bool ExportFeed::isOpen() const
{
    // A hang-up the socket took in while messages were dispatched stays "open" until a send reports it:
    // the export asks this before each sentence and would otherwise stop feeding without a failure.
    return mSocket != nullptr;
}

bool ExportFeed::fail(const QString& reason)
{
    if (mError.isEmpty())
        mError = reason;
    WriteExceptLog((QStringLiteral("ExportFeed-") + reason + QStringLiteral("\r\n")).toLatin1());
    close();
    return false;
}

bool ExportFeed::open(const QString& host, uint16_t port, ExportProgress& progress)
{
    close();
    mError.clear();
    mSent = 0;
    mSocket = std::make_unique<QTcpSocket>();
    mSocket->setReadBufferSize(kReadBufferBytes);
    // The socket's own wait for the connection ends the attempt when it runs out, so a short one would
    // give up on any receiver farther away than the loopback: the connection comes up in short runs of a
    // local event loop instead, with dispatches and looks at the cancel flag between them.
    QEventLoop wait;
    QTimer step;
    step.setSingleShot(true);
    QObject::connect(&step, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(mSocket.get(), &QAbstractSocket::connected, &wait, &QEventLoop::quit);
    QObject::connect(mSocket.get(), &QAbstractSocket::errorOccurred, &wait, &QEventLoop::quit);
    mSocket->connectToHost(host.trimmed(), port);
    QElapsedTimer t;
    t.start();
    while (mSocket->state() != QAbstractSocket::ConnectedState) {
        step.start(kWaitStepMs);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        if (mSocket->state() == QAbstractSocket::ConnectedState)
            break;
        if (mSocket->state() == QAbstractSocket::UnconnectedState)
            return fail(mSocket->errorString());
        progress.pump();
        if (progress.cancelled())
            return fail(QStringLiteral("cancelled"));
        if (t.elapsed() > mConnectTimeoutMs)
            return fail(QStringLiteral("connect timeout"));
    }
    return true;
}

bool ExportFeed::send(const QString& sentence, ExportProgress& progress)
{
    if (!mSocket)
        return false;
    if (mSocket->state() != QAbstractSocket::ConnectedState)
        return fail(QStringLiteral("connection closed"));
    const QString text = OnlineExport::WithChecksum(sentence);
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (mSocket->write(bytes) != bytes.size())
        return fail(QStringLiteral("write failed"));
    QElapsedTimer t;
    t.start();
    while (mSocket->bytesToWrite() > 0) {
        if (!mSocket->waitForBytesWritten(kWaitStepMs) && mSocket->state() != QAbstractSocket::ConnectedState)
            return fail(mSocket->errorString());
        // A receiver that does not take the sentence in holds the export as long as one that does not reply.
        progress.pump();
        if (progress.cancelled())
            return fail(QStringLiteral("cancelled"));
        if (t.elapsed() > mReplyTimeoutMs)
            return fail(QStringLiteral("send timeout"));
    }
    ++mSent;

    // The reply is read in chunks of up to 30 bytes until a shorter one; its content is not looked at.
    t.restart();
    QElapsedTimer reply;
    reply.start();
    bool sawFullChunk = false;
    for (;;) {
        if (mSocket->bytesAvailable() > 0) {
            const QByteArray chunk = mSocket->read(ReplyChunk);
            if (chunk.size() < ReplyChunk)
                return true;
            sawFullChunk = true;
            t.restart();
            // A receiver that keeps sending full chunks must not hold the export: the whole reply has the
            // reply time-out.
            if (reply.elapsed() > mReplyTimeoutMs)
                return fail(QStringLiteral("reply timeout"));
            progress.pump();
            if (progress.cancelled())
                return fail(QStringLiteral("cancelled"));
            continue;
        }
        if (mSocket->waitForReadyRead(kWaitStepMs))
            continue;
        if (mSocket->state() != QAbstractSocket::ConnectedState) {
            if (sawFullChunk)
                return true; // nothing can follow a closed connection: the reply has ended
            return fail(QStringLiteral("connection closed"));
        }
        progress.pump();
        if (progress.cancelled())
            return fail(QStringLiteral("cancelled"));
        if (sawFullChunk && t.elapsed() > kFollowUpMs)
            return true; // a reply of exactly 30 bytes (or a multiple) ends when nothing follows
        if (t.elapsed() > mReplyTimeoutMs)
            return fail(QStringLiteral("reply timeout"));
    }
}

void ExportFeed::close()
{
    if (!mSocket)
        return;
    if (mSocket->state() == QAbstractSocket::ConnectedState) {
        mSocket->disconnectFromHost();
        if (mSocket->state() != QAbstractSocket::UnconnectedState)
            mSocket->waitForDisconnected(1000);
    }
    mSocket->abort();
    mSocket.reset();
}
