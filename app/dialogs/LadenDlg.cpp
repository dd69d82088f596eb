/*
 * Fills two dependent lists, the job sites and the sections of the selected site, and previews the
 * selected section's project file in coloured value labels. OnInitDialog lists the sites, restores
 * the remembered selection and may queue an automatic load. After that a row change in the site
 * list refills the section list, and a row change there renews the preview. List rows serve as
 * indexes into SiteNames and SectionNames, so a list and its string list have to be refilled
 * together. Loading and renaming both start from the current selection and list the sections again
 * when the file is gone or the rename fails.
 */
#include "app/dialogs/LadenDlg.h"

#include "app/CommandIcons.h"
#include "app/PlainTexts.h"
#include "app/controls/ColorLabel.h"
#include "core/DrawTextFormat.h"
#include "core/GlobalDataBlock.h"
#include "platform/Profile.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectFile.h"
#include "texts/SectionedText.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Entries of the dictionary section [Fenster LadenDlg].
constexpr int kCaption = 103;
constexpr int kSiteHeading = 104;
constexpr int kSectionHeading = 105;
constexpr int kCancel = 106;
constexpr int kLoad = 107;
constexpr int kDescription = 108;
constexpr int kReading = 116;
constexpr int kNoInformation = 117;
constexpr int kRename = 118;
//! Captions of the value labels, in `ValueField` order.
constexpr std::array<int, 6> kFieldCaptions = {109, 113, 111, 112, 114, 115};
constexpr int kRenamePrompt = 85;   // [Begriffe] ABSCHNITT_UMBENENNEN:
constexpr int kSectionExists = 621; // [Meldungen] MELDUNG_ABSCHNITT_EXISTIERT:

constexpr uint32_t kRed = 0x0000FF; // 0x00BBGGRR
// With red in the lowest byte, 0x00FFFF is red plus green, hence yellow, and 0xFF0000 is pure
// blue.
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kBlue = 0xFF0000;

const QString kSettings = QStringLiteral("Settings");

QString text(int entry)
{
    return appTexts().current(entry);
}

// Moves the current row by `step` and keeps it inside the list: with 5 rows, row 4 stays 4 on +1
// and row 0 stays 0 on -1. With no row selected currentRow() is -1, so a step down gives 0 and a
// step up gives -2, which is clamped to 0. A push at either end changes no row and so sets off no
// new listing or preview.
void moveSelection(QListWidget* list, int step)
{
    // std::clamp needs a lower bound that is not above the upper one; an empty list would give 0
    // to -1.
    if (list->count() == 0)
        return;
    const int row = std::clamp(list->currentRow() + step, 0, list->count() - 1);
    list->setCurrentRow(row);
}

} // namespace

