/*
 * Finds job sites and sections on disk, previews a section for the open dialog, renames sections
 * and runs the open command. Listing job sites first turns earlier ".xqv" files into ".xqvx"
 * files, since sections are listed by the new extension alone. A preview picks the binary or the
 * text reader by the probed file kind and fills one `ProjectPreview`. `OnLaden` drives the load:
 * it saves records held only in the list, calls `LoadProject`, then reapplies settings, rewrites
 * the file and reopens the logs. The remembered project, section and save mode live in the
 * "Settings" section of the profile, which renaming and opening share.
 */
#include "project/ProjectOpening.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "project/AppendFailures.h"
#include "project/DataFolders.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "project/ProjectKey.h"
#include "project/ProjectLoader.h"
#include "texts/SectionedText.h"
#include "texts/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

const QString& settingsSection()
{
    static const QString s = QStringLiteral("Settings");
    return s;
}

//! Text entries of the project type in the preview: the basic settings' words, as the printed settings use.
constexpr int EarthworkText = 257;
constexpr int AsphaltText = 258;

//! Bytes one measurement record takes in a file.
constexpr int64_t RecordOnDisk = 62;

//! What the longest file made from a section's name adds to it: ".xqvx.damaged-yyyyMMdd-HHmmss-999".
constexpr qsizetype SectionNameSuffixBytes = 33;

// Returns the names without their extension, in no order the callers rely on: both lists that need
// one are sorted later. The match is case sensitive and anchored at the end, so asking for ".xqv"
// does not pick up "A.xqvx". A file named only ".xqvx" is skipped, because it would give an empty
// title.
QStringList filesWithExtension(const QString& folder, const QString& extension)
{
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    QStringList titles;
    for (const QString& name : dir.entryList()) {
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseSensitive))
            titles.append(name.chopped(extension.size()));
    }
    return titles;
}

