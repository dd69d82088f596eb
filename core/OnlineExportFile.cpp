/*
 * Writes export text to a file that is replaced by a fresh one after a number of rows or seconds.
 * open() stores the naming parts, write() and countRow() are called per row, tick() per second,
 * and both counting calls go through roll(), which closes the file and creates the next from the
 * stored parts. The mutex is recursive, so these methods can call each other, or be called by a
 * holder of mutex(), without deadlock.
 */
#include "core/OnlineExportFile.h"

#include "platform/TextFiles.h"

#include <QFile>

namespace {

QString siteName(const QString& siteFolder)
{
    // A missing separator gives -1, so the maximum is the last separator of either kind: "a/b\c"
    // gives "c". A path ending in a separator gives an empty name.
    const qsizetype cut =
        std::max(siteFolder.lastIndexOf(QLatin1Char('/')), siteFolder.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? siteFolder : siteFolder.sliced(cut + 1);
}

} // namespace

OnlineExportFile::OnlineExportFile() = default;

OnlineExportFile::~OnlineExportFile()
{
    close();
}

QString OnlineExportFile::FileNameFor(const QString& folder, const QString& siteFolder,
                                      const QString& sectionName, const QDateTime& time)
{
    QString prefix = folder;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')) && !prefix.endsWith(QLatin1Char('\\')))
        prefix += QLatin1Char('/');
    return prefix + siteName(siteFolder) + QLatin1Char('_') + sectionName + QStringLiteral("_OE_") +
           time.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".txt");
}

bool OnlineExportFile::open(const QString& folder, const QString& siteFolder, const QString& sectionName,
                            const QDateTime& time)
{
    std::lock_guard g(mLock);
    closeLocked();
    mFolder = folder;
    mSiteFolder = siteFolder;
    mSectionName = sectionName;
    return openLocked(time);
}

bool OnlineExportFile::openLocked(const QDateTime& time)
{
    const QString name = FileNameFor(mFolder, mSiteFolder, mSectionName, time);
    // Cuts off the four characters of ".txt", so a taken "x.txt" is followed by "x_2.txt", up to
    // "x_1000.txt".
    const QString stem = name.first(name.size() - 4);
    for (int n = 1; n <= 1000; ++n) {
        const QString path = n == 1 ? name : stem + QStringLiteral("_%1.txt").arg(n);
        // NewOnly makes the open itself fail on an existing file, which leaves no gap between
        // checking the name and creating the file.
        auto file = std::make_unique<QFile>(path);
        // Unbuffered: a sentence a full disk cut short is taken back whole, and no rest of it is left in a
        // buffer for a later write or the close to append.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            mFile = std::move(file);
            mRows = 0;
            mSeconds = 0;
            return true;
        }
        if (!QFile::exists(path))
            return false; // not a name clash: the folder is missing or not writable
    }
    return false;
}

void OnlineExportFile::close()
{
    std::lock_guard g(mLock);
    closeLocked();
}

void OnlineExportFile::closeLocked()
{
    if (!mFile)
        return;
    // Path and row state are read first because the reset closes and destroys the file object;
    // removal comes after the close. Text written without a countRow() call, such as a header,
    // does not keep the file.
    const QString path = mFile->fileName();
    const bool empty = mRows == 0;
    mFile.reset();
    if (empty)
        QFile::remove(path);
}

bool OnlineExportFile::roll(const QDateTime& time)
{
    std::lock_guard g(mLock);
    closeLocked();
    return openLocked(time);
}

bool OnlineExportFile::tick(const QDateTime& time)
{
    std::lock_guard g(mLock);
    if (!mFile)
        return false;
    // Ticks 1 to 600 only age the file; tick 601 rolls it, and openLocked() sets the count back to
    // 0.
    if (++mSeconds <= MaxSeconds)
        return false;
    roll(time);
    return true;
}

bool OnlineExportFile::write(QStringView text)
{
    std::lock_guard g(mLock);
    if (!mFile)
        return false;
    const QByteArray bytes = platform::toUtf16Le(text);
    // The size before the write is the point to cut back to when fewer bytes than requested were
    // written.
    const qint64 before = mFile->size();
    if (mFile->write(bytes) == bytes.size())
        return true;
    // Readers take the file sentence by sentence: the part that reached the disk goes again.
    mFile->resize(before);
    return false;
}

bool OnlineExportFile::countRow(const QDateTime& time)
{
    std::lock_guard g(mLock);
    if (!mFile)
        return false;
    // The 101st counted row triggers the roll, so a row written before its countRow() call still
    // belongs to the old file.
    if (++mRows <= MaxRows)
        return false;
    roll(time);
    return true;
}

bool OnlineExportFile::isOpen() const
{
    std::lock_guard g(mLock);
    return mFile != nullptr;
}

QString OnlineExportFile::path() const
{
    std::lock_guard g(mLock);
    return mFile ? mFile->fileName() : QString();
}

int32_t OnlineExportFile::rows() const
{
    std::lock_guard g(mLock);
    return mRows;
}

int32_t OnlineExportFile::seconds() const
{
    std::lock_guard g(mLock);
    return mSeconds;
}
