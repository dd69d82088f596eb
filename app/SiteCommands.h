#pragma once

class CDorvView;

/** \brief Installs the commands of the project's settings and folders on the view: the basic settings
 * dialog, the working folders (32850), the import of a job site (32854), the backup of the open one (1525),
 * and the message that tells the user when a project save was refused or failed. GUI thread, once after the
 * view is built.
 */
void InstallSiteCommands(CDorvView& view);

/** \brief Command 32854: copies a job site from a folder the user picks into the working folder "Project",
 * under its own name or the first free name_1, name_2, ...; refuses (with a message, copying nothing) a
 * folder that is no job site, holds links or special files, or would take the copy into itself.
 */
void ImportDataTree(CDorvView& view);

/** \brief Button 1525: copies the open job site into a folder the user picks, as "<name>(DD.MM.YYYY
 * hh-mm-ss)". Nothing without a job site or while recording.
 */
void BackupDataTree(CDorvView& view);

/** \brief How long a copy of import or backup runs before its progress window shows, in ms (400 unless
 * changed; tests shorten it).
 */
void SetCopyProgressDelay(int milliseconds);

/** \brief Whether an import or backup copy runs (GUI thread): until it ends, nothing may change the job site
 * it copies or end the program.
 */
bool SiteCopyRunning();
