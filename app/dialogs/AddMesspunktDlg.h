#pragma once

#include "app/dialogs/DorvDialog.h"
#include "core/MeasuringPoint.h"
#include "core/MyListForData.h"

#include <array>
#include <vector>

class CDorvView;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

/** \brief Enters one measuring point by hand: name, kind, position as latitude and longitude or in the
 * project's coordinates, and the roller's values, found among the recorded passes, typed, or pasted from a
 * clipboard line.
 *
 * The caller sets the view and runs it; after OK it takes `m_point`. A
 * position changes only through a successful transformation or a paste.
 * Numbers are read by their leading number, a comma read as a decimal
 * point. GUI thread.
 */
class CAddMesspunktDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CAddMesspunktDlg(QWidget* parent = nullptr);

    CDorvView* m_view = nullptr;
    MeasuringPoint m_point;

    void OnChangeLatLon();
    void OnChangeProjectCoords();
    void OnAutomatisch();
    void OnManuell();
    void FillFromRecord();
    void OnPasteFromClipboard();
    void accept() override;

    QLineEdit* edit(int id) const;
    QComboBox* layerList() const { return mLayer; }
    QComboBox* directionList() const { return mDirection; }
    QRadioButton* calibrationRadio() const { return mCalibration; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* pasteButton() const { return mPaste; }
    //! The twelve controls of the measured values, enabled by "Manuell".
    bool measurementControlsEnabled() const;

protected:
    void OnInitDialog() override;

private:
    void enableMeasurement(bool on);
    void showTime();
    void takeTime();
    void fillLayersOfTable(int selectLayer);
    void takeTyped(QLineEdit* edit, int rollerValue, double factor);

    QLineEdit* mName = nullptr;
    QRadioButton* mCalibration = nullptr;
    QRadioButton* mInformation = nullptr;
    QLineEdit* mLat = nullptr;
    QLineEdit* mLon = nullptr;
    QLineEdit* mNorth = nullptr;
    QLineEdit* mEast = nullptr;
    QComboBox* mLayer = nullptr;
    QComboBox* mType = nullptr;
    QComboBox* mDrum = nullptr;
    QLineEdit* mAltitude = nullptr;
    QDateEdit* mDate = nullptr;
    QTimeEdit* mTime = nullptr;
    QLineEdit* mZsw = nullptr;
    QLineEdit* mRmv = nullptr;
    QLineEdit* mSpeed = nullptr;
    QComboBox* mDirection = nullptr;
    QLineEdit* mAmplitude = nullptr;
    QLineEdit* mFrequency = nullptr;
    QPushButton* mPaste = nullptr;
    QPushButton* mOk = nullptr;
    std::vector<POSITION> mFound;
    int mBusy = 0;
};