// An empty folder stands for the current directory, which fits callers that build paths as prefix
// plus name.
QStringList subFolders(const QString& folder)
{
    if (folder.isEmpty() && !QFileInfo(QStringLiteral(".")).isDir())
        return {};
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

/** The first free name for an earlier project file; the last numbered one is removed when all are taken. */
QString freeBackName(const QString& projectDir, const QString& title)
{
    // For the title "A" the names tried are "A.back", then "A.back0001" up to "A.back9999".
    const QString plain = projectDir + title + QStringLiteral(".back");
    if (!QFileInfo::exists(plain))
        return plain;
    QString candidate;
    for (int n = 1; n <= 9999; ++n) {
        candidate = plain + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // Here `candidate` still holds the name ending in 9999. It has to go first, because
    // `QFile::rename` does not overwrite an existing file.
    QFile::remove(candidate);
    return candidate;
}

/** A sequential scanner over the numbers of a settings line, as the window files write them. */
class NumberScanner
{
public:
    explicit NumberScanner(const QString& text) : mText(text.toStdString()) {}

    // Reads one floating-point number and moves past it. `std::from_chars` ignores the locale, so
    // the decimal separator is a point on every system. On failure the position stays before the
    // number, with only the blanks skipped.
    bool number(double& out)
    {
        skipBlanks();
        const char* begin = mText.data() + mPos;
        const char* end = mText.data() + mText.size();
        // `std::from_chars` accepts a minus sign but no plus sign, so a leading plus is stepped
        // over by hand.
        if (begin < end && *begin == '+')
            ++begin;
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        if (ec != std::errc())
            return false;
        mPos = static_cast<std::size_t>(ptr - mText.data());
        return true;
    }
    // Stops at the first character that is no digit: for "1.5" it yields 1 and leaves ".5", so the
    // `comma` call that follows fails. A value beyond 64 bits returns false.
    bool integer(int64_t& out)
    {
        skipBlanks();
        const char* begin = mText.data() + mPos;
        const char* end = mText.data() + mText.size();
        if (begin < end && *begin == '+')
            ++begin;
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        if (ec != std::errc())
            return false;
        mPos = static_cast<std::size_t>(ptr - mText.data());
        return true;
    }
    // Skips no blanks, so the comma must follow the number directly: "1, 2" is read, "1 ,2" is
    // not.
    bool comma()
    {
        if (mPos < mText.size() && mText[mPos] == ',') {
            ++mPos;
            return true;
        }
        return false;
    }

private:
    void skipBlanks()
    {
        while (mPos < mText.size() &&
               (mText[mPos] == ' ' || mText[mPos] == '\t' || mText[mPos] == '\r' || mText[mPos] == '\n'))
            ++mPos;
    }
    std::string mText;
    std::size_t mPos = 0;
};

/** The project type of a job site from the 17th field of its left window settings. */
QString projectType(const QString& windowLeftPath)
{
    QByteArray bytes;
    if (!platform::readWholeFile(windowLeftPath, bytes))
        return {};
    NumberScanner scan(platform::decodeTextFile(bytes));
    // Every integer field is read into this one variable, so after the loop it holds the last one,
    // field index 16. The earlier integers are parsed only to get past them.
    int64_t asphalt = 0;
    for (int field = 0; field < 17; ++field) {
        if (field > 0 && !scan.comma())
            return {};
        bool ok;
        // Field indexes 4 to 13 may hold fractions; reading them as integers would stop at the
        // decimal point and end the scan.
        if (field >= 4 && field < 14) {
            double d = 0.0;
            ok = scan.number(d);
        } else {
            ok = scan.integer(asphalt);
        }
        if (!ok)
            return {};
    }
    return appTexts().current(asphalt != 0 ? AsphaltText : EarthworkText);
}

// Reads records only up to the first measurement that decodes, then works out the count from the
// file size and fetches the last record from the file's end. A long file therefore costs little
// more than its leading records. Without a usable measurement, the count and both times stay
// unset.
void previewBinary(const QString& path, ProjectPreview& out)
{
    ProjectFileReader reader;
    if (!reader.open(path))
        return;
    const int64_t length = QFileInfo(path).size();
    SaveRecordView record;
    int64_t count = 0;
    int listed = 0;
    while (reader.next(record)) {
        if (record.type == ProjectFileCodec::Comment) {
            out.Comment = StringFromSaveRecord(record.bytes());
        } else if (record.type == ProjectFileCodec::Machine && listed < GlobalDataBlock::MaxMachines) {
            // A project holds at most the table's entries: a damaged file with countless machine records
            // would give a label of millions of names that holds the dialog up for good.
            if (const auto m = ProjectFileCodec::DecodeMachineEntry(record.bytes())) {
                ++listed;
                if (!out.Machines.isEmpty())
                    out.Machines += QLatin1Char(';');
                out.Machines += m->DrumName;
            }
        } else if (record.type == ProjectFileCodec::Measurement) {
            const auto r = ProjectFileCodec::DecodeMeasurement(record.bytes());
            if (!r)
                continue;
            // The records after this one are counted by size, and the 1 adds the record just read.
            // With 562 bytes complete and a length of 1182, (1182 - 562) / 62 + 1 gives 11. The
            // division drops a tail shorter than one record.
            count = (length - reader.completeBytes()) / RecordOnDisk + 1;
            out.First = FormatPackedTime(r->Time, false, 0.0);
            break;
        }
    }
    if (count == 0)
        return;
    out.Count = QString::number(count);
    QFile file;
    if (!platform::openRegularFile(file, path) || length < RecordOnDisk || !file.seek(length - RecordOnDisk))
        return;
    const QByteArray last = file.read(RecordOnDisk);
    const auto* p = reinterpret_cast<const unsigned char*>(last.constData());
    // The last 62 bytes are a whole record only if the file ends on a record boundary. The type
    // byte and the little-endian 16-bit length are checked first; with a cut-off tail they
    // normally do not match, and `Last` stays unset.
    if (last.size() == RecordOnDisk && p[0] == ProjectFileCodec::Measurement &&
        (p[1] | (p[2] << 8)) == ProjectFileCodec::MeasurementLength)
        out.Last =
            FormatPackedTime(DecodeMeasurementRecord(p + SaveRecord::FrameHeaderSize).Time, false, 0.0);
}

/** "DD.MM.YY;hh:mm:ss;" of an earlier text-form data line, shown as "DD.MM.YY     hh:mm:ss". */
QString textLineTime(const QString& line)
{
    // One or two digits are taken per field and padded, so "1.2.24;7:5:9;" becomes "01.02.24
    // 07:05:09". Only the shape is checked, not whether the numbers form a real date. A line of
    // another shape gives an empty string.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})\.\s*(\d{1,2})\.\s*(\d{1,2});\s*(\d{1,2}):\s*(\d{1,2}):\s*(\d{1,2});)"));
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return {};
    auto two = [&m](int i) {
        return QStringLiteral("%1").arg(m.captured(i).toUInt(), 2, 10, QLatin1Char('0'));
    };
    return two(1) + QLatin1Char('.') + two(2) + QLatin1Char('.') + two(3) + QStringLiteral("     ") + two(4) +
           QLatin1Char(':') + two(5) + QLatin1Char(':') + two(6);
}

// Fills the same preview fields as `previewBinary`, but from the text sections, for which the
// whole file is read and split into lines.
void previewText(const QString& path, ProjectPreview& out)
{
    const QString text = LoadTextFile(path);
    out.Comment = GetKeyValue(GetSection(text, u"Project"), u"Name:");

    QString machines = GetSection(text, u"Maschinen");
    const QString tag = QStringLiteral("<Maschine>");
    // A project holds at most the machine table's entries; each look shortens the whole rest, so a damaged
    // file with countless entries would hold the dialog up for good.
    for (int listed = 0; listed < GlobalDataBlock::MaxMachines && machines.contains(tag); ++listed) {
        const QString entry = GetTagValue(machines, u"Maschine");
        const QString chassis = GetKeyValue(entry, u"Fahrgestell-Nr.:");
        if (!out.Machines.isEmpty())
            out.Machines += QLatin1Char(';');
        // A machine without a chassis number still gets an entry, so the label shows as many
        // machines as were listed.
        out.Machines += chassis.isEmpty() ? QStringLiteral("unbekannt") : chassis;
    }

    const QStringList lines = GetSection(text, u"Daten").split(QLatin1Char('\n'));
    int64_t count = 0;
    QString first;
    QString last;
    for (QString line : lines) {
        // The carriage return must go before the length test: ten characters plus a carriage
        // return would otherwise count as a data line.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.size() > 10)
            ++count;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (first.isEmpty())
            first = trimmed;
        last = trimmed;
    }
    if (count == 0)
        return;
    out.Count = QString::number(count);
    const QString a = textLineTime(first);
    const QString b = textLineTime(last);
    // The first and last non-blank lines may be of any length, even ones not counted above. If one
    // is not a data line, `textLineTime` returns nothing and the field keeps its default.
    if (!a.isEmpty())
        out.First = a;
    if (!b.isEmpty())
        out.Last = b;
}

} // namespace

// Callers append the site name directly, so a set folder must end in a slash. An empty setting
// stays empty: adding a slash would turn it into the root directory.
QString ReadProjectFolder()
{
    QString folder = platform::Profile::getString(settingsSection(), QStringLiteral("Project"), QString());
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Works title by title: make sure an ".xqvx" file exists, then rename the ".xqv" file to a free
// ".back" name. A title whose rename fails counts as kept even if it was copied in the same run,
// so the three counts need not add up to the number of titles.
ConversionResult ConvertOldProjectFiles(const QString& siteFolder)
{
    ConversionResult result;
    const QString projectDir = siteFolder + QStringLiteral("/Project/");
    for (const QString& title : filesWithExtension(projectDir, QStringLiteral(".xqv"))) {
        const QString old = projectDir + title + QStringLiteral(".xqv");
        const QString current = projectDir + title + QStringLiteral(".xqvx");
        // The earlier file moves aside only when its successor stands beside it: made before, or copied
        // whole just now.
        bool successor = QFileInfo(current).isFile();
        // If something other than a file holds the new name, such as a folder, nothing is copied
        // and the earlier file stays where it is.
        if (!successor && !QFileInfo::exists(current)) {
            QFile probe;
            if (platform::openRegularFile(probe, old)) {
                probe.close();
                successor = CopyOneFile(old, current) && QFileInfo(current).size() == QFileInfo(old).size();
                if (successor)
                    ++result.Copied;
            }
        }
        if (!successor) {
            ++result.Kept;
            WriteExceptLog("ConvertOldProjectFiles-Kept\r\n");
            continue;
        }
        if (QFile::rename(old, freeBackName(projectDir, title)))
            ++result.Renamed;
        else
            ++result.Kept;
    }
    return result;
}

// Compares by UTF-16 code units, not by locale: "Z" comes before "a", and the order is the same on
// every system.
void SortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a < b; });
}

