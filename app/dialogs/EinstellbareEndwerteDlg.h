#pragma once

#include "core/AlternativeValue.h"

#include <QDialog>

#include <array>
#include <functional>

struct GlobalDataBlock;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

/** \brief The end-values dialog: edits a local copy of the ten end values; OK writes them into the project
 * and saves it.
 *
 * Every change of a control stores the shown end value at once; a number
 * edit that does not hold a number shows the framework's prompt and stores
 * nothing. GUI thread.
 */
class CEinstellbareEndwerteDlg : public QDialog
{
    Q_OBJECT
public:
    /** \brief What the dialog needs of other parts; each has a working default. */
    struct Hooks
    {
        //! Shows a message. Default: a message box.
        std::function<void(const QString& text)> showMessage;
        //! Saves the project after OK. Default: `SaveProject` of the data block.
        std::function<void(GlobalDataBlock& data)> saveProject;
    };

    CEinstellbareEndwerteDlg(QWidget* parent, GlobalDataBlock& data, Hooks hooks = {});
    //! The program-wide data block.
    explicit CEinstellbareEndwerteDlg(QWidget* parent = nullptr);

    /** \brief Shows end value n (0 to 9) and stores it back at once. */
    void OnSelectEndValue();
    /** \brief Stores the controls into the shown end value; false when a number edit holds no number. */
    bool StoreEndValue();
    /** \brief The picker's time of day in seconds, at least 1; the picker is set back to it. */
    int DurationSeconds();
    void OnOK();

    const std::array<AlternativeValue, 10>& localValues() const { return mLocal; }

    QComboBox* indexCombo() const { return mIndex; }
    QComboBox* sourceCombo() const { return mSource; }
    QLineEdit* nameEdit() const { return mName; }
    QLineEdit* unitEdit() const { return mUnit; }
    QCheckBox* asphaltCheck() const { return mAsphalt; }
    QCheckBox* earthworksCheck() const { return mEarthworks; }
    QCheckBox* prognosisCheck() const { return mPrognosis; }
    QLineEdit* approachEdit() const { return mApproach; }
    QLineEdit* fromEdit() const { return mFrom; }
    QLineEdit* toEdit() const { return mTo; }
    QTimeEdit* durationEdit() const { return mDuration; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

private:
    void build();
    void applyTexts();
    void onControlChanged();

    GlobalDataBlock& mData;
    Hooks mHooks;
    std::array<AlternativeValue, 10> mLocal;
    bool mShowing = false;

    QLabel* mIndexLabel = nullptr;
    QComboBox* mIndex = nullptr;
    QLabel* mSourceLabel = nullptr;
    QComboBox* mSource = nullptr;
    QLabel* mNameLabel = nullptr;
    QLineEdit* mName = nullptr;
    QLabel* mUnitLabel = nullptr;
    QLineEdit* mUnit = nullptr;
    QCheckBox* mAsphalt = nullptr;
    QCheckBox* mEarthworks = nullptr;
    QGroupBox* mGroup = nullptr;
    QCheckBox* mPrognosis = nullptr;
    QLabel* mApproachLabel = nullptr;
    QLineEdit* mApproach = nullptr;
    QLabel* mFromLabel = nullptr;
    QLineEdit* mFrom = nullptr;
    QLabel* mToLabel = nullptr;
    QLineEdit* mTo = nullptr;
    QLabel* mDurationLabel = nullptr;
    QTimeEdit* mDuration = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
