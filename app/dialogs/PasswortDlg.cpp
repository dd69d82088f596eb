/*
 * Asks for a password in a masked field and reports the outcome only through the dialog result.
 * Button and Enter key both lead to OnOK, which hands the typed text to ExpertPassword::Verify and
 * closes the dialog either way.
 */
#include "app/dialogs/PasswortDlg.h"

#include "app/ExpertMode.h"
#include "texts/TextTable.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTitle = 434;      // [KennworteingabeDlg] FENSTER_NAME:
constexpr int kFrameText = 435;  // KENNWORT_RAHMEN:
constexpr int kButtonText = 436; // TASTE_OK:
} // namespace

CPasswortDlg::CPasswortDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(appTexts().current(kTitle));
    mFrame = new QGroupBox(appTexts().current(kFrameText), this);
    mPassword = new QLineEdit(mFrame);
    mPassword->setObjectName(QStringLiteral("password"));
    mPassword->setEchoMode(QLineEdit::Password);
    mPassword->setAlignment(Qt::AlignCenter);
    auto* inner = new QVBoxLayout(mFrame);
    inner->addWidget(mPassword);
    mOk = new QPushButton(appTexts().current(kButtonText), this);
    mOk->setObjectName(QStringLiteral("ok"));
    // As the default button it also takes Enter typed in the field, so the key runs the same check
    // as a click.
    mOk->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mFrame);
    layout->addWidget(mOk, 0, Qt::AlignHCenter);
    resize(420, 110);
    mPassword->setFocus();

    connect(mOk, &QPushButton::clicked, this, &CPasswortDlg::OnOK);
}

void CPasswortDlg::OnOK()
{
    // The caller learns only Accepted or Rejected; the typed text is not stored in a member.
    if (ExpertPassword::Verify(mPassword->text()))
        done(QDialog::Accepted);
    else
        done(QDialog::Rejected);
}
