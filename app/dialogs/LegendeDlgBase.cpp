/*
 * Supplies a legend dialog with its preset panel, its bottom button row and its colour boxes. The
 * constructor creates the panel and routes its two buttons to the subclass's SetPalette and
 * SavePalette. The subclass then builds its rows and calls arrange, which creates OK and Cancel,
 * so applyBottomTexts may be called only after that.
 */
#include "app/dialogs/LegendeDlgBase.h"

#include "app/controls/ColorLabel.h"
#include "app/dialogs/FarbenDlg.h"
#include "app/dialogs/PalettePresetPanel.h"
#include "core/SharedRuntimeState.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CLegendeDlgBase::CLegendeDlgBase(QWidget* parent) : CDorvDialog(parent)
{
    mPresets = new CPalettePresetPanel(this);
    // The lambda puts the virtual call off until a click, when the subclass is fully constructed;
    // calling a pure virtual method from this constructor would be undefined.
    connect(mPresets->setButton(), &QPushButton::clicked, this, [this] { SetPalette(); });
    connect(mPresets->saveButton(), &QPushButton::clicked, this, [this] { SavePalette(); });
}

QGridLayout* CLegendeDlgBase::makeRowGrid()
{
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(3);
    return rows;
}

QLabel* CLegendeDlgBase::addHead(QGridLayout* rows, int column)
{
    auto* head = new QLabel(this);
    head->setTextFormat(Qt::PlainText); // dictionary text, never markup
    rows->addWidget(head, 0, column);
    return head;
}

// To be called once, as it installs the dialog's main layout; mOk and mCancel are null until then.
void CLegendeDlgBase::arrange(std::initializer_list<QWidget*> aboveThePresets, QGridLayout* rows)
{
    auto* left = new QVBoxLayout;
    for (QWidget* w : aboveThePresets)
        left->addWidget(w);
    left->addWidget(mPresets);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addSpacing(8);
    top->addLayout(rows, 1);
    const OkCancelRow row = createOkCancelRow();
    mOk = row.Ok;
    mCancel = row.Cancel;
    // The save button belongs to the preset panel but is placed here at the left of the bottom
    // row.
    row.Layout->insertWidget(0, mPresets->saveButton());
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(row.Layout);
}

void CLegendeDlgBase::applyBottomTexts(int okEntry, int cancelEntry)
{
    mOk->setText(appTexts().current(okEntry));
    mCancel->setText(appTexts().current(cancelEntry));
    mPresets->applyTexts();
}

CColorLabel* CLegendeDlgBase::makeColourBox(const QString& name)
{
    auto* box = new CColorLabel(this);
    box->setObjectName(name);
    box->SetNotify(true);
    box->setMinimumSize(48, 20);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

bool CLegendeDlgBase::coloursEditable()
{
    // Read afresh on each call, so a change of the bars takes effect at the next query; any value
    // other than 0 counts as shown.
    return sharedRuntime().BarsShown.load() != 0;
}

bool CLegendeDlgBase::choosePair(uint32_t& back, uint32_t& text)
{
    return ChooseColourPair(this, back, text);
}

void CLegendeDlgBase::paintBox(CColorLabel* box, uint32_t back, uint32_t text)
{
    box->SetBackgroundColor(back, false);
    box->SetTextColor(text, true);
}
