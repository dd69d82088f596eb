#pragma once

#include "project/ProjectCommandHooks.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct GlobalDataBlock;

/** \file
 * Opening a section: the open command, and the plain work of the open
 * dialog (job-site and section lists, the conversion of earlier project
 * files, the preview, renaming). Paths use "/"; the Project folder ends
 * with "/". GUI thread.
 */

//! Command ids the open command posts after a restart by the watchdog while recording.
namespace OpenCommand {
constexpr int StartButton = 1529; //!< the recording switch
constexpr int AutoRestart = 1200; //!< the two-second restart notice
constexpr int LoadButton = 1006;  //!< the open dialog's "Laden"
} // namespace OpenCommand

/** \brief The profile value Settings/"Project" with a trailing "/" (empty when unset). */
QString ReadProjectFolder();

/** \brief What converting a job site's earlier project files did. */
struct ConversionResult
{
    int Copied = 0;  //!< ".xqv" files copied to a new ".xqvx"
    int Renamed = 0; //!< ".xqv" files renamed to a ".back" name
    int Kept = 0;    //!< ".xqv" files left as they were (the copy failed or could not be verified)
};

/** \brief Converts the ".xqv" files of `<site>/Project/`: each is copied to ".xqvx" when that does not
 * exist, and renamed to the first free ".back" name ("<t>.back", then "<t>.back0001" to "<t>.back9999",
 * the last one replaced when all are taken) only when a ".xqvx" stands beside it afterwards, whole. */
ConversionResult ConvertOldProjectFiles(const QString& siteFolder);

/** \brief Sorts names ascending by their UTF-16 code units (case-sensitive). */
void SortNames(QStringList& names);

/** \brief The job sites of the Project folder, after converting their earlier files: the sub-folders that
 * hold a ".xqvx" in "Project/", without "Default Project" (any case) and names that are no plain file names,
 * sorted. */
QStringList ListJobSites(const QString& projectFolder);

/** \brief The sections of a job site: titles of the ".xqvx" files in `<project folder><site>/Project/`,
 * plain file names only, sorted. */
QStringList ListSections(const QString& projectFolder, const QString& site);

/** \brief Reads a text file for the open dialog's text reader: UTF-16 after a mark, else Windows-1252;
 * a missing file is created empty (the planning readers rely on that). */
QString LoadTextFile(const QString& path);

/** \brief The preview of one section. Empty values were not found in the file. */
struct ProjectPreview
{
    bool Readable = false; //!< the file could be opened
    QString Comment;
    QString ProjectType; //!< "Erdbau" or "Asphalt" from the job site's window settings
    QString Machines;    //!< drum names separated by ";"
    QString Count;
    QString First;
    QString Last;

    /** \brief True when the comment or a value was found: only then the section may be loaded. */
    bool loadable() const
    {
        return !Comment.isEmpty() || !ProjectType.isEmpty() || !Machines.isEmpty() || !Count.isEmpty() ||
               !First.isEmpty() || !Last.isEmpty();
    }
};

/** \brief `<project folder><site>/Project/<section>.xqvx`; empty when a name is empty. */
QString SectionFilePath(const QString& projectFolder, const QString& site, const QString& section);

/** \brief Previews a section file: comment, machines, record count, first and last record time, and the
 * project type read from `windowLeftPath`. Reads only the head of the file and its last record. */
ProjectPreview PreviewProjectFile(const QString& path, const QString& windowLeftPath);

/** \brief The preview of a section of a job site in the Project folder. */
ProjectPreview PreviewSection(const QString& projectFolder, const QString& site, const QString& section);

/** \brief Where the open dialog starts: which job site is selected, which section is looked for, and
 * whether it loads by itself (restart by the watchdog while recording). */
struct LoadDialogStart
{
    int Site = -1;         //!< index into the job sites; -1 when there are none
    QString Region;        //!< remembered section to select, when the remembered job site was found
    bool AutoLoad = false; //!< press "Laden" without the user
};

/** \brief The start of the open dialog from the job sites and the profile's "Last project", "Last region"
 * and "Last save mode". */
LoadDialogStart PlanLoadDialogStart(const QStringList& sites, const QString& lastProject,
                                    const QString& lastRegion, const QString& lastSaveMode);

/** \brief True when the job site's "Project" folder takes every file made from a section's name: its
 * project file, the project file's temporary twin while it is rewritten, and the copy a damaged one is kept
 * in (".xqvx.damaged-<date>-<time>-<n>", the longest). */
bool SectionNameFits(const QString& siteFolder, const QString& name);

/** \brief The message for a section name too long to be stored. */
QString SectionNameTooLongText(const QString& name);

/** \brief How a section rename ended. */
enum class RenameResult
{
    Renamed,     //!< renamed; the open section was not affected
    RenamedOpen, //!< renamed, and it was the open section: the block took the new name
    NoName,      //!< nothing left of the name
    Exists,      //!< a section of that name exists; nothing changed
    TooLong,     //!< the folder takes no file of that name with its companions; nothing changed
    Failed       //!< the file system refused
};

/** \brief Renames a section file of a job site; a section that is open in `open` gets the new name there.
 *
 * `newName` is cleaned with `SanitizeFileName` first.
 */
RenameResult RenameSection(const QString& siteFolder, const QString& section, const QString& newName,
                           GlobalDataBlock& open);

/** \brief Replaces window types 2 and 7 by 0 in the window keys and both windows unless the project is an
 * asphalt project with Marshall density. */
void RestrictWindowTypes(GlobalDataBlock& block);

/** \brief Before the open section's records make way for others (another section, a new section or job
 * site): when a failed append left records in the program's list only, writes the section's file whole.
 *
 * False, after telling why, when that write fails: the caller keeps the open section, so no record is lost.
 */
bool SaveRecordsOnlyInTheList(const ProjectCommandHooks& hooks);

/** \brief At the program's end: writes the open section's file whole when a failed append left records in
 * the program's list only.
 *
 * When that write fails too, the user is told which file lacks records that end with the program. False
 * then. GUI thread, recording off.
 */
bool SaveRecordsOnlyInTheListAtEnd(const ProjectCommandHooks& hooks);

/** \brief The open command: saves the open project's information and settings, lets the user choose a
 * section, loads it and makes it the open project (settings, language, filter, save, identifier,
 * information file, logs); after a restart by the watchdog while recording it posts the recording switch
 * and the restart notice. Refused with a message while recording. GUI thread.
 */
void OnLaden(const ProjectCommandHooks& hooks);
