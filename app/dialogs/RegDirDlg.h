#pragma once

#include "app/dialogs/DorvDialog.h"

#include <QString>

#include <array>

class QLabel;
class QLineEdit;

/** \brief The folder browser of the working folders, import and backup.
 *
 * Starts at `start`; returns the chosen folder with a trailing "/". On
 * cancel it returns the empty text when `emptyOnCancel` is set, else `start`
 * (with a trailing "/" unless it is empty). GUI thread.
 */
QString BrowseForFolder(const QString& start, QWidget* owner, bool emptyOnCancel);

/** \brief The working folders dialog: six of the seven working folders (job sites, cover pages, geolines,
 * calibration, maps, dictionaries), each typed or browsed, written to the profile on "Übernehmen" as they
 * stand. GUI thread.
 */
class CRegDirDlg : public CDorvDialog
{
    Q_OBJECT
public:
    //! The folders in the dialog's row order.
    enum Folder
    {
        ProjectFolder,
        PrintViewFolder,
        LinesFolder,
        CalibrationFolder,
        MapsFolder,
        DictionaryFolder,
        FolderCount
    };

    explicit CRegDirDlg(QWidget* parent = nullptr);

    //! The profile value (section "Settings") of a folder.
    static QString ProfileKey(Folder folder);

    /** \brief A browse button: the edit's text, then the folder browser from there (cancel keeps it). */
    void OnBrowse(Folder folder);
    void OnBrowseProject() { OnBrowse(ProjectFolder); }
    void OnBrowseLines() { OnBrowse(LinesFolder); }
    void OnBrowseMaps() { OnBrowse(MapsFolder); }
    void OnBrowsePrintView() { OnBrowse(PrintViewFolder); }
    void OnBrowseCalibration() { OnBrowse(CalibrationFolder); }
    void OnBrowseDictionary() { OnBrowse(DictionaryFolder); }
    /** \brief Button 1558: writes the six profile values as typed and closes with OK. */
    void OnApply();

    QLineEdit* edit(Folder folder) const { return mEdits[folder]; }
    QPushButton* browseButton(Folder folder) const { return mBrowse[folder]; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    std::array<QString, FolderCount> mFolders;
    std::array<QLabel*, FolderCount> mLabels{};
    std::array<QLineEdit*, FolderCount> mEdits{};
    std::array<QPushButton*, FolderCount> mBrowse{};
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
