#pragma once

#include "app/dialogs/LegendeDlgBase.h"

#include <QString>

#include <array>
#include <cstdint>

class CMyEdit;
class QGroupBox;
class QLabel;

/** \brief The value legend dialog: the range of a value window's legend, its 18 classes with their colour
 * pairs, the unknown-value and jump colours, and the presets.
 *
 * The caller sets `WindowType`, `CaptionText`, the range and rows 0 to 17 of
 * both colour arrays, runs it and after OK takes the range and rows 0 to 17
 * back. OK itself stores the unknown-value colour and the jump colour of the
 * open project. The range is typed (a text that is no number turns its edit
 * red; OK then shows the number message) or scaled to the project's data.
 * GUI thread.
 */
class ZswLegendeDlg : public CLegendeDlgBase
{
    Q_OBJECT
public:
    static constexpr int RowCount = 20; //!< classes 0 to 17, the unknown-value and the jump colour

    explicit ZswLegendeDlg(QWidget* parent = nullptr);

    int32_t WindowType = 1;
    std::array<uint32_t, RowCount> RowBackColors{};
    std::array<uint32_t, RowCount> RowTextColors{};
    QString CaptionText;
    double MaxValue = 0.0;
    double MinValue = 0.0;

    /** \brief Class k (0 to 17): the colour pair dialog on the row's colours, then the rows again. */
    void ChooseColour(int k);
    /** \brief Rows 18 and 19: the colour pair dialog on that box's own colours. */
    void ChooseExtraColour(int row);
    /** \brief Button 1560: the range that covers the project's records. */
    void ScaleLegendToData();
    /** \brief Takes both edits and shows the rows' ranges and colours; false when an edit is no number. */
    bool RefreshLegend();
    void SetPalette() override;
    void SavePalette() override;
    void accept() override;

    CMyEdit* minEdit() const { return mMinEdit; }
    CMyEdit* maxEdit() const { return mMaxEdit; }
    QPushButton* scaleButton() const { return mScale; }
    QGroupBox* scaleGroup() const { return mScaleGroup; }
    CColorLabel* colourBox(int row) const { return mBoxes[static_cast<std::size_t>(row)]; }
    QLabel* rangeText(int row) const { return mRanges[static_cast<std::size_t>(row)]; }
    QLabel* extraLabel(int row) const { return mExtraLabels[static_cast<std::size_t>(row - 18)]; }

protected:
    void OnInitDialog() override;

private:
    void build();
    void takeEdit(CMyEdit* edit, double& value);
    //! takeNumber for a limit of the palette: a number beyond single precision is refused the same way.
    bool takeLimit(CMyEdit* edit, double& value);
    void normaliseEdit(CMyEdit* edit);
    void showRows();

    CMyEdit* mMinEdit = nullptr;
    CMyEdit* mMaxEdit = nullptr;
    QGroupBox* mMinGroup = nullptr;
    QGroupBox* mMaxGroup = nullptr;
    QGroupBox* mScaleGroup = nullptr;
    QPushButton* mScale = nullptr;
    std::array<QLabel*, 6> mHeads{};
    std::array<QLabel*, 18> mRanges{};
    std::array<CColorLabel*, RowCount> mBoxes{};
    std::array<QLabel*, 2> mExtraLabels{};
};
