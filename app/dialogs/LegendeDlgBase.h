#pragma once

#include "app/dialogs/DorvDialog.h"
#include "core/LegendPalette.h"

#include <cstdint>
#include <initializer_list>
#include <initializer_list>

class CColorLabel;
class CPalettePresetPanel;
class QGridLayout;
class QLabel;
class QGridLayout;
class QLabel;
class QPushButton;

/** \brief What the three legend dialogs share: the preset panel, the save/OK/Cancel row and the colour
 * boxes that open the colour pair dialog.
 *
 * A subclass builds its rows, calls `arrange` and implements what
 * "apply preset" copies and which colours "save preset" writes. Colour
 * boxes react only while the menu and toolbars are shown. GUI thread.
 */
class CLegendeDlgBase : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CLegendeDlgBase(QWidget* parent = nullptr);

    /** \brief Button 1561: copies the previewed preset into the colours being edited. */
    virtual void SetPalette() = 0;
    /** \brief Button 1562: writes the colours being edited (as the dialog chooses them) as a preset file. */
    virtual void SavePalette() = 0;

    CPalettePresetPanel* presets() const { return mPresets; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    /** \brief An empty grid for the colour rows, with the dialogs' spacing. */
    static QGridLayout* makeRowGrid();
    /** \brief A column head in the grid's first line. */
    QLabel* addHead(QGridLayout* rows, int column);
    /** \brief Lays the dialog out: on the left `aboveThePresets` and the preset panel, on the right the rows,
     * along the bottom the save button, a stretch, OK and Cancel.
     */
    void arrange(std::initializer_list<QWidget*> aboveThePresets, QGridLayout* rows);
    /** \brief OK and Cancel get the texts of entries `okEntry` and `cancelEntry`, the preset panel its own.
     */
    void applyBottomTexts(int okEntry, int cancelEntry);
    /** \brief A colour box: a coloured label that reports clicks. */
    CColorLabel* makeColourBox(const QString& name);
    /** \brief True while colour boxes may open the colour pair dialog (menu and toolbars shown). */
    static bool coloursEditable();
    /** \brief Runs the colour pair dialog for a pair; true and the new pair after OK. */
    bool choosePair(uint32_t& back, uint32_t& text);
    static void paintBox(CColorLabel* box, uint32_t back, uint32_t text);

    CPalettePresetPanel* mPresets = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
