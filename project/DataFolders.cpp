/*
 * Prepares the folders the program keeps its data in and copies folder trees into them. Setup
 * first serves a copy request from the registry, then settles each working folder's path in the
 * profile, bringing over the program folder's data where the new folder is missing. A tree copy
 * notes in a journal what it creates, and CopyFolderTree takes that back when any step fails.
 * Paths are joined by plain concatenation, so folder arguments of the setup and of the inner copy
 * must end in a slash. The rest checks folders and file names.
 */
#include "project/DataFolders.h"

#include "core/TextHelpers.h"
#include "platform/DorvHome.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

// An empty path would become "/", the root folder, which is why CreatePathLevels and
// IsFolderUsable test for empty first.
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// A slash at the end makes lstat follow a symbolic link, so it has to go before entryKind looks at
// a folder. A lone "/" stays as it is.
QString withoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void announceBudget(int seconds)
{
    if (const auto& f = projectStorageHooks().announceWatchdogBudget)
        f(seconds);
}

/** What a path is, without following a symbolic link at its end. */
enum class EntryKind
{
    Missing,
    File,
    Folder,
    Link,
    Other // devices, pipes, sockets: never read
};

EntryKind entryKind(const QString& path)
{
    struct stat st
    {
    };
    // Any failure of lstat counts as missing, also a parent folder that may not be searched.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return EntryKind::Missing;
    if (S_ISLNK(st.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    return EntryKind::Other;
}

bool folderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

/** What one tree copy created, so that a failed copy can take it back. */
struct CopyJournal
{
    QStringList createdFiles;
    QStringList createdFolders; //!< parents first

    // Runs backwards so that files go before folders and subfolders before their parents. rmdir
    // removes only empty folders, so one that has meanwhile received something else stays.
    void rollBack() const
    {
        for (auto it = createdFiles.crbegin(); it != createdFiles.crend(); ++it)
            QFile::remove(*it);
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            QDir().rmdir(*it);
    }
};

/** Creates a folder and its missing parents, noting each one it made. */
bool makeFolderLevels(const QString& folder, CopyJournal& journal)
{
    QStringList missing;
    QString p = withoutSlash(QDir::cleanPath(folder));
    // Walks up to the nearest entry that exists: for "/a/b/c" with only "/a" present, the list
    // becomes "/a/b", "/a/b/c". A link or a file on the way also ends the walk.
    while (!p.isEmpty() && entryKind(p) == EntryKind::Missing) {
        missing.prepend(p);
        const int cut = p.lastIndexOf(QLatin1Char('/'));
        // No parent is left to look at: the slash is the leading one, or a relative path has none.
        if (cut <= 0)
            break;
        p = p.left(cut);
    }
    for (const QString& m : missing) {
        if (!QDir().mkdir(m))
            return false;
        // Noted level by level, so a chain that breaks halfway can still be taken back.
        journal.createdFolders.append(m);
    }
    // Catches a plain file standing under the folder's name; a link to a folder passes.
    return folderExists(folder);
}

/** Copies one file whole; `progress`, when given, hears the bytes of every block and may stop the copy. */
bool copyOneFileReporting(const QString& source, const QString& target, const CopyProgress* progress)
{
    constexpr qint64 Block = 16384;
    announceBudget(120);
    bool ok = false;
    QFile in(source);
    // The kind is checked before opening, since opening a pipe could wait for its other end. A
    // symbolic link as source is refused too.
    if (entryKind(source) == EntryKind::File && in.open(QIODevice::ReadOnly)) {
        const qint64 length = in.size();
        // QSaveFile writes to a temporary file and renames it in commit, so a failed or stopped
        // copy leaves an earlier target as it was.
        QSaveFile out(target);
        // Unbuffered: every block's write is checked; a rest failing in the commit's flush would not be.
        if (out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            QByteArray block(Block, Qt::Uninitialized);
            qint64 copied = 0;
            ok = true;
            while (ok && copied < length) {
                // The last block is only the rest: 40000 bytes are read as 16384, 16384 and 7232.
                const qint64 want = std::min(Block, length - copied);
                const qint64 got = in.read(block.data(), want);
                // A short read counts as failure, so a source that shrinks during the copy is not
                // passed off as complete.
                ok = got == want && out.write(block.constData(), got) == got;
                copied += got > 0 ? got : 0;
                if (ok && progress && *progress && !(*progress)(got))
                    ok = false; // stopped by the caller
            }
            // A source that grew while it was read is copied as it stood when the copy began.
            ok = ok && copied == length && out.commit();
            if (!ok)
                out.cancelWriting();
        }
    }
    announceBudget(0);
    return ok;
}

bool hasUnnamableEntry(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false; // the listing below fails in its own way
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        if (!QByteArrayView(e->d_name).isValidUtf8()) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

/** A symbolic link in the target where a copy puts a file or a folder would lead the copy elsewhere: the
 * link itself goes, what it points to stays untouched. False when it cannot be removed. */
bool replaceLink(const QString& path)
{
    return entryKind(path) != EntryKind::Link || ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Copies depth first and stops at the first failure, leaving the rollback to the caller. Links,
// devices, pipes and sockets in the source are passed over without failing the copy.
bool copyTree(const QString& source, const QString& target, const QString& skipCanonical,
              CopyJournal& journal, const CopyProgress* progress)
{
    if (!makeFolderLevels(target, journal))
        return false;
    const QFileInfo sourceInfo(source);
    // An unreadable folder would list as empty and look like a finished copy.
    if (!sourceInfo.isDir() || !sourceInfo.isReadable() || !sourceInfo.isExecutable())
        return false;
    // The listing leaves out names whose bytes are no UTF-8: the copy would lack them unseen.
    if (hasUnnamableEntry(source))
        return false;
    const QStringList names = QDir(source).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString from = source + name;
        const QString to = target + name;
        switch (entryKind(from)) {
        case EntryKind::Folder:
            // Copying "/a" to "/a/b" meets "/a/b" in its own listing; without this test the copy
            // would descend into its own output. Canonical paths are compared, so links higher up
            // do not hide the match.
            if (QFileInfo(from).canonicalFilePath() == skipCanonical)
                continue; // the target itself, inside the source
            if (!replaceLink(to) ||
                !copyTree(from + QLatin1Char('/'), to + QLatin1Char('/'), skipCanonical, journal, progress))
                return false;
            break;
        case EntryKind::File: {
            if (!replaceLink(to))
                return false;
            // Asked after replaceLink and before the copy: a removed link counts as missing, so
            // the file put in its place is noted as new.
            const bool existed = entryKind(to) != EntryKind::Missing;
            if (!copyOneFileReporting(from, to, progress))
                return false;
            // An overwritten file is not noted, because rollBack would delete a file that was
            // there before.
            if (!existed)
                journal.createdFiles.append(to);
            break;
        }
        case EntryKind::Link:
        case EntryKind::Other:
        case EntryKind::Missing:
            break;
        }
    }
    return true;
}

} // namespace

QString PublicDataRoot()
{
    const QString root = CreatePathLevels(platform::homeFolder() + QStringLiteral("/Public"));
    // Existing is not enough: a root in which no file can be created is reported as empty.
    return !root.isEmpty() && IsFolderUsable(root) ? root : QString();
}

QString ProgramDataFolder()
{
    return withSlash(platform::programFolder());
}

void SetupDataFolders(const QString& publicRoot, const QString& programFolder,
                      const std::function<bool(const QString&, const QString&)>& confirm)
{
    const QString rewritePath = QString::fromUtf16(DataFolders::RewriteValue);
    // The default "?" keeps a missing value from counting as a request.
    if (platform::RegReadString(rewritePath, QStringLiteral("?")) == QStringLiteral("1")) {
        bool go = true;
        // The question is asked only when this file exists; otherwise the copy starts unasked.
        if (QFile::exists(publicRoot + QStringLiteral("DorvXqvData/RewriteAck.txt"))) {
            const QString text =
                QStringLiteral("Kopieren der Projektdateien wurde ueber die "
                               "Registrierungsdatenbank gefordert.\r\nWollen Sie fortfahren?");
            // Without a callback the answer is no.
            go = confirm && confirm(text, QStringLiteral("Bestaetigung des Kopiervorgangs"));
        }
        if (go) {
            for (const QString& key : DataFolders::WorkingFolderKeys) {
                if (key == QStringLiteral("OnlineExport"))
                    continue; // not shipped with the program
                const QString sub = QStringLiteral("DorvXqvData/") + key + QLatin1Char('/');
                if (folderExists(programFolder + sub))
                    CopyFolderTree(programFolder + sub, publicRoot + sub);
            }
        }
    }
    // The request is cleared whether the copy ran, failed or was declined, so one request leads to
    // one attempt.
    if (const auto p = platform::splitRegistryPath(rewritePath, true)) {
        platform::Registry::instance().createKey(p->fullKey());
        platform::RegWriteString(rewritePath, QStringLiteral("0"));
    }
    for (const QString& key : DataFolders::WorkingFolderKeys)
        SetupDataFolder(QStringLiteral("Settings"), key,
                        QStringLiteral("DorvXqvData/") + key + QLatin1Char('/'), publicRoot, programFolder);
}

void SetupDataFolders(const std::function<bool(const QString&, const QString&)>& confirm)
{
    SetupDataFolders(PublicDataRoot(), ProgramDataFolder(), confirm);
}

void SetupDataFolder(const QString& section, const QString& key, const QString& subFolder,
                     const QString& root, const QString& programFolder)
{
    // A path already in the profile wins; the default below and its copy apply only when there is
    // none.
    QString value = platform::Profile::getString(section, key, QString());
    if (value.isEmpty()) {
        const QString fresh = root + subFolder;
        const QString old = programFolder + subFolder;
        // Copies only while the new folder does not exist, so data already there is never
        // overwritten by the program folder's.
        if (!folderExists(fresh) && folderExists(old))
            CopyFolderTree(old, fresh);
        value = fresh;
    }
    const QString made = CreatePathLevels(value);
    // A folder that could not be made leaves the profile entry untouched, so the next start tries
    // again.
    if (!made.isEmpty())
        platform::Profile::writeString(section, key, made);
}

QString CreatePathLevels(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString folder = withSlash(path);
    if (QFileInfo(folder).isDir())
        return folder;
    // The folder is checked again after mkpath; callers get the path with its slash at the end, or
    // an empty string.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir() ? folder : QString();
}

bool IsFolderUsable(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = withSlash(folder);
    for (int n = 0; n < DataFolders::UsableProbeLimit; ++n) {
        // toUpper applies to the name alone, not to the folder: n = 10 gives "TEST0000000A.BIN".
        const QString probe =
            base + QStringLiteral("Test%1.bin").arg(static_cast<uint>(n), 8, 16, QLatin1Char('0')).toUpper();
        // Existing files are skipped, never opened, as the probe is deleted afterwards.
        if (entryKind(probe) != EntryKind::Missing)
            continue;
        QFile f(probe);
        // NewOnly makes the creation fail when the name has appeared since the check. If the name
        // is still free after a failure, the folder itself refuses new files.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (entryKind(probe) != EntryKind::Missing)
                continue; // made by someone else in between
            return false;
        }
        f.close();
        f.remove();
        return true;
    }
    // Every probe name was taken, so nothing could be tested.
    return false;
}

bool CopyOneFile(const QString& source, const QString& target)
{
    return copyOneFileReporting(source, target, nullptr);
}

bool CopyFolderTree(const QString& source, const QString& target)
{
    return CopyFolderTree(source, target, CopyProgress());
}

bool CopyFolderTree(const QString& source, const QString& target, const CopyProgress& progress)
{
    const QString from = withSlash(source);
    const QString to = withSlash(target);
    // The slash is removed so that lstat sees the entry itself. A link to a folder is accepted as
    // the source, since isDir follows it.
    if (entryKind(withoutSlash(from)) == EntryKind::Missing || !QFileInfo(from).isDir())
        return false;
    const QString sourceCanonical = QFileInfo(from).canonicalFilePath();
    const QString targetCleanAbsolute = QDir::cleanPath(QFileInfo(to).absoluteFilePath());
    // Catches one folder reached under two names, for example through a link.
    if (QFileInfo(to).exists() && QFileInfo(to).canonicalFilePath() == sourceCanonical)
        return false;
    if (targetCleanAbsolute == QDir::cleanPath(QFileInfo(from).absoluteFilePath()))
        return false;

    CopyJournal journal;
    // The target is made before its canonical path is asked for, because Qt returns an empty one
    // for a missing path and copyTree could not recognise the target inside the source.
    if (!makeFolderLevels(to, journal)) {
        journal.rollBack();
        return false;
    }
    const QString targetCanonical = QFileInfo(to).canonicalFilePath();
    if (targetCanonical == sourceCanonical) {
        journal.rollBack();
        return false;
    }
    if (!copyTree(from, to, targetCanonical, journal, &progress)) {
        journal.rollBack();
        return false;
    }
    return true;
}

void EnsureDataTree(const QString& siteFolder)
{
    const QString site = withoutSlash(siteFolder);
    // Without this, an empty site would put the folders below the root.
    if (site.isEmpty())
        return;
    static const std::array<const char*, 8> files = {
        "/ErrorData/ErrorData.xqvx",   "/Settings/LocalTime.txt",        "/Settings/WindowLeft.txt",
        "/Settings/WindowRight.txt",   "/Settings/CoordinateSystem.txt", "/Settings/DORV-Net.txt",
        "/Settings/DORV-ExportIP.txt", "/Dictionary/Dictionary.txt"};
    for (const char* file : files) {
        const QString path = site + QLatin1String(file);
        // The cut at the last slash gives the parent: "/Settings/LocalTime.txt" needs "/Settings".
        // Results are not checked, so one failure does not keep the other entries from being made.
        CreatePathLevels(path.left(path.lastIndexOf(QLatin1Char('/'))));
        CreateFileIfMissing(path);
    }
    for (const char* folder :
         {"/Project/", "/PlaningData/Lines/", "/PlaningData/Maps/", "/Calibration/", "/Export/"})
        CreatePathLevels(site + QLatin1String(folder));
}

QString SanitizeFileName(const QString& text)
{
    static const QString forbidden = QStringLiteral("\\\"/:*?<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Characters are dropped, not replaced: "a/b:c" becomes "abc", so different texts can end
        // up as the same name.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            continue;
        out.append(c);
    }
    // Tested after the filter, since ".:." turns into ".." only there; both names stand for
    // folders.
    if (out == QStringLiteral(".") || out == QStringLiteral(".."))
        return {};
    return out;
}

bool IsPlainFileName(const QString& text)
{
    // Empty text equals its own filtered form, so it needs the separate test.
    return !text.isEmpty() && SanitizeFileName(text) == text;
}

qsizetype NameLimitIn(const QString& folder)
{
    QString probe = folder.isEmpty() ? QStringLiteral(".") : folder;
    // pathconf needs an existing path, so this climbs to the nearest folder that exists; at "/" or
    // "." the parent equals the path and the loop ends.
    while (!QFileInfo(probe).isDir() && QFileInfo(probe).path() != probe)
        probe = QFileInfo(probe).path();
    const long limit = ::pathconf(QFile::encodeName(probe).constData(), _PC_NAME_MAX);
    // The limit counts bytes, not characters: an "ü" takes two in UTF-8. When the system gives no
    // limit, 255 is used.
    return limit > 0 ? static_cast<qsizetype>(limit) : 255;
}
