#pragma once

#include "project/ProjectCommandHooks.h"

#include <QString>

struct GlobalDataBlock;

/** \file
 * The commands that create project files besides opening them: a new job
 * site with its first section, a new section of the open job site, and a
 * copy of the open project under another name. GUI thread.
 */

/** \brief The word that names new sections (text "NEUER_ABSCHNITT:", German "Abschnitt"), cleaned with
 * `SanitizeFileName`. */
QString NewSectionWord();

/** \brief The name of a job site's first section: the section word followed by "-01". */
QString FirstSectionName();

/** \brief The first section name "<word>-%02u" (n = 1, 2, ...) whose project file does not exist yet in the
 * job site. */
QString ProposeSectionName(const QString& siteFolder);

/** \brief The overwrite question: the path in double quotes, a line break and the text
 * "MELDUNG_DATEI_EXISTIERT:" with its "|" as line breaks. */
QString OverwriteQuestion(const QString& path);

/** \brief What the new-project dialog's OK found of the job-site name the user typed. */
struct NewProjectCheck
{
    enum Status
    {
        Ok,
        NameMissing,    //!< nothing left of the name
        FolderUnusable, //!< the Project folder cannot be made or takes no file: the job site would have none
        SiteExists,     //!< a folder of that name exists: a new job site never takes over an existing one
        NameUnusable,   //!< longer than the file system takes for a folder name
        NameReserved    //!< the template's name in another case: the open dialog would never list it
    };
    Status Result = NameMissing;
    QString SiteName;   //!< trimmed and cleaned
    QString SiteFolder; //!< Project folder + name
    QString Section;    //!< the first section's name
    QString Path;       //!< the first section's project file
};

/** \brief Checks a typed job-site name against the Project folder (which ends with "/" or is empty). */
NewProjectCheck CheckNewProjectName(const QString& projectFolder, const QString& typedName);

/** \brief The message the new-project dialog shows for a refused name. */
QString NewProjectRefusal(const NewProjectCheck& check);

/** \brief Takes an accepted new project into the global block: job-site folder, section, comment, project
 * type (slot 24) and pass-count halving (slot 25). */
void AcceptNewProject(GlobalDataBlock& block, const NewProjectCheck& check, const QString& comment,
                      bool asphalt, bool halvePassCount);

/** \brief The first project file of the template job site "Default Project" (sorted by name), or empty. */
QString TemplateSection(const QString& projectFolder);

/** \brief "Neu ...": a new job site with its first section, from the template job site when it holds a
 * project file, else from the defaults. Nothing while recording. */
void OnNeu(const ProjectCommandHooks& hooks);

/** \brief "Neuer Abschnitt" is offered while a job site is open and recording is off. */
bool OnUpdateNewSection();

/** \brief "Neuer Abschnitt": a new section of the open job site with the open project's header and no
 * records, which becomes the open section. */
void NewSection(const ProjectCommandHooks& hooks);

/** \brief "Speichern unter...": writes a copy of the open project, records included, to a file the user
 * chooses; the open project stays as it is. */
void OnSpeichernUnter(const ProjectCommandHooks& hooks);
