#pragma once

class QString;
class QWidget;

/** \brief Shows, once, the message of a new run of failed appends to the section's file while recording (a
 *  full disk); nothing when there is none. The view's one-second timer calls it. GUI thread.
 *
 * (A failed or refused whole-file save is told at once by the report hook the
 * site commands install.)
 */
void ShowAppendFailure(QWidget& view);

/** \brief Tells that the job site's settings files could not be written, so the changes made hold only until
 * a project is loaded. GUI thread. */
void TellSettingsNotWritten(QWidget* parent, const QString& siteFolder);
