#pragma once

#include "project/LayerTableEditor.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

struct GlobalDataBlock;
struct SharedRuntimeState;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;

/** \brief The layer dialog: edits a working copy of the layer table and saves the project on OK.
 *
 * Thin over `LayerTableEditor`. While recording it closes at once as if
 * cancelled. GUI thread.
 */
class CEditSchichtDlg : public QDialog
{
    Q_OBJECT
public:
    /** \brief What the dialog needs of other parts; each has a working default. */
    struct Hooks
    {
        //! The text input dialog: title, start text; nullopt when cancelled. Default: CTextEingabeDlg.
        std::function<std::optional<QString>(const QString& title, const QString& text)> askText;
        //! Shows a message. Default: a message box.
        std::function<void(const QString& text)> showMessage;
        //! Saves the project after OK. Default: `SaveProject` of the data block.
        std::function<void(GlobalDataBlock& data)> saveProject;
    };

    CEditSchichtDlg(QWidget* parent, GlobalDataBlock& data, SharedRuntimeState& runtime, Hooks hooks = {});
    //! The program-wide data block and run-time state.
    explicit CEditSchichtDlg(QWidget* parent = nullptr);

    int exec() override;

    void OnSelchangeLayerList();
    void OnChangeField();
    void OnReleasedSlider();
    void OnSelchangeCalibration();
    void OnInsert();
    void OnRename();
    void OnDelete();
    void OnOkButton();
    void OnCancelButton();
    /** \brief Copies every field of one entry into another. */
    static void CopyLayerEntry(const LayerEntry& from, LayerEntry& to) { to = from; }

    const LayerTableEditor& editor() const { return mEditor; }

    QListWidget* layerList() const { return mList; }
    QLineEdit* soilEdit() const { return mSoil; }
    QLineEdit* thicknessEdit() const { return mThickness; }
    QLineEdit* degreeEdit() const { return mDegree; }
    QPlainTextEdit* commentEdit() const { return mComment; }
    QSlider* resistanceSlider() const { return mSlider; }
    QComboBox* calibrationCombo() const { return mCalibration; }
    QGroupBox* calibrationGroup() const { return mCalibrationGroup; }
    QGroupBox* resistanceGroup() const { return mResistanceGroup; }
    QPushButton* insertButton() const { return mInsert; }
    QPushButton* renameButton() const { return mRename; }
    QPushButton* deleteButton() const { return mDelete; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

private:
    void build();
    void applyTexts();
    void fillList(int select);
    bool transferFields();

    GlobalDataBlock& mData;
    SharedRuntimeState& mRuntime;
    Hooks mHooks;
    LayerTableEditor mEditor;
    bool mRefreshing = false;
    QStringList mChoices;

    QListWidget* mList = nullptr;
    QLabel* mSoilLabel = nullptr;
    QLineEdit* mSoil = nullptr;
    QLabel* mThicknessLabel = nullptr;
    QLineEdit* mThickness = nullptr;
    QLabel* mThicknessUnit = nullptr;
    QGroupBox* mCalibrationGroup = nullptr;
    QLabel* mCalibrationLabel = nullptr;
    QComboBox* mCalibration = nullptr;
    QGroupBox* mResistanceGroup = nullptr;
    QLabel* mResistanceLabel = nullptr;
    QSlider* mSlider = nullptr;
    QLabel* mLow = nullptr;
    QLabel* mMiddle = nullptr;
    QLabel* mHigh = nullptr;
    QLabel* mDegreeLabel = nullptr;
    QLineEdit* mDegree = nullptr;
    QLabel* mDegreeUnit = nullptr;
    QLabel* mCommentLabel = nullptr;
    QPlainTextEdit* mComment = nullptr;
    QPushButton* mInsert = nullptr;
    QPushButton* mRename = nullptr;
    QPushButton* mDelete = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
    QGroupBox* mCoupling = nullptr;
    std::array<QLabel*, 3> mCouplingLabels{};
};
