#pragma once

#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/** \brief The meter's error and warning dialog: the error text of a status word and the list of its warnings.
 *
 * Caption, frame titles and the OK text come from the dictionary section of
 * the dialog (entries 430 to 433). Shows, changes nothing. GUI thread.
 */
class CFehlertextDlg : public QDialog
{
    Q_OBJECT
public:
    CFehlertextDlg(uint32_t statusWord, QWidget* parent = nullptr);

    QString errorText() const;
    QString warningText() const;

private:
    QGroupBox* mErrorFrame = nullptr;
    QGroupBox* mWarningFrame = nullptr;
    QLineEdit* mError = nullptr;
    QPlainTextEdit* mWarnings = nullptr;
    QPushButton* mOk = nullptr;
};
