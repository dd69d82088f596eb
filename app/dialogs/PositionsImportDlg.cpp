/*
 * Lets the user assign the columns of a text table to point fields and choose a layer and a
 * machine, then ends with the dialog accepted; no points are created here. The constructor builds
 * the widgets, and OnInitDialog fills them from the stored mapping and the global data. takeSource
 * loads a file, after which the step buttons move a window of four columns and one line over its
 * text. Handlers that change the mapping, the text or the window change the members first and then
 * call ShowColumns, which redraws the preview from them.
 */
#include "app/dialogs/PositionsImportDlg.h"

#include "app/PlainTexts.h"
#include "app/dialogs/DictionaryText.h"
#include "app/dialogs/MeasuringPointFiles.h"
#include "core/GlobalDataBlock.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

using namespace MeasuringPointTable;

namespace {

// Looks the key up in this dialog's own dictionary section. geolineText searches a different
// section, so a key has to go through the helper whose section holds it.
QString text(std::u16string_view key)
{
    return DictionaryText(sections::MesspunkteImportDlg, key);
}

QString geolineText(std::u16string_view key)
{
    return DictionaryText(sections::GeolinienImportDlg, key);
}

//! The most characters of a field the preview shows: a line of megabytes would hold the dialog up for as long
//! as its label lays the text out.
constexpr qsizetype kShownCharacters = 400;

//! A label that keeps the width the dialog gives it, whatever the length of its text (the text is clipped).
void keepWidth(QLabel* label, int minimumWidth)
{
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(minimumWidth);
}

// Turns a failed read into the German message for takeSource, which handles Ok itself before
// calling this.
QString refusal(SourceStatus status, const QString& path)
{
    switch (status) {
    case SourceStatus::TooLarge:
        // Both values go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a path that itself contains "%2" would have the size inserted into it.
        return QStringLiteral("Die Datei \"%1\" ist zu groß für eine Messpunkttabelle (höchstens %2 MB).")
            .arg(path, QString::number(MaxSourceBytes / (1024 * 1024)));
    case SourceStatus::Binary:
        return QStringLiteral("Die Datei \"%1\" ist keine Textdatei.").arg(path);
    case SourceStatus::WrongEncoding:
        return QStringLiteral("Die Datei \"%1\" hat eine Kodierung, die nicht gelesen werden kann.")
            .arg(path);
    default:
        return QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden.").arg(path);
    }
}

} // namespace

// The mapping is kept per site folder. An empty folder would give a path at the file system root,
// so both callers test for that first.
QString CPositionsImportDlg::MappingPath(const QString& siteFolder)
{
    return siteFolder + QStringLiteral("/Settings/MP_Import.txt");
}