// Listing changes the disk: the earlier files in every subfolder are converted first, because
// `ListSections` sees only ".xqvx" files and a site holding just earlier ones would be missing.
// Sites without a section are left out, as is "default project" in any letter case.
// `projectFolder` must be empty or end in a slash.
QStringList ListJobSites(const QString& projectFolder)
{
    const QStringList folders = subFolders(projectFolder);
    for (const QString& name : folders)
        ConvertOldProjectFiles(projectFolder + name);
    QStringList sites;
    for (const QString& name : folders) {
        if (name.toLower() == QStringLiteral("default project") || !IsPlainFileName(name))
            continue;
        if (!ListSections(projectFolder, name).isEmpty())
            sites.append(name);
    }
    SortNames(sites);
    return sites;
}

QStringList ListSections(const QString& projectFolder, const QString& site)
{
    QStringList sections;
    for (const QString& title :
         filesWithExtension(projectFolder + site + QStringLiteral("/Project/"), QStringLiteral(".xqvx")))
        if (IsPlainFileName(title))
            sections.append(title);
    SortNames(sections);
    return sections;
}

// A missing file is created, so calling this is not a pure read; the result is then empty. Kind 3
// is decoded as UTF-16 little endian after its first two bytes, and every other kind as
// Windows-1252.
QString LoadTextFile(const QString& path)
{
    const int kind = ProbeFileKind(path);
    CreateFileIfMissing(path);
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes) || bytes.isEmpty())
        return {};
    if (kind == 3)
        return platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
    return platform::fromWindows1252(bytes);
}

