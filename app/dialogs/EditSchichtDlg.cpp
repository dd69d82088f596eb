/*
 * Edits the project's layers: a list on the left, the selected layer's fields on the right.
 * mEditor holds the layers and the selection; OnSelchangeLayerList copies the selected layer into
 * the controls, and transferFields copies them back whenever the user changes one. While the code
 * itself fills controls, mRefreshing is true and the handlers that would react to it do nothing.
 * The data block receives the result on OK, through apply and then saveProject; Cancel calls
 * neither.
 */
#include "app/dialogs/EditSchichtDlg.h"

#include "app/PlainTexts.h"
#include "app/dialogs/DorvDialog.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "project/ProjectFile.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int TextCaption = 126;    // [EditSchichtDlg]; 127 to 146 follow in control order
constexpr int TextRenameTitle = 75; // [Begriffe] SCHICHTNAME_1
constexpr int TextInsertTitle = 76; // [Begriffe] SCHICHTNAME_2
//! The framework's prompt when an edit does not hold a number.
const QString NotANumber = QStringLiteral("Geben Sie bitte eine Zahl ein.");

QString text(int entry)
{
    return appTexts().current(entry);
}

} // namespace

CEditSchichtDlg::CEditSchichtDlg(QWidget* parent, GlobalDataBlock& data, SharedRuntimeState& runtime,
                                 Hooks hooks)
    : QDialog(parent), mData(data), mRuntime(runtime), mHooks(std::move(hooks)), mEditor(data)
{
    // Each hook the caller left empty gets a default, so the handlers below can call all three
    // without testing them.
    if (!mHooks.askText)
        // The program's own prompt, whose buttons carry the dictionary's texts.
        mHooks.askText = [this](const QString& title, const QString& start) {
            return CTextEingabeDlg::Ask(this, title, start);
        };
    if (!mHooks.showMessage)
        mHooks.showMessage = [this](const QString& message) {
            QMessageBox::warning(this, windowTitle(), message);
        };
    if (!mHooks.saveProject)
        mHooks.saveProject = [](GlobalDataBlock& block) { SaveProject(block); };
    // The order matters: applyTexts and fillList use the controls that build creates, and the
    // labels must exist before ShowLabelsAsWritten goes through them.
    build();
    applyTexts();
    fillList(mEditor.selection());
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

CEditSchichtDlg::CEditSchichtDlg(QWidget* parent) : CEditSchichtDlg(parent, globalData(), sharedRuntime()) {}

void CEditSchichtDlg::build()
{
    setObjectName(QStringLiteral("EditSchichtDlg"));
    auto* grid = new QGridLayout(this);

    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("layerList"));
    grid->addWidget(mList, 0, 0, 8, 1);

    auto* fields = new QGridLayout;
    int row = 0;
    mSoilLabel = new QLabel(this);
    mSoil = new QLineEdit(this);
    mSoil->setObjectName(QStringLiteral("soilEdit"));
    fields->addWidget(mSoilLabel, row, 0);
    fields->addWidget(mSoil, row++, 1, 1, 2);
    mThicknessLabel = new QLabel(this);
    mThickness = new QLineEdit(this);
    mThickness->setObjectName(QStringLiteral("thicknessEdit"));
    mThicknessUnit = new QLabel(this);
    fields->addWidget(mThicknessLabel, row, 0);
    fields->addWidget(mThickness, row, 1);
    fields->addWidget(mThicknessUnit, row++, 2);
    grid->addLayout(fields, 0, 1);

    mCalibrationGroup = new QGroupBox(this);
    auto* calibration = new QHBoxLayout(mCalibrationGroup);
    mCalibrationLabel = new QLabel(mCalibrationGroup);
    mCalibration = new QComboBox(mCalibrationGroup);
    mCalibration->setObjectName(QStringLiteral("calibrationCombo"));
    calibration->addWidget(mCalibrationLabel);
    calibration->addWidget(mCalibration, 1);
    grid->addWidget(mCalibrationGroup, 1, 1);

    mResistanceGroup = new QGroupBox(this);
    auto* resistance = new QGridLayout(mResistanceGroup);
    mResistanceLabel = new QLabel(mResistanceGroup);
    mSlider = new QSlider(Qt::Horizontal, mResistanceGroup);
    mSlider->setObjectName(QStringLiteral("resistanceSlider"));
    // QSlider clamps a value set outside this range, so a stored resistance of 120 would show as
    // 100, and the next transferFields would write 100 into the layer.
    mSlider->setRange(0, 100);
    mLow = new QLabel(mResistanceGroup);
    mMiddle = new QLabel(mResistanceGroup);
    mHigh = new QLabel(mResistanceGroup);
    resistance->addWidget(mResistanceLabel, 0, 0, 1, 3);
    resistance->addWidget(mSlider, 1, 0, 1, 3);
    resistance->addWidget(mLow, 2, 0, Qt::AlignLeft);
    resistance->addWidget(mMiddle, 2, 1, Qt::AlignHCenter);
    resistance->addWidget(mHigh, 2, 2, Qt::AlignRight);
    mDegreeLabel = new QLabel(mResistanceGroup);
    mDegree = new QLineEdit(mResistanceGroup);
    mDegree->setObjectName(QStringLiteral("degreeEdit"));
    mDegreeUnit = new QLabel(mResistanceGroup);
    resistance->addWidget(mDegreeLabel, 3, 0);
    resistance->addWidget(mDegree, 3, 1);
    resistance->addWidget(mDegreeUnit, 3, 2);
    grid->addWidget(mResistanceGroup, 2, 1);

    mCommentLabel = new QLabel(this);
    mComment = new QPlainTextEdit(this);
    mComment->setObjectName(QStringLiteral("commentEdit"));
    grid->addWidget(mCommentLabel, 3, 1);
    grid->addWidget(mComment, 4, 1);

    // The coupling to contour lines is never shown; it exists for its texts.
    mCoupling = new QGroupBox(this);
    auto* coupling = new QVBoxLayout(mCoupling);
    // The loop variable is a reference to the pointer, so the new labels land in mCouplingLabels
    // itself, where applyTexts finds them.
    for (auto*& label : mCouplingLabels) {
        label = new QLabel(mCoupling);
        coupling->addWidget(label);
        coupling->addWidget(new QComboBox(mCoupling));
    }
    mCoupling->hide();
    grid->addWidget(mCoupling, 5, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off and no default button set, Enter in one of the edits presses none
        // of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    mInsert = button("insertButton");
    mRename = button("renameButton");
    mDelete = button("deleteButton");
    buttons->addStretch();
    mOk = button("okButton");
    mCancel = button("cancelButton");
    grid->addLayout(buttons, 8, 0, 1, 2);

    // Exactly one of the two groups is shown, depending on the project setting. The hidden one is
    // still in use: transferFields reads the slider and the degree in either case, so
    // OnSelchangeLayerList has to fill them for every layer it shows.
    const bool asphalt = mData.SettingSlots.intAt(ProjectSettings::AsphaltProject) == 1;
    mCalibrationGroup->setVisible(!asphalt);
    mResistanceGroup->setVisible(asphalt);

    // During a refresh fillList sets the selection and loads the fields itself, so the row changes
    // it causes are ignored.
    connect(mList, &QListWidget::currentRowChanged, this, [this](int current) {
        if (mRefreshing)
            return;
        mEditor.select(current);
        OnSelchangeLayerList();
    });
    // textEdited fires for the user's typing but not for setText, so filling these edits does not
    // set off a transfer.
    connect(mSoil, &QLineEdit::textEdited, this, &CEditSchichtDlg::OnChangeField);
    connect(mThickness, &QLineEdit::textEdited, this, &CEditSchichtDlg::OnChangeField);
    connect(mDegree, &QLineEdit::textEdited, this, &CEditSchichtDlg::OnChangeField);
    // The project file keeps a limited number of characters per text: what goes in beyond them is refused
    // where it went in, so the texts shown are the ones stored.
    mSoil->setMaxLength(LayerTableEditor::MaxTextLength());
    // textChanged also fires for setPlainText, hence the test of mRefreshing. The text is
    // shortened before OnChangeField, so the layer gets the limited one; LimitPlainText blocks the
    // edit's signals, so the cut does not call this handler again.
    connect(mComment, &QPlainTextEdit::textChanged, this, [this] {
        if (mRefreshing)
            return;
        LimitPlainText(mComment, LayerTableEditor::MaxTextLength());
        OnChangeField();
    });
    // While the handle is dragged, valueChanged finds the slider down and is skipped; the release
    // then stores the final value once.
    connect(mSlider, &QSlider::sliderReleased, this, &CEditSchichtDlg::OnReleasedSlider);
    // A click on the groove, the keys or the wheel move the slider without a press and release.
    connect(mSlider, &QSlider::valueChanged, this, [this] {
        if (!mRefreshing && !mSlider->isSliderDown())
            OnReleasedSlider();
    });
    // activated fires only for a choice by the user, not for the setCurrentIndex in
    // OnSelchangeLayerList.
    connect(mCalibration, &QComboBox::activated, this, [this](int) { OnSelchangeCalibration(); });
    connect(mInsert, &QPushButton::clicked, this, &CEditSchichtDlg::OnInsert);
    connect(mRename, &QPushButton::clicked, this, &CEditSchichtDlg::OnRename);
    connect(mDelete, &QPushButton::clicked, this, &CEditSchichtDlg::OnDelete);
    connect(mOk, &QPushButton::clicked, this, &CEditSchichtDlg::OnOkButton);
    connect(mCancel, &QPushButton::clicked, this, &CEditSchichtDlg::OnCancelButton);
}

void CEditSchichtDlg::applyTexts()
{
    setWindowTitle(text(TextCaption));
    QLabel* labels[] = {mSoilLabel, mThicknessLabel, mThicknessUnit, mCalibrationLabel, mResistanceLabel,
                        mLow,       mMiddle,         mHigh,          mDegreeLabel};
    // The texts are dealt out by counting, so the order of the controls here must match the
    // dictionary: the soil label gets 127, the degree label 135, the three buttons 136 to 138, the
    // comment label 139, OK 140 and Cancel 141. A control added or moved shifts the text of all
    // that follow.
    int entry = TextCaption + 1;
    for (QLabel* l : labels)
        l->setText(text(entry++));
    for (QPushButton* b : {mInsert, mRename, mDelete})
        b->setText(text(entry++));
    mCommentLabel->setText(text(entry++));
    mOk->setText(text(entry++));
    mCancel->setText(text(entry++));
    mCoupling->setTitle(text(entry++));
    for (QLabel* l : mCouplingLabels)
        l->setText(text(entry++));
    mDegreeUnit->setText(text(entry++));
}

int CEditSchichtDlg::exec()
{
    // While a recording runs the dialog does not open. The result is set as well, so result()
    // agrees with the value returned.
    if (mRuntime.Recording.load() != 0) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

// Clearing and refilling the list changes its current row several times; mRefreshing keeps those
// changes from reaching the editor. The row to show is read back from mEditor after select, so
// list and editor agree even if it settles on another row. The fields are then loaded once, by the
// direct call at the end.
void CEditSchichtDlg::fillList(int select)
{
    mRefreshing = true;
    mList->clear();
    mList->addItems(mEditor.listNames());
    mEditor.select(select);
    mList->setCurrentRow(mEditor.selection());
    mRefreshing = false;
    OnSelchangeLayerList();
}

void CEditSchichtDlg::OnSelchangeLayerList()
{
    const LayerEntry* e = mEditor.selected();
    if (!e)
        return;
    // Without this flag the slider's signal would call transferFields halfway through, while the
    // degree and comment edits still hold the previous layer's values, and these would be written
    // into the newly selected layer.
    mRefreshing = true;
    mDelete->setEnabled(false);
    mSoil->setText(e->SoilType);
    mThickness->setText(QString::number(e->Thickness));
    mSlider->setValue(e->CompactionResistance);
    mDegree->setText(FormatDouble(e->DegreeAfterPaver));
    mComment->setPlainText(e->Comment);
    // The choices are kept in mChoices because OnSelchangeCalibration later passes the combo's
    // index together with the list it refers to.
    mChoices = mEditor.calibrationChoices(mData.SiteFolder);
    mCalibration->clear();
    mCalibration->addItems(mChoices);
    mCalibration->setCurrentIndex(mEditor.calibrationChoiceIndex(mChoices));
    mDelete->setEnabled(mEditor.canDelete(mData));
    mRefreshing = false;
}

// Stores all fields of the selected layer or none of them. With no layer selected there is nothing
// to check and it returns true, so OK can still go on.
bool CEditSchichtDlg::transferFields()
{
    LayerEntry* e = mEditor.selected();
    if (!e)
        return true;
    // An empty edit counts as 0; any other text must be a whole number in the C locale.
    bool thicknessOk = true, degreeOk = true;
    // Trimming makes an edit with just blanks count as empty, and its flag then stays true. A
    // thickness of "12.5" is refused because toInt takes whole numbers only; a degree of "92.5" is
    // accepted, "92,5" is not.
    const QString thicknessText = mThickness->text().trimmed();
    const QString degreeText = mDegree->text().trimmed();
    const int thickness = thicknessText.isEmpty() ? 0 : thicknessText.toInt(&thicknessOk);
    const double degree = degreeText.isEmpty() ? 0.0 : degreeText.toDouble(&degreeOk);
    // "nan" and "inf" read as numbers, but no degree the compaction model could start from.
    degreeOk = degreeOk && std::isfinite(degree);
    // Both numbers are checked before the first assignment, so a refusal leaves the layer with all
    // its earlier values.
    if (!thicknessOk || !degreeOk) {
        mHooks.showMessage(NotANumber);
        return false;
    }
    e->SoilType = mSoil->text();
    e->Thickness = thickness;
    e->CompactionResistance = mSlider->value();
    e->DegreeAfterPaver = degree;
    e->Comment = mComment->toPlainText();
    return true;
}

// The result is not needed here: a refused entry leaves the layer as it was, and OnOkButton calls
// transferFields again before anything is saved.
void CEditSchichtDlg::OnChangeField()
{
    if (!mRefreshing && mEditor.selected())
        transferFields();
}

void CEditSchichtDlg::OnReleasedSlider()
{
    OnChangeField();
}

void CEditSchichtDlg::OnSelchangeCalibration()
{
    if (!mEditor.selected())
        return;
    // transferFields does not cover the calibration, so the choice goes to the editor by this
    // separate call.
    mEditor.chooseCalibration(mData.SiteFolder, mCalibration->currentIndex(), mChoices);
}

void CEditSchichtDlg::OnInsert()
{
    const auto name = mHooks.askText(text(TextInsertTitle), QString());
    // No answer and an empty name both leave the layers as they are.
    if (!name || name->isEmpty())
        return;
    if (mEditor.insert(*name))
        fillList(mEditor.selection());
}

void CEditSchichtDlg::OnRename()
{
    const LayerEntry* e = mEditor.selected();
    if (!e)
        return;
    const auto name = mHooks.askText(text(TextRenameTitle), e->Name);
    if (!name || name->isEmpty())
        return;
    // Taken before the rename, so the same row is selected again once the list is refilled.
    const int position = mEditor.selection();
    if (mEditor.rename(*name))
        fillList(position);
}

void CEditSchichtDlg::OnDelete()
{
    // When remove returns false the list is left alone; otherwise it is refilled around the
    // selection the editor holds after the removal.
    if (mEditor.remove(mData))
        fillList(mEditor.selection());
}

void CEditSchichtDlg::OnOkButton()
{
    // A number that cannot be read keeps the dialog open, with nothing applied or saved. apply
    // must come before saveProject, which is handed mData and not the editor.
    if (!transferFields())
        return;
    mEditor.apply(mData);
    mHooks.saveProject(mData);
    accept();
}

void CEditSchichtDlg::OnCancelButton()
{
    reject();
}
