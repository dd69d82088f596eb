/*
 * Shows two file lists side by side and turns button clicks into work for mLists, which holds the
 * rows and the current row of each list. Inserting, returning and deleting follow one pattern:
 * check that the action applies, let mLists do it, then rebuild both list controls with showLists.
 * Station checks changed by the user stay in the list control until takeChecks copies them into
 * mLists. Highlights travel both ways: from mLists in showLists and the arrow handlers, and back
 * through the currentRowChanged connections.
 */
#include "app/dialogs/DateienListe.h"

#include "app/CommandIcons.h"
#include "app/PlainTexts.h"
#include "app/WaitCursor.h"
#include "app/controls/MyButton.h"
#include "app/controls/MyCheckListBox.h"
#include "core/DrawTextFormat.h"
#include "project/DataFolders.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// [DateienListeDlg], entries 119 to 125.
constexpr int TextGeolinesCaption = 119;
constexpr int TextMapsCaption = 120;
constexpr int TextAvailable = 121;
constexpr int TextStation = 122;
constexpr int TextInserted = 123;
constexpr int TextOk = 124;
constexpr int TextCancel = 125;
constexpr int TextReturnQuestion = 605; //!< [Meldungen] MELDUNG_GLOBAL_SPEICHERN

QString text(int entry)
{
    return appTexts().current(entry);
}

// The id is kept as the controlId property, by which button() finds the button later. With icon 0
// the button shows just its caption. Turning autoDefault off keeps a focused button from becoming
// the default one, so Enter still goes to OK.
QPushButton* iconButton(QWidget* parent, int id, int icon, const QString& caption = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    b->setProperty("controlId", id);
    b->setAutoDefault(false);
    if (icon != 0) {
        b->setIcon(ButtonIcon(icon));
        b->setIconSize(QSize(20, 20));
    }
    b->setFixedWidth(36);
    return b;
}

} // namespace