CLadenDlg::CLadenDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("LadenDlg"));
    mSiteHeading = new QLabel(this);
    mSectionHeading = new QLabel(this);
    mSites = new QListWidget(this);
    mSites->setObjectName(QStringLiteral("sites"));
    // Sorting in the widget would break the match between a row and its index in SiteNames; the
    // same holds for the sections below.
    mSites->setSortingEnabled(false);
    mSections = new QListWidget(this);
    mSections->setObjectName(QStringLiteral("sections"));
    mSections->setSortingEnabled(false);
    auto arrow = [this](int icon) {
        auto* b = new QPushButton(this);
        b->setIcon(ButtonIcon(icon));
        // A push button in a dialog is auto-default unless told otherwise, and Enter would then
        // press an arrow that has the focus.
        b->setAutoDefault(false);
        return b;
    };
    mSiteUp = arrow(235);
    mSiteDown = arrow(236);
    mSectionUp = arrow(235);
    mSectionDown = arrow(236);

    auto* description = new QGroupBox(this);
    mDescription = new QLabel(description);
    auto* grid = new QGridLayout(description);
    // One index serves as the ValueField, the grid row and the number in the object name, so the
    // captions, the labels and the enum must keep the same order.
    for (std::size_t i = 0; i < mValues.size(); ++i) {
        mCaptions[i] = new QLabel(description);
        mValues[i] = new CColorLabel(description);
        mValues[i]->setObjectName(QStringLiteral("value%1").arg(i));
        mValues[i]->setMinimumHeight(i == CommentField ? 48 : 18);
        mValues[i]->SetBackgroundColor(0xFFFFFF, false);
        grid->addWidget(mCaptions[i], static_cast<int>(i), 0);
        grid->addWidget(mValues[i], static_cast<int>(i), 1);
    }
    grid->setColumnStretch(1, 1);

    // The load button gets its own handler because a click may not close the dialog: OnLadenButton
    // calls accept() itself once the section's file has been found.
    const OkCancelRow okCancel = createOkCancelRow(OkClick::OwnHandler, QStringLiteral("load"));
    mLoad = okCancel.Ok;
    // Stays disabled until a preview reports a file that can be loaded.
    mLoad->setEnabled(false);
    mCancel = okCancel.Cancel;
    mRename = new QPushButton(this);
    mRename->setObjectName(QStringLiteral("rename"));
    mRename->setAutoDefault(false);

    auto column = [this](QLabel* heading, QListWidget* list, QPushButton* up, QPushButton* down) {
        auto* box = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(heading, 1);
        head->addWidget(up);
        head->addWidget(down);
        box->addLayout(head);
        box->addWidget(list, 1);
        return box;
    };
    auto* lists = new QHBoxLayout;
    lists->addLayout(column(mSiteHeading, mSites, mSiteUp, mSiteDown), 1);
    lists->addLayout(column(mSectionHeading, mSections, mSectionUp, mSectionDown), 1);
    okCancel.Layout->insertWidget(0, mRename);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(description);
    layout->addLayout(okCancel.Layout);
    resize(640, 470);

    connect(mLoad, &QPushButton::clicked, this, &CLadenDlg::OnLadenButton);
    connect(mRename, &QPushButton::clicked, this, &CLadenDlg::OnRenameSection);
    connect(mSiteUp, &QPushButton::clicked, this, &CLadenDlg::OnSiteUp);
    connect(mSiteDown, &QPushButton::clicked, this, &CLadenDlg::OnSiteDown);
    connect(mSectionUp, &QPushButton::clicked, this, &CLadenDlg::OnSectionUp);
    connect(mSectionDown, &QPushButton::clicked, this, &CLadenDlg::OnSectionDown);
    // Each list drives the next stage through its row signal, whether the row was changed by
    // mouse, keyboard or arrow button. Code that fills a list blocks these signals and calls the
    // next stage itself, once.
    connect(mSites, &QListWidget::currentRowChanged, this, [this] { ListSections(); });
    connect(mSections, &QListWidget::currentRowChanged, this, [this] { OnSelchangeSection(); });
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CLadenDlg::OnInitDialog()
{
    setWindowTitle(text(kCaption));
    mSiteHeading->setText(text(kSiteHeading));
    mSectionHeading->setText(text(kSectionHeading));
    // The group box is not kept in a member but reached as the parent of mDescription. That label
    // must stay its direct child, since the cast is not checked.
    static_cast<QGroupBox*>(mDescription->parentWidget())->setTitle(text(kDescription));
    for (std::size_t i = 0; i < mCaptions.size(); ++i)
        mCaptions[i]->setText(text(kFieldCaptions[i]));
    mLoad->setText(text(kLoad));
    mCancel->setText(text(kCancel));
    mRename->setText(text(kRename));

    // The folder has to be read before the sites are listed, as ListJobSites looks in
    // ProjectFolder. Without any site the method ends here, with the load button still disabled.
    ReadProjectFolder();
    ListJobSites();
    if (SiteNames.isEmpty())
        return;
    // The plan is made from the listed names and the remembered site, section and save mode. It
    // answers with a row in the site list, a section name that may be empty, and whether to load
    // at once. A save mode that was never stored reads as "0".
    const LoadDialogStart start = PlanLoadDialogStart(
        SiteNames, platform::Profile::getString(kSettings, QStringLiteral("Last project")),
        platform::Profile::getString(kSettings, QStringLiteral("Last region")),
        platform::Profile::getString(kSettings, QStringLiteral("Last save mode"), QStringLiteral("0")));
    {
        // Blocked because ListSections is called right after: with the signal the sections would
        // be listed twice, and relying on the signal alone would fail if the row were already
        // current.
        const QSignalBlocker block(mSites);
        mSites->setCurrentRow(start.Site);
    }
    ListSections();
    // ListSections has already selected the first section, so a remembered one that is no longer
    // listed leaves that selection in place. If it is found in another row, the row signal renews
    // the preview.
    if (!start.Region.isEmpty()) {
        const qsizetype row = SectionNames.indexOf(start.Region);
        if (row >= 0)
            mSections->setCurrentRow(static_cast<int>(row));
    }
    // Queued so that the load, which may close the dialog through accept(), runs from the event
    // loop and not in the middle of the initialisation. With `this` as context the call is dropped
    // if the dialog is destroyed first.
    if (start.AutoLoad)
        QMetaObject::invokeMethod(
            this, [this] { OnLadenButton(); }, Qt::QueuedConnection);
}

