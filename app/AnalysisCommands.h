#pragma once

class CDorvView;

/** \brief Installs the calibration command (32833), the work-settings button (1528) and the meter version
 * they read. GUI thread, once after the view is built.
 */
void InstallAnalysisCommands(CDorvView& view);
