#pragma once

#include "core/LegendPalette.h"

#include <QGroupBox>

#include <array>

class CColorLabel;
class QListWidget;
class QPushButton;

/** \brief The preset panel of the legend dialogs: the palette files of the dictionary folder, a preview of
 * the selected one, and the buttons to apply it and to save the colours being edited as a new one.
 *
 * The dialog that holds the panel decides what "apply" copies and which
 * colours "save" writes; it connects `setButton()` and `saveButton()` and
 * places the save button in its own bottom row. The save button shows only in
 * the expert mode. GUI thread.
 */
class CPalettePresetPanel : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int PreviewCount = 20;

    explicit CPalettePresetPanel(QWidget* parent = nullptr);

    /** \brief Texts from the current table, the save button by the expert mode. */
    void applyTexts();
    /** \brief Fills the list with the readable palettes, selects the first and previews it. */
    void fill();
    /** \brief Previews the selected palette; "apply" is enabled only while a preview could be read. */
    void preview();
    /** \brief Shows or hides preview boxes 18 (unknown-value colour) and 19 (jump colour). */
    void showExtraPreviews(bool unknownColour, bool jumpColour);
    /** \brief The background and text colour of preview box k (0x00BBGGRR). */
    PaletteColourPair previewColours(int k) const;

    /** \brief Asks for a file name (extension "plt", starting in the dictionary folder), writes the colours
     * there and fills the list again. A cancelled dialog or a file that cannot be written writes nothing.
     */
    void savePalette(const PaletteColours& colours);

    QListWidget* list() const { return mList; }
    CColorLabel* previewBox(int k) const { return mPreview[static_cast<std::size_t>(k)]; }
    QPushButton* setButton() const { return mSet; }
    QPushButton* saveButton() const { return mSave; }

private:
    QListWidget* mList = nullptr;
    std::array<CColorLabel*, PreviewCount> mPreview{};
    QPushButton* mSet = nullptr;
    QPushButton* mSave = nullptr;
};
