/*
 * Edits the basic settings of the project held in the global data block. OnInitDialog() reads them
 * into `mFields` and from there into the widgets; accept() lays the widget contents over a copy of
 * `mFields`, stores it and has the project and the settings written through the view. Numbers are
 * checked before anything is stored, so a refused entry leaves the dialog open and the global data
 * unchanged. The local-time mode is the exception among the choices: it is kept in `mFields` and
 * not read from its buttons at the end.
 */
#include "app/dialogs/GrundEinstellungenDlg.h"

#include "app/DorvView.h"
#include "app/PlainTexts.h"
#include "app/StorageMessages.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "texts/TextTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {
// Entries of [Grundeinstellungen].
constexpr int kTitle = 255;
constexpr int kProjectType = 256;
constexpr int kEarthwork = 257;
constexpr int kAsphalt = 258;
constexpr int kStorage = 259;
constexpr int kPathDifference = 260;
constexpr int kVibration = 262;
constexpr int kPasses = 263;
constexpr int kHalve = 264;
constexpr int kComment = 265;
constexpr int kOk = 267;
constexpr int kCancel = 268;
constexpr int kIcExport = 269;
constexpr int kTileSize = 270;
constexpr int kIcVibration = 271;
// The captions are reached as kLocalTime + 1 + mode, so mode 2 uses entry 275. The three entries
// must stay next to each other and in the order of the modes.
constexpr int kLocalTime = 272; // + 1 to 3: none, the system's, user-defined
constexpr int kJumpFrame = 276;
constexpr int kJumpColour = 277;
constexpr int kMarshall = 278;

QString text(int entry)
{
    return appTexts().current(entry);
}

// Hands the widget back with its own type, so it can be created, named and assigned in one
// expression.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

CGrundEinstellungenDlg::CGrundEinstellungenDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("GrundEinstellungenDlg"));
    build();
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

// Creates widgets and layouts without texts or values; both come in OnInitDialog().
void CGrundEinstellungenDlg::build()
{
    mTypeGroup = new QGroupBox(this);
    // Both buttons have the same parent, which makes Qt treat them as exclusive.
    mEarthwork = named(new QRadioButton(mTypeGroup), "earthwork");
    mAsphalt = named(new QRadioButton(mTypeGroup), "asphalt");
    auto* typeLayout = new QVBoxLayout(mTypeGroup);
    typeLayout->addWidget(mEarthwork);
    typeLayout->addWidget(mAsphalt);

    mCommentLabel = new QLabel(this);
    mComment = named(new QPlainTextEdit(this), "comment");
    mComment->setMinimumHeight(60);
    // What goes in beyond what the project file keeps is refused where it went in: the comment shown is the
    // one stored.
    connect(mComment, &QPlainTextEdit::textChanged, this,
            [this] { LimitPlainText(mComment, MaxProjectCommentLength()); });

    mStorageGroup = new QGroupBox(this);
    mPathLabel = new QLabel(mStorageGroup);
    mPathDifference = named(new QLineEdit(mStorageGroup), "pathDifference");
    mPathUnit = named(new QLabel(mStorageGroup), "pathUnit");
    mVibration = named(new QCheckBox(mStorageGroup), "vibration");
    auto* storage = new QGridLayout(mStorageGroup);
    storage->addWidget(mPathLabel, 0, 0);
    storage->addWidget(mPathDifference, 0, 1);
    storage->addWidget(mPathUnit, 0, 2);
    storage->addWidget(mVibration, 1, 0, 1, 3);

    mPassGroup = new QGroupBox(this);
    mHalve = named(new QCheckBox(mPassGroup), "halve");
    (new QVBoxLayout(mPassGroup))->addWidget(mHalve);

    mLocalTimeGroup = new QGroupBox(this);
    mLocalTimeButtons = new QButtonGroup(this);
    auto* local = new QGridLayout(mLocalTimeGroup);
    for (int mode = 0; mode < 3; ++mode) {
        auto* radio = new QRadioButton(mLocalTimeGroup);
        radio->setObjectName(QStringLiteral("localTime%1").arg(mode));
        mLocalTime[static_cast<std::size_t>(mode)] = radio;
        // The button's id in the group equals the local-time mode, 0 to 2, as do its index in
        // `mLocalTime` and its row in the grid.
        mLocalTimeButtons->addButton(radio, mode);
        local->addWidget(radio, mode, 0);
    }
    mHours = named(new QLineEdit(mLocalTimeGroup), "hours");
    mHours->setMinimumWidth(80);
    // Row 2 puts the hours beside the user-defined mode, the only one in which they can be edited.
    local->addWidget(mHours, 2, 1);
    // clicked() is used because setChecked() does not emit it: checking a button from
    // OnInitDialog() or setLocalTimeMode() does not set off these handlers.
    connect(mLocalTime[0], &QRadioButton::clicked, this, &CGrundEinstellungenDlg::OnLocalTimeNone);
    connect(mLocalTime[1], &QRadioButton::clicked, this, &CGrundEinstellungenDlg::OnLocalTimeOs);
    connect(mLocalTime[2], &QRadioButton::clicked, this, &CGrundEinstellungenDlg::OnLocalTimeUser);

    mIcGroup = named(new QGroupBox(this), "icGroup");
    mTileLabel = new QLabel(mIcGroup);
    mTileSize = named(new QLineEdit(mIcGroup), "tileSize");
    mTileUnit = new QLabel(mIcGroup);
    mIcVibration = named(new QCheckBox(mIcGroup), "icVibration");
    auto* ic = new QGridLayout(mIcGroup);
    ic->addWidget(mTileLabel, 0, 0);
    ic->addWidget(mTileSize, 0, 1);
    ic->addWidget(mTileUnit, 0, 2);
    ic->addWidget(mIcVibration, 1, 0, 1, 3);

    mJumpGroup = named(new QGroupBox(this), "jumpGroup");
    mJumpColour = named(new QCheckBox(mJumpGroup), "jumpColour");
    mMarshall = named(new QCheckBox(mJumpGroup), "marshall");
    auto* jump = new QVBoxLayout(mJumpGroup);
    jump->addWidget(mJumpColour);
    jump->addWidget(mMarshall);

    auto* left = new QVBoxLayout;
    left->addWidget(mTypeGroup);
    left->addWidget(mCommentLabel);
    left->addWidget(mComment);
    left->addWidget(mPassGroup);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(mStorageGroup);
    right->addWidget(mLocalTimeGroup);
    right->addWidget(mIcGroup);
    right->addWidget(mJumpGroup);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    const OkCancelRow row = createOkCancelRow();
    mOk = row.Ok;
    mCancel = row.Cancel;
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(row.Layout);
}

