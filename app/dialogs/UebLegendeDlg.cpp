/*
 * Lays out and labels the pass legend, one colour box for each class from 1 to 17. The constructor
 * builds the grid, and OnInitDialog adds the dictionary texts, then fills the presets and
 * refreshes the rows. Class 0 gets no box here, which is why the loops start at 1.
 */
#include "app/dialogs/UebLegendeDlg.h"

#include "app/controls/ColorLabel.h"
#include "app/dialogs/PalettePresetPanel.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// Entries of [Fenster Ueberfahrtenlegende].
constexpr int kTitle = 308;
constexpr int kPassNumber = 309;
constexpr int kColour = 310;
constexpr int kOk = 311;
constexpr int kCancel = 312;
} // namespace

UebLegendeDlg::UebLegendeDlg(QWidget* parent) : CClassLegendeDlg(parent)
{
    setObjectName(QStringLiteral("UebLegendeDlg"));
    QGridLayout* rows = makeRowGrid();
    // A pair takes three grid columns, number, colour and gap, so the heads stand in columns 0, 1,
    // 3, 4, 6 and 7.
    for (int pair = 0; pair < 3; ++pair)
        for (int c = 0; c < 2; ++c)
            mHeads[static_cast<std::size_t>(2 * pair + c)] = addHead(rows, 3 * pair + c);
    for (int gap : {2, 5})
        rows->setColumnMinimumWidth(gap, 16);
    // Classes 1 to 6, 7 to 12 and 13 to 16 in three column pairs; 17 at the foot of the third.
    for (int k = 1; k < 18; ++k) {
        const int pair = k <= 12 ? (k - 1) / 6 : 2;
        const int line = k == 17 ? 7 : 1 + (k - 1) % 6;
        auto* label = new QLabel(k == 17 ? QStringLiteral("17.. ...") : QString::number(k), this);
        rows->addWidget(label, line, 3 * pair);
        rows->addWidget(makeClassBox(k), line, 3 * pair + 1);
    }
    rows->setRowStretch(8, 1);
    arrange({}, rows);
}

void UebLegendeDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(t.current(kTitle));
    for (int c = 0; c < 6; ++c)
        mHeads[static_cast<std::size_t>(c)]->setText(t.current(c % 2 == 0 ? kPassNumber : kColour));
    applyBottomTexts(kOk, kCancel);
    for (int k = 1; k < 18; ++k)
        mBoxes[static_cast<std::size_t>(k)]->SetText(k == 17 ? QStringLiteral(">") : QString::number(k),
                                                     false);
    mPresets->fill();
    refreshRows();
}