// Creates and connects the widgets only. The layer and machine lists stay empty until OnInitDialog
// fills them.
CPositionsImportDlg::CPositionsImportDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("PositionsImportDlg"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(geolineText(u"TXT_SOURCE:"), this), 0, 0);
    mPath = new QLabel(this);
    mPath->setObjectName(QStringLiteral("path"));
    keepWidth(mPath, 420);
    grid->addWidget(mPath, 0, 1, 1, 4);
    mBrowse = new QPushButton(QStringLiteral("..."), this);
    mBrowse->setObjectName(QStringLiteral("browse"));
    grid->addWidget(mBrowse, 0, 5);
    connect(mBrowse, &QPushButton::clicked, this, &CPositionsImportDlg::OnBrowse);

    grid->addWidget(new QLabel(geolineText(u"ERSTE_ZEILE:"), this), 1, 0);
    auto* lineRow = new QHBoxLayout;
    auto* lineDown = new QPushButton(QStringLiteral("<"), this);
    mFirstLine = new QLabel(this);
    mFirstLine->setObjectName(QStringLiteral("firstLine"));
    mFirstLine->setAlignment(Qt::AlignCenter);
    auto* lineUp = new QPushButton(QStringLiteral(">"), this);
    lineDown->setObjectName(QStringLiteral("lineDown"));
    lineUp->setObjectName(QStringLiteral("lineUp"));
    lineRow->addWidget(lineDown);
    lineRow->addWidget(mFirstLine);
    lineRow->addWidget(lineUp);
    lineRow->addStretch();
    grid->addLayout(lineRow, 1, 1, 1, 2);
    connect(lineDown, &QPushButton::clicked, this, [this] { stepFirstLine(-1); });
    connect(lineUp, &QPushButton::clicked, this, [this] { stepFirstLine(1); });

    auto* columnDown = new QPushButton(QStringLiteral("<"), this);
    auto* columnUp = new QPushButton(QStringLiteral(">"), this);
    columnDown->setObjectName(QStringLiteral("columnDown"));
    columnUp->setObjectName(QStringLiteral("columnUp"));
    connect(columnDown, &QPushButton::clicked, this, [this] { stepFirstColumn(-1); });
    connect(columnUp, &QPushButton::clicked, this, [this] { stepFirstColumn(1); });
    grid->addWidget(columnDown, 2, 0, Qt::AlignLeft);
    grid->addWidget(columnUp, 2, 5, Qt::AlignRight);
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        mNumbers[i] = new QLabel(this);
        mTexts[i] = new QLabel(this);
        mTexts[i]->setObjectName(QStringLiteral("columnText%1").arg(k));
        mTexts[i]->setFrameShape(QFrame::StyledPanel);
        keepWidth(mTexts[i], 120);
        mFields[i] = new QComboBox(this);
        mFields[i]->setObjectName(QStringLiteral("columnField%1").arg(k));
        // Item 0 stands for no field and items 1 to FieldCount are the fields. The item index is
        // used directly as the field number in ShowColumns and OnSelectColumnField, so the order
        // of the entries must not change.
        for (int item = 0; item <= FieldCount; ++item)
            mFields[i]->addItem(appTexts().current(sections::MesspunkteImportDlg.first + item));
        // The four columns side by side in grid columns 1 to 4, between the two column buttons.
        grid->addWidget(mNumbers[i], 3, k + 1);
        grid->addWidget(mTexts[i], 4, k + 1);
        grid->addWidget(mFields[i], 5, k + 1);
        grid->setColumnStretch(k + 1, 1);
        // activated fires only on a choice by the user. The setCurrentIndex call in ShowColumns
        // therefore does not come back here and alter the mapping.
        connect(mFields[i], &QComboBox::activated, this,
                [this, k](int item) { OnSelectColumnField(k, item); });
    }
    grid->addWidget(new QLabel(text(u"TXT_SCHICHT_AUSWAHL:"), this), 6, 0);
    mLayers = new QComboBox(this);
    mLayers->setObjectName(QStringLiteral("layers"));
    grid->addWidget(mLayers, 6, 1, 1, 2);
    grid->addWidget(new QLabel(text(u"TXT_WALZE_AUSWAHL:"), this), 7, 0);
    mMachines = new QComboBox(this);
    mMachines->setObjectName(QStringLiteral("machines"));
    grid->addWidget(mMachines, 7, 1, 1, 2);
    // The lists start with entry 1 of their tables, so list index 0 means layer or machine 1.
    connect(mLayers, &QComboBox::activated, this, [this](int i) { m_layer = i + 1; });
    connect(mMachines, &QComboBox::activated, this, [this](int i) { m_machine = i + 1; });

    mImport = new QPushButton(geolineText(u"IMPORTIEREN:"), this);
    mImport->setObjectName(QStringLiteral("import"));
    auto* cancel = new QPushButton(geolineText(u"CANCEL:"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    for (QPushButton* b : {mBrowse, lineDown, lineUp, columnDown, columnUp, mImport, cancel})
        b->setAutoDefault(false);
    connect(mImport, &QPushButton::clicked, this, &CPositionsImportDlg::OnImportieren);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mImport);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 8, 0, 1, 6);
    setWindowTitle(text(u"FENSTER_NAME:"));
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CPositionsImportDlg::OnInitDialog()
{
    // The identity mapping is the fallback. The file is read into a local object and taken over
    // only on success, so a failed read changes neither the mapping nor the path.
    m_mapping = IdentityMapping();
    if (!m_siteFolder.isEmpty()) {
        MappingFile file;
        if (ReadMappingFile(MappingPath(m_siteFolder), file)) {
            m_mapping = file.Columns;
            m_sourcePath = file.SourcePath;
        }
    }
    const GlobalDataBlock& g = globalData();
    const int currentLayer = g.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    const int currentMachine = g.SettingSlots.intAt(ProjectSettings::CurrentMachine);
    // Entry 0 is left out, which is why list indexes and table indexes differ by one here and in
    // the machine list.
    for (int i = 1; i < g.LayerCount; ++i)
        mLayers->addItem(g.Layers[static_cast<std::size_t>(i)].Name);
    // A copy under the table's lock: the serial receiver may be adding or completing a drum meanwhile.
    const std::vector<MachineEntry> machines = MachineTableCopy(g);
    for (std::size_t i = 1; i < machines.size(); ++i)
        mMachines->addItem(machines[i].DrumName);
    // With three layers listed, a current layer of 3 selects index 2, while 5 gives index 4, which
    // is outside the list, so nothing is selected.
    mLayers->setCurrentIndex(currentLayer - 1 < mLayers->count() ? currentLayer - 1 : -1);
    mMachines->setCurrentIndex(currentMachine - 1 < mMachines->count() ? currentMachine - 1 : -1);
    // Setting the index in code does not emit activated, so the members are set by hand. No
    // selection is index -1 and gives 0.
    m_layer = mLayers->currentIndex() + 1;
    m_machine = mMachines->currentIndex() + 1;
    m_firstDataLine = 0;
    m_firstColumn = 0;
    // Only the remembered path is shown; the file is not read. The field lists and the import
    // button depend on text being loaded, which takeSource does.
    mPath->setText(m_sourcePath);
    ShowColumns();
}

