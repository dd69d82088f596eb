/*
 * Moves the window type of ten keys between the project settings and ten lists that share one set
 * of items. The constructor only builds the widgets; OnInitDialog has to run after it to set the
 * texts, fill the lists and select each key's stored type. accept turns list positions back into
 * types through OfferedTypes, so that vector must keep the order in which the items were added.
 */
#include "app/dialogs/FenstereinstellungDlg.h"

#include "app/dialogs/WindowKeyGroups.h"
#include "core/GlobalDataBlock.h"
#include "mapview/WindowTypeChoice.h"
#include "mapview/WindowTypeNames.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kCaption = 159; // [Fenstereinstellung] FENSTER_NAME:
constexpr int kLeftFrame = 160;
constexpr int kRightFrame = 161;
constexpr int kOk = 162;
constexpr int kCancel = 163;

// Keys 0 to 4 count up from LeftKeyTypes and 5 to 9 from RightKeyTypes, so key 7 lands on
// RightKeyTypes + 2. Loading and storing both go through here and so agree on the slot.
int keySlot(int key)
{
    return key < 5 ? ProjectSettings::LeftKeyTypes + key : ProjectSettings::RightKeyTypes + key - 5;
}
} // namespace

FenstereinstellungDlg::FenstereinstellungDlg(QWidget* parent) : CDorvDialog(parent)
{
    const WindowKeyGroups<QComboBox> groups = CreateWindowKeyGroups<QComboBox>(this);
    mLeft = groups.Left;
    mRight = groups.Right;
    mCombos = groups.Keys;
    for (QComboBox* box : mCombos)
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups.Row);
    layout->addLayout(okCancel.Layout);
}

void FenstereinstellungDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(t.current(kCaption));
    mLeft->setTitle(t.current(kLeftFrame));
    mRight->setTitle(t.current(kRightFrame));
    mOk->setText(t.current(kOk));
    mCancel->setText(t.current(kCancel));

    const GlobalDataBlock& g = globalData();
    const ProjectSettings& slots = g.SettingSlots;
    OfferedTypes =
        OfferedWindowTypes(slots.intAt(ProjectSettings::AsphaltProject) != 0,
                           slots.intAt(ProjectSettings::MarshallEnabled) != 0, g.AlternativeValues);
    Selection.fill(0);
    // Emptied first, or a second run would append the types again and shift positions against
    // OfferedTypes.
    for (QComboBox* box : mCombos)
        box->clear();
    for (int type : OfferedTypes) {
        // Fixed types with their unit, end values by their name alone.
        const QString name = GetWindowTypeName(type, type < 10);
        for (QComboBox* box : mCombos)
            box->addItem(name, type);
    }
    for (int k = 0; k < 10; ++k) {
        Selection[static_cast<std::size_t>(k)] =
            static_cast<uint8_t>(OfferedIndex(OfferedTypes, slots.intAt(keySlot(k))));
        mCombos[static_cast<std::size_t>(k)]->setCurrentIndex(Selection[static_cast<std::size_t>(k)]);
    }
    // Every list as wide as the longest name.
    int longest = 0;
    for (int type : OfferedTypes)
        longest = std::max<int>(longest, static_cast<int>(GetWindowTypeName(type, type < 10).size()));
    for (QComboBox* box : mCombos)
        box->setMinimumContentsLength(longest);
    // The layout may hold sizes from before the texts and widths were set; it is recomputed so
    // that adjustSize works with the new ones.
    layout()->invalidate();
    layout()->activate();
    adjustSize();
}

void FenstereinstellungDlg::accept()
{
    ProjectSettings& slots = globalData().SettingSlots;
    for (int k = 0; k < 10; ++k) {
        const int index = mCombos[static_cast<std::size_t>(k)]->currentIndex();
        // An empty list reports index -1; its key then keeps the stored type.
        if (index >= 0 && index < static_cast<int>(OfferedTypes.size()))
            slots.setInt(keySlot(k), OfferedTypes[static_cast<std::size_t>(index)]);
    }
    QDialog::accept();
}
