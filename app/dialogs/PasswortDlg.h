#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

/** \brief Asks for the expert password: OK with the right password, Cancel otherwise.
 *
 * A wrong password ends the dialog like Cancel, without a message or a
 * second attempt. Escape and the close box cancel. GUI thread.
 */
class CPasswortDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CPasswortDlg(QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return mPassword; }
    QPushButton* okButton() const { return mOk; }
    QGroupBox* frame() const { return mFrame; }

    /** \brief The button and the Enter key: checks the typed text. */
    void OnOK();

private:
    QGroupBox* mFrame = nullptr;
    QLineEdit* mPassword = nullptr;
    QPushButton* mOk = nullptr;
};
