/*
 * Shows the stored colour palettes by name and previews the selected one in a grid of small boxes.
 * A change of row runs preview, which reads that palette and colours the boxes; the holding dialog
 * later takes the colours from the boxes through previewColours, not from the file. Filling the
 * list and saving a palette both end in the same preview step, so list, boxes and apply button
 * stay in step.
 */
#include "app/dialogs/PalettePresetPanel.h"

#include "app/controls/ColorLabel.h"
#include "core/SharedRuntimeState.h"
#include "texts/TextTable.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Entries of [DefaultLegendeDlg].
constexpr int kPalettes = 296;
constexpr int kSetPalette = 301;
constexpr int kSavePalette = 306;
} // namespace

CPalettePresetPanel::CPalettePresetPanel(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("presets"));
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("presetList"));
    mList->setSortingEnabled(true);
    mList->setMinimumHeight(90);
    auto* boxes = new QGridLayout;
    boxes->setSpacing(2);
    for (int k = 0; k < PreviewCount; ++k) {
        auto* box = new CColorLabel(this);
        box->setObjectName(QStringLiteral("preview%1").arg(k));
        box->SetText(QStringLiteral("P%1").arg(k), false);
        box->setMinimumSize(26, 18);
        mPreview[static_cast<std::size_t>(k)] = box;
        // Five boxes to a row: box 7 lands in row 1, column 2.
        boxes->addWidget(box, k / 5, k % 5);
    }
    // Needs the boxes made above. The two extra ones stay hidden until a dialog asks for them.
    showExtraPreviews(false, false);
    mSet = new QPushButton(this);
    mSet->setObjectName(QStringLiteral("setPalette"));
    mSet->setAutoDefault(false);
    mSave = new QPushButton(this);
    mSave->setObjectName(QStringLiteral("savePalette"));
    mSave->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mList);
    layout->addLayout(boxes);
    layout->addWidget(mSet);
    connect(mList, &QListWidget::currentRowChanged, this, [this] { preview(); });
}

void CPalettePresetPanel::applyTexts()
{
    const AppTexts& t = appTexts();
    setTitle(t.current(kPalettes));
    mSet->setText(t.current(kSetPalette));
    mSave->setText(t.current(kSavePalette));
    mSave->setVisible(sharedRuntime().ExpertMode.load() != 0);
}

void CPalettePresetPanel::fill()
{
    // Clearing and reselecting would each emit currentRowChanged and start a preview; blocked, the
    // palette is read once, by the call at the end.
    const QSignalBlocker block(mList);
    mList->clear();
    mList->addItems(ListPalettes());
    // The list sorts itself, so row 0 is the first name in sort order, not necessarily the first
    // one ListPalettes returned.
    if (mList->count() > 0)
        mList->setCurrentRow(0);
    preview();
}

void CPalettePresetPanel::preview()
{
    const QListWidgetItem* item = mList->currentItem();
    PaletteColours colours{};
    if (!item || !ReadPalette(item->text(), colours)) {
        // The boxes keep their earlier colours here; only the disabled button tells that they do
        // not belong to the selected row.
        mSet->setEnabled(false);
        return;
    }
    for (int k = 0; k < PreviewCount; ++k) {
        CColorLabel* box = mPreview[static_cast<std::size_t>(k)];
        box->SetText(QString::number(k), false);
        box->SetBackgroundColor(colours[static_cast<std::size_t>(k)].Back, false);
        box->SetTextColor(colours[static_cast<std::size_t>(k)].Text, true);
    }
    mSet->setEnabled(true);
}

void CPalettePresetPanel::showExtraPreviews(bool unknownColour, bool jumpColour)
{
    mPreview[18]->setVisible(unknownColour);
    mPreview[19]->setVisible(jumpColour);
}

PaletteColourPair CPalettePresetPanel::previewColours(int k) const
{
    // The index is not checked: k must lie in 0 to PreviewCount - 1.
    const CColorLabel* box = mPreview[static_cast<std::size_t>(k)];
    return {box->GetBackgroundColor(), box->GetTextColor()};
}

void CPalettePresetPanel::savePalette(const PaletteColours& colours)
{
    QFileDialog dlg(window());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("plt"));
    dlg.setNameFilter(QStringLiteral("PLT (*.plt)"));
    if (const QString folder = PaletteFolder(); !folder.isEmpty())
        dlg.setDirectory(folder);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    WritePaletteFile(dlg.selectedFiles().first(), colours); // a file that cannot be written stays unwritten
    // Refilling selects row 0 again, which need not be the palette just saved.
    fill();
}
