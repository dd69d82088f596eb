#include "project/SiteTransfer.h"

#include "project/DataFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

/** True when `inner` is `outer` or lies below it (both clean absolute paths). */
bool isInside(const QString& inner, const QString& outer)
{
    return inner == outer || inner.startsWith(withSlash(outer));
}

/** The first entry of a folder whose name the program cannot spell (no UTF-8, as older systems write
 * names): directory listings leave such entries out, so a copy would drop them without a word. Empty when
 * there is none; the folder itself when it cannot be listed.
 */
QString unspellableEntry(const QString& folder)
{
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return folder;
    QString found;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != raw) {
            found = withSlash(folder) + name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

/** Walks a tree without following links; stops at the first problem. */
void walk(const QString& folder, SiteTreeCheck& check, bool strict)
{
    const QDir dir(folder);
    if (!QFileInfo(folder).isReadable() || !QFileInfo(folder).isExecutable()) {
        check.problem = SiteTreeCheck::Problem::Unreadable;
        check.entry = folder;
        return;
    }
    if (const QString unspellable = unspellableEntry(folder); !unspellable.isEmpty()) {
        check.problem = SiteTreeCheck::Problem::Unreadable;
        check.entry = unspellable;
        return;
    }
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString path = withSlash(folder) + name;
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            check.problem = SiteTreeCheck::Problem::Unreadable;
        } else if (S_ISLNK(st.st_mode)) {
            if (!strict)
                continue; // the copy leaves it out
            check.problem = SiteTreeCheck::Problem::Link;
        } else if (S_ISDIR(st.st_mode)) {
            walk(path, check, strict);
            if (!check.ok())
                return;
            continue;
        } else if (!S_ISREG(st.st_mode)) {
            if (!strict)
                continue;
            check.problem = SiteTreeCheck::Problem::SpecialFile;
        } else if (!QFileInfo(path).isReadable()) {
            check.problem = SiteTreeCheck::Problem::Unreadable;
        } else {
            ++check.files;
            check.bytes += st.st_size;
            continue;
        }
        check.entry = path;
        return;
    }
}

bool isRealFolder(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

SiteTreeCheck CheckSiteTree(const QString& folder, const QString& target, SiteTreeCheck::Use use)
{
    SiteTreeCheck check;
    const QString root = withSlash(folder);
    const bool import = use == SiteTreeCheck::Use::Import;
    if (import) {
        for (const QString& sub : SiteTransfer::RequiredFolders) {
            if (!isRealFolder(root + sub)) {
                check.problem = SiteTreeCheck::Problem::MissingFolder;
                check.entry = root + sub;
                return check;
            }
        }
    }
    if (!target.isEmpty()) {
        const QString source = QFileInfo(root).canonicalFilePath();
        const QString into = cleanAbsolute(target);
        // The target may not exist yet: compare its clean path, and its nearest existing parent's real path.
        QString existing = into;
        while (!existing.isEmpty() && !QFileInfo::exists(existing))
            existing = QFileInfo(existing).path() == existing ? QString() : QFileInfo(existing).path();
        const QString realTarget =
            existing.isEmpty() ? into : QFileInfo(existing).canonicalFilePath() + into.mid(existing.size());
        if (isInside(into, cleanAbsolute(root)) || (!source.isEmpty() && isInside(realTarget, source))) {
            check.problem = SiteTreeCheck::Problem::TargetInside;
            check.entry = target;
            return check;
        }
    }
    walk(root, check, import);
    return check;
}

QString LastFolderName(const QString& folder)
{
    return QDir::cleanPath(folder).section(QLatin1Char('/'), -1);
}

QString ImportTarget(const QString& targetRoot, const QString& folderName)
{
    // The open dialog lists only names a job site can be given: one with a colon, a question mark or the
    // like would be copied and never shown.
    const QString siteName = SanitizeFileName(folderName);
    if (siteName.isEmpty())
        return {};
    const QString root = withSlash(targetRoot);
    const QString templateName = QString::fromUtf16(DataFolders::TemplateSite);
    // The template's name in another case would hold a job site that the open dialog never lists.
    const bool reserved =
        siteName.compare(templateName, Qt::CaseInsensitive) == 0 && siteName != templateName;
    QString target = root + siteName;
    for (unsigned n = 1; (reserved && n == 1) || QFileInfo::exists(target) || QFileInfo(target).isSymLink();
         ++n)
        target = root + QStringLiteral("%1_%2").arg(siteName, QString::number(n));
    return target;
}

QString BackupTarget(const QString& chosenFolder, const QString& siteName, const QDateTime& now)
{
    return withSlash(chosenFolder) + siteName + now.toString(QStringLiteral("(dd.MM.yyyy HH-mm-ss)"));
}

QString TransferStartFolder(const QStringList& mediaRoots)
{
    for (const QString& root : mediaRoots) {
        const QStringList media = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!media.isEmpty())
            return withSlash(root) + media.first() + QLatin1Char('/');
    }
    return withSlash(QDir::homePath());
}

QString TransferStartFolder()
{
    const QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        return TransferStartFolder({});
    return TransferStartFolder({QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user});
}

bool CopySiteTree(const QString& source, const QString& target, const CopyProgress& progress)
{
    const QString into = QDir::cleanPath(target);
    const QFileInfo info(into);
    if (info.fileName().isEmpty() || info.exists() || info.isSymLink())
        return false;
    // A name of its own in the holder: what a cut-off copy left there may be all that is left of a site.
    const QString holder = info.path() + QStringLiteral("/.partial-copy");
    const QString staging = ImportTarget(holder, info.fileName());
    if (staging.isEmpty())
        return false;
    if (!CopyFolderTree(source, staging, progress))
        return false;
    const bool moved = QDir().rename(staging, into);
    if (!moved)
        QDir(staging).removeRecursively(); // the copy just made, nothing else
    QDir().rmdir(holder);                  // only when nothing else is in it
    return moved;
}

bool SiteCopyJob::start(const QString& source, const QString& target)
{
    return mWorker.start([this, source, target] {
        const bool ok = CopySiteTree(source, target, [this](qint64 bytes) {
            mBytes.fetch_add(bytes);
            return !mWorker.stopRequested();
        });
        mSucceeded.store(ok);
        mFinished.store(true);
    });
}
