#pragma once

#include "analysis/CalibrationSession.h"

#include <QDialog>

#include <functional>
#include <memory>

class CAchse;
class CMyCheckListBox;
class CMyComboBox;
class CMyEdit;
class CPaintedArea;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
struct GlobalDataBlock;

/** \brief The calibration dialog: per layer and end value the line through the calibration points, typed or
 * computed, the calibration's conditions, comment and name; OK writes the calibration files, copies the
 * lines into the layers and saves the project. GUI thread.
 *
 * Thin over `CalibrationSession`. Without an end value to calibrate (none of
 * source ZSW outside the expert mode) or without a layer besides the
 * default one it closes at once as cancelled.
 */
class CKalibrierungDlg : public QDialog
{
    Q_OBJECT
public:
    /** \brief What the dialog needs of other parts; each has a working default. */
    struct Hooks
    {
        //! A Yes/No question with the dialog's caption, No the default; true for Yes. Default: a message box.
        std::function<bool(const QString& text)> ask;
        //! A message with the application's caption. Default: a message box.
        std::function<void(const QString& text)> tell;
        //! Writes the project file. Default: `SaveProject`.
        std::function<void(GlobalDataBlock&)> saveProject;
    };

    CKalibrierungDlg(GlobalDataBlock& data, bool expertMode, QWidget* parent = nullptr, Hooks hooks = {});
    ~CKalibrierungDlg() override;

    int exec() override;
    /** \brief Cancel, Escape and the window's close: the dialog ends without a word about the fields. */
    void reject() override;

    void OnSelectLayer();
    void OnSelectMethod();
    void OnSelectPoint();
    void ComputeCalibrationLine();
    void SaveCalibration();

    const CalibrationSession& session() const { return *mSession; }
    QComboBox* layerCombo() const { return mLayer; }
    QComboBox* methodCombo() const { return mMethod; }
    CMyCheckListBox* pointList() const { return mList; }
    QLineEdit* slopeEdit() const { return mSlope; }
    QLineEdit* offsetEdit() const { return mOffset; }
    QLineEdit* correlationEdit() const { return mCorrelation; }
    QLabel* stateText() const { return mState; }
    QPushButton* computeButton() const { return mCompute; }
    CMyEdit* speedEdit() const { return mSpeed; }
    CMyEdit* amplitudeEdit() const { return mAmplitude; }
    CMyEdit* frequencyEdit() const { return mFrequency; }
    QLineEdit* speedToleranceEdit() const { return mSpeedTolerance; }
    QLineEdit* amplitudeToleranceEdit() const { return mAmplitudeTolerance; }
    QLineEdit* frequencyToleranceEdit() const { return mFrequencyTolerance; }
    CMyComboBox* directionCombo() const { return mDirection; }
    QPlainTextEdit* commentEdit() const { return mComment; }
    QLineEdit* prefixEdit() const { return mPrefix; }
    QLineEdit* suffixEdit() const { return mSuffix; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }
    CPaintedArea* chart() const { return mChart; }
    CAchse* valueAxis() const { return mValueAxis; }
    CAchse* zswAxis() const { return mZswAxis; }
    QDateEdit* dateEdit() const { return mDate; }
    QTimeEdit* timeEdit() const { return mTime; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void applyTexts();
    void showLayer();
    void refresh();
    void showState();
    void fillPoints();
    void placeColumns();
    void scaleChart();
    void drawChart();
    void setCaption();
    void onChangeCondition(QLineEdit* edit, void (CalibrationSession::*store)(double));
    void onChangeLine();

    GlobalDataBlock& mData;
    bool mExpert = false;
    Hooks mHooks;
    std::unique_ptr<CalibrationSession> mSession;
    CalibrationChartScale mScale;
    bool mRefreshing = false;
    bool mCancelling = false; //!< reject() runs: a field left as the dialog closes is dropped with it

    QComboBox* mLayer = nullptr;
    QComboBox* mMethod = nullptr;
    CMyCheckListBox* mList = nullptr;
    QWidget* mHeaderRow = nullptr;
    QLabel* mActiveHeader = nullptr;
    QLabel* mNameHeader = nullptr;
    QLabel* mZswHeader = nullptr;
    QLabel* mUnitHeader = nullptr;
    QGroupBox* mLineGroup = nullptr;
    QLabel* mValueName = nullptr;
    QLineEdit* mSlope = nullptr;
    QLineEdit* mOffset = nullptr;
    QLabel* mValueUnit = nullptr;
    CPaintedArea* mChart = nullptr;
    CAchse* mValueAxis = nullptr;
    CAchse* mZswAxis = nullptr;
    QLabel* mState = nullptr;
    QDateEdit* mDate = nullptr;
    QTimeEdit* mTime = nullptr;
    QLabel* mCorrelationLabel = nullptr;
    QLineEdit* mCorrelation = nullptr;
    QPushButton* mCompute = nullptr;
    QGroupBox* mConditions = nullptr;
    CMyEdit* mSpeed = nullptr;
    CMyEdit* mAmplitude = nullptr;
    CMyEdit* mFrequency = nullptr;
    QLabel* mSpeedLabel = nullptr;
    QLabel* mAmplitudeLabel = nullptr;
    QLabel* mFrequencyLabel = nullptr;
    QLabel* mSpeedUnit = nullptr;
    QLabel* mAmplitudeUnit = nullptr;
    QLabel* mFrequencyUnit = nullptr;
    QLineEdit* mSpeedTolerance = nullptr;
    QLineEdit* mAmplitudeTolerance = nullptr;
    QLineEdit* mFrequencyTolerance = nullptr;
    std::array<QLabel*, 3> mPlusMinus{};
    CMyComboBox* mDirection = nullptr;
    QLabel* mDirectionLabel = nullptr;
    QLabel* mCommentLabel = nullptr;
    QPlainTextEdit* mComment = nullptr;
    QLineEdit* mPrefix = nullptr;
    QLineEdit* mSuffix = nullptr;
    QLabel* mNameLabel = nullptr;
    QLabel* mLayerLabel = nullptr;
    QLabel* mMethodLabel = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
