#pragma once

class CDorvView;

/** \brief Installs the calibration command (32833), the work-settings button (1528) with the meter version
 * it shows, and the point-analysis dialog that the point-analysis tool opens. GUI thread, once after the view
 * is built.
 */
void InstallAnalysisCommands(CDorvView& view);
