/*
 * Keeps the diagnostic logs and draws text under a program-wide busy flag. Five byte logs sit in a
 * static table and the network log in its own object; both pair a mutex with a file pointer that
 * is null while closed, so writers test it under the lock and drop the text otherwise. An append
 * first goes through rotateWhenFull, which may swap or close the file, and ends with a flush.
 * Marker files decide what opens; closing stops the peer exchange before its log goes.
 */
#include "core/DiagnosticLogs.h"

#include "core/OnlineExportFile.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QRect>

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A log that would pass this is moved to "<name>.old" (replacing an older one) and begun anew: on a PC that
// runs for weeks, a garbled serial stream or a flapping link would otherwise fill the disk.
constexpr qint64 kLogRotateBytes = qint64{10} << 20;

// Rotates an open log when `more` bytes would take it past the bound; `head` starts the new file. When the
// log cannot be moved aside or opened anew it is closed, so it never grows on.
void rotateWhenFull(std::unique_ptr<QFile>& file, const QString& path, qint64 more, QByteArrayView head = {})
{
    // Exactly 10,485,760 bytes still fit: 10,485,700 plus 60 stays, plus 61 rotates. A file
    // holding no more than its head is kept even for an oversized text, since moving it aside
    // would only replace the older log with an empty one.
    const qint64 size = file->size();
    if (size + more <= kLogRotateBytes || size <= head.size())
        return;
    // Closes the file before the rename and leaves the caller's pointer null, so either failure
    // below returns with the log closed.
    file.reset();
    auto fresh = std::make_unique<QFile>();
    if (std::rename(QFile::encodeName(path).constData(),
                    QFile::encodeName(path + QStringLiteral(".old")).constData()) != 0 ||
        !platform::openRegularFileToWrite(*fresh, path))
        return;
    if (!head.isEmpty()) {
        fresh->write(head.data(), head.size());
        fresh->flush();
    }
    file = std::move(fresh);
}

// The lock guards both other members; a null file means closed, whatever path still holds from an
// earlier opening.
struct LogFile
{
    std::mutex lock;
    std::unique_ptr<QFile> file;
    QString path; //!< of the open file (a file opened by handle keeps no name)
};

// Enumerator values index the table directly, so a further TraceLog value needs a further slot.
// The static is built on first use, which C++ makes thread-safe.
LogFile& logFile(TraceLog log)
{
    static std::array<LogFile, 5> files;
    return files[static_cast<std::size_t>(log)];
}

void write(TraceLog log, QByteArrayView text)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    if (!f.file || text.isEmpty())
        return;
    // Runs under the same lock as the append, so no other writer meets the log between its two
    // files. It may close the log, hence the second test.
    rotateWhenFull(f.file, f.path, text.size());
    if (f.file) {
        f.file->write(text.data(), text.size());
        f.file->flush();
    }
}

} // namespace

bool OpenTraceLog(TraceLog log, const QString& path)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    // Drops the current log first, so a failed opening leaves the log closed instead of writing on
    // to the old file.
    f.file.reset();
    auto file = std::make_unique<QFile>();
    // Only a regular file: a FIFO in the log's place would hold the opener or swallow the log.
    if (!platform::openRegularFileToWrite(*file, path))
        return false;
    f.file = std::move(file);
    f.path = path;
    return true;
}

void CloseTraceLog(TraceLog log)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    f.file.reset();
}

bool IsTraceLogOpen(TraceLog log)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    return f.file != nullptr;
}

QString TraceLogPath(TraceLog log)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    return f.file ? f.path : QString();
}

void WriteExceptLog(QByteArrayView text)
{
    write(TraceLog::Except, text);
}
void WriteEmpfangLog(QByteArrayView text)
{
    write(TraceLog::Empfang, text);
}
void WriteDrawLog(QByteArrayView text)
{
    write(TraceLog::Draw, text);
}
void WriteServerLog(QByteArrayView text)
{
    write(TraceLog::Server, text);
}
void WriteClientLog(QByteArrayView text)
{
    write(TraceLog::Client, text);
}

// --- network log -----------------------------------------------------------

NetworkLogFile::NetworkLogFile() = default;
NetworkLogFile::~NetworkLogFile() = default;

bool NetworkLogFile::open(const QString& path)
{
    std::lock_guard g(mLock);
    mFile.reset();
    auto file = std::make_unique<QFile>();
    if (!platform::openRegularFileToWrite(*file, path))
        return false;
    // The UTF-16LE byte order mark goes in before the file is installed as the open log.
    file->write("\xFF\xFE", 2);
    file->flush();
    mFile = std::move(file);
    mPath = path;
    return true;
}

