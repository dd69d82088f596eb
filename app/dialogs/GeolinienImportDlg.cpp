/*
 * Builds the window that turns a column text file into a geoline and hands the user's steps to
 * `mWork`, which holds the state of the import. The constructor only creates and connects the
 * widgets; captions, role lists and defaults follow in OnInitDialog(). A handler changes `mWork`
 * and updateControls() then redraws the window from it, so the widgets are a view and not a second
 * store. `mUpdating` keeps that redraw from being taken for user input. Source, coordinate system
 * and target name come through callbacks that a caller can set.
 */
#include "app/dialogs/GeolinienImportDlg.h"

#include "app/PlainTexts.h"
#include "app/controls/ColorLabel.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/DrawTextFormat.h"
#include "project/DataFolders.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// [GeolinienImportDlg], entries 200 to 213.
constexpr int TextCaption = 200;
constexpr int TextSource = 201;
constexpr int TextFirstLine = 202;
constexpr int TextSystem = 203;
constexpr int TextTarget = 204;
constexpr int TextImport = 205;
constexpr int TextCancel = 206;
// The five entries must stay consecutive and in the order of the role numbers: OnInitDialog() adds
// the item index to this one, so item 3 shows entry 210, and the same index goes to Assign() as
// the role.
constexpr int TextContents = 207; //!< 207 to 211: none, name, east, north, height
constexpr int TextColumn = 212;
constexpr int TextPrompt = 213;
constexpr int TextNameMissing = 601; //!< [Meldungen] MELDUNG_DATEINAME_FEHLT

QString text(int entry)
{
    return appTexts().current(entry);
}

// Makes a field for paths and file contents. NoPrefix is there so that an ampersand in such a text
// is shown as a character and not as a shortcut mark.
CColorLabel* textLabel(QWidget* parent, const QString& name)
{
    auto* label = new CColorLabel(parent);
    label->setObjectName(name);
    label->m_format = DrawFormat::SingleLine | DrawFormat::VCenter | DrawFormat::NoPrefix;
    label->SetBackgroundColor(0x00FFFFFFu, false);
    label->setMinimumHeight(22);
    return label;
}

