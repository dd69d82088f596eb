#pragma once

#include "app/dialogs/DorvDialog.h"
#include "core/KSN.h"
#include "planning/CoordSystemList.h"

#include <memory>

class CoordSystemSelection;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

/** \brief The coordinate-system dialog: continent, country or group, system and datum from the list file.
 *
 * Edits the persistent part of a `KSN` block: the caller sets `Block`, runs
 * the dialog and after OK reads the four indices, both numbers, the
 * decimals, the offsets and the factors back from it; Cancel leaves it as it
 * was. The list of the current language is read at every opening (a faulty
 * one is repaired and said so). The chosen system's area, notation and
 * default datum are shown; the default datum is proposed after every change
 * above the datum level until the user picks a datum. The factors and the
 * unit factor button "?!" are shown in the expert mode only. GUI thread,
 * modal.
 */
class CGeoDllErweitertDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CGeoDllErweitertDlg(QWidget* parent = nullptr);
    ~CGeoDllErweitertDlg() override;

    KSN Block;                //!< in: the block to edit; out after OK: the chosen system
    KsnGeoArea Area;          //!< out after OK: the chosen system's area when its text reads
    bool ShowFactors = false; //!< the factors and "?!" are shown (the expert mode); set before the show

    void accept() override;

    QComboBox* continents() const { return mCombos[0]; }
    QComboBox* countries() const { return mCombos[1]; }
    QComboBox* systems() const { return mCombos[2]; }
    QComboBox* datums() const { return mCombos[3]; }
    QLineEdit* edit(int id) const;
    QPushButton* unitFactorButton() const { return mUnitFactors; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

    /** \brief Button "?!": the unit factor dialog; its factor goes into both factors. */
    void OnUnitFactors();

protected:
    void OnInitDialog() override;

private:
    void fillCombos();
    void showDetails();
    bool takeEdits(KSN& into);
    void showEdits(const KSN& from);

    CoordSystemList mList;
    std::unique_ptr<CoordSystemSelection> mSelection;
    bool mFilling = false;
    QComboBox* mCombos[4] = {};
    QLabel* mLabels[4] = {};
    QLineEdit* mArea = nullptr;
    QLineEdit* mNotation = nullptr;
    QLineEdit* mDefaultDatum = nullptr;
    QLineEdit* mOffsetEast = nullptr;
    QLineEdit* mOffsetNorth = nullptr;
    QLineEdit* mDecimals = nullptr;
    QLineEdit* mFactorEast = nullptr;
    QLineEdit* mFactorNorth = nullptr;
    QLabel* mAreaLabel = nullptr;
    QLabel* mNotationLabel = nullptr;
    QLabel* mDefaultDatumLabel = nullptr;
    QLabel* mOffsetEastLabel = nullptr;
    QLabel* mOffsetNorthLabel = nullptr;
    QLabel* mDecimalsLabel = nullptr;
    QLabel* mFactorEastLabel = nullptr;
    QLabel* mFactorNorthLabel = nullptr;
    QPushButton* mUnitFactors = nullptr;
    QPushButton* mLanguage = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
