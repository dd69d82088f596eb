/*
 * Keeps two lists in step with the disk: the library's planning files and the copies a job site
 * uses. Folder scans turn file names into titles, and FillLists builds both lists from them,
 * disabling library titles the site already holds. Insert, return and delete act on the
 * highlighted row's data file and description, then refill the lists to show what is on disk.
 * Ticks are different: they live in memory until AcceptChecks writes them. The constructor reads
 * no folder, so the lists stay empty until FillLists runs.
 */
#include "planning/PlanningFiles.h"

#include "core/DiagnosticLogs.h"
#include "planning/Geoline.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace PlanningFiles {

QString SiteLinesFolder(const QString& siteFolder)
{
    return siteFolder + QStringLiteral("/PlaningData/Lines/");
}

QString SiteMapsFolder(const QString& siteFolder)
{
    return siteFolder + QStringLiteral("/PlaningData/Maps/");
}

QStringList Titles(const QString& folder, const QString& extension)
{
    QStringList titles;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists())
        return titles;
    // Hidden too: a name beginning with "." is a name like any other here.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort)) {
        const QString name = info.fileName();
        // The length test drops a file named just ".hgl", whose title would be empty.
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseSensitive))
            titles << name.left(name.size() - extension.size());
    }
    std::sort(titles.begin(), titles.end()); // by UTF-16 code units: capitals before small letters
    return titles;
}

QStringList SiteMaps(const QString& siteFolder)
{
    QStringList maps;
    // An empty site folder would turn into "/PlaningData/Maps/" at the file system root, so it
    // ends here.
    if (siteFolder.isEmpty())
        return maps;
    const QString folder = SiteMapsFolder(siteFolder);
    for (const QString& title : Titles(folder, QString::fromUtf16(MapExtension)))
        maps << folder + title;
    return maps;
}

QStringList SiteGeolines(const QString& siteFolder)
{
    QStringList lines;
    if (siteFolder.isEmpty())
        return lines;
    const QString folder = SiteLinesFolder(siteFolder);
    const QString extension = QString::fromUtf16(GeolineExtension);
    // Unlike in SiteMaps, the extension is put back, so each entry is a complete file path.
    for (const QString& title : Titles(folder, extension))
        lines << folder + title + extension;
    return lines;
}

} // namespace PlanningFiles

PlanningFileLists::PlanningFileLists(QString extension, QString libraryFolder, const QString& siteFolder,
                                     CopyFile copy)
    : mExtension(std::move(extension)), mLibraryFolder(std::move(libraryFolder)), mCopy(std::move(copy))
{
    // Tests the member, because the parameter has been moved from. Any extension other than the
    // geoline one is handled as maps.
    mGeolines = mExtension == QString::fromUtf16(PlanningFiles::GeolineExtension);
    mSiteFolder =
        mGeolines ? PlanningFiles::SiteLinesFolder(siteFolder) : PlanningFiles::SiteMapsFolder(siteFolder);
}

// Rows are rebuilt from the files, so a tick not yet written by AcceptChecks gives way to the
// stored flag. The row numbers survive and are then fitted to the new sizes.
void PlanningFileLists::FillLists()
{
    mAvailable.clear();
    mInserted.clear();
    for (const QString& name : PlanningFiles::Titles(mLibraryFolder, mExtension))
        mAvailable.push_back({name, true});
    for (const QString& name : PlanningFiles::Titles(mSiteFolder, mExtension)) {
        Inserted row{name, false};
        for (Available& a : mAvailable)
            if (a.Name == name)
                a.Enabled = false;
        if (mGeolines) {
            GeolineDescription d;
            d.Path = sitePath(name);
            ReadGeolineHeaderFile(d); // a missing description reads as shown
            row.Checked = d.ShowStationNames != 0;
        }
        mInserted.push_back(row);
    }

    const int inserted = static_cast<int>(mInserted.size());
    // std::clamp needs a lower bound not above the upper one, so an empty list is handled apart.
    // Deleting the last of 5 rows leaves row 4 selected, which becomes 3.
    mCurrentInserted = inserted == 0 ? 0 : std::clamp(mCurrentInserted, 0, inserted - 1);
    const int available = static_cast<int>(mAvailable.size());
    mCurrentAvailable = available == 0 ? 0 : std::clamp(mCurrentAvailable, 0, available - 1);
    // Looks below first, then above: with rows 1 and 4 enabled and 2 current, row 4 wins. When no
    // row is enabled the selection stays on a disabled one, which InsertCurrent refuses.
    if (available > 0 && !mAvailable[static_cast<std::size_t>(mCurrentAvailable)].Enabled) {
        int row = -1;
        for (int i = mCurrentAvailable + 1; i < available && row < 0; ++i)
            if (mAvailable[static_cast<std::size_t>(i)].Enabled)
                row = i;
        for (int i = mCurrentAvailable - 1; i >= 0 && row < 0; --i)
            if (mAvailable[static_cast<std::size_t>(i)].Enabled)
                row = i;
        if (row >= 0)
            mCurrentAvailable = row;
    }
}

void PlanningFileLists::setCurrentAvailable(int row)
{
    if (row >= 0 && row < static_cast<int>(mAvailable.size()) &&
        mAvailable[static_cast<std::size_t>(row)].Enabled)
        mCurrentAvailable = row;
}

void PlanningFileLists::setCurrentInserted(int row)
{
    if (row >= 0 && row < static_cast<int>(mInserted.size()))
        mCurrentInserted = row;
}

void PlanningFileLists::AvailableUp()
{
    for (int i = mCurrentAvailable - 1; i >= 0; --i)
        if (mAvailable[static_cast<std::size_t>(i)].Enabled) {
            mCurrentAvailable = i;
            return;
        }
}

