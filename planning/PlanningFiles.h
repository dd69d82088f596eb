#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

/** \file
 * Planning files of a job site: geolines (".hgl") and background maps
 * (".hlk"), each with its description ".hdr". The library folders hold every
 * imported file; a job site uses the copies in its own folders
 * "PlaningData/Lines/" and "PlaningData/Maps/" (the name is spelled so).
 */

namespace PlanningFiles {
inline constexpr char16_t GeolineExtension[] = u".hgl";
inline constexpr char16_t MapExtension[] = u".hlk";
inline constexpr char16_t DescriptionExtension[] = u".hdr";

/** \brief The job site's geoline folder: site folder + "/PlaningData/Lines/". */
QString SiteLinesFolder(const QString& siteFolder);
/** \brief The job site's map folder: site folder + "/PlaningData/Maps/". */
QString SiteMapsFolder(const QString& siteFolder);

/** \brief The titles (names without extension) of the regular files in `folder` ending with `extension`,
 * compared with case, sorted by character codes. A missing folder gives none. */
QStringList Titles(const QString& folder, const QString& extension);

/** \brief The background maps of a job site: folder + title of every ".hlk", sorted by character codes. */
QStringList SiteMaps(const QString& siteFolder);
/** \brief The geoline files of a job site: full paths of every ".hgl", in name order. */
QStringList SiteGeolines(const QString& siteFolder);
} // namespace PlanningFiles

/** \brief The state and work of the planning-file chooser: the library's files beside the job site's copies.
 *
 * The available names are the library's files of the kind, each disabled
 * while a copy of that name is in the job site; the inserted names are the
 * job site's. For geolines each inserted row carries the geoline's
 * "station names shown" flag. File operations take effect at once. GUI
 * thread.
 */
class PlanningFileLists
{
public:
    struct Available
    {
        QString Name;
        bool Enabled = true;
    };
    struct Inserted
    {
        QString Name;
        bool Checked = false; //!< geolines: station names shown
    };
    //! Copies one file whole; false when nothing was copied.
    using CopyFile = std::function<bool(const QString& source, const QString& target)>;

    PlanningFileLists(QString extension, QString libraryFolder, const QString& siteFolder, CopyFile copy);

    bool geolines() const { return mGeolines; }
    const QString& siteFolder() const { return mSiteFolder; }
    const QString& libraryFolder() const { return mLibraryFolder; }

    /** \brief Reads both folders again; keeps the current rows within the lists (an available row that is
     * disabled moves to the next enabled one, else to the one before). */
    void FillLists();

    const std::vector<Available>& available() const { return mAvailable; }
    const std::vector<Inserted>& inserted() const { return mInserted; }
    int currentAvailable() const { return mCurrentAvailable; }
    int currentInserted() const { return mCurrentInserted; }
    /** \brief Highlights an available row; a disabled row cannot be highlighted. */
    void setCurrentAvailable(int row);
    void setCurrentInserted(int row);

    /** \brief "Rauf"/"Runter" of the available list: to the nearest enabled row above or below, if any. */
    void AvailableUp();
    void AvailableDown();
    /** \brief "Rauf"/"Runter" of the inserted list: one row, not past the ends. */
    void InsertedUp();
    void InsertedDown();

    /** \brief Copies the current available file (description first) into the job site; false when nothing
     * was done or a copy failed. The lists are refilled. */
    bool InsertCurrent();
    /** \brief Copies the current inserted file (description first) back into the library. */
    bool ReturnCurrent();
    /** \brief Removes both files of the current inserted name from the job site.
     *
     * The data file goes first, so a failure never leaves a data file
     * without its description; false when a file stayed. The lists are
     * refilled in any case.
     */
    bool DeleteCurrent();
    /** \brief Toggles the check of the current inserted row. */
    void ToggleCurrentCheck();
    /** \brief The name of the current inserted row; empty when there is none. */
    QString currentInsertedName() const;

    /** \brief Geolines: writes every inserted geoline's description whose flag differs from its check.
     * Returns the names that could not be written. */
    QStringList AcceptChecks();

    /** \brief Job-site path of a name without extension. */
    QString sitePath(const QString& name) const { return mSiteFolder + name; }
    QString libraryPath(const QString& name) const { return mLibraryFolder + name; }

private:
    QString mExtension;
    QString mLibraryFolder;
    QString mSiteFolder; //!< the job site's planning folder of the kind, with "/"
    bool mGeolines = false;
    CopyFile mCopy;
    std::vector<Available> mAvailable;
    std::vector<Inserted> mInserted;
    int mCurrentAvailable = 0;
    int mCurrentInserted = 0;
};
