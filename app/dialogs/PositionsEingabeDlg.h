#pragma once

#include "app/dialogs/DorvDialog.h"
#include "core/MeasuringPoint.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CColorLabel;
class CDorvView;
class CMyCheckListBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

/** \brief The measuring-point editor: the project's points in a list, the selected point's details, and
 * insert, rename, delete, import, export, copy and (expert mode) the conversion of a position list.
 *
 * Works on a copy of the project's points; only OK writes the copy back
 * (then the caller saves the project and redraws the windows). Cancel,
 * Escape and the close box discard every change. Edits take effect as they
 * are typed, and Enter never ends the dialog, so no typed value is lost.
 * GUI thread.
 */
class CPositionsEingabeDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CPositionsEingabeDlg(CDorvView* view, QWidget* parent = nullptr);

    //! True when the dialog cancelled itself while opening (no end value to show a reference value of).
    bool selfCancelled() const { return mSelfCancelled; }

    void OnSelectPoint();
    void OnDelete();
    void OnRename();
    void OnInsert();
    void OnExport();
    void OnImport();
    void OnExportPositionsFromFile();
    void OnCopyToClipboard();
    void OnColour();
    void OnButtonOk();
    void accept() override;

    const QList<MeasuringPoint>& localPoints() const { return mLocal; }
    int selected() const { return mSelected; }
    CMyCheckListBox* pointList() const { return mList; }
    QPushButton* button(int id) const;
    QLineEdit* edit(int id) const;
    QRadioButton* radio(int id) const;
    QComboBox* methodList() const { return mMethod; }
    QPlainTextEdit* commentEdit() const { return mComment; }
    CColorLabel* colourSample() const { return mSample; }
    /** \brief The three texts of a list row. */
    QStringList rowTexts(int row) const;

    /** \brief The pass history text of a point (the text report's body). */
    QString PassHistoryText(const MeasuringPoint& point) const;

protected:
    void OnInitDialog() override;

private:
    void build();
    void FillPointList();
    void FormatPointRow(int index, bool add);
    void ShowPointDetails();
    void ShowReferenceValue();
    void OnChangePosition();
    void setDisplayMode(int mode, QRadioButton* own);
    void setKind(int kind);
    void setAlignment(int alignment);
    MeasuringPoint* current();
    void showMessageEnded();

    CDorvView* mView = nullptr;
    QList<MeasuringPoint> mLocal;
    int mSelected = -1;
    std::vector<int> mMethodMap;
    bool mFilling = false;
    bool mSelfCancelled = false;

    CMyCheckListBox* mList = nullptr;
    std::array<QLabel*, 3> mHeaders{};
    QLabel* mLayerName = nullptr;
    QLabel* mPointName = nullptr;
    QRadioButton* mInfo = nullptr;
    QRadioButton* mCalibration = nullptr;
    QLineEdit* mNorth = nullptr;
    QLineEdit* mEast = nullptr;
    QLineEdit* mAltitude = nullptr;
    QGroupBox* mReferenceBox = nullptr;
    QComboBox* mMethod = nullptr;
    QLineEdit* mReference = nullptr;
    QLabel* mUnit = nullptr;
    std::array<QRadioButton*, 4> mAlign{}; //!< right, left, top, bottom (alignment 0 to 3)
    QRadioButton* mHide = nullptr;
    QRadioButton* mThisLayer = nullptr;
    QRadioButton* mAllLayers = nullptr;
    CColorLabel* mSample = nullptr;
    QLineEdit* mType = nullptr;
    QLineEdit* mChassis = nullptr;
    std::array<QLineEdit*, 6> mValues{}; //!< ZSW, RMV, speed, direction, amplitude, frequency
    QDateEdit* mDate = nullptr;
    QTimeEdit* mTime = nullptr;
    QPlainTextEdit* mComment = nullptr;
    QPushButton* mInsert = nullptr;
    QPushButton* mRename = nullptr;
    QPushButton* mDelete = nullptr;
    QPushButton* mConvert = nullptr;
    QPushButton* mImport = nullptr;
    QPushButton* mExport = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