void PlanningFileLists::AvailableDown()
{
    for (int i = mCurrentAvailable + 1; i < static_cast<int>(mAvailable.size()); ++i)
        if (mAvailable[static_cast<std::size_t>(i)].Enabled) {
            mCurrentAvailable = i;
            return;
        }
}

void PlanningFileLists::InsertedUp()
{
    if (mCurrentInserted > 0)
        --mCurrentInserted;
}

void PlanningFileLists::InsertedDown()
{
    if (mCurrentInserted + 1 < static_cast<int>(mInserted.size()))
        ++mCurrentInserted;
}

// After a success the refill disables the copied title and moves the selection to another enabled
// row, if there is one.
bool PlanningFileLists::InsertCurrent()
{
    if (mAvailable.empty() || !mAvailable[static_cast<std::size_t>(mCurrentAvailable)].Enabled || !mCopy)
        return false;
    const QString name = mAvailable[static_cast<std::size_t>(mCurrentAvailable)].Name;
    const QString description = QString::fromUtf16(PlanningFiles::DescriptionExtension);
    // A data file gone since the lists were filled would leave its description alone in the job site.
    if (!QFileInfo(libraryPath(name) + mExtension).isFile()) {
        FillLists();
        return false;
    }
    QDir().mkpath(mSiteFolder);
    // A library file without a description goes in alone: loading it writes one with the defaults.
    const bool described = QFileInfo::exists(libraryPath(name) + description);
    // The && stops at the first failure: if an existing description cannot be copied, the data
    // file is not tried.
    const bool ok = (!described || mCopy(libraryPath(name) + description, sitePath(name) + description)) &&
                    mCopy(libraryPath(name) + mExtension, sitePath(name) + mExtension);
    FillLists();
    return ok;
}

bool PlanningFileLists::ReturnCurrent()
{
    const QString name = currentInsertedName();
    if (name.isEmpty() || !mCopy)
        return false;
    const QString description = QString::fromUtf16(PlanningFiles::DescriptionExtension);
    // The library's description is replaced only when the data it describes can follow.
    if (!QFileInfo(sitePath(name) + mExtension).isFile()) {
        FillLists();
        return false;
    }
    // The library's description comes back when the data cannot follow it: a new description over the old
    // data would place the library's geoline or map wrongly in every job site that takes it.
    const QString libraryDescription = libraryPath(name) + description;
    const bool hadDescription = QFileInfo(libraryDescription).isFile();
    QByteArray oldDescription;
    // The old description is held in memory before anything is overwritten. If it cannot be read
    // it could not be put back, so the work ends with the library untouched.
    if (hadDescription &&
        !platform::readWholeFile(libraryDescription, oldDescription, platform::MaxSettingsFileBytes)) {
        FillLists();
        return false;
    }
    // The description is required here, unlike in InsertCurrent: if this copy fails, the data is
    // not copied either.
    bool ok = mCopy(sitePath(name) + description, libraryDescription);
    if (ok && !mCopy(sitePath(name) + mExtension, libraryPath(name) + mExtension)) {
        ok = false;
        // Undoes the first copy: the previous content goes back, or the new file is removed where
        // the library had none.
        if (hadDescription)
            platform::writeFileAtomically(libraryDescription, oldDescription);
        else
            QFile::remove(libraryDescription);
    }
    FillLists();
    return ok;
}

bool PlanningFileLists::DeleteCurrent()
{
    const QString name = currentInsertedName();
    if (name.isEmpty())
        return false;
    const QString data = sitePath(name) + mExtension;
    const QString description = sitePath(name) + QString::fromUtf16(PlanningFiles::DescriptionExtension);
    // A data file already gone counts as removed, so the description is still deleted. If the data
    // file cannot be removed, its description stays with it.
    bool ok = !QFileInfo::exists(data) || QFile::remove(data);
    if (ok && QFileInfo::exists(description))
        ok = QFile::remove(description);
    if (!ok)
        WriteExceptLog(QStringLiteral("DeleteFile-Failed: %1\r\n").arg(name).toUtf8());
    FillLists();
    return ok;
}

void PlanningFileLists::ToggleCurrentCheck()
{
    if (mInserted.empty())
        return;
    // The index is valid whenever the list is not empty: FillLists clamps it, and the setter and
    // the step methods keep it in range.
    Inserted& row = mInserted[static_cast<std::size_t>(mCurrentInserted)];
    row.Checked = !row.Checked;
}

QString PlanningFileLists::currentInsertedName() const
{
    return mInserted.empty() ? QString() : mInserted[static_cast<std::size_t>(mCurrentInserted)].Name;
}

// Compares each tick with the flag read afresh from disk, so unchanged geolines are not rewritten.
// One failure does not stop the rest; its name is collected instead. For maps the result is always
// empty.
QStringList PlanningFileLists::AcceptChecks()
{
    QStringList failed;
    if (!mGeolines)
        return failed;
    for (const Inserted& row : mInserted) {
        // A geoline gone from the job site since the lists were filled gets no description of its own.
        if (!QFileInfo(sitePath(row.Name) + mExtension).isFile())
            continue;
        GeolineDescription d;
        d.Path = sitePath(row.Name);
        ReadGeolineHeaderFile(d);
        if ((d.ShowStationNames != 0) == row.Checked)
            continue;
        // The flag alone would not be written: the defaults would stand in for everything else it holds.
        if (GeolineHeaderUnreadable(d.Path)) {
            failed << row.Name;
            continue;
        }
        // Only this field changes; the others go back as they were just read.
        d.ShowStationNames = row.Checked ? 1 : 0;
        if (!WriteGeolineHeaderFile(d))
            failed << row.Name;
    }
    return failed;
}