void CLadenDlg::ReadProjectFolder()
{
    // The leading :: picks the free function; without it the name would mean this method. The same
    // goes for ListJobSites, ListSections and LoadTextFile.
    ProjectFolder = ::ReadProjectFolder();
}

// Refills the sites without signals, so neither the clearing nor the filling sets off
// ListSections. The section list and the preview keep their old contents until the caller selects
// a site and calls ListSections.
void CLadenDlg::ListJobSites()
{
    const QSignalBlocker block(mSites);
    mSites->clear();
    SiteNames = ::ListJobSites(ProjectFolder);
    mSites->addItems(SiteNames);
}

// Reloads the sections of the selected site and selects the first one, also after a rename. The
// blocker ends with the inner scope, and the preview then runs exactly once. It runs for an empty
// list too, so that the values of the earlier selection do not stay on screen.
void CLadenDlg::ListSections()
{
    {
        const QSignalBlocker block(mSections);
        mSections->clear();
        SectionNames = ::ListSections(ProjectFolder, selectedSite());
        mSections->addItems(SectionNames);
        if (!SectionNames.isEmpty())
            mSections->setCurrentRow(0);
    }
    ShowProjectPreview();
}

// Row -1, meaning no selection, or a row beyond the names gives an empty string, which loading and
// renaming take as nothing to do. selectedSection follows the same rule.
QString CLadenDlg::selectedSite() const
{
    const int row = mSites->currentRow();
    return row >= 0 && row < SiteNames.size() ? SiteNames[row] : QString();
}

QString CLadenDlg::selectedSection() const
{
    const int row = mSections->currentRow();
    return row >= 0 && row < SectionNames.size() ? SectionNames[row] : QString();
}

// `field` indexes mValues without a check and must therefore be a ValueField.
void CLadenDlg::setValue(int field, const QString& value, uint32_t colour)
{
    CColorLabel* label = mValues[static_cast<std::size_t>(field)];
    label->SetTextColor(colour, false);
    label->SetText(value, true);
}

// Works in stages: reset the state, show that the file is being read, then replace the labels with
// what was found. A value missing from the preview ends as a red "no information" text, a present
// one in blue.
void CLadenDlg::ShowProjectPreview()
{
    const QString site = selectedSite();
    FileName = SectionFilePath(ProjectFolder, site, selectedSection());
    // FileName is shared with the text reader, so text read from the previous file must not remain
    // beside the new name.
    Text.clear();
    mLoad->setEnabled(false);
    // The short status text is centred on one line; a real comment switches the label to wrapped,
    // left-aligned text further down.
    mValues[CommentField]->m_format = DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine;
    // Leaves before anything is read, so MachinesText still holds the machines of the previous
    // preview.
    if (FileName.isEmpty() || ProbeFileKind(FileName) == 0) {
        for (int f = CommentField; f <= LastField; ++f)
            setValue(f, text(kNoInformation), kRed);
        return;
    }
    for (int f = CountField; f <= LastField; ++f)
        setValue(f, text(kReading), kYellow);

    // ProjectFolder ends in "/", so the site name is appended directly: "P/" and "A" give
    // "P/A/Settings/WindowLeft.txt".
    const ProjectPreview preview =
        PreviewProjectFile(FileName, ProjectFolder + site + QStringLiteral("/Settings/WindowLeft.txt"));
    MachinesText = preview.Machines;

    // Resetting all five labels first means the loop below needs to write only the values that are
    // not empty; otherwise the "reading" text would stay in the others.
    for (int f = CountField; f <= LastField; ++f)
        setValue(f, text(kNoInformation), kRed);
    if (preview.Comment.isEmpty()) {
        setValue(CommentField, text(kNoInformation), kRed);
    } else {
        // A whole run of control characters becomes one separator, so "a\r\nb" is shown as "a -
        // b". Being static, the pattern is built once and not for each preview.
        static const QRegularExpression controls(QStringLiteral("[\\x00-\\x1F]+"));
        QString comment = preview.Comment;
        comment.replace(controls, QStringLiteral(" - "));
        mValues[CommentField]->m_format = DrawFormat::Left | DrawFormat::WordBreak;
        setValue(CommentField, comment, kBlue);
    }
    const std::array<std::pair<int, QString>, 5> values = {{{CountField, preview.Count},
                                                            {TypeField, preview.ProjectType},
                                                            {MachinesField, preview.Machines},
                                                            {FirstField, preview.First},
                                                            {LastField, preview.Last}}};
    for (const auto& [field, value] : values)
        if (!value.isEmpty())
            setValue(field, value, kBlue);
    // Only the preview's own verdict counts here: a file with some values missing can still be
    // loaded.
    mLoad->setEnabled(preview.loadable());
}