// Fills in the captions first and then the values, from the global data as they are at this
// moment.
void CGrundEinstellungenDlg::OnInitDialog()
{
    const GlobalDataBlock& g = globalData();
    setWindowTitle(text(kTitle));
    mTypeGroup->setTitle(text(kProjectType));
    mEarthwork->setText(text(kEarthwork));
    mAsphalt->setText(text(kAsphalt));
    mCommentLabel->setText(text(kComment));
    mStorageGroup->setTitle(text(kStorage));
    mPathLabel->setText(text(kPathDifference));
    mVibration->setText(text(kVibration));
    mPassGroup->setTitle(text(kPasses));
    mHalve->setText(text(kHalve));
    mLocalTimeGroup->setTitle(text(kLocalTime));
    for (int mode = 0; mode < 3; ++mode)
        mLocalTime[static_cast<std::size_t>(mode)]->setText(text(kLocalTime + 1 + mode));
    mIcGroup->setTitle(text(kIcExport));
    mTileLabel->setText(text(kTileSize));
    mIcVibration->setText(text(kIcVibration));
    mJumpGroup->setTitle(text(kJumpFrame));
    mJumpColour->setText(text(kJumpColour));
    mMarshall->setText(text(kMarshall));
    mOk->setText(text(kOk));
    mCancel->setText(text(kCancel));
    // Both lengths, the path difference and the tile size, are shown in the same unit, whose text
    // comes from the global data.
    mPathUnit->setText(g.UnitTexts.MediumLength);
    mTileUnit->setText(g.UnitTexts.MediumLength);

    // accept() starts from these fields, so a setting it does not take from a widget goes back as
    // it was read here.
    mFields = ReadBasicSettings(g);
    // The project type is taken from its slot directly. A value other than 0 or 1 checks neither
    // button.
    const int32_t type = g.SettingSlots.intAt(ProjectSettings::AsphaltProject);
    mEarthwork->setChecked(type == 0);
    mAsphalt->setChecked(type == 1);
    // Setting the text emits textChanged(), so the length limit also applies to a comment that
    // comes from the project.
    mComment->setPlainText(mFields.Comment);
    mPathDifference->setText(FormatDouble(mFields.MinPathDifference));
    mVibration->setChecked(mFields.VibrationOnly);
    mHalve->setChecked(mFields.HalvePassCount);
    mTileSize->setText(FormatDouble(mFields.IcTileSize));
    mIcVibration->setChecked(mFields.IcExportVibrationOnly);
    mJumpColour->setChecked(mFields.JumpModeColourOn);
    mMarshall->setChecked(mFields.MarshallEnabled);

    const bool expert = sharedRuntime().ExpertMode.load() != 0;
    // The two groups are only hidden outside the expert mode. Their widgets are filled all the
    // same, because accept() reads them in either case and would otherwise store empty values.
    mIcGroup->setVisible(expert);
    mJumpGroup->setVisible(expert);

    mHours->setText(FormatDouble(mFields.LocalTimeHours));
    // The mode is tested before it serves as an index. One outside 0 to 2 checks no button and
    // leaves the hours locked.
    if (mFields.LocalTimeMode >= 0 && mFields.LocalTimeMode <= 2)
        mLocalTime[static_cast<std::size_t>(mFields.LocalTimeMode)]->setChecked(true);
    mHours->setEnabled(mFields.LocalTimeMode == 2);
}

