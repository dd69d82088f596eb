#pragma once

#include "app/dialogs/DorvDialog.h"
#include "project/BasicSettings.h"

#include <array>

class CDorvView;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

/** \brief The basic settings dialog: project type, comment, the storage conditions, halving of passes, the
 * local-time conversion and, in the expert mode, the IC tile size and the jump and Marshall switches.
 *
 * OK stores the fields in the project, saves the project file (refused and
 * reported while the section is being recorded; the change then stays in
 * memory), writes the job site's settings files and reads them back. When
 * a settings file cannot be written, nothing is read back (it would undo
 * the change) and the user is told. The values of hidden controls are
 * stored too. Cancel changes nothing. GUI thread.
 */
class CGrundEinstellungenDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CGrundEinstellungenDlg(QWidget* parent = nullptr);

    CDorvView* View = nullptr; //!< saves and reloads the project and its settings; not owned

    /** \brief Radio buttons 1564, 1565, 1566: local-time mode 0, 1 or 2; the hours edit only for 2. */
    void OnLocalTimeNone() { setLocalTimeMode(0); }
    void OnLocalTimeOs() { setLocalTimeMode(1); }
    void OnLocalTimeUser() { setLocalTimeMode(2); }

    void accept() override;

    QRadioButton* earthworkRadio() const { return mEarthwork; }
    QRadioButton* asphaltRadio() const { return mAsphalt; }
    QPlainTextEdit* commentEdit() const { return mComment; }
    QLineEdit* pathDifferenceEdit() const { return mPathDifference; }
    QLineEdit* tileSizeEdit() const { return mTileSize; }
    QLineEdit* hoursEdit() const { return mHours; }
    QLabel* pathUnitLabel() const { return mPathUnit; }
    QRadioButton* localTimeRadio(int mode) const { return mLocalTime[static_cast<std::size_t>(mode)]; }
    QCheckBox* vibrationCheck() const { return mVibration; }
    QCheckBox* halveCheck() const { return mHalve; }
    QCheckBox* icVibrationCheck() const { return mIcVibration; }
    QCheckBox* jumpColourCheck() const { return mJumpColour; }
    QCheckBox* marshallCheck() const { return mMarshall; }
    QGroupBox* icGroup() const { return mIcGroup; }
    QGroupBox* jumpGroup() const { return mJumpGroup; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    void build();
    void setLocalTimeMode(int mode);

    BasicSettingsFields mFields;
    QGroupBox* mTypeGroup = nullptr;
    QRadioButton* mEarthwork = nullptr;
    QRadioButton* mAsphalt = nullptr;
    QLabel* mCommentLabel = nullptr;
    QPlainTextEdit* mComment = nullptr;
    QGroupBox* mStorageGroup = nullptr;
    QLabel* mPathLabel = nullptr;
    QLineEdit* mPathDifference = nullptr;
    QLabel* mPathUnit = nullptr;
    QCheckBox* mVibration = nullptr;
    QGroupBox* mPassGroup = nullptr;
    QCheckBox* mHalve = nullptr;
    QGroupBox* mLocalTimeGroup = nullptr;
    std::array<QRadioButton*, 3> mLocalTime{};
    QButtonGroup* mLocalTimeButtons = nullptr;
    QLineEdit* mHours = nullptr;
    QGroupBox* mIcGroup = nullptr;
    QLabel* mTileLabel = nullptr;
    QLineEdit* mTileSize = nullptr;
    QLabel* mTileUnit = nullptr;
    QCheckBox* mIcVibration = nullptr;
    QGroupBox* mJumpGroup = nullptr;
    QCheckBox* mJumpColour = nullptr;
    QCheckBox* mMarshall = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
