/*
 * Lays out and labels the colour legend of the section chart as 18 rows, each a name next to a
 * colour box. The constructor creates the widgets without texts; OnInitDialog writes the
 * dictionary texts, then fills the presets and refreshes the rows. Row numbers index the names and
 * the boxes alike, so both loops have to keep the same numbering.
 */
#include "app/dialogs/SchnittLegendeDlg.h"

#include "app/controls/ColorLabel.h"
#include "app/dialogs/PalettePresetPanel.h"
#include "core/DrawTextFormat.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// Entries of [Fenster Schnittlegende], [Fenster Ueberfahrtenlegende] and [DefaultLegendeDlg].
constexpr int kTitle = 390;
constexpr int kLayer = 391;
constexpr int kSurface = 392;
constexpr int kPrefix = 393;
constexpr int kDeeper = 394;
constexpr int kColour = 310;
constexpr int kOk = 303;
constexpr int kCancel = 304;
} // namespace

SchnittLegendeDlg::SchnittLegendeDlg(QWidget* parent) : CClassLegendeDlg(parent)
{
    setObjectName(QStringLiteral("SchnittLegendeDlg"));
    QGridLayout* rows = makeRowGrid();
    // Columns 0, 1, 3 and 4 get a head; column 2 is left out as the gap between the two pairs.
    for (int c = 0; c < 4; ++c)
        mHeads[static_cast<std::size_t>(c)] = addHead(rows, c < 2 ? c : c + 1);
    rows->setColumnMinimumWidth(2, 16);
    for (int r = 0; r < 18; ++r) {
        auto* name = new CColorLabel(this);
        name->setObjectName(QStringLiteral("name%1").arg(r));
        name->m_format = DrawFormat::Left | DrawFormat::VCenter | DrawFormat::SingleLine;
        name->setMinimumSize(120, 20);
        mNames[static_cast<std::size_t>(r)] = name;
        CColorLabel* box = makeClassBox(r);
        // Rows 1 to 8 in the first pair of columns, 9 to 17 in the second; row 0 is never shown.
        const int line = r == 0 ? 10 : (r <= 8 ? r : r - 8);
        const int column = r >= 9 ? 3 : 0;
        rows->addWidget(name, line, column);
        rows->addWidget(box, line, column + 1);
        // Row 0 is hidden but still made, because OnInitDialog writes to all 18 names.
        name->setVisible(r != 0);
        box->setVisible(r != 0);
    }
    rows->setRowStretch(11, 1);
    arrange({}, rows);
}

void SchnittLegendeDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(t.current(kTitle));
    for (int c = 0; c < 4; ++c)
        mHeads[static_cast<std::size_t>(c)]->setText(t.current(c % 2 == 0 ? kLayer : kColour));
    applyBottomTexts(kOk, kCancel);
    for (int r = 0; r < 18; ++r) {
        // Depth counts down from the surface: row 1 gives 0, row 2 gives -1 and row 17 gives -16,
        // which stands for everything deeper.
        const QString n = r == 0 ? QString() : QString::number(1 - r);
        QString name;
        if (r == 1)
            name = t.current(kSurface);
        else if (r == 17)
            name = n + QLatin1Char(' ') + t.current(kDeeper);
        else if (r > 1)
            name = t.current(kPrefix) + n;
        mBoxes[static_cast<std::size_t>(r)]->SetText(n, false);
        mNames[static_cast<std::size_t>(r)]->SetText(name, true);
    }
    mPresets->fill();
    refreshRows();
}
