/*
 * Shows a list of texts and keeps the chosen index in m_selection, which a pick in the list and
 * the two arrow buttons both change. A user's pick travels from the list into m_selection, while
 * the arrows change m_selection first and then move the list to it with signals blocked. Items,
 * title and starting index must be set before the dialog initialises, since they are copied into
 * the widgets there.
 */
#include "app/dialogs/AuswahlDlg.h"

#include "app/CommandIcons.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
constexpr int kOkText = 101;     // [AuswahlDlg] IDC_OK:
constexpr int kCancelText = 102; // [AuswahlDlg] IDC_ABBRECHEN:
} // namespace

CAuswahlDlg::CAuswahlDlg(QWidget* parent) : CDorvDialog(parent)
{
    mUp = new QPushButton(this);
    mUp->setObjectName(QStringLiteral("up"));
    mDown = new QPushButton(this);
    mDown->setObjectName(QStringLiteral("down"));
    for (QPushButton* b : {mUp, mDown}) {
        b->setFixedSize(46, 46);
        b->setIconSize(QSize(32, 32));
        // Push buttons in a dialog are auto-default otherwise, and Enter could then press an arrow
        // instead of confirming.
        b->setAutoDefault(false);
    }
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("items"));
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row numbers serve directly as indexes into m_items, so the list has to keep the order it was
    // given.
    mList->setSortingEnabled(false);
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;

    auto* grid = new QGridLayout(this);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(mUp);
    arrows->addStretch();
    arrows->addWidget(mDown);
    grid->addLayout(arrows, 0, 0);
    grid->addWidget(mList, 0, 1);
    grid->addLayout(okCancel.Layout, 1, 0, 1, 2);
    resize(360, 240);

    connect(mUp, &QPushButton::clicked, this, &CAuswahlDlg::OnRauf);
    connect(mDown, &QPushButton::clicked, this, &CAuswahlDlg::OnRunter);
    // The selection, not the current row: keyboard focus alone puts the current row on the first item
    // without picking it.
    connect(mList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> picked = mList->selectedItems();
        // An emptied selection leaves m_selection at its last value.
        if (!picked.isEmpty())
            m_selection = mList->row(picked.front());
    });
}

void CAuswahlDlg::OnInitDialog()
{
    mUp->setIcon(ButtonIcon(235));
    mDown->setIcon(ButtonIcon(236));
    setWindowTitle(m_title);
    mOk->setText(appTexts().current(kOkText));
    mCancel->setText(appTexts().current(kCancelText));
    {
        // Clearing and filling may change the selection; the blocker keeps that from overwriting
        // the caller's first choice before it is applied below.
        const QSignalBlocker block(mList);
        mList->clear();
        mList->addItems(m_items);
    }
    selectInList(m_selection);
}

void CAuswahlDlg::selectInList(int index)
{
    // Selecting from code is not the user's pick: the notification stays silent.
    const QSignalBlocker block(mList);
    // An index outside the list, such as -1, shows no choice but leaves m_selection as it is.
    if (index >= 0 && index < mList->count()) {
        mList->setCurrentRow(index);
    } else {
        mList->clearSelection();
        mList->setCurrentRow(-1);
    }
}

void CAuswahlDlg::OnRauf()
{
    // With nothing chosen yet, -1 - 1 is below zero and gives 0, the first item.
    m_selection = m_selection - 1 < 0 ? 0 : m_selection - 1;
    selectInList(m_selection);
}

void CAuswahlDlg::OnRunter()
{
    // With three items last is 2, so going down from 2 stays at 2. An empty list gives last = -1,
    // and the selection becomes -1.
    const int last = static_cast<int>(m_items.size()) - 1;
    m_selection = m_selection + 1 > last ? last : m_selection + 1;
    selectInList(m_selection);
}
