#pragma once

class CDorvView;

/** \brief Puts the measuring-point commands on the view: the capture (F1 and button 1527), the editor (32832)
 * and the clipboard copy of the right-clicked place (32870). GUI thread, once, while the view is built. */
void InstallMeasuringPointCommands(CDorvView& view);
