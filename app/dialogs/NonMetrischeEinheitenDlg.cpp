/*
 * Lets the user pick a length unit from a translated list and takes the number in the chosen row's
 * text as the factor. The text is the only source of that number: the check that enables OK and
 * the final take both read it through UnitFactorOfRow, so they agree. ChooseNonMetricUnitFactor
 * runs the dialog modally and gives both axes the same factor.
 */
#include "app/dialogs/NonMetrischeEinheitenDlg.h"

#include "texts/NonMetricUnits.h"
#include "texts/TextTable.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CNonMetrischeEinheitenDlg::CNonMetrischeEinheitenDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("NonMetrischeEinheitenDlg"));
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("units"));
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setMinimumSize(340, 126);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mList);
    const OkCancelRow row = createOkCancelRow();
    mOk = row.Ok;
    mCancel = row.Cancel;
    layout->addLayout(row.Layout);
    connect(mList, &QListWidget::currentRowChanged, this, [this] { updateOk(); });
}

void CNonMetrischeEinheitenDlg::OnInitDialog()
{
    const AppTexts& texts = appTexts();
    mList->clear();
    setWindowTitle(texts.current(NonMetricUnits::CaptionEntry));
    for (int row = 0; row < NonMetricUnits::RowCount; ++row)
        mList->addItem(texts.current(NonMetricUnits::FirstRowEntry + row));
    mOk->setText(texts.current(NonMetricUnits::OkEntry));
    mCancel->setText(texts.current(NonMetricUnits::CancelEntry));
    mList->setCurrentRow(0);
    // The signal reports only a change of row, so the button state is also set directly.
    updateOk();
}

void CNonMetrischeEinheitenDlg::updateOk()
{
    const QListWidgetItem* item = mList->currentItem();
    // Tests that a number was found: an optional counts as true whenever it holds a value.
    mOk->setEnabled(item && UnitFactorOfRow(item->text()));
}

void CNonMetrischeEinheitenDlg::accept()
{
    initialiseOnce();
    const QListWidgetItem* item = mList->currentItem();
    const std::optional<double> factor = item ? UnitFactorOfRow(item->text()) : std::nullopt;
    if (!factor)
        return; // a row without a usable number is never taken
    Factor = *factor;
    QDialog::accept();
}

bool ChooseNonMetricUnitFactor(QWidget* parent, double& east, double& north)
{
    CNonMetrischeEinheitenDlg dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    east = dlg.Factor;
    north = dlg.Factor;
    return true;
}
