#pragma once

class CDorvView;

/** \brief Puts the export and replay commands on the view: the project text export (32855), the IC exports
 * of all data (32866) and of proof data (32873), the KML export (32867) and the replay dialog (32846). GUI
 * thread, once, while the view is built. */
void InstallExportCommands(CDorvView& view);
