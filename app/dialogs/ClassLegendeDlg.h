#pragma once

#include "app/dialogs/LegendeDlgBase.h"

#include <array>
#include <cstdint>

/** \brief A legend dialog that edits only the colours of classes 1 to 17 (passes, section chart).
 *
 * The caller fills both arrays from the palette and takes them back after
 * OK; class 0 is carried through unchanged (applying a preset never touches
 * it). Saving a preset writes classes 1 to 17 from the colour boxes and
 * entries 0, 18 and 19 from the preset being previewed. GUI thread.
 */
class CClassLegendeDlg : public CLegendeDlgBase
{
    Q_OBJECT
public:
    explicit CClassLegendeDlg(QWidget* parent = nullptr);

    std::array<uint32_t, 18> RowBackColors{};
    std::array<uint32_t, 18> RowTextColors{};

    /** \brief Class k: the colour pair dialog on its colours, then the rows again. */
    void ChooseColour(int k);
    void SetPalette() override;
    void SavePalette() override;

    CColorLabel* colourBox(int k) const { return mBoxes[static_cast<std::size_t>(k)]; }

protected:
    /** \brief Makes the colour box of class k (a subclass places it). */
    CColorLabel* makeClassBox(int k);
    /** \brief Gives every colour box its class's colours. */
    void refreshRows();

    int mFirstEditable = 1; //!< the first class whose box takes clicks
    std::array<CColorLabel*, 18> mBoxes{};
};