// Keeps the field, the button and the lock on the hours in step. `mode` must be 0 to 2, since it
// is used as an index without a test.
void CGrundEinstellungenDlg::setLocalTimeMode(int mode)
{
    mFields.LocalTimeMode = mode;
    mLocalTime[static_cast<std::size_t>(mode)]->setChecked(true);
    mHours->setEnabled(mode == 2);
}

// Runs in a fixed order: read and check the numbers, take over the remaining widgets, store,
// write, read back. Each return before the store leaves the dialog open with the user's entries.
void CGrundEinstellungenDlg::accept()
{
    // Has to stand before the copy of `mFields`, which OnInitDialog() fills.
    initialiseOnce();
    // Working on a copy keeps `mFields` as it was when a number is refused halfway. The local-time
    // mode comes along with this copy.
    BasicSettingsFields f = mFields;
    // The checks stop at the first number refused, so the user deals with one field at a time.
    if (!takeNumber(mPathDifference, f.MinPathDifference) || !takeNumber(mTileSize, f.IcTileSize) ||
        !takeNumber(mHours, f.LocalTimeHours))
        return;
    // The project holds the distance in millimetres as a float: a length beyond that would be infinite.
    if (!FitsSinglePrecision(f.MinPathDifference * BasicSettingsLengthFactor(globalData()))) {
        // The value is tested after multiplication with the length factor, so what counts is the
        // stored size and not the number as typed.
        refuseNumber(mPathDifference);
        return;
    }
    // The hours go through the job site's local-time file, which would give back hours beyond its range as 0.
    if (!LocalTimeHoursStorable(f.LocalTimeHours)) {
        refuseNumber(mHours);
        return;
    }
    // Only the asphalt button is read; everything else counts as earthwork.
    f.Asphalt = mAsphalt->isChecked();
    f.Comment = mComment->toPlainText();
    f.VibrationOnly = mVibration->isChecked();
    f.HalvePassCount = mHalve->isChecked();
    f.IcExportVibrationOnly = mIcVibration->isChecked();
    f.JumpModeColourOn = mJumpColour->isChecked();
    f.MarshallEnabled = mMarshall->isChecked();
    GlobalDataBlock& g = globalData();
    // The first change to shared data. A new check that can refuse an entry belongs above this
    // line.
    StoreBasicSettings(g, f);
    // Without a view the values are stored in the global data and nothing is written from here; a
    // hook that is not set is skipped in the same way.
    if (View) {
        if (View->Hooks.SaveProject)
            View->Hooks.SaveProject(g, true, true);
        // Read back only what was written: the files as they were would undo the choices just made.
        if (View->SaveSettings()) {
            if (View->Hooks.LoadSettings)
                View->Hooks.LoadSettings();
        } else {
            // A failed write is logged and told to the user, but the new values stay in the global
            // data.
            WriteExceptLog("GrundEinstellungen-SettingsNotWritten\r\n");
            TellSettingsNotWritten(this, g.SiteFolder);
        }
    }
    // Reached after a failed write as well, so OK means that the values were stored in memory, not
    // that the files were written.
    QDialog::accept();
}
