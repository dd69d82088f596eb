/*
 * Edits six folder settings kept in the profile. OnInitDialog() loads them into the edits, a
 * browse button passes one through BrowseForFolder(), and OnApply() writes them back; until then
 * the profile is not touched. A Folder value indexes the labels, edits, buttons, profile keys and
 * grid rows alike, so a new folder needs its place in each of them.
 */
#include "app/dialogs/RegDirDlg.h"

#include "app/PlainTexts.h"
#include "platform/Profile.h"
#include "texts/TextTable.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kSettings = QStringLiteral("Settings");
// Entries of [RegistryDirectories].
constexpr int kTitle = 279;
constexpr int kOk = 286;
constexpr int kCancel = 287;
//! The label entry of each folder, in the dialog's row order.
constexpr std::array<int, CRegDirDlg::FolderCount> kLabelEntries = {280, 283, 281, 284, 282, 285};
} // namespace

// A chosen "/data/maps" comes back as "/data/maps/", while "/" stays as it is. Without
// emptyOnCancel the caller cannot tell a cancel from choosing the start folder again.
QString BrowseForFolder(const QString& start, QWidget* owner, bool emptyOnCancel)
{
    QFileDialog dlg(owner);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    // A start that is empty or not an existing folder is not passed on, so the dialog opens at its
    // own default place.
    if (!start.isEmpty() && QFileInfo(start).isDir())
        dlg.setDirectory(start);
    QString result;
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        result = dlg.selectedFiles().first();
    else if (emptyOnCancel)
        return {};
    else
        result = start;
    // An empty folder stays empty: a lone "/" would name the file system's root.
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

CRegDirDlg::CRegDirDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("RegDirDlg"));
    auto* grid = new QGridLayout(this);
    for (int f = 0; f < FolderCount; ++f) {
        mLabels[f] = new QLabel(this);
        mEdits[f] = new QLineEdit(this);
        mEdits[f]->setObjectName(QStringLiteral("folder%1").arg(f));
        mEdits[f]->setMinimumWidth(380);
        mBrowse[f] = new QPushButton(QStringLiteral("..."), this);
        mBrowse[f]->setObjectName(QStringLiteral("browse%1").arg(f));
        mBrowse[f]->setAutoDefault(false);
        mBrowse[f]->setMaximumWidth(32);
        grid->addWidget(mLabels[f], f, 0);
        grid->addWidget(mEdits[f], f, 1);
        grid->addWidget(mBrowse[f], f, 2);
        connect(mBrowse[f], &QPushButton::clicked, this, [this, f] { OnBrowse(static_cast<Folder>(f)); });
    }
    // OK gets its own handler because the profile has to be written first; OnApply() then calls
    // accept() itself.
    const OkCancelRow row = createOkCancelRow(OkClick::OwnHandler);
    mOk = row.Ok;
    mCancel = row.Cancel;
    grid->addLayout(row.Layout, FolderCount, 0, 1, 3);
    connect(mOk, &QPushButton::clicked, this, &CRegDirDlg::OnApply);
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

QString CRegDirDlg::ProfileKey(Folder folder)
{
    // The order must follow the Folder enum, not the order in which OnApply() writes: index 1 is
    // PrintViewFolder, hence "PrintView".
    static const std::array<QString, FolderCount> keys = {
        QStringLiteral("Project"),     QStringLiteral("PrintView"), QStringLiteral("Lines"),
        QStringLiteral("Calibration"), QStringLiteral("Maps"),      QStringLiteral("Dictionary")};
    return keys[folder];
}

void CRegDirDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(t.current(kTitle));
    for (int f = 0; f < FolderCount; ++f) {
        mLabels[f]->setText(t.current(kLabelEntries[f]));
        mFolders[f] = platform::Profile::getString(kSettings, ProfileKey(static_cast<Folder>(f)));
        mEdits[f]->setText(mFolders[f]);
    }
    mOk->setText(t.current(kOk));
    mCancel->setText(t.current(kCancel));
}

void CRegDirDlg::OnBrowse(Folder folder)
{
    // All edits are read back first because the last loop refills all six. Without this, text
    // typed in another row would be replaced by its older value.
    for (int f = 0; f < FolderCount; ++f)
        mFolders[f] = mEdits[f]->text();
    // A cancel can still change the text by its ending: a typed "/data" then shows as "/data/".
    mFolders[folder] = BrowseForFolder(mFolders[folder], this, false);
    for (int f = 0; f < FolderCount; ++f)
        mEdits[f]->setText(mFolders[f]);
}

void CRegDirDlg::OnApply()
{
    // Comes before the loop because the edits are written whatever they hold: ones not yet filled
    // would put empty texts over the six stored values.
    initialiseOnce();
    // Written as typed, in the order of the profile: "Project", "Lines", "Maps", "PrintView", "Calibration",
    // "Dictionary"; the set-up of the data folders that follows makes them.
    for (Folder f : {ProjectFolder, LinesFolder, MapsFolder, PrintViewFolder, CalibrationFolder, DictionaryFolder})
        platform::Profile::writeString(kSettings, ProfileKey(f), mEdits[f]->text());
    accept();
}
