/*
 * Holds one optional file and one mutex for each trace log, and every function here reaches them
 * through logFile. A log takes text only between OpenTraceLog and CloseTraceLog; outside that span
 * writes are dropped silently, so callers need not ask first. Writers of different logs do not
 * wait for each other.
 */
#include "app/DiagnosticLogs.h"

#include <QFile>

#include <array>
#include <memory>
#include <mutex>

namespace {

struct LogFile
{
    std::mutex lock;
    std::unique_ptr<QFile> file;
};

LogFile& logFile(TraceLog log)
{
    // Created at the first call, which C++ makes thread-safe. The enum value is the index, so a
    // new TraceLog value needs a larger array.
    static std::array<LogFile, 5> files;
    return files[static_cast<std::size_t>(log)];
}

void write(TraceLog log, QByteArrayView text)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    if (f.file && !text.isEmpty()) {
        f.file->write(text.data(), text.size());
        // Hands the bytes to the system at once, so the trace up to a crash of the program is
        // kept.
        f.file->flush();
    }
}

} // namespace

bool OpenTraceLog(TraceLog log, const QString& path)
{
    LogFile& f = logFile(log);
    std::lock_guard g(f.lock);
    // The old file closes before the new one opens, so a failed open leaves the log closed instead
    // of writing on to the old path.
    f.file.reset();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.file = std::move(file);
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
    return f.file ? f.file->fileName() : QString();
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
