#pragma once

#include "app/dialogs/DorvDialog.h"
#include "project/ProjectOpening.h"

#include <QString>
#include <QStringList>

#include <array>

class CColorLabel;
class QLabel;
class QListWidget;
class QPushButton;

/** \brief The open dialog: job sites and their sections with a preview; "Laden" chooses one.
 *
 * Lists the job sites of the Project folder (converting earlier project
 * files on the way), the sections of the selected job site, and previews
 * the selected section. After a restart by the watchdog while recording it
 * presses "Laden" by itself. After OK the owner reads `ChosenSiteFolder`
 * and `ChosenSection`; renames take effect on disk at once. Also a text
 * reader (`LoadTextFile`, `SectionText`, `KeyValue`, `TagValue`) that other
 * parts use without showing the dialog. GUI thread.
 */
class CLadenDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CLadenDlg(QWidget* parent = nullptr);

    QStringList SiteNames;    //!< job sites as listed
    QStringList SectionNames; //!< sections of the selected job site as listed
    QString MachinesText;     //!< machines of the last preview of a text-form file
    QString ProjectFolder;    //!< profile value "Project", ending in "/"
    QString FileName;         //!< file of the text reader; the previewed project file
    QString ChosenSiteFolder; //!< result: Project folder + job-site name
    QString ChosenSection;    //!< result: section name
    QString Text;             //!< what the text reader read

    // --- Text reader ------------------------------------------------------------------------
    /** \brief Reads `FileName` into `Text`. */
    void LoadTextFile();
    /** \brief The body of the section `[name]` of `Text`. */
    QString SectionText(const QString& name) const;
    /** \brief The value after `key` (ending in a colon) in `text`. */
    static QString KeyValue(const QString& text, const QString& key);
    /** \brief The value after the tag `<name>` in `text`, which is cut to the rest. */
    static QString TagValue(QString& text, const QString& name);

    // --- Handlers ---------------------------------------------------------------------------
    void ReadProjectFolder();
    void ListJobSites();
    void ListSections();
    void ShowProjectPreview();
    void OnSiteUp();
    void OnSiteDown();
    void OnSectionUp();
    void OnSectionDown();
    void OnSelchangeSection();
    void OnLadenButton();
    void OnRenameSection();

    QListWidget* siteList() const { return mSites; }
    QListWidget* sectionList() const { return mSections; }
    QPushButton* loadButton() const { return mLoad; }
    QPushButton* cancelButton() const { return mCancel; }
    QPushButton* renameButton() const { return mRename; }
    //! Value labels: comment, count, project type, machines, first and last record time.
    CColorLabel* valueLabel(int i) const { return mValues[static_cast<std::size_t>(i)]; }

    //! Value label order.
    enum ValueField
    {
        CommentField,
        CountField,
        TypeField,
        MachinesField,
        FirstField,
        LastField
    };

protected:
    void OnInitDialog() override;

private:
    QString selectedSite() const;
    QString selectedSection() const;
    void setValue(int field, const QString& text, uint32_t colour);

    QLabel* mSiteHeading = nullptr;
    QLabel* mSectionHeading = nullptr;
    QListWidget* mSites = nullptr;
    QListWidget* mSections = nullptr;
    QPushButton* mSiteUp = nullptr;
    QPushButton* mSiteDown = nullptr;
    QPushButton* mSectionUp = nullptr;
    QPushButton* mSectionDown = nullptr;
    QLabel* mDescription = nullptr;
    std::array<QLabel*, 6> mCaptions{};
    std::array<CColorLabel*, 6> mValues{};
    QPushButton* mLoad = nullptr;
    QPushButton* mCancel = nullptr;
    QPushButton* mRename = nullptr;
};
