#include "app/dialogs/TextEingabeDlg.h"

#include "texts/TextTable.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {
// The dialog has no section of its own; it borrows the calibration dialog's OK and cancel texts.
constexpr int kOkText = 326;
constexpr int kCancelText = 327;
} // namespace

CTextEingabeDlg::CTextEingabeDlg(QWidget* parent) : CDorvDialog(parent)
{
    mEdit = new QLineEdit(this);
    mEdit->setObjectName(QStringLiteral("value"));
    // No length limit: a long proposal must come back whole.
    mEdit->setMaxLength(std::numeric_limits<int>::max());
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mEdit);
    layout->addLayout(okCancel.Layout);
    // The OK button comes first in the focus order, as on the original form.
    setTabOrder(mOk, mCancel);
    setTabOrder(mCancel, mEdit);
    resize(520, 100);
}

void CTextEingabeDlg::OnInitDialog()
{
    setWindowTitle(m_title);
    mOk->setText(appTexts().current(kOkText));
    mCancel->setText(appTexts().current(kCancelText));
    mEdit->setText(m_value);
    mOk->setFocus();
}

std::optional<QString> CTextEingabeDlg::Ask(QWidget* parent, const QString& title, const QString& start)
{
    CTextEingabeDlg dlg(parent);
    dlg.m_title = title;
    dlg.m_value = start;
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.m_value;
}

void CTextEingabeDlg::accept()
{
    m_value = mEdit->text();
    QDialog::accept();
}
