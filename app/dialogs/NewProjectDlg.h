#pragma once

#include "app/dialogs/DorvDialog.h"

class CDorvView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

/** \brief The new-project dialog: job-site name, project type, pass-count halving and comment.
 *
 * The caller sets `View` and `TemplateFlag` before it runs; with a template
 * the project type and halving are not offered (the template decides them).
 * OK refuses an empty name and a job site that exists already; otherwise it
 * writes the global block's job-site folder, first section, comment and
 * the project type and halving slots. GUI thread.
 */
class CNewProjectDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CNewProjectDlg(QWidget* parent = nullptr);

    CDorvView* View = nullptr; //!< not owned
    bool TemplateFlag = false;
    QString SiteName; //!< text of the job-site field
    QString Comment;  //!< text of the comment field

    void OnOK();
    /** \brief "Ändern": the on-screen keyboard. */
    void OnChange();

    QLineEdit* siteEdit() const { return mSite; }
    QPlainTextEdit* commentEdit() const { return mComment; }
    QRadioButton* earthworkButton() const { return mEarthwork; }
    QRadioButton* asphaltButton() const { return mAsphalt; }
    QCheckBox* halveCheck() const { return mHalve; }
    QGroupBox* typeGroup() const { return mTypeGroup; }
    QGroupBox* passGroup() const { return mPassGroup; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    QLabel* mSiteLabel = nullptr;
    QLineEdit* mSite = nullptr;
    QGroupBox* mTypeGroup = nullptr;
    QRadioButton* mEarthwork = nullptr;
    QRadioButton* mAsphalt = nullptr;
    QGroupBox* mPassGroup = nullptr;
    QCheckBox* mHalve = nullptr;
    QLabel* mCommentLabel = nullptr;
    QPlainTextEdit* mComment = nullptr;
    QPushButton* mChange = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
