#pragma once

class QWidget;

/** \brief Tells the user when the program cannot write its files.
 *
 * A save that fails or is refused (the whole section's file, "Speichern
 * unter...") shows a message at once, with the file, the system's reason
 * and what became of the data. A run of failed appends while recording (a
 * full disk) is shown once by `ShowAppendFailure`, which the view's
 * one-second timer calls. The messages are parented to `view` and shown
 * only while it lives. GUI thread.
 */
void InstallStorageMessages(QWidget& view);

/** \brief Shows the message of a new run of failed appends to the section's file, if there is one. */
void ShowAppendFailure(QWidget& view);

class QString;
enum class ProjectWriteResult;

/** \brief The text shown for a failed or refused save of `path`. */
QString SaveProblemText(ProjectWriteResult result, const QString& path, const QString& reason);