CDateienListe::CDateienListe(const QString& extension, const QString& libraryFolder,
                             const QString& siteFolder, QWidget* parent)
    : CDorvDialog(parent), mLists(extension, libraryFolder, siteFolder, &CopyOneFile)
{
    setObjectName(QStringLiteral("DateienListe"));
    mAvailableHeading = new QLabel(this);
    mStationHeading = new QLabel(this);
    mStationHeading->setObjectName(QStringLiteral("stationHeading"));
    mInsertedHeading = new QLabel(this);
    mAvailableList = new CMyCheckListBox(this);
    mAvailableList->setObjectName(QStringLiteral("availableList"));
    mInsertedList = new CMyCheckListBox(this);
    mInsertedList->setObjectName(QStringLiteral("insertedList"));
    for (CMyCheckListBox* list : {mAvailableList, mInsertedList})
        list->m_format =
            DrawFormat::Left | DrawFormat::VCenter | DrawFormat::SingleLine | DrawFormat::NoPrefix;

    mAvailableUp = iconButton(this, 1518, 235);
    mAvailableDown = iconButton(this, 1519, 236);
    mInsert = iconButton(this, 1140, 0, QStringLiteral("--->"));
    mReturn = iconButton(this, 1141, 0, QStringLiteral("<---"));
    mInsertedUp = iconButton(this, 1520, 235);
    mInsertedDown = iconButton(this, 1521, 236);
    mToggle = iconButton(this, 1522, 237);
    mDelete = iconButton(this, 1178, 257);
    // The arrow captions need more room than the 36 pixels that iconButton fixes, so these two
    // widths are set again.
    for (QPushButton* b : {mInsert, mReturn})
        b->setFixedWidth(56);

    mOk = new CMyButton(this);
    mOk->setObjectName(QStringLiteral("ok"));
    mOk->setDefault(true);
    mCancel = new CMyButton(this);
    mCancel->setObjectName(QStringLiteral("cancel"));
    mCancel->setAutoDefault(false);
    for (CMyButton* b : {mOk, mCancel})
        b->setMinimumSize(96, 28);

    auto* grid = new QGridLayout;
    grid->addWidget(mAvailableHeading, 0, 0);
    auto* insertedHeadings = new QHBoxLayout;
    insertedHeadings->addWidget(mStationHeading);
    insertedHeadings->addWidget(mInsertedHeading, 1);
    grid->addLayout(insertedHeadings, 0, 3);

    auto* availableMoves = new QVBoxLayout;
    availableMoves->addWidget(mAvailableUp);
    availableMoves->addWidget(mAvailableDown);
    availableMoves->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(mInsert);
    middle->addWidget(mReturn);
    middle->addStretch();
    auto* insertedMoves = new QVBoxLayout;
    insertedMoves->addWidget(mInsertedUp);
    insertedMoves->addWidget(mInsertedDown);
    insertedMoves->addWidget(mToggle);
    insertedMoves->addStretch();
    insertedMoves->addWidget(mDelete);
    grid->addWidget(mAvailableList, 1, 0);
    grid->addLayout(availableMoves, 1, 1);
    grid->addLayout(middle, 1, 2);
    grid->addWidget(mInsertedList, 1, 3);
    grid->addLayout(insertedMoves, 1, 4);
    // The two list columns share the extra width equally; the button columns between and beside
    // them get no stretch.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mOk);
    buttons->addWidget(mCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(mInsert, &QPushButton::clicked, this, &CDateienListe::OnInsertFile);
    connect(mReturn, &QPushButton::clicked, this, &CDateienListe::OnReturnFile);
    connect(mDelete, &QPushButton::clicked, this, &CDateienListe::OnDeleteFile);
    connect(mToggle, &QPushButton::clicked, this, &CDateienListe::OnToggleStation);
    connect(mAvailableUp, &QPushButton::clicked, this, &CDateienListe::OnAvailableUp);
    connect(mAvailableDown, &QPushButton::clicked, this, &CDateienListe::OnAvailableDown);
    connect(mInsertedUp, &QPushButton::clicked, this, &CDateienListe::OnInsertedUp);
    connect(mInsertedDown, &QPushButton::clicked, this, &CDateienListe::OnInsertedDown);
    connect(mOk, &QPushButton::clicked, this, &CDateienListe::OnOkButton);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click in a list highlights the row there too (a disabled row cannot be highlighted).
    connect(mAvailableList, &QListWidget::currentRowChanged, this,
            [this] { mLists.setCurrentAvailable(mAvailableList->m_highlighted); });
    connect(mInsertedList, &QListWidget::currentRowChanged, this,
            [this] { mLists.setCurrentInserted(mInsertedList->m_highlighted); });
    resize(560, 360);
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CDateienListe::OnInitDialog()
{
    // The station heading and the toggle belong to geolines; for maps both are hidden, and
    // showLists adds the rows without a check.
    const bool geolines = mLists.geolines();
    setWindowTitle(text(geolines ? TextGeolinesCaption : TextMapsCaption));
    mAvailableHeading->setText(text(TextAvailable));
    mStationHeading->setText(text(TextStation));
    mInsertedHeading->setText(text(TextInserted));
    mOk->SetText(text(TextOk));
    mCancel->SetText(text(TextCancel));
    mStationHeading->setVisible(geolines);
    mToggle->setVisible(geolines);
    fillLists();
}

// Compares the controlId property that iconButton stored, so 1522 gives mToggle. OK and Cancel are
// not made by iconButton and get no such property here, which is why their ids, 1142 and 1143, are
// tested separately after the loop.
QPushButton* CDateienListe::button(int id) const
{
    for (QPushButton* b :
         {mAvailableUp, mAvailableDown, mInsert, mReturn, mInsertedUp, mInsertedDown, mToggle, mDelete,
          static_cast<QPushButton*>(mOk), static_cast<QPushButton*>(mCancel)})
        if (b->property("controlId").toInt() == id)
            return b;
    if (id == 1142)
        return mOk;
    if (id == 1143)
        return mCancel;
    return nullptr;
}

void CDateienListe::resizeEvent(QResizeEvent* event)
{
    // The column edges are fixed numbers taken from the viewport width, so a new size means
    // computing them again.
    CDorvDialog::resizeEvent(event);
    spanColumns();
}

void CDateienListe::spanColumns()
{
    // Each list has one column spanning the width of its heading.
    for (CMyCheckListBox* list : {mAvailableList, mInsertedList}) {
        // Setting the count empties every row's texts: only a list without its column gets it.
        if (list->m_columns.size() != 1)
            list->SetColumnCount(1);
        // The column starts one row height plus 2 pixels from the left and ends 2 pixels before
        // the right edge: a row height of 18 in a viewport 200 wide gives 20 to 198. In a very
        // narrow viewport the maximum keeps the right edge from falling left of the start.
        const int h = list->itemHeight();
        list->SetColumnRange(0, h + 2, std::max(h + 2, list->viewport()->width() - 2));
        list->viewport()->update();
    }
}

// Has mLists fill its rows first; showLists alone just displays the rows mLists already holds.
void CDateienListe::fillLists()
{
    mLists.FillLists();
    showLists();
}

// Rebuilds both controls from mLists, adding the rows in the same order, so that row i of a
// control is entry i of mLists; takeChecks depends on that. Checks not yet copied into mLists are
// not carried over, since the rows take their state from there.
void CDateienListe::showLists()
{
    const bool geolines = mLists.geolines();
    mAvailableList->ResetContent();
    mInsertedList->ResetContent();
    spanColumns();
    for (const PlanningFileLists::Inserted& row : mLists.inserted()) {
        const int i = mInsertedList->AddRow(1, geolines && row.Checked ? 1 : 0, 0, geolines ? 1 : 0);
        mInsertedList->SetCellText(i, 0, row.Name);
    }
    for (const PlanningFileLists::Available& row : mLists.available()) {
        const int i = mAvailableList->AddRow(row.Enabled ? 1 : 0, 0, 0, 0);
        mAvailableList->SetCellText(i, 0, row.Name);
    }
    // The highlight is cleared first, so a row outside the list, such as -1 or row 0 of an empty
    // list, leaves nothing highlighted.
    auto select = [](CMyCheckListBox* list, int row) {
        list->m_highlighted = -1;
        if (row >= 0 && row < list->count()) {
            list->setCurrentRow(row);
            list->m_highlighted = row; // also for a list of disabled rows only, as the clamped row stays
            list->viewport()->update();
        }
    };
    select(mInsertedList, mLists.currentInserted());
    select(mAvailableList, mLists.currentAvailable());
}

// Compares each shown check with the stored one and toggles just those that differ. With stored
// checks off, on, off and shown checks on, on, off, row 0 alone is toggled. ToggleCurrentCheck
// works on the current row, so each differing row has to be made current before the call.
void CDateienListe::takeChecks()
{
    // The check boxes of the inserted list are the user's; the work reads them from there.
    const std::vector<PlanningFileLists::Inserted>& rows = mLists.inserted();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const bool checked = mInsertedList->GetCheck(i) != 0;
        if (checked != rows[static_cast<std::size_t>(i)].Checked) {
            mLists.setCurrentInserted(i);
            mLists.ToggleCurrentCheck();
        }
    }
    // The loop may have left another row current; the highlighted one is put back so that the next
    // move or action starts from what the user sees.
    mLists.setCurrentInserted(mInsertedList->m_highlighted);
}

void CDateienListe::OnInsertFile()
{
    // The test for an empty list has to come first, because currentAvailable() is used as an index
    // right after it. A disabled row is not inserted.
    if (mLists.available().empty() ||
        !mLists.available()[static_cast<std::size_t>(mLists.currentAvailable())].Enabled)
        return;
    {
        // The inner block ends the wait cursor as soon as the copying is done, before the lists
        // are rebuilt.
        WaitCursor wait;
        mLists.InsertCurrent();
    }
    showLists();
}

void CDateienListe::OnReturnFile()
{
    const QString name = mLists.currentInsertedName();
    if (name.isEmpty())
        return;
    // The dictionary text marks its line breaks with a vertical bar, so "A|B" is asked on two
    // lines.
    const QString question = text(TextReturnQuestion).replace(QLatin1Char('|'), QLatin1Char('\n'));
    const QString caption = QLatin1Char('"') + name + QLatin1Char('"');
    // The two ways of asking take their arguments in opposite order: Ask gets the question first,
    // PlainYesNo the caption.
    const bool yes = Ask ? Ask(question, caption) : PlainYesNo(this, caption, question);
    if (!yes)
        return;
    {
        // The wait cursor starts only after the answer, so it does not cover the question.
        WaitCursor wait;
        mLists.ReturnCurrent();
    }
    showLists();
}

// Unlike returning a file, this asks no question before mLists deletes the current entry.
void CDateienListe::OnDeleteFile()
{
    if (mLists.inserted().empty())
        return;
    mLists.DeleteCurrent();
    showLists();
}

void CDateienListe::OnToggleStation()
{
    if (!mLists.geolines() || mLists.inserted().empty())
        return;
    // Changes the check in the list control alone; takeChecks brings it into mLists on the next
    // move in this list or on OK.
    mInsertedList->ToggleSelectedCheck();
}

// mLists decides the new current row and the control follows it. The change of row then fires
// currentRowChanged, which reports the control's highlight back to mLists. No checks need saving
// here, as they belong to the other list.
void CDateienListe::OnAvailableUp()
{
    mLists.AvailableUp();
    mAvailableList->setCurrentRow(mLists.currentAvailable());
}

void CDateienListe::OnAvailableDown()
{
    mLists.AvailableDown();
    mAvailableList->setCurrentRow(mLists.currentAvailable());
}

void CDateienListe::OnInsertedUp()
{
    // Besides saving the checks, this makes the highlighted row current in mLists, so the step up
    // starts from there.
    takeChecks();
    mLists.InsertedUp();
    const int row = mLists.currentInserted();
    mInsertedList->setCurrentRow(row);
}

void CDateienListe::OnInsertedDown()
{
    takeChecks();
    mLists.InsertedDown();
    const int row = mLists.currentInserted();
    mInsertedList->setCurrentRow(row);
}

// For geolines the checks are first copied from the control, because AcceptChecks works on what
// mLists holds. Each name it returns becomes a full site path with the description extension
// added. The dialog closes with accept() even when NotWritten is not empty, so the caller has to
// look at that list; for maps it stays empty.
void CDateienListe::OnOkButton()
{
    NotWritten.clear();
    if (mLists.geolines()) {
        takeChecks();
        for (const QString& name : mLists.AcceptChecks())
            NotWritten << mLists.sitePath(name) + QString::fromUtf16(PlanningFiles::DescriptionExtension);
    }
    accept();
}
