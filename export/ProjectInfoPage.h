#pragma once

#include "export/PrintPageList.h"

#include <QString>

class QPainter;
struct FilterSettings;
struct GlobalDataBlock;

/** \file
 * The project information page of a printout: the job site, section and
 * current layer with the layer's properties, the project's basic settings
 * and, while the display filter is in effect, the filter's settings. One
 * text from dictionary texts and settings, drawn in one block with word
 * break and tab expansion. GUI thread.
 */

/** \brief The page's text for the open project.
 *
 * The filter is in effect when it is switched on and the bars are shown
 * (as for the map windows); only then are its settings listed.
 */
QString ProjectInformationText(const GlobalDataBlock& data, const FilterSettings& filter, bool barsShown);

/** \brief Draws the page into the entry's content rectangle: white, then `text` in a 5-mm font inset by one
 * text height, clipped to it. */
void PrintSettingsBlock(QPainter& painter, const PrintPageEntry& page, const QString& text);
