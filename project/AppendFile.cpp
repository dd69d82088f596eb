#include "project/AppendFile.h"

#include "core/DiagnosticLogs.h"
#include "core/MeasurementRecord.h"
#include "core/SaveRecord.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

bool writeAll(int fd, const unsigned char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (w == 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

//! Copies the bytes of `path` from `from` to `size` onto the end of `keepPath`; false when not all arrived.
bool keepTail(const QString& path, int64_t from, int64_t size, const QString& keepPath)
{
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(keepPath).constData(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat st
    {
    };
    bool ok = out >= 0 && ::fstat(out, &st) == 0 && S_ISREG(st.st_mode);
    std::vector<unsigned char> buf(1 << 16);
    for (int64_t at = from; ok && at < size;) {
        const ssize_t r = ::pread(
            in, buf.data(), static_cast<std::size_t>(std::min<int64_t>(std::ssize(buf), size - at)), at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = false;
            break;
        }
        ok = writeAll(out, buf.data(), static_cast<std::size_t>(r));
        at += r;
    }
    if (out >= 0) {
        ok = ::fsync(out) == 0 && ok;
        ::close(out);
    }
    ::close(in);
    return ok;
}

} // namespace

QString CutTailPath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".tail");
}

int64_t CompleteRecordBytes(const QString& path)
{
    // Non-blocking open and a regular-file check: a FIFO or device under the name cannot hang the walk.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Walk the frames through a buffer; only the position of the last complete one matters.
    std::vector<unsigned char> buf(1 << 20);
    std::size_t filled = 0;
    int64_t base = 0; // file offset of buf[0]
    int64_t complete = 0;
    for (;;) {
        const ssize_t r = ::read(fd, buf.data() + filled, buf.size() - filled);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return -1;
        }
        if (r == 0)
            break;
        filled += static_cast<std::size_t>(r);
        std::size_t offset = 0;
        SaveRecordView view;
        while (ParseSaveRecord({buf.data(), filled}, offset, view) == FrameStatus::Complete)
            complete = base + static_cast<int64_t>(offset);
        // Keep the unframed rest at the front of the buffer.
        std::memmove(buf.data(), buf.data() + offset, filled - offset);
        filled -= offset;
        base += static_cast<int64_t>(offset);
    }
    ::close(fd);
    return complete;
}

AppendFile::~AppendFile()
{
    close();
}

bool AppendFile::open(const QString& path, OpenMode mode)
{
    close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Non-blocking until the regular-file check below: opening a FIFO for writing would wait for a reader.
    int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
    if (mode == OpenMode::CreateIfMissing)
        flags |= O_CREAT;
    const int fd = ::open(QFile::encodeName(absolute).constData(), flags, 0644);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int64_t complete = CompleteRecordBytes(absolute);
    if (complete < 0) {
        ::close(fd);
        return false;
    }
    if (complete < st.st_size) {
        // An unfinished last record looks the same as a damaged length with whole records behind it (at
        // most one record's length of them), so the cut bytes are kept beside the file first.
        if (!keepTail(absolute, complete, st.st_size, CutTailPath(absolute))) {
            WriteExceptLog("AppendFile: cut tail not kept\r\n");
            // Less than one measurement record is what a cut-off write leaves; a longer tail may hold whole
            // records behind a damaged length, and those are never cut off without their copy.
            constexpr int64_t wholeRecord = SaveRecord::FrameHeaderSize + MeasurementRecordBytes;
            if (st.st_size - complete >= wholeRecord) {
                ::close(fd);
                return false;
            }
        }
        if (::ftruncate(fd, complete) != 0 || ::fsync(fd) != 0) {
            ::close(fd);
            return false;
        }
    }
    if (::lseek(fd, complete, SEEK_SET) < 0) {
        ::close(fd);
        return false;
    }

    std::lock_guard lock(mLock);
    mFd = fd;
    mPath = absolute;
    mEnd = complete;
    mTailCut = st.st_size - complete;
    mDirty = false;
    mSyncStop = false;
    mSyncThread = std::thread([this] { syncLoop(); });
    return true;
}

void AppendFile::stopSyncThread()
{
    {
        std::lock_guard lock(mLock);
        mSyncStop = true;
    }
    mSyncWake.notify_all();
    if (mSyncThread.joinable())
        mSyncThread.join();
}

void AppendFile::close()
{
    stopSyncThread();
    std::lock_guard lock(mLock);
    if (mFd < 0)
        return;
    ::fdatasync(mFd);
    ::close(mFd);
    mFd = -1;
    mPath.clear();
    mEnd = 0;
    mDirty = false;
}

bool AppendFile::isOpen() const
{
    std::lock_guard lock(mLock);
    return mFd >= 0;
}

QString AppendFile::path() const
{
    std::lock_guard lock(mLock);
    return mPath;
}

int64_t AppendFile::size() const
{
    std::lock_guard lock(mLock);
    return mEnd;
}

int64_t AppendFile::tailCut() const
{
    std::lock_guard lock(mLock);
    return mTailCut;
}

bool AppendFile::append(const SaveRecord& record)
{
    // Framed outside the lock; the lock covers only the one write.
    thread_local std::vector<unsigned char> frame;
    frame.resize(SaveRecord::FrameHeaderSize + record.Length);
    EncodeSaveRecordFrame(record, frame.data());
    return appendFrame(frame.data(), frame.size());
}

bool AppendFile::appendFrame(const unsigned char* frame, std::size_t size)
{
    std::lock_guard lock(mLock);
    if (mFd < 0)
        return false;
    errno = 0;
    if (writeAll(mFd, frame, size)) {
        mEnd += static_cast<int64_t>(size);
        mDirty = true;
        return true;
    }
    mLastError = errno != 0 ? errno : EIO;
    // Take back whatever part of the record reached the file, so the next record is framed right.
    if (::ftruncate(mFd, mEnd) == 0)
        ::lseek(mFd, mEnd, SEEK_SET);
    return false;
}

int AppendFile::lastError() const
{
    std::lock_guard lock(mLock);
    return mLastError;
}

bool AppendFile::sync()
{
    std::lock_guard lock(mLock);
    if (mFd < 0)
        return false;
    mDirty = false;
    return ::fdatasync(mFd) == 0;
}

void AppendFile::setSyncInterval(std::chrono::milliseconds interval)
{
    {
        std::lock_guard lock(mLock);
        mSyncInterval = interval;
    }
    mSyncWake.notify_all();
}

void AppendFile::syncLoop()
{
    std::unique_lock lock(mLock);
    while (!mSyncStop) {
        mSyncWake.wait_for(lock, mSyncInterval / 2, [this] { return mSyncStop; });
        if (mSyncStop || mFd < 0 || !mDirty)
            continue;
        mDirty = false;
        const int fd = mFd;
        // The sync runs without the lock so appends are not held up; close joins this thread first.
        lock.unlock();
        ::fdatasync(fd);
        lock.lock();
    }
}

AppendFile& openProjectFile()
{
    static AppendFile file;
    return file;
}

AppendFile& rejectedRecordsFile()
{
    static AppendFile file;
    return file;
}
