#pragma once

#include "app/dialogs/DorvDialog.h"
#include "core/LegendPalette.h"

#include <cstdint>

class CColorLabel;
class CPalettePresetPanel;
class QBoxLayout;
class QPushButton;

/** \brief What the three legend dialogs share: the preset panel, the save/OK/Cancel row and the colour
 * boxes that open the colour pair dialog.
 *
 * A subclass builds its rows, calls `buildBottomRow` and implements what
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
    /** \brief The save button, a stretch, OK and Cancel, with texts of entries `okEntry` and `cancelEntry`.
     */
    QBoxLayout* buildBottomRow();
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
