#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString& folder) : mFolder(folder), mFiller(folder + QStringLiteral("/.filler"))
{
    QDir().mkpath(folder);
    // A write beyond the file-size limit raises SIGXFSZ, which would end the process; the write then
    // fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const QByteArray path = QFile::encodeName(folder);
    // DORV_SMALL_DISK=limit tries the file-size limit where a tmpfs could be mounted.
    const bool mayMount = qEnvironmentVariable("DORV_SMALL_DISK") != QStringLiteral("limit");
    if (mayMount && ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") == 0)
        mMounted = true;
}

SmallDisk::~SmallDisk()
{
    free();
    if (mMounted)
        ::umount2(QFile::encodeName(mFolder).constData(), MNT_DETACH);
}

void SmallDisk::leaveRoom(const QString& file, qint64 bytes)
{
    free();
    if (mMounted) {
        const QByteArray folder = QFile::encodeName(mFolder);
        const auto available = [&folder]() -> qint64 {
            struct statvfs s
            {
            };
            return ::statvfs(folder.constData(), &s) == 0
                       ? static_cast<qint64>(s.f_bavail) * static_cast<qint64>(s.f_frsize)
                       : 0;
        };
        const qint64 room = std::max<qint64>(bytes, 0);
        const int fd = ::open(QFile::encodeName(mFiller).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return;
        // Most of the space in one step, then page by page up to the room that is to stay.
        qint64 size = std::max<qint64>(available() - room - (64 << 10), 0);
        if (size > 0 && ::posix_fallocate(fd, 0, size) != 0)
            size = 0;
        static const char page[4096] = {};
        while (available() > room) {
            const qint64 step = std::min<qint64>(sizeof page, available() - room);
            if (::pwrite(fd, page, static_cast<std::size_t>(step), size) <= 0)
                break;
            size += step;
        }
        ::close(fd);
        return;
    }
    ::getrlimit(RLIMIT_FSIZE, &mOldLimit);
    rlimit limit = mOldLimit;
    // No room at all: no file of the process may grow past a few kilobytes (smaller than any section's file).
    limit.rlim_cur = static_cast<rlim_t>(bytes < 0 ? 4096 : QFileInfo(file).size() + bytes);
    mLimited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void SmallDisk::free()
{
    if (mMounted)
        QFile::remove(mFiller);
    if (mLimited) {
        ::setrlimit(RLIMIT_FSIZE, &mOldLimit);
        mLimited = false;
    }
}