void CLadenDlg::OnSiteUp()
{
    moveSelection(mSites, -1);
}

void CLadenDlg::OnSiteDown()
{
    moveSelection(mSites, 1);
}

void CLadenDlg::OnSectionUp()
{
    moveSelection(mSections, -1);
}

void CLadenDlg::OnSectionDown()
{
    moveSelection(mSections, 1);
}

void CLadenDlg::OnSelchangeSection()
{
    ShowProjectPreview();
}

// Reached by a click and by the queued automatic load, so it checks the selection itself. The
// order matters: the file is probed before the results and the remembered names are written, and
// accept() comes last because the owner reads the results after it.
void CLadenDlg::OnLadenButton()
{
    const QString site = selectedSite();
    const QString section = selectedSection();
    if (site.isEmpty() || section.isEmpty())
        return;
    // The section may have gone since it was listed (another PC, a file manager): loading it would close the
    // open project and remember a section that is no more.
    if (ProbeFileKind(SectionFilePath(ProjectFolder, site, section)) == 0) {
        // The dialog stays open with a fresh list and a preview of the section now selected.
        ListSections();
        return;
    }
    ChosenSiteFolder = ProjectFolder + site;
    ChosenSection = section;
    // These names preselect the site and section the next time the dialog opens; cancelling leaves
    // them as they were.
    platform::Profile::writeString(kSettings, QStringLiteral("Last project"), site);
    platform::Profile::writeString(kSettings, QStringLiteral("Last region"), section);
    accept();
}

void CLadenDlg::OnRenameSection()
{
    const QString site = selectedSite();
    const QString section = selectedSection();
    if (site.isEmpty() || section.isEmpty())
        return;
    const ProjectCommandHooks& hooks = projectCommandHooks();
    // An AskText hook that is not set counts as a cancelled question, and an empty answer ends the
    // rename too.
    const std::optional<QString> typed =
        hooks.AskText ? hooks.AskText(text(kRenamePrompt), section) : std::nullopt;
    if (!typed || typed->isEmpty())
        return;
    const RenameResult result = RenameSection(ProjectFolder + site, section, *typed, globalData());
    if (result == RenameResult::Exists) {
        hooks.showMessage(text(kSectionExists), QString());
        return;
    }
    if (result == RenameResult::TooLong) {
        // The message is built from the sanitised name, which may differ from what was typed.
        hooks.showMessage(SectionNameTooLongText(SanitizeFileName(*typed)), QString());
        return;
    }
    if (result == RenameResult::Failed) {
        hooks.showMessage(QStringLiteral("Der Abschnitt \"%1\" konnte nicht umbenannt werden.").arg(section),
                          QString());
        ListSections(); // another PC may have removed or renamed it
        return;
    }
    // This result differs from Renamed only in that the title is updated as well; both lead to a
    // new listing below. A result that none of the branches names leaves the lists unchanged.
    if (result == RenameResult::RenamedOpen)
        hooks.call(hooks.UpdateTitle);
    if (result == RenameResult::Renamed || result == RenameResult::RenamedOpen)
        ListSections();
}

// FileName has to be set beforehand, and SectionText finds nothing in Text until this has run. A
// later preview replaces FileName and empties Text.
void CLadenDlg::LoadTextFile()
{
    Text = ::LoadTextFile(FileName);
}

QString CLadenDlg::SectionText(const QString& name) const
{
    return GetSection(Text, name);
}

QString CLadenDlg::KeyValue(const QString& text, const QString& key)
{
    return GetKeyValue(text, key);
}

// Since `text` is shortened by the call, reading several tags from one string depends on their
// order; pass a copy if the full text is still needed.
QString CLadenDlg::TagValue(QString& text, const QString& name)
{
    return GetTagValue(text, name);
}
