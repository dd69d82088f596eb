/*
 * Lets the user choose which window type the left and the right window show, and whether the
 * screen is split. OnInitDialog names ten keys after the types in the project settings and checks
 * the key that matches each window's current type. accept goes the other way: it turns the checked
 * key of each side back into a type and stores it in the window state. EnableRightGroup keeps the
 * look of the right side in step with the split box.
 */
#include "app/dialogs/FensterTypAuswahlDlg.h"

#include "app/dialogs/WindowKeyGroups.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"
#include "mapview/WindowTypeChoice.h"
#include "mapview/WindowTypeNames.h"
#include "texts/TextTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kCaption = 153; // [Fensterauswahl] FENSTER_NAME:
constexpr int kLeftFrame = 154;
constexpr int kRightFrame = 155;
constexpr int kSplit = 156;
constexpr int kOk = 157;
constexpr int kCancel = 158;

// Reads five consecutive setting slots, one type per key, beginning at firstSlot.
std::array<int, 5> keyTypes(const ProjectSettings& slots, int firstSlot)
{
    std::array<int, 5> types{};
    for (int i = 0; i < 5; ++i)
        types[static_cast<std::size_t>(i)] = slots.intAt(firstSlot + i);
    return types;
}
} // namespace

FensterTypAuswahlDlg::FensterTypAuswahlDlg(QWidget* parent) : CDorvDialog(parent)
{
    const WindowKeyGroups<QRadioButton> groups = CreateWindowKeyGroups<QRadioButton>(this);
    mLeft = groups.Left;
    mRight = groups.Right;
    mKeys = groups.Keys;
    // One choice per window: each side's keys exclude each other.
    std::array<QButtonGroup*, 2> exclusive = {new QButtonGroup(this), new QButtonGroup(this)};
    for (int k = 0; k < 10; ++k) {
        mKeys[static_cast<std::size_t>(k)]->setText(QStringLiteral("Taste ") + WindowKeyName(k));
        // Keys 0 to 4 go to the first group and 5 to 9 to the second, with ids 0 to 4 in each: key
        // 7 gets id 2 on the right side. One common group would allow only one checked key for
        // both windows.
        exclusive[k < 5 ? 0 : 1]->addButton(mKeys[static_cast<std::size_t>(k)], k % 5);
    }
    mSplit = new QCheckBox(this);
    mSplit->setObjectName(QStringLiteral("split"));
    // The signal clicked reacts to the user only, not to setChecked, so OnInitDialog has to call
    // EnableRightGroup itself.
    connect(mSplit, &QCheckBox::clicked, this, &FensterTypAuswahlDlg::EnableRightGroup);
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups.Row);
    layout->addWidget(mSplit);
    layout->addLayout(okCancel.Layout);
}

void FensterTypAuswahlDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(t.current(kCaption));
    mLeft->setTitle(t.current(kLeftFrame));
    mRight->setTitle(t.current(kRightFrame));
    mSplit->setText(t.current(kSplit));
    mOk->setText(t.current(kOk));
    mCancel->setText(t.current(kCancel));

    const ProjectSettings& slots = globalData().SettingSlots;
    const std::array<int, 5> left = keyTypes(slots, ProjectSettings::LeftKeyTypes);
    const std::array<int, 5> right = keyTypes(slots, ProjectSettings::RightKeyTypes);
    for (int i = 0; i < 5; ++i) {
        mKeys[static_cast<std::size_t>(i)]->setText(
            GetWindowTypeName(left[static_cast<std::size_t>(i)], false));
        mKeys[static_cast<std::size_t>(i + 5)]->setText(
            GetWindowTypeName(right[static_cast<std::size_t>(i)], false));
    }
    mKeys[static_cast<std::size_t>(KeyOfWindowType(left, ::windowState(0).WindowType))]->setChecked(true);
    // The lookup gives a position within one side, so the right side adds 5: position 2 is key 7.
    mKeys[static_cast<std::size_t>(5 + KeyOfWindowType(right, ::windowState(1).WindowType))]->setChecked(
        true);
    mSplit->setChecked(slots.intAt(ProjectSettings::SplitScreen) != 0);
    EnableRightGroup();
    layout()->invalidate();
    layout()->activate();
    // The keys carry their names now.
    layout()->invalidate();
    layout()->activate();
    // Comes last because the type names can be longer than the provisional key texts, and the size
    // has to follow the final ones.
    adjustSize();
}

void FensterTypAuswahlDlg::EnableRightGroup()
{
    const bool on = mSplit->isChecked();
    // The left keys stay enabled, so the groups are not disabled: only their captions turn grey. The
    // keys keep their own text colours, which they would otherwise take from the group.
    const QPalette base = palette();
    for (QGroupBox* group : {mLeft, mRight}) {
        QPalette pal = group->palette();
        // When the split is off, the caption gets the disabled colour even in the active and
        // inactive states, so it looks grey although the group stays enabled.
        for (QPalette::ColorGroup cg : {QPalette::Active, QPalette::Inactive})
            pal.setColor(cg, QPalette::WindowText,
                         base.color(on ? cg : QPalette::Disabled, QPalette::WindowText));
        group->setPalette(pal);
        group->setProperty("captionEnabled", on);
    }
    for (QRadioButton* key : mKeys) {
        QPalette pal = key->palette();
        // Sets all three states from the dialog's palette, so a right key that is disabled below
        // still turns grey by its own disabled colour.
        for (QPalette::ColorGroup cg : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(cg, QPalette::WindowText, base.color(cg, QPalette::WindowText));
        key->setPalette(pal);
    }
    for (int k = 5; k < 10; ++k)
        mKeys[static_cast<std::size_t>(k)]->setEnabled(on);
}

void FensterTypAuswahlDlg::accept()
{
    ProjectSettings& slots = globalData().SettingSlots;
    slots.setInt(ProjectSettings::SplitScreen, mSplit->isChecked() ? 1 : 0);
    {
        // The render thread paints by the windows' types: change them only while it stands still.
        PausedDrawing paused(sharedRuntime());
        for (int i = 0; i < 5; ++i) {
            if (mKeys[static_cast<std::size_t>(i)]->isChecked())
                ::windowState(0).WindowType = slots.intAt(ProjectSettings::LeftKeyTypes + i);
            // The right window gets its type even when the split is off, so the choice is in place
            // once the screen is split. With key 7 checked, i is 2 and the type comes from slot
            // RightKeyTypes + 2.
            if (mKeys[static_cast<std::size_t>(i + 5)]->isChecked())
                ::windowState(1).WindowType = slots.intAt(ProjectSettings::RightKeyTypes + i);
        }
    }
    QDialog::accept();
}
