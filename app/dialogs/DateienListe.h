#pragma once

#include "app/dialogs/DorvDialog.h"
#include "planning/PlanningFiles.h"

#include <QString>
#include <QStringList>

#include <functional>

class CMyButton;
class CMyCheckListBox;
class QLabel;
class QPushButton;

/** \brief The planning-file chooser: the library's geolines or background maps beside the job site's copies.
 *
 * "--->" copies the highlighted library file with its description into the
 * job site, "<---" copies a job-site file back into the library (after a
 * question), the bin removes a job-site copy; for geolines the check of an
 * inserted row says whether its station names are shown, written to the
 * descriptions on OK. File operations take effect at once; Cancel does not
 * undo them. The work is `PlanningFileLists`'. GUI thread, modal.
 */
class CDateienListe : public CDorvDialog
{
    Q_OBJECT
public:
    //! A question with Yes and No (No the default); true for Yes.
    using AskYesNo = std::function<bool(const QString& text, const QString& caption)>;

    CDateienListe(const QString& extension, const QString& libraryFolder, const QString& siteFolder,
                  QWidget* parent = nullptr);

    AskYesNo Ask; //!< a message box when not set
    //! After OK: the descriptions whose station-name check could not be written (full paths).
    QStringList NotWritten;

    PlanningFileLists& lists() { return mLists; }

    void OnInsertFile();
    void OnReturnFile();
    void OnDeleteFile();
    void OnToggleStation();
    void OnAvailableUp();
    void OnAvailableDown();
    void OnInsertedUp();
    void OnInsertedDown();
    void OnOkButton();

    CMyCheckListBox* availableList() const { return mAvailableList; }
    CMyCheckListBox* insertedList() const { return mInsertedList; }
    QPushButton* button(int id) const;
    QLabel* stationHeading() const { return mStationHeading; }

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillLists();
    void showLists();
    void takeChecks();
    void spanColumns();

    PlanningFileLists mLists;
    QLabel* mAvailableHeading = nullptr;
    QLabel* mStationHeading = nullptr;
    QLabel* mInsertedHeading = nullptr;
    CMyCheckListBox* mAvailableList = nullptr;
    CMyCheckListBox* mInsertedList = nullptr;
    QPushButton* mAvailableUp = nullptr;
    QPushButton* mAvailableDown = nullptr;
    QPushButton* mInsert = nullptr;
    QPushButton* mReturn = nullptr;
    QPushButton* mInsertedUp = nullptr;
    QPushButton* mInsertedDown = nullptr;
    QPushButton* mToggle = nullptr;
    QPushButton* mDelete = nullptr;
    CMyButton* mOk = nullptr;
    CMyButton* mCancel = nullptr;
};
