/*
 * Keeps a back and a text colour per class in two arrays and mirrors them in colour boxes that
 * subclasses create through makeClassBox(). Clicking a box or applying a preset changes the arrays
 * first and then repaints the boxes, whereas saving a preset reads the boxes.
 */
#include "app/dialogs/ClassLegendeDlg.h"

#include "app/controls/ColorLabel.h"
#include "app/dialogs/PalettePresetPanel.h"

CClassLegendeDlg::CClassLegendeDlg(QWidget* parent) : CLegendeDlgBase(parent) {}

CColorLabel* CClassLegendeDlg::makeClassBox(int k)
{
    CColorLabel* box = makeColourBox(QStringLiteral("colour%1").arg(k));
    // Indexing is unchecked, so k must lie within 0 to 17. Classes without a box stay null, and
    // the other methods test for that.
    mBoxes[static_cast<std::size_t>(k)] = box;
    connect(box, &CColorLabel::clicked, this, [this, k] { ChooseColour(k); });
    return box;
}

void CClassLegendeDlg::refreshRows()
{
    for (std::size_t k = 0; k < mBoxes.size(); ++k)
        if (mBoxes[k])
            paintBox(mBoxes[k], RowBackColors[k], RowTextColors[k]);
}

void CClassLegendeDlg::ChooseColour(int k)
{
    // The range is tested before the array access, so an index of 18 or more never reaches mBoxes.
    if (k < mFirstEditable || k >= 18 || !mBoxes[static_cast<std::size_t>(k)] || !coloursEditable())
        return;
    if (choosePair(RowBackColors[static_cast<std::size_t>(k)], RowTextColors[static_cast<std::size_t>(k)]))
        refreshRows();
}

void CClassLegendeDlg::SetPalette()
{
    for (int k = 1; k < 18; ++k) {
        const PaletteColourPair pair = mPresets->previewColours(k);
        RowBackColors[static_cast<std::size_t>(k)] = pair.Back;
        RowTextColors[static_cast<std::size_t>(k)] = pair.Text;
    }
    refreshRows();
}

void CClassLegendeDlg::SavePalette()
{
    PaletteColours colours{};
    for (int k = 0; k < CPalettePresetPanel::PreviewCount; ++k) {
        // A class from 1 to 17 whose box was never made also falls back to the previewed preset.
        const CColorLabel* box = k >= 1 && k < 18 ? mBoxes[static_cast<std::size_t>(k)] : nullptr;
        colours[static_cast<std::size_t>(k)] =
            box ? PaletteColourPair{box->GetBackgroundColor(), box->GetTextColor()}
                : mPresets->previewColours(k);
    }
    mPresets->savePalette(colours);
}
