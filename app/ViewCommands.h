#pragma once

#include "texts/Dictionary.h"

#include <QString>
#include <QStringList>

#include <functional>

struct GlobalDataBlock;
struct RecordListEntry;

/** \brief The mouse tool after pressing a tool's command: tool 0 always sets 0, others toggle with 0. */
int NextMouseTool(int current, int tool);

/** \brief The window that deleting shown records works on: the active one with split screen, else the left.
 */
int DeleteTargetWindow(int activeWindow, bool splitScreen);

/** \brief Deletes the shown records that lie inside a window; returns how many were removed.
 *
 * Holds the record-list lock for the whole walk. Each removed entry leaves
 * its machine's position list too; a machine whose last-inserted node was
 * removed gets none. The records that followed a removed one on its machine
 * are linked again to what now lies before them, as the insert would have
 * linked them. The machines' newest records stay, so that partners do
 * not send the deleted records again. `isOutside` decides by the window's
 * raster; without it nothing is deleted. GUI thread.
 */
int DeleteShownRecords(GlobalDataBlock& block, int window,
                       const std::function<bool(int, const RecordListEntry&)>& isOutside);

/** \brief The main window's title: the prefix ("|" become blanks) and `"..."`, or folder name, section and
 * layer. */
QString ComposeTitle(const QString& prefix, const QString& siteFolder, const QString& section,
                     const QString& layerName);

/** \brief The title for the project in the block, with the prefix of the current texts. */
QString TitleFor(const GlobalDataBlock& block);

/** \brief The names of layers 1 to count - 1, the choice the layer command offers. */
QStringList LayerChoiceItems(const GlobalDataBlock& block);

/** \brief Makes list row `selection` (layer selection + 1) the current layer; false for a row that is not
 * there. */
bool ApplyLayerChoice(GlobalDataBlock& block, int selection);

/** \brief Starts the desktop's on-screen keyboard when it is installed; false when it is not or did not
 * start. */
bool StartScreenKeyboard();