// An empty result means nothing is chosen; `PreviewProjectFile` takes it as unreadable.
QString SectionFilePath(const QString& projectFolder, const QString& site, const QString& section)
{
    if (site.isEmpty() || section.isEmpty())
        return {};
    return projectFolder + site + QStringLiteral("/Project/") + section + QStringLiteral(".xqvx");
}

ProjectPreview PreviewProjectFile(const QString& path, const QString& windowLeftPath)
{
    ProjectPreview out;
    const int kind = path.isEmpty() ? 0 : ProbeFileKind(path);
    if (kind == 0)
        return out;
    // Set from the probe alone, before any content is parsed, so a readable preview may still lack
    // its count and times.
    out.Readable = true;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A file with another extension is not parsed; its path is shown in place of the comment.
    if (dot < 0 || path.mid(dot) != QStringLiteral(".xqvx"))
        out.Comment = path;
    else if (kind == 2)
        previewBinary(path, out);
    else
        previewText(path, out);
    out.ProjectType = projectType(windowLeftPath);
    return out;
}

// The window settings belong to the job site, so all its sections show the same project type.
ProjectPreview PreviewSection(const QString& projectFolder, const QString& site, const QString& section)
{
    return PreviewProjectFile(SectionFilePath(projectFolder, site, section),
                              projectFolder + site + QStringLiteral("/Settings/WindowLeft.txt"));
}

// Chooses what the dialog selects at first. With sites A and B, last project B, last region R and
// save mode "1", it gives site 1, region R and automatic loading. If B is gone, it falls back to
// site 0 without region or automatic loading, so no other project opens by itself.
LoadDialogStart PlanLoadDialogStart(const QStringList& sites, const QString& lastProject,
                                    const QString& lastRegion, const QString& lastSaveMode)
{
    LoadDialogStart start;
    if (sites.isEmpty())
        return start;
    const qsizetype found = lastProject.isEmpty() ? -1 : sites.indexOf(lastProject);
    start.Site = found >= 0 ? static_cast<int>(found) : 0;
    if (found >= 0)
        start.Region = lastRegion;
    start.AutoLoad = found >= 0 && !lastRegion.isEmpty() && lastSaveMode == QStringLiteral("1");
    return start;
}

// Measured in encoded bytes, not characters: in UTF-8 an umlaut takes two. With a limit of 255
// bytes, a name of up to 222 bytes fits, as 222 + 33 = 255.
bool SectionNameFits(const QString& siteFolder, const QString& name)
{
    return QFile::encodeName(name).size() + SectionNameSuffixBytes <=
           NameLimitIn(siteFolder + QStringLiteral("/Project"));
}

QString SectionNameTooLongText(const QString& name)
{
    return QStringLiteral("\"%1\"\r\nDer Name ist zu lang f\u00fcr eine Datei.").arg(name);
}