// Stores the id twice: in the object name and as the property "controlId", by which button() finds
// the widget again.
QPushButton* pushButton(QWidget* parent, int id, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    b->setProperty("controlId", id);
    // A focused QPushButton with autoDefault takes Enter as a click. Switched off, Enter reaches
    // keyPressEvent() of the dialog, so it cannot start an import from a focused button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

CGeolinienImportDlg::CGeolinienImportDlg(const QString& libraryFolder, QWidget* parent)
    : CDorvDialog(parent), mWork(libraryFolder)
{
    setObjectName(QStringLiteral("GeolinienImportDlg"));
    auto* grid = new QGridLayout;

    mSourceCaption = new QLabel(this);
    mSource = textLabel(this, QStringLiteral("source"));
    mSourceButton = pushButton(this, 1477, QStringLiteral("..."));
    grid->addWidget(mSourceCaption, 0, 0);
    grid->addWidget(mSource, 0, 1, 1, 4);
    grid->addWidget(mSourceButton, 0, 5);

    mFirstLineCaption = new QLabel(this);
    mLineDown = pushButton(this, 1501, QStringLiteral("<"));
    mFirstLine = new QLabel(this);
    mFirstLine->setObjectName(QStringLiteral("firstLine"));
    mFirstLine->setAlignment(Qt::AlignCenter);
    mLineUp = pushButton(this, 1502, QStringLiteral(">"));
    auto* firstLine = new QHBoxLayout;
    firstLine->addWidget(mLineDown);
    firstLine->addWidget(mFirstLine);
    firstLine->addWidget(mLineUp);
    firstLine->addStretch();
    grid->addWidget(mFirstLineCaption, 1, 0);
    grid->addLayout(firstLine, 1, 1, 1, 5);

    mColumnsLeft = pushButton(this, 1503, QStringLiteral("<"));
    mColumnsRight = pushButton(this, 1509, QStringLiteral(">"));
    grid->addWidget(mColumnsLeft, 3, 0, Qt::AlignRight);
    // The window shows four file columns at a time. `k` is the place in the window, 0 to 3, not
    // the column number in the file; the file column follows from ColumnStart() + k.
    for (int k = 0; k < 4; ++k) {
        auto* header = new QLabel(this);
        header->setObjectName(QStringLiteral("columnHeader%1").arg(k));
        header->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        mColumnHeaders[static_cast<std::size_t>(k)] = header;
        CColorLabel* value = textLabel(this, QStringLiteral("columnText%1").arg(k));
        mColumnTexts[static_cast<std::size_t>(k)] = value;
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("content%1").arg(k));
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setMinimumContentsLength(14);
        mContents[static_cast<std::size_t>(k)] = list;
        grid->addWidget(header, 2, 1 + k);
        grid->addWidget(value, 3, 1 + k);
        grid->addWidget(list, 4, 1 + k);
        // The signal also comes when the program fills the list or sets its index. Without the
        // test of `mUpdating` a redraw would call Assign() and start another redraw.
        connect(list, &QComboBox::currentIndexChanged, this, [this, k] {
            if (!mUpdating)
                OnContentChanged(k);
        });
    }
    grid->addWidget(mColumnsRight, 3, 5);

    mSystem = pushButton(this, 1490, QString());
    grid->addWidget(mSystem, 5, 1, 1, 2);

    mTargetCaption = new QLabel(this);
    mTarget = textLabel(this, QStringLiteral("target"));
    mTargetButton = pushButton(this, 1478, QStringLiteral("..."));
    grid->addWidget(mTargetCaption, 6, 0);
    grid->addWidget(mTarget, 6, 1, 1, 4);
    grid->addWidget(mTargetButton, 6, 5);
    // Only the four preview columns share spare width; the captions in column 0 and the buttons in
    // column 5 keep their size.
    for (int c = 1; c <= 4; ++c)
        grid->setColumnStretch(c, 1);

    mImport = pushButton(this, 1510, QString());
    mCancel = pushButton(this, 1511, QString());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mImport);
    buttons->addWidget(mCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(mSourceButton, &QPushButton::clicked, this, &CGeolinienImportDlg::OnSource);
    connect(mLineDown, &QPushButton::clicked, this, &CGeolinienImportDlg::OnFirstLineDown);
    connect(mLineUp, &QPushButton::clicked, this, &CGeolinienImportDlg::OnFirstLineUp);
    connect(mColumnsLeft, &QPushButton::clicked, this, &CGeolinienImportDlg::OnColumnsLeft);
    connect(mColumnsRight, &QPushButton::clicked, this, &CGeolinienImportDlg::OnColumnsRight);
    connect(mSystem, &QPushButton::clicked, this, &CGeolinienImportDlg::OnCoordinateSystem);
    connect(mTargetButton, &QPushButton::clicked, this, &CGeolinienImportDlg::OnTarget);
    connect(mImport, &QPushButton::clicked, this, &CGeolinienImportDlg::OnImport);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 260);
    // Stands at the end, when the labels it is meant for exist.
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CGeolinienImportDlg::OnInitDialog()
{
    setWindowTitle(text(TextCaption));
    mSourceCaption->setText(text(TextSource));
    mFirstLineCaption->setText(text(TextFirstLine));
    mSystem->setText(text(TextSystem));
    mTargetCaption->setText(text(TextTarget));
    mImport->setText(text(TextImport));
    mCancel->setText(text(TextCancel));
    // clear() and the first addItem() change the current index and emit the signal; the guard
    // keeps half-filled lists from assigning roles in `mWork`.
    mUpdating = true;
    for (QComboBox* list : mContents) {
        list->clear();
        for (int item = 0; item < 5; ++item)
            list->addItem(text(TextContents + item));
    }
    mUpdating = false;
    // Kept as members because they are needed later: the column word at each redraw, the title
    // when the target name is asked for.
    mColumnWord = text(TextColumn);
    mPromptTitle = text(TextPrompt);
    // The defaults must be set before the first redraw, which shows whatever `mWork` holds.
    mWork.SetDefaults();
    updateControls();
}

// Searches the nine buttons for the control id given in the constructor, 1510 for the import
// button for example; an unknown id gives null, which the caller has to check.
QPushButton* CGeolinienImportDlg::button(int id) const
{
    for (QPushButton* b : {mSourceButton, mLineDown, mLineUp, mColumnsLeft, mColumnsRight, mSystem,
                           mTargetButton, mImport, mCancel})
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

void CGeolinienImportDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter closes the dialog like Escape: only "Importieren" imports.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning here keeps the key from QDialog, which would otherwise look for a default
        // button to press.
        reject();
        return;
    }
    CDorvDialog::keyPressEvent(event);
}

