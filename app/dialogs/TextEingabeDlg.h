#pragma once

#include "app/dialogs/DorvDialog.h"

#include <optional>

#include <QString>

class QLineEdit;
class QPushButton;

/** \brief Asks for one line of text with a proposal; the caller sets title and proposal.
 *
 * Read `m_value` only after `exec()` returned `QDialog::Accepted`. The dialog
 * accepts any text, also an empty one: callers that make a file or folder
 * name of it check the name themselves. GUI thread.
 */
class CTextEingabeDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CTextEingabeDlg(QWidget* parent = nullptr);

    /** \brief Asks for a text under `title`, starting with `start`: the text on OK, nothing on cancel. */
    static std::optional<QString> Ask(QWidget* parent, const QString& title, const QString& start);

    QString m_title;
    QString m_value;

    QLineEdit* edit() const { return mEdit; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    QLineEdit* mEdit = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
