/*
 * Collects the name, type, pass option and comment of a new job site and passes them on to the
 * global data block. OnInitDialog fills the fields from that block, and OnOK checks the name
 * before anything is handed over. A refused name brings a message and leaves the dialog open for
 * another try.
 */
#include "app/dialogs/NewProjectDlg.h"

#include "app/DorvView.h"
#include "app/PlainTexts.h"
#include "core/GlobalDataBlock.h"
#include "project/BasicSettings.h"
#include "project/NewProject.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectOpening.h"
#include "texts/TextTable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Entries of the dictionary section [NewPrjDlg].
constexpr int kCaption = 355;
constexpr int kSite = 356;
constexpr int kType = 357;
constexpr int kEarthwork = 358;
constexpr int kAsphalt = 359;
constexpr int kPasses = 360;
constexpr int kHalve = 361;
constexpr int kComment = 362;
constexpr int kChange = 363;
constexpr int kOk = 364;
constexpr int kCancel = 365;

QString text(int entry)
{
    return appTexts().current(entry);
}
} // namespace

CNewProjectDlg::CNewProjectDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("NewProjectDlg"));
    mSiteLabel = new QLabel(this);
    mSite = new QLineEdit(this);
    mSite->setObjectName(QStringLiteral("site"));
    mTypeGroup = new QGroupBox(this);
    // Both radio buttons share the group box as parent, which is what makes them exclude each
    // other.
    mEarthwork = new QRadioButton(mTypeGroup);
    mAsphalt = new QRadioButton(mTypeGroup);
    auto* typeLayout = new QVBoxLayout(mTypeGroup);
    typeLayout->addWidget(mEarthwork);
    typeLayout->addWidget(mAsphalt);
    mPassGroup = new QGroupBox(this);
    mHalve = new QCheckBox(mPassGroup);
    auto* passLayout = new QVBoxLayout(mPassGroup);
    passLayout->addWidget(mHalve);
    mCommentLabel = new QLabel(this);
    mComment = new QPlainTextEdit(this);
    mComment->setObjectName(QStringLiteral("comment"));
    // What goes in beyond what the project file keeps is refused where it went in: the comment shown is the
    // one stored.
    connect(mComment, &QPlainTextEdit::textChanged, this,
            [this] { LimitPlainText(mComment, MaxProjectCommentLength()); });
    mChange = new QPushButton(this);
    mChange->setAutoDefault(false);
    mChange->hide();
    // OK must not close the dialog by itself, since OnOK calls accept() only for a name that
    // passed the check.
    const OkCancelRow okCancel = createOkCancelRow(OkClick::OwnHandler);
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;

    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(mSiteLabel);
    siteRow->addWidget(mSite, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(mTypeGroup);
    groups->addWidget(mPassGroup);
    okCancel.Layout->insertWidget(0, mChange);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(siteRow);
    layout->addLayout(groups);
    layout->addWidget(mCommentLabel);
    layout->addWidget(mComment, 1);
    layout->addLayout(okCancel.Layout);
    resize(660, 300);

    connect(mOk, &QPushButton::clicked, this, &CNewProjectDlg::OnOK);
    connect(mChange, &QPushButton::clicked, this, &CNewProjectDlg::OnChange);
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

// Runs after construction, so TemplateFlag has to be set between the constructor and this call to
// have an effect.
void CNewProjectDlg::OnInitDialog()
{
    setWindowTitle(text(kCaption));
    mSiteLabel->setText(text(kSite));
    mTypeGroup->setTitle(text(kType));
    mEarthwork->setText(text(kEarthwork));
    mAsphalt->setText(text(kAsphalt));
    mPassGroup->setTitle(text(kPasses));
    mHalve->setText(text(kHalve));
    mCommentLabel->setText(text(kComment));
    mChange->setText(text(kChange));
    mOk->setText(text(kOk));
    mCancel->setText(text(kCancel));
    // Hiding the groups does not take their values out of use: the buttons are still set below,
    // and OnOK passes their states on.
    mTypeGroup->setVisible(!TemplateFlag);
    mPassGroup->setVisible(!TemplateFlag);

    // The name shown is the part of SiteFolder after the last slash: "P/A" gives "A", and a text
    // without a slash is shown whole.
    const GlobalDataBlock& g = globalData();
    // The field holds the job site's name; the folder it lives in is the Project folder.
    mSite->setText(g.SiteFolder.section(QLatin1Char('/'), -1));
    // Setting the text emits textChanged, so the length limit applies to a comment taken from the
    // data block as well as to typed text.
    mComment->setPlainText(g.ProjectComment);
    const bool asphalt = g.SettingSlots.intAt(ProjectSettings::AsphaltProject) != 0;
    mAsphalt->setChecked(asphalt);
    // Both buttons are set because setChecked(false) on one does not select the other: for a slot
    // value of 0, the asphalt call alone would leave neither chosen.
    mEarthwork->setChecked(!asphalt);
    mHalve->setChecked(g.SettingSlots.intAt(ProjectSettings::HalvePassCount) != 0);
}

void CNewProjectDlg::OnOK()
{
    // Both members are filled before the check, so after a refusal they hold the entries of that
    // attempt.
    SiteName = mSite->text();
    Comment = mComment->toPlainText();
    // The project folder is read again on each press, so the name is checked against the folder
    // set at that moment.
    const NewProjectCheck check = CheckNewProjectName(::ReadProjectFolder(), SiteName);
    if (check.Result != NewProjectCheck::Ok) {
        projectCommandHooks().showMessage(NewProjectRefusal(check), QString());
        return;
    }
    // The name travels inside `check`, not as SiteName, so the result of the check has to be
    // passed on unchanged. This comes before accept() so that the data block is already updated
    // when the caller continues.
    AcceptNewProject(globalData(), check, Comment, mAsphalt->isChecked(), mHalve->isChecked());
    accept();
}

// Does nothing while View is null, so the dialog also works without a view.
void CNewProjectDlg::OnChange()
{
    if (View)
        View->ShowScreenKeyboard();
}