// Takes the path from the callback or, when none is set, from Qt's file dialog. A cancelled choice
// leaves the path empty, and the source chosen earlier stays.
void CGeolinienImportDlg::OnSource()
{
    QString path;
    if (ChooseSourceFile) {
        path = ChooseSourceFile(mWork.SourcePath());
    } else {
        QFileDialog dlg(this);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        // Keeps the file dialog from renaming or deleting files and from creating folders while
        // the user only picks a source.
        dlg.setOption(QFileDialog::ReadOnly, true);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        if (!mWork.SourcePath().isEmpty())
            dlg.selectFile(mWork.SourcePath());
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            path = dlg.selectedFiles().first();
    }
    if (!path.isEmpty())
        mWork.SetSource(path);
    updateControls();
}

void CGeolinienImportDlg::OnFirstLineDown()
{
    mWork.PreviousFirstLine();
    updateControls();
}

void CGeolinienImportDlg::OnFirstLineUp()
{
    mWork.NextFirstLine();
    updateControls();
}

void CGeolinienImportDlg::OnColumnsLeft()
{
    mWork.PreviousColumns();
    updateControls();
}

void CGeolinienImportDlg::OnColumnsRight()
{
    mWork.NextColumns();
    updateControls();
}

// `list` is the place in the window; `mWork` relates it to the file column. All four lists are
// redrawn afterwards, so they show the roles as `mWork` reports them after the assignment, not
// just the one that was changed.
void CGeolinienImportDlg::OnContentChanged(int list)
{
    mWork.Assign(list, mContents[static_cast<std::size_t>(list)]->currentIndex());
    updateControls();
}

// Edits a copy, so a cancelled choice leaves the description untouched, and after OK only the
// persistent part goes back. Without a callback the button does nothing. No redraw is needed
// because the window does not show the system.
void CGeolinienImportDlg::OnCoordinateSystem()
{
    KSN block = mWork.Description().Ksn;
    if (ChooseCoordinateSystem && ChooseCoordinateSystem(block))
        mWork.Description().Ksn.setPersistentPart(block);
}

// Tells a cancelled prompt from an empty answer: no value keeps the old name, while an empty text
// is set and clears it.
void CGeolinienImportDlg::OnTarget()
{
    const std::optional<QString> typed = AskTargetName
                                             ? AskTargetName(mPromptTitle, mWork.TargetName())
                                             : CTextEingabeDlg::Ask(this, mPromptTitle, mWork.TargetName());
    if (!typed)
        return;
    // The name becomes a file name in the library: no separators, no control characters, no "." or "..".
    const QString name = SanitizeFileName(*typed);
    // Warns only when something was typed and nothing usable remained of it; an answer left empty
    // on purpose passes silently. In both cases the empty name is set below.
    if (name.isEmpty() && !typed->isEmpty())
        PlainWarning(this, windowTitle(), text(TextNameMissing));
    mWork.SetTargetName(name);
    updateControls();
}

void CGeolinienImportDlg::OnImport()
{
    // The handler is public and can be called without the button, so the disabled state of the
    // button alone is not enough.
    if (!mWork.CanImport())
        return;
    if (mWork.Import())
        accept();
    else
        reject(); // a source that cannot be read or a target that cannot be written imports nothing
}

// Redraws everything from `mWork`. It must run after each change that the window shows.
void CGeolinienImportDlg::updateControls()
{
    // Setting the list indices below emits their change signals. The flag is cleared only at the
    // end, so a return added in between would leave the lists deaf to the user.
    mUpdating = true;
    const bool valid = mWork.SourceValid();
    for (QComboBox* list : mContents)
        list->setEnabled(valid);
    mImport->setEnabled(mWork.CanImport());
    mSource->SetText(mWork.SourcePath(), true);
    mTarget->SetText(mWork.TargetName(), true);
    // Lines count from 0 inside and from 1 on screen: index 0 is shown as 1. The addition is done
    // unsigned.
    mFirstLine->setText(QString::number(static_cast<uint32_t>(mWork.FirstDataLine()) + 1u));
    const std::array<QString, 4> columns = mWork.PreviewColumns();
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // With ColumnStart() at 4 the headers carry the numbers 5 to 8. The two-argument arg()
        // replaces both places in one pass, so a percent sign in the column word is not taken for
        // a placeholder.
        mColumnHeaders[i]->setText(QStringLiteral("%1 %2").arg(
            mColumnWord, QString::number(static_cast<uint32_t>(mWork.ColumnStart() + k + 1))));
        mColumnTexts[i]->SetText(columns[i], true);
        mContents[i]->setCurrentIndex(mWork.ContentOf(k));
    }
    mUpdating = false;
}
