#pragma once

#include "app/dialogs/DorvDialog.h"

#include <functional>

class CDorvView;
class QListWidget;
class QPushButton;

/** \brief The language choice: lists the dictionary files and preselects the profile's one.
 *
 * After OK the owner reads `Selection` (an index into the dictionary file
 * list). In the expert mode a button saves the texts in force as a
 * dictionary file. GUI thread.
 */
class CSpracheDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CSpracheDlg(QWidget* parent = nullptr);

    CDorvView* View = nullptr; //!< set by the owner before the dialog runs; not owned
    int Selection = 0;

    /** \brief Asks for the file to save to (initial path in, empty when cancelled); a file dialog by default.
     */
    std::function<QString(const QString&)> AskSaveFile;

    /** \brief Saves the texts in force as a dictionary file the user names; the dialog stays open. */
    void OnSpeichern();

    QListWidget* list() const { return mList; }
    QPushButton* saveButton() const { return mSave; }
    QPushButton* setButton() const { return mSet; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    QListWidget* mList = nullptr;
    QPushButton* mSave = nullptr;
    QPushButton* mSet = nullptr;
    QPushButton* mCancel = nullptr;
};
