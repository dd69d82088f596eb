#include "app/dialogs/EinheitenDlg.h"

#include "app/DorvView.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {
constexpr int kFirst = TextEntry::EinheitenDlg; // 503
constexpr int kCount = 15;
} // namespace

QString CEinheitenDlg::GetEinheitText(int n, int item, bool abbreviations)
{
    if (n < 0 || n >= kCount)
        return {};
    const QString text = appTexts().current(kFirst + n);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    QString kept;
    if (!abbreviations)
        kept = bar < 0 ? text : text.left(bar);
    else
        kept = bar < 0 ? QString() : text.mid(bar + 1);
    if (item == 0)
        return kept;
    if (item < 0 || kept.isEmpty())
        return {};
    const QStringList pieces = kept.split(QLatin1Char(','));
    return item <= pieces.size() ? pieces[item - 1] : QString();
}

QString CEinheitenDlg::GetEinheitAuswahlText(int n)
{
    return QStringLiteral("%1 (%2)").arg(GetEinheitText(n, 0, false), GetEinheitText(n, 0, true));
}

CEinheitenDlg::CEinheitenDlg(QWidget* parent) : CDorvDialog(parent)
{
    auto* grid = new QGridLayout(this);
    for (int q = 0; q < 4; ++q) {
        mLabels[static_cast<std::size_t>(q)] = new QLabel(this);
        // The labels come from the dictionary: shown as written, never as markup.
        mLabels[static_cast<std::size_t>(q)]->setTextFormat(Qt::PlainText);
        mLists[static_cast<std::size_t>(q)] = new QComboBox(this);
        mLists[static_cast<std::size_t>(q)]->setObjectName(QStringLiteral("unit%1").arg(q));
        // The texts arrive when the dialog is shown: the lists grow to hold the longest.
        mLists[static_cast<std::size_t>(q)]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        grid->addWidget(mLabels[static_cast<std::size_t>(q)], q, 0);
        grid->addWidget(mLists[static_cast<std::size_t>(q)], q, 1);
    }
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;
    grid->addLayout(okCancel.Layout, 4, 0, 1, 2);
}

void CEinheitenDlg::OnInitDialog()
{
    setWindowTitle(appTexts().current(kFirst + 0));
    mOk->setText(appTexts().current(kFirst + 1));
    mCancel->setText(appTexts().current(kFirst + 2));
    for (int q = 0; q < 4; ++q)
        mLabels[static_cast<std::size_t>(q)]->setText(appTexts().current(kFirst + 3 + q));
    const ProjectSettings& slots = globalData().SettingSlots;
    for (int q = 0; q < 4; ++q) {
        QComboBox* box = mLists[static_cast<std::size_t>(q)];
        box->clear();
        box->addItem(GetEinheitAuswahlText(7 + 2 * q));
        box->addItem(GetEinheitAuswahlText(8 + 2 * q));
        const int choice = slots.intAt(ProjectSettings::UnitChoice + q);
        box->setCurrentIndex(choice == 0 || choice == 1 ? choice : -1);
    }
    const bool expert = sharedRuntime().ExpertMode.load() != 0;
    for (int q : {2, 3}) {
        mLabels[static_cast<std::size_t>(q)]->setVisible(expert);
        mLists[static_cast<std::size_t>(q)]->setVisible(expert);
    }
    layout()->activate();
    adjustSize();
}

void CEinheitenDlg::accept()
{
    GlobalDataBlock& block = globalData();
    for (int q = 0; q < 4; ++q)
        block.SettingSlots.setInt(ProjectSettings::UnitChoice + q,
                                  mLists[static_cast<std::size_t>(q)]->currentIndex());
    if (View) {
        if (View->Hooks.SaveProject)
            View->Hooks.SaveProject(block, true, true);
        if (View->Hooks.SetEinheitenTexte)
            View->Hooks.SetEinheitenTexte();
        View->ReapplyBothViews();
    }
    QDialog::accept();
}
