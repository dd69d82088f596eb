/*
 * Shows a frameless one-line notice that closes itself through a single-shot timer. Showing the
 * dialog both copies Text into the label and starts the countdown, so Text has to be set
 * beforehand.
 */
#include "app/dialogs/AutoRestartDlg.h"

#include "texts/TextTable.h"

#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kAutoRestartMessage = 622; // [Meldungen] MELDUNG_AUTO_RESTART
}

CAutoRestartDlg::CAutoRestartDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFont(QFont(QStringLiteral("Arial"), 10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mLabel = new QLabel(QStringLiteral("Auto Restart"), this);
    mLabel->setObjectName(QStringLiteral("text"));
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setTextFormat(Qt::PlainText); // the text comes from the dictionary file: never markup
    layout->addWidget(mLabel);
    setFixedSize(457, 26);

    mTimer = new QTimer(this);
    mTimer->setSingleShot(true);
    mTimer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    connect(mTimer, &QTimer::timeout, this, &QDialog::reject);
}

QString CAutoRestartDlg::shownText() const
{
    return mLabel->text();
}

void CAutoRestartDlg::showEvent(QShowEvent* event)
{
    // The label holds a placeholder until this point; changing Text while the notice is visible
    // has no effect.
    mLabel->setText(Text);
    // Starting a running timer restarts it, so another show event begins the full 2000 ms again.
    mTimer->start(ShowMs);
    QDialog::showEvent(event);
}

void OnAutoRestart(QWidget* parent)
{
    // exec() blocks here until the notice has closed, so the local dialog outlives its timer.
    CAutoRestartDlg dlg(parent);
    dlg.Text = appTexts().current(kAutoRestartMessage);
    dlg.exec();
}
