/*
 * Gives dialogs a one-time set-up on first show, an OK/Cancel row and checked number entry, and
 * offers a length limit for plain-text edits. Both showEvent and handlers that may run earlier go
 * through initialiseOnce, so whichever comes first fills the controls.
 */
#include "app/dialogs/DorvDialog.h"

#include "core/TextHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

CDorvDialog::CDorvDialog(QWidget* parent) : QDialog(parent) {}

void CDorvDialog::OnInitDialog() {}

void CDorvDialog::initialiseOnce()
{
    if (mInitialised)
        return;
    // Set before the call, so that an OnInitDialog which leads back here does not run a second
    // time.
    mInitialised = true;
    OnInitDialog();
}

void CDorvDialog::showEvent(QShowEvent* event)
{
    initialiseOnce();
    QDialog::showEvent(event);
}

CDorvDialog::OkCancelRow CDorvDialog::createOkCancelRow(OkClick okClick, const QString& okName)
{
    OkCancelRow row;
    row.Ok = new QPushButton(this);
    row.Ok->setObjectName(okName);
    row.Ok->setDefault(true);
    row.Cancel = new QPushButton(this);
    row.Cancel->setObjectName(QStringLiteral("cancel"));
    // Focused, it takes Enter itself, as a dialog button does: without this, Enter on a tabbed-to cancel
    // button would press OK.
    row.Cancel->setAutoDefault(true);
    row.Layout = new QHBoxLayout;
    row.Layout->addStretch();
    row.Layout->addWidget(row.Ok);
    row.Layout->addWidget(row.Cancel);
    if (okClick == OkClick::Accepts)
        connect(row.Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(row.Cancel, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

bool CDorvDialog::takeNumber(QLineEdit* edit, double& value)
{
    if (const std::optional<double> v = ParseDialogNumber(edit->text())) {
        value = *v;
        return true;
    }
    return refuseNumber(edit);
}

bool CDorvDialog::refuseNumber(QLineEdit* edit)
{
    QMessageBox::warning(this, windowTitle(), QStringLiteral("Geben Sie bitte eine Zahl ein."));
    edit->setFocus();
    edit->selectAll();
    return false;
}

void LimitPlainText(QPlainTextEdit* edit, int limit)
{
    const qsizetype excess = edit->toPlainText().size() - limit;
    if (excess <= 0)
        return;
    QTextCursor cursor = edit->textCursor();
    const int end = cursor.position();
    {
        const QSignalBlocker quiet(edit);
        // With a limit of 10, a text of 13 and the cursor at 5, the excess is 3 and positions 2 to
        // 5 go, the characters just before the cursor. With the cursor at 1 there are too few
        // before it, so everything from position 10 on is cut instead.
        if (end >= excess) {
            cursor.setPosition(end - static_cast<int>(excess));
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        } else {
            cursor.setPosition(limit);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }
    edit->setTextCursor(cursor);
}
