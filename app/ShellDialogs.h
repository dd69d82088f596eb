#pragma once

class CDorvView;

/** \brief Installs the view's commands that open the shell's own dialogs.
 *
 * 32835 opens the layer dialog and re-applies both views after OK, 32795
 * the end-values dialog, 1200 the two-second notice after a restart by the
 * watchdog, 32881 the endless-loop test of the watchdog. GUI thread, once
 * after the view is built.
 */
void InstallShellDialogs(CDorvView& view);