// Runs all checks before touching anything, then renames the file, and only after that succeeds
// updates the profile and the open block. A failed rename thus leaves both pointing at the old
// name, which still exists. `siteFolder` must be spelled exactly as in `open.SiteFolder`, or the
// open section is not recognised.
RenameResult RenameSection(const QString& siteFolder, const QString& section, const QString& newName,
                           GlobalDataBlock& open)
{
    const QString name = SanitizeFileName(newName);
    if (name.isEmpty() || !IsPlainFileName(section))
        return RenameResult::NoName;
    // A name the folder takes only just would leave a section that can be renamed but never rewritten.
    if (!SectionNameFits(siteFolder, name))
        return RenameResult::TooLong;
    const QString projectDir = siteFolder + QStringLiteral("/Project/");
    const QString target = projectDir + name + QStringLiteral(".xqvx");
    // Also catches a new name equal to the old one, which returns `Exists`.
    if (QFileInfo::exists(target))
        return RenameResult::Exists;
    if (!QFile::rename(projectDir + section + QStringLiteral(".xqvx"), target))
        return RenameResult::Failed;
    // The next start (a restart by the watchdog while recording among them) reopens the remembered
    // section by name: a stale name would make it open another section and record into that one.
    const QString lastProject =
        platform::Profile::getString(settingsSection(), QStringLiteral("Last project"));
    const QString lastRegion = platform::Profile::getString(settingsSection(), QStringLiteral("Last region"));
    const bool isOpen = open.SiteFolder == siteFolder && open.SectionName == section;
    // `cleanPath` removes a trailing slash; without that, the last path part of "/data/SiteA/"
    // would be empty instead of "SiteA".
    const bool rememberedSite =
        !lastProject.isEmpty() && QDir::cleanPath(siteFolder).section(QLatin1Char('/'), -1) == lastProject;
    if (rememberedSite && (isOpen || lastRegion == section))
        platform::Profile::writeString(settingsSection(), QStringLiteral("Last region"), name);
    if (isOpen) {
        open.SectionName = name;
        return RenameResult::RenamedOpen;
    }
    return RenameResult::Renamed;
}

// Compaction degree and priority views stay only if both the asphalt and the Marshall setting are
// on; otherwise each falls back to passes. Both the key slots and the two live window states are
// changed, so a key cannot bring a restricted view back.
void RestrictWindowTypes(GlobalDataBlock& block)
{
    ProjectSettings& slots = block.SettingSlots;
    if (slots.intAt(ProjectSettings::AsphaltProject) != 0 &&
        slots.intAt(ProjectSettings::MarshallEnabled) != 0)
        return;
    auto restricted = [](int type) {
        return type == WindowTypes::CompactionDegree || type == WindowTypes::Priority;
    };
    // One run from the first left key slot to the fifth right one, so it relies on the left slots
    // being numbered before the right ones.
    for (int slot = ProjectSettings::LeftKeyTypes; slot < ProjectSettings::RightKeyTypes + 5; ++slot)
        if (restricted(slots.intAt(slot)))
            slots.setInt(slot, WindowTypes::Passes);
    for (int w = 0; w < 2; ++w)
        if (restricted(windowState(w).WindowType))
            windowState(w).WindowType = WindowTypes::Passes;
}

namespace {

/** Writes the open section's file whole when records are in the list only; false when that write failed. */
bool writeRecordsOnlyInTheList(QString& path)
{
    if (!appendFailures().unsaved())
        return true;
    GlobalDataBlock& g = globalData();
    // Set before the write so that the caller can name the file in its message if the write fails.
    path = ProjectFilePath(g);
    const auto& budget = projectStorageHooks().announceWatchdogBudget;
    if (budget)
        budget(120);
    // An empty path means there is no file to write to, and it counts as done.
    const bool written = path.isEmpty() || WriteProject(g, path, true, true) == ProjectWriteResult::Written;
    if (budget)
        budget(0);
    // The mark is cleared only after success, so a later call tries the write again.
    if (written)
        appendFailures().saved();
    return written;
}

} // namespace

namespace {

/** Writes the records that are in the list only; when that fails, logs `logLine` and tells the user the
 * file and `consequence`. */
bool saveRecordsOnlyInTheList(const ProjectCommandHooks& hooks, const char* logLine,
                              const QString& consequence)
{
    QString path;
    if (writeRecordsOnlyInTheList(path))
        return true;
    WriteExceptLog(logLine);
    // Both texts go into one `arg` call, which replaces them in a single pass: a "%2" inside the
    // file path stays as it is. The error text is put into `consequence` separately, through that
    // string's own "%1".
    hooks.showMessage(
        QStringLiteral("\"%1\"\r\nMesswerte, die beim Aufzeichnen nicht in diese Datei geschrieben "
                       "werden konnten, %2")
            .arg(path, consequence.arg(LastProjectWriteError())),
        QString());
    return false;
}

} // namespace

