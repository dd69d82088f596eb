#include "app/dialogs/TextEingabeDlg.h"

#include "texts/TextTable.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The dialog has no section of its own; it borrows the calibration dialog's OK and cancel texts.
constexpr int kOkText = 326;
constexpr int kCancelText = 327;
} // namespace

CTextEingabeDlg::CTextEingabeDlg(QWidget* parent) : QDialog(parent)
{
    mEdit = new QLineEdit(this);
    mEdit->setObjectName(QStringLiteral("value"));
    mOk = new QPushButton(this);
    mOk->setObjectName(QStringLiteral("ok"));
    mOk->setDefault(true);
    mCancel = new QPushButton(this);
    mCancel->setObjectName(QStringLiteral("cancel"));
    mCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mOk);
    buttons->addWidget(mCancel);
    layout->addLayout(buttons);
    // The OK button comes first in the focus order, as on the original form.
    setTabOrder(mOk, mCancel);
    setTabOrder(mCancel, mEdit);
    resize(520, 100);

    connect(mOk, &QPushButton::clicked, this, &CTextEingabeDlg::accept);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTextEingabeDlg::showEvent(QShowEvent* event)
{
    if (!mInitialised) {
        mInitialised = true;
        setWindowTitle(m_title);
        mOk->setText(appTexts().current(kOkText));
        mCancel->setText(appTexts().current(kCancelText));
        mEdit->setText(m_value);
        mOk->setFocus();
    }
    QDialog::showEvent(event);
}

void CTextEingabeDlg::accept()
{
    m_value = mEdit->text();
    QDialog::accept();
}