void NetworkLogFile::close()
{
    std::lock_guard g(mLock);
    mFile.reset();
}

bool NetworkLogFile::isOpen() const
{
    std::lock_guard g(mLock);
    return mFile != nullptr;
}

QString NetworkLogFile::path() const
{
    std::lock_guard g(mLock);
    return mFile ? mPath : QString();
}

void NetworkLogFile::write(QStringView text)
{
    std::lock_guard g(mLock);
    if (!mFile || text.isEmpty())
        return;
    // Converted before the size check because the limit counts bytes: 100 UTF-16 units become 200.
    const QByteArray bytes = platform::toUtf16Le(text);
    rotateWhenFull(mFile, mPath, bytes.size(), QByteArrayView("\xFF\xFE", 2));
    if (!mFile)
        return;
    mFile->write(bytes);
    mFile->flush();
}

// Must not take mLock itself: write() locks it, and one thread cannot take a std::mutex twice.
void NetworkLogFile::writeStamped(QStringView text, const QTime& time)
{
    QString line = time.toString(QStringLiteral("HH:mm:ss - "));
    line.append(text);
    write(line);
}

void CommunicationLogHost::waitForStopHandled()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// --- opening and closing -----------------------------------------------------

QString DiagnosticLogStamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyMMddHHmmss"));
}

namespace {

QString projectFolder(const QString& siteFolder)
{
    // Without a job site the markers are looked up in "/Project", which
    // normally does not exist, so nothing opens.
    return siteFolder + QStringLiteral("/Project/");
}

} // namespace

void OpenDiagnosticLogs(const DiagnosticLogTargets& targets)
{
    OpenDiagnosticLogs(targets, QDateTime::currentDateTime());
}

void OpenDiagnosticLogs(const DiagnosticLogTargets& targets, const QDateTime& time)
{
    const QString project = projectFolder(targets.SiteFolder);
    const QString stamp = DiagnosticLogStamp(time);

    if (targets.Communication) {
        // Only the marker's existence counts, not its content. The log opens before the start
        // command goes out, so the thread's first lines can reach it.
        if (QFile::exists(project + QStringLiteral("NetLog.txt")))
            targets.Communication->networkLog().open(project + targets.SectionName + QLatin1Char('_') +
                                                     stamp + QStringLiteral(".log"));
        targets.Communication->postStartControl();
    }

    if (QFile::exists(project + QStringLiteral("DataLog.txt"))) {
        static constexpr std::array<std::pair<TraceLog, const char*>, 5> logs = {{
            {TraceLog::Except, "Except_"},
            {TraceLog::Empfang, "Empfang_"},
            {TraceLog::Draw, "Draw_"},
            {TraceLog::Server, "Server_"},
            {TraceLog::Client, "Client_"},
        }};
        // Results are ignored: one log that cannot be created does not keep the others from
        // opening.
        for (const auto& [log, prefix] : logs)
            OpenTraceLog(log, project + QLatin1String(prefix) + stamp + QStringLiteral(".txt"));
    }

    if (targets.OnlineExport && QFile::exists(project + QStringLiteral("OnlineExport.txt"))) {
        const QString folder =
            platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("OnlineExport"));
        targets.OnlineExport->open(folder, targets.SiteFolder, targets.SectionName, time);
    }
}

void CloseDiagnosticLogs(const DiagnosticLogTargets& targets)
{
    sharedRuntime().RenderPause.store(1);

    if (targets.Communication) {
        // Stop, wait, then close: the thread can still log its last lines during the wait, while
        // anything it writes after the close is dropped.
        targets.Communication->postStopControl();
        targets.Communication->waitForStopHandled();
        targets.Communication->networkLog().close();
    }

    for (TraceLog log :
         {TraceLog::Except, TraceLog::Empfang, TraceLog::Draw, TraceLog::Server, TraceLog::Client})
        CloseTraceLog(log);

    if (targets.OnlineExport)
        targets.OnlineExport->close();
}

// --- guarded text drawing ----------------------------------------------------

int DrawTextGlb(QPainter& painter, const QString& text, const QRect& rect, int flags)
{
    std::atomic<int32_t>& busy = sharedRuntime().DrawTextBusy;
    // Leaves without a release, since the flag is then held by another caller.
    if (!TryTakeBusyFlag(busy, 10, 0))
        return -1;
    int result = -1;
    // Everything is caught so that the release below is reached; a flag left taken would make
    // later calls return -1.
    try {
        QRect bounds;
        painter.drawText(rect, flags, text, &bounds);
        result = bounds.height();
    } catch (...) {
        WriteExceptLog("DrawTextGlb-Exception\r\n");
    }
    ReleaseBusyFlag(busy);
    return result;
}