void CPositionsImportDlg::ShowColumns()
{
    const bool haveText = !m_sourceText.isEmpty();
    for (QComboBox* list : mFields)
        list->setEnabled(haveText);
    mImport->setEnabled(haveText);
    // Lines and columns are counted from 0 internally and shown from 1.
    mFirstLine->setText(QString::number(static_cast<uint32_t>(m_firstDataLine + 1)));
    const QString line = LineAt(m_sourceText, m_firstDataLine);
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const int column = m_firstColumn + k;
        mNumbers[i]->setText(QStringLiteral("%1 %2").arg(geolineText(u"SPALTE:"),
                                                         QString::number(static_cast<uint32_t>(column + 1))));
        mTexts[i]->setText(FieldAt(line, column).left(kShownCharacters));
        // Searches for the field mapped to this column and stops at the first match. If a loaded
        // mapping names a column twice, the lower field is shown; with no match, item 0 remains.
        int item = 0;
        for (int f = 1; f <= FieldCount && item == 0; ++f)
            if (m_mapping[static_cast<std::size_t>(f - 1)] == column)
                item = f;
        mFields[i]->setCurrentIndex(item);
    }
}

void CPositionsImportDlg::OnBrowse()
{
    const QString path =
        AskOpenFileName(this, QStringLiteral("*.csv *.txt (*.csv *.txt);;* (*)"), m_sourcePath);
    // An empty path means that no file was chosen, and the current source stays.
    if (path.isEmpty())
        return;
    takeSource(path);
}

bool CPositionsImportDlg::takeSource(const QString& path)
{
    const Source source = ReadSource(path);
    // Returns before any member is touched, so after a refusal the previous path, text and
    // position still apply.
    if (source.Status != SourceStatus::Ok) {
        PlainWarning(this, windowTitle(), refusal(source.Status, path));
        return false;
    }
    m_sourcePath = path;
    m_sourceText = source.Text;
    // A new file starts at its first line and column, but the field mapping is kept.
    m_firstDataLine = 0;
    m_firstColumn = 0;
    mPath->setText(path);
    ShowColumns();
    return true;
}

void CPositionsImportDlg::stepFirstLine(int delta)
{
    // Stepping down stops at 0. The upper cap leaves room for the additions in ShowColumns, which
    // would otherwise overflow an int.
    if (delta > 0 || m_firstDataLine > 0)
        m_firstDataLine = std::min(m_firstDataLine + delta, 1 << 30);
    ShowColumns();
}

void CPositionsImportDlg::stepFirstColumn(int delta)
{
    if (delta > 0 || m_firstColumn > 0)
        m_firstColumn = std::min(m_firstColumn + delta, 1 << 30);
    ShowColumns();
}

// Keeps each column assigned to at most one field. With m_firstColumn 2 and k 1 the column is 3:
// choosing item 2 stores 3 in m_mapping[1] and sets any other entry holding 3 to -1. Item 0
// matches no field, so it only releases the column.
void CPositionsImportDlg::OnSelectColumnField(int k, int item)
{
    const int column = m_firstColumn + k;
    for (int f = 1; f <= FieldCount; ++f) {
        int32_t& m = m_mapping[static_cast<std::size_t>(f - 1)];
        if (f == item)
            m = column;
        else if (m == column)
            m = -1;
    }
    // The chosen field may have been taken from another visible column, whose list must now show
    // item 0.
    ShowColumns();
}

void CPositionsImportDlg::OnImportieren()
{
    // The mapping and path are stored only on import, so cancelling leaves the mapping file as it
    // was.
    if (!m_siteFolder.isEmpty())
        WriteMappingFile(MappingPath(m_siteFolder), MappingFile{m_mapping, m_sourcePath});
    accept();
}
