#pragma once

#include "app/dialogs/DorvDialog.h"

#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

/** \brief Lets the user pick one text of a list; the caller sets title, items and the first choice.
 *
 * Read `m_selection` only after `exec()` returned `QDialog::Accepted`; it may
 * name no item (the caller checks it against its own list). GUI thread.
 */
class CAuswahlDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CAuswahlDlg(QWidget* parent = nullptr);

    int m_selection = -1; //!< index of the chosen item
    QStringList m_items;
    QString m_title;

    /** \brief The "Rauf" button: one item up, not below the first. */
    void OnRauf();
    /** \brief The "Runter" button: one item down, not below the last. */
    void OnRunter();

    QListWidget* list() const { return mList; }
    QPushButton* upButton() const { return mUp; }
    QPushButton* downButton() const { return mDown; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    void selectInList(int index);

    QListWidget* mList = nullptr;
    QPushButton* mUp = nullptr;
    QPushButton* mDown = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
