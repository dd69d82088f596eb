#include "app/dialogs/DorvNetzDlg.h"

#include "acquisition/SiteNetworkSettings.h"
#include "app/PlainTexts.h"
#include "core/GlobalDataBlock.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kFirstText = 288; // caption, drum label, address label, OK, Cancel

/** Edit controls hold LF line ends; the dialog's texts CR LF. */
QString toEdit(const QString& text)
{
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString fromEdit(const QPlainTextEdit* edit)
{
    QString t = edit->toPlainText();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

CDorvNetzDlg::CDorvNetzDlg(QWidget* parent) : CDorvNetzDlg(parent, globalData()) {}

CDorvNetzDlg::CDorvNetzDlg(QWidget* parent, GlobalDataBlock& data) : CDorvDialog(parent), mData(data)
{
    setObjectName(QStringLiteral("DorvNetzDlg"));
    auto* grid = new QGridLayout(this);
    mMachineLabel = new QLabel(this);
    mMachineLabel->setObjectName(QStringLiteral("1649"));
    mAddressLabel = new QLabel(this);
    mAddressLabel->setObjectName(QStringLiteral("1650"));
    mMachines = new QPlainTextEdit(this);
    mMachines->setObjectName(QStringLiteral("1686"));
    mAddresses = new QPlainTextEdit(this);
    mAddresses->setObjectName(QStringLiteral("1687"));
    for (QPlainTextEdit* edit : {mMachines, mAddresses}) {
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setTabChangesFocus(true);
    }
    grid->addWidget(mMachineLabel, 0, 0);
    grid->addWidget(mAddressLabel, 0, 1);
    grid->addWidget(mMachines, 1, 0);
    grid->addWidget(mAddresses, 1, 1);
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;
    grid->addLayout(okCancel.Layout, 2, 0, 1, 2);
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CDorvNetzDlg::OnInitDialog()
{
    const AppTexts& texts = appTexts();
    setWindowTitle(texts.current(kFirstText + 0));
    mMachineLabel->setText(texts.current(kFirstText + 1));
    mAddressLabel->setText(texts.current(kFirstText + 2));
    mOk->setText(texts.current(kFirstText + 3));
    mCancel->setText(texts.current(kFirstText + 4));
    fillLists();
}

void CDorvNetzDlg::fillLists()
{
    // A site list read while the table could not be changed is still to be applied: it, not the stale
    // table, is what the file holds, and OK writes back what is shown.
    const bool pending =
        !mData.PendingMachinesSite.isEmpty() && mData.PendingMachinesSite == mData.SiteFolder;
    MachineText = DorvNetListText(pending ? mData.PendingMachineNames : SiteMachineNames(mData));
    AddressText = DorvNetListText(mData.PartnerAddresses);
    mMachines->setPlainText(toEdit(MachineText));
    mAddresses->setPlainText(toEdit(AddressText));
}

void CDorvNetzDlg::accept()
{
    initialiseOnce();
    MachineText = fromEdit(mMachines);
    AddressText = fromEdit(mAddresses);
    if (!mData.SiteFolder.isEmpty()) {
        // A file that cannot be written is skipped without a message.
        WriteDorvNetFile(DorvNetPath(mData.SiteFolder), DorvNetDialogText(MachineText, AddressText));
        if (ReloadSettings)
            ReloadSettings();
    }
    fillLists();
    QDialog::accept();
}
