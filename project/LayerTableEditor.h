#pragma once

#include "core/LayerEntry.h"

#include <QString>
#include <QStringList>

#include <vector>

struct GlobalDataBlock;

/** \brief The working copy of the layer table that the layer dialog edits; nothing reaches the project before
 * `apply`.
 *
 * The list shows entries 1 onward; list position i is entry i + 1. GUI thread.
 */
class LayerTableEditor
{
public:
    //! First item of the calibration choice: no calibration.
    static constexpr const char16_t* NoCalibration = u"-------------";
    //! The table's count is one byte: 255 entries, entry 0 included.
    static constexpr int MaxEntries = 255;

    /** \brief The most characters a layer's name, soil type or comment keeps in the project file; insert and
     * rename cut names to it, the dialog's edits take no more. */
    static int MaxTextLength();

    /** \brief Copies the project's layer table (its count entries). */
    explicit LayerTableEditor(const GlobalDataBlock& data);

    const std::vector<LayerEntry>& entries() const { return mEntries; }
    //! Names of entries 1 onward.
    QStringList listNames() const;

    //! Selected list position, -1 when none.
    int selection() const { return mSelection; }
    void select(int listPosition);
    //! The selected entry; nullptr when none is selected.
    LayerEntry* selected();
    const LayerEntry* selected() const;
    //! Table index of the selected entry, -1 when none.
    int selectedIndex() const { return mSelection < 0 ? -1 : mSelection + 1; }

    /** \brief True when no record of the list lies on the selected layer or a later one. Takes the
     * record-list lock. */
    bool canDelete(const GlobalDataBlock& data) const;

    /** \brief The calibration choice: the dash item, then the titles of the site's ".clb" files and the
     *         selected entry's own title, items 1 onward sorted by character code.
     */
    QStringList calibrationChoices(const QString& siteFolder) const;
    /** \brief Index of the selected entry's title in `choices`, else 0. */
    int calibrationChoiceIndex(const QStringList& choices) const;

    /** \brief The user picked `choice` (item 0 = none): sets the title and, for a real title, refreshes the
     * line from the file (a file that is not exactly 8412 bytes, or a line of it that is no finite number,
     * gives the neutral line; a file that cannot be opened changes nothing more).
     */
    void chooseCalibration(const QString& siteFolder, int item, const QStringList& choices);

    /** \brief Appends a layer with that name and the defaults and selects it; false for an empty name or a
     * full table. */
    bool insert(const QString& name);
    /** \brief Renames the selected layer; false for an empty name or no selection. */
    bool rename(const QString& name);
    /** \brief Removes the selected layer; the selection stays at its position or moves to the last one.
     *
     * False when only the default layer is left, nothing is selected or a
     * record lies on that layer or a later one.
     */
    bool remove(const GlobalDataBlock& data);

    /** \brief Writes the working copy into the project's table; a current layer past the new table moves to
     * its last layer. Takes the record-list lock. */
    void apply(GlobalDataBlock& data) const;

private:
    std::vector<LayerEntry> mEntries;
    int mSelection = -1;
};
