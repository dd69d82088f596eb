/*
 * Lets the user pick a background and a text colour and see both on a sample. ChooseColourPair
 * copies the caller's pair into the dialog, and each button edits the dialog's own copy and
 * repaints the sample. The caller's variables are written only after OK, so a cancel drops all
 * choices made in between.
 */
#include "app/dialogs/FarbenDlg.h"

#include "app/controls/ColorLabel.h"
#include "core/DrawTextFormat.h"
#include "texts/TextTable.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
// Entries of [FarbenEinstellungen].
constexpr int kTitle = 147;
constexpr int kSample = 148;
constexpr int kBackground = 149;
constexpr int kText = 150;
constexpr int kOk = 151;
constexpr int kCancel = 152;
} // namespace

FarbenDlg::FarbenDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("FarbenDlg"));
    mSample = new CColorLabel(this);
    mSample->setObjectName(QStringLiteral("sample"));
    mSample->setMinimumSize(300, 48);
    mBackground = new QPushButton(this);
    mBackground->setObjectName(QStringLiteral("background"));
    mBackground->setAutoDefault(false);
    mText = new QPushButton(this);
    mText->setObjectName(QStringLiteral("textColour"));
    mText->setAutoDefault(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(mSample, 0, 0, 1, 2);
    grid->addWidget(mBackground, 1, 0);
    grid->addWidget(mText, 1, 1);
    const OkCancelRow row = createOkCancelRow();
    mOk = row.Ok;
    mCancel = row.Cancel;
    grid->addLayout(row.Layout, 2, 0, 1, 2);
    connect(mBackground, &QPushButton::clicked, this, &FarbenDlg::OnHintergrund);
    connect(mText, &QPushButton::clicked, this, &FarbenDlg::OnTextfarbe);
}

// The texts and the sample are filled here and not in the constructor, because the caller sets
// BackColour and TextColour only after construction.
void FarbenDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(t.current(kTitle));
    mSample->SetText(t.current(kSample), false);
    mBackground->setText(t.current(kBackground));
    mText->setText(t.current(kText));
    mOk->setText(t.current(kOk));
    mCancel->setText(t.current(kCancel));
    showSample();
}

void FarbenDlg::showSample()
{
    mSample->SetBackgroundColor(BackColour, true);
    mSample->SetTextColor(TextColour, true);
}

// Opens on the current colour and writes to the reference only after a valid choice, so false
// means the colour is unchanged. The value is 0x00BBGGRR: pure red is stored as 0x0000FF.
bool FarbenDlg::chooseColour(uint32_t& colour)
{
    QColorDialog dlg(ColorFromRef(colour), this);
    // Qt's own colour dialog is used instead of the platform's.
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || !dlg.selectedColor().isValid())
        return false;
    colour = RefFromColor(dlg.selectedColor());
    return true;
}

void FarbenDlg::OnHintergrund()
{
    if (chooseColour(BackColour))
        showSample();
}

void FarbenDlg::OnTextfarbe()
{
    if (chooseColour(TextColour))
        showSample();
}

bool ChooseColourPair(QWidget* parent, uint32_t& back, uint32_t& text)
{
    FarbenDlg dlg(parent);
    dlg.BackColour = back;
    dlg.TextColour = text;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Both values are taken together, so the caller never ends up with half of a new pair.
    back = dlg.BackColour;
    text = dlg.TextColour;
    return true;
}
