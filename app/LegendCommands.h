#pragma once

class CDorvView;

/** \brief Installs the "Ändern" buttons of both map windows (1575 left, 1576 right): the legend dialog of
 * the window's type, then the window panels laid out again. GUI thread, once after the view is built.
 */
void InstallLegendCommands(CDorvView& view);
