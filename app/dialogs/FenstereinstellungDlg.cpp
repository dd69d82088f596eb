#include "app/dialogs/FenstereinstellungDlg.h"

#include "core/GlobalDataBlock.h"
#include "mapview/WindowTypeChoice.h"
#include "mapview/WindowTypeNames.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kCaption = 159; // [Fenstereinstellung] FENSTER_NAME:
constexpr int kLeftFrame = 160;
constexpr int kRightFrame = 161;
constexpr int kOk = 162;
constexpr int kCancel = 163;

int keySlot(int key)
{
    return key < 5 ? ProjectSettings::LeftKeyTypes + key : ProjectSettings::RightKeyTypes + key - 5;
}
} // namespace

FenstereinstellungDlg::FenstereinstellungDlg(QWidget* parent) : CDorvDialog(parent)
{
    mLeft = new QGroupBox(this);
    mRight = new QGroupBox(this);
    auto* left = new QVBoxLayout(mLeft);
    auto* right = new QVBoxLayout(mRight);
    for (int k = 0; k < 10; ++k) {
        auto* box = new QComboBox(k < 5 ? mLeft : mRight);
        box->setObjectName(
            QStringLiteral("key%1%2").arg(k < 5 ? QLatin1Char('L') : QLatin1Char('R')).arg(k % 5 + 1));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        (k < 5 ? left : right)->addWidget(box);
        mCombos[static_cast<std::size_t>(k)] = box;
    }
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;
    auto* groups = new QHBoxLayout;
    groups->addWidget(mLeft);
    groups->addWidget(mRight);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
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
}

void FenstereinstellungDlg::accept()
{
    ProjectSettings& slots = globalData().SettingSlots;
    for (int k = 0; k < 10; ++k) {
        const int index = mCombos[static_cast<std::size_t>(k)]->currentIndex();
        if (index >= 0 && index < static_cast<int>(OfferedTypes.size()))
            slots.setInt(keySlot(k), OfferedTypes[static_cast<std::size_t>(index)]);
    }
    QDialog::accept();
}