bool SaveRecordsOnlyInTheListAtEnd(const ProjectCommandHooks& hooks)
{
    return saveRecordsOnlyInTheList(
        hooks, "UnsavedRecords-LostAtEnd\r\n",
        QStringLiteral("sind nicht gespeichert: die Datei kann nicht neu geschrieben werden (%1).\r\nMit dem "
                       "Beenden des Programms gehen diese Messwerte verloren."));
}

// False means the section must stay open, as the list holds the only copy of those records;
// `OnLaden` then stops before loading.
bool SaveRecordsOnlyInTheList(const ProjectCommandHooks& hooks)
{
    return saveRecordsOnlyInTheList(
        hooks, "UnsavedRecords-NotWritten\r\n",
        QStringLiteral(
            "sind nur im Programm, und die Datei kann noch nicht neu geschrieben werden (%1).\r\nDer "
            "Abschnitt bleibt offen, damit sie nicht verloren gehen: erst Platz auf dem Datenträger "
            "schaffen."));
}

// Opens another project through the dialog. The steps before `LoadProject` secure the current
// project, and those after it bring settings, windows and file in line with the new one. Refusals
// and a failed save return before the logs are closed, so only a failed load has to undo anything.
void OnLaden(const ProjectCommandHooks& hooks)
{
    GlobalDataBlock& g = globalData();
    WriteProjectInfo(g, hooks.displayFilter());
    hooks.call(hooks.SaveSettings);
    if (sharedRuntime().Recording.load() != 0) {
        hooks.showMessage(QStringLiteral("Daten- Aufname und Speichern aktiv!"),
                          QStringLiteral("Fehlermeldung OnLaden()"));
        return;
    }
    // Must come before the load, which rebuilds the record list and would drop records that never
    // reached the file.
    if (!SaveRecordsOnlyInTheList(hooks))
        return;
    hooks.call(hooks.CloseDiagnosticLogs);
    hooks.call(hooks.EndInteractionModes);
    if (!LoadProject(g, false, hooks)) {
        // Closing the logs stopped the peer exchange and paused rendering: both go on as before.
        hooks.call(hooks.OpenDiagnosticLogs);
        sharedRuntime().RenderPause.store(0);
        hooks.call(hooks.ApplyFilterToAll);
        return;
    }
    // Histogram kinds 0 to 9 use palettes 10 to 19, so kind 3 takes its reference value from
    // palette 13. A kind outside that range is skipped.
    if (hooks.SetHistogramReference)
        for (int w = 0; w < 2; ++w) {
            const int kind = windowState(w).HistogramKind;
            if (kind >= 0 && kind < 10)
                hooks.SetHistogramReference(
                    w, g.LegendPalettes[static_cast<std::size_t>(10 + kind)].ReferenceValue);
        }
    hooks.call(hooks.LoadSettings);
    // Comes after the settings are loaded, since the check depends on the new project's slots.
    RestrictWindowTypes(g);
    hooks.call(hooks.ReadCoordinateSystem);
    hooks.call(hooks.ApplyLanguage);
    const int32_t layer = g.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    // Valid layers run from 1 to `LayerCount` - 1. With a count of 4, both 0 and 4 become 1, while
    // 3 stays. With a count of 1 or less there is no such layer, and the value is left alone.
    if (g.LayerCount > 1 && (layer < 1 || layer >= g.LayerCount))
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    hooks.call(hooks.ApplyFilterToAll);
    SaveProject(g);
    hooks.call(hooks.LayoutView);
    if (hooks.RenewWindowView)
        for (int w = 0; w < 2; ++w)
            if (windowState(w).WindowType == WindowTypes::Histogram)
                hooks.RenewWindowView(w);
    // The key is computed from the block after the corrections above, and the project information
    // is then written again, this time for the new project.
    g.ProjectKey = ComputeProjectKey(g);
    WriteProjectInfo(g, hooks.displayFilter());
    hooks.call(hooks.OpenDiagnosticLogs);
    // The same stored mode that lets the dialog load by itself also posts the start command after
    // the load, followed by the automatic restart. A missing entry counts as "0" and posts
    // nothing.
    if (platform::Profile::getString(settingsSection(), QStringLiteral("Last save mode"),
                                     QStringLiteral("0")) == QStringLiteral("1") &&
        hooks.PostCommand) {
        hooks.PostCommand(OpenCommand::StartButton);
        hooks.PostCommand(OpenCommand::AutoRestart);
    }
}
