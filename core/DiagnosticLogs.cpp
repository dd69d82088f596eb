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
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct LogFile
{
    std::mutex lock;
    std::unique_ptr<QFile> file;
    QString path; //!< of the open file (a file opened by handle keeps no name)
};

LogFile& logFile(TraceLog log)
{
    static std::array<LogFile, 5> files;
    return files[static_cast<std::size_t>(log)];
}

void write(TraceLog log, QByteArrayView text)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    if (f.file && !text.isEmpty()) {
        f.file->write(text.data(), text.size());
        f.file->flush();
    }
}

} // namespace

bool OpenTraceLog(TraceLog log, const QString& path)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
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
    mFile->write(platform::toUtf16Le(text));
    mFile->flush();
}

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
    if (!TryTakeBusyFlag(busy, 10, 0))
        return -1;
    int result = -1;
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
