#pragma once

class CDorvView;

/** \brief Installs the project commands on the view and binds the project command hooks to it.
 *
 * Handlers: 57600 "Neu ..." (`OnNeu`), 57601 "Laden ..." (`OnLaden`),
 * 57604 "Speichern unter..." (`OnSpeichernUnter`) and 32860 "Neuer
 * Abschnitt" (`NewSection`); the view's `SaveProject` hook. The
 * program-wide `projectCommandHooks()` then reach the view (logs, language,
 * layout, title, posted commands, the window views) and the dialogs (open,
 * new project, text input, questions, the save-file dialog); each view
 * hook is looked up when it is called, so hooks the view gets later take
 * effect. The bindings hold the view weakly: after the view is gone they
 * do nothing. Members no subsystem offers yet (settings files, coordinate
 * system, planning data, histogram reference, display filter) stay empty
 * for their owners to fill. GUI thread.
 */
void InstallProjectCommands(CDorvView& view);
