/*
 * Edits a value legend: two limits, the colours of 18 value rows and two extra colours. Typing,
 * scaling to the data and choosing a row colour all end in RefreshLegend, which takes the limits
 * from the edits and repaints the rows. Limits and row colours live in the dialog's members, while
 * the two extra colours live in their boxes until accept() writes them to the global data.
 * Accepting checks both limits before it stores anything.
 */
#include "app/dialogs/ZswLegendeDlg.h"

#include "app/controls/ColorLabel.h"
#include "app/controls/MyEdit.h"
#include "app/dialogs/PalettePresetPanel.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "mapview/LegendEditing.h"
#include "mapview/MapRenderer.h"
#include "texts/TextTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Entries of [DefaultLegendeDlg].
constexpr int kMinValue = 294;
constexpr int kMaxValue = 295;
constexpr int kLevel = 297;
constexpr int kRange = 298;
constexpr int kFit = 299;
constexpr int kScale = 300;
constexpr int kColour = 302;
constexpr int kOk = 303;
constexpr int kCancel = 304;
constexpr int kUnknownColour = 305;
constexpr int kJumpColour = 307;

// The end rows are open: row 0 lies below the first level and row 17 above the last, so the
// numbers 1 to 16 remain for the rows between.
QString rowLabel(int row)
{
    if (row == 0)
        return QStringLiteral("< 1");
    if (row == 17)
        return QStringLiteral("> 16");
    return QString::number(row);
}

// Adding the content to the group's layout also makes the group its parent, so hiding the group
// hides the content with it.
QGroupBox* groupWith(QWidget* parent, QWidget* content, const QString& name)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

} // namespace

ZswLegendeDlg::ZswLegendeDlg(QWidget* parent) : CLegendeDlgBase(parent)
{
    setObjectName(QStringLiteral("ZswLegendeDlg"));
    build();
}

void ZswLegendeDlg::build()
{
    mMinEdit = new CMyEdit(this);
    mMinEdit->setObjectName(QStringLiteral("minValue"));
    mMaxEdit = new CMyEdit(this);
    mMaxEdit->setObjectName(QStringLiteral("maxValue"));
    mMinGroup = groupWith(this, mMinEdit, QStringLiteral("minGroup"));
    mMaxGroup = groupWith(this, mMaxEdit, QStringLiteral("maxGroup"));
    mScale = new QPushButton(this);
    mScale->setObjectName(QStringLiteral("scale"));
    mScale->setAutoDefault(false);
    mScaleGroup = groupWith(this, mScale, QStringLiteral("scaleGroup"));

    QGridLayout* rows = makeRowGrid();
    // A block takes four grid columns, three filled and one gap, so the second block starts at
    // column 4.
    for (int block = 0; block < 2; ++block)
        for (int c = 0; c < 3; ++c)
            mHeads[static_cast<std::size_t>(3 * block + c)] = addHead(rows, 4 * block + c);
    rows->setColumnMinimumWidth(3, 16);
    for (int k = 0; k < 18; ++k) {
        const int block = k < 9 ? 0 : 1;
        const int line = 1 + (k < 9 ? k : k - 9);
        rows->addWidget(new QLabel(rowLabel(k), this), line, 4 * block);
        auto* range = new QLabel(this);
        // A label guesses the format by default, and plain text keeps a "<" in a range from being
        // taken for markup.
        range->setTextFormat(Qt::PlainText);
        range->setObjectName(QStringLiteral("range%1").arg(k));
        range->setMinimumWidth(110);
        mRanges[static_cast<std::size_t>(k)] = range;
        rows->addWidget(range, line, 4 * block + 1);
        CColorLabel* box = makeColourBox(QStringLiteral("colour%1").arg(k));
        mBoxes[static_cast<std::size_t>(k)] = box;
        rows->addWidget(box, line, 4 * block + 2);
        connect(box, &CColorLabel::clicked, this, [this, k] { ChooseColour(k); });
    }
    for (int row : {18, 19}) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText); // dictionary text, never markup
        mExtraLabels[static_cast<std::size_t>(row - 18)] = label;
        CColorLabel* box = makeColourBox(QStringLiteral("colour%1").arg(row));
        mBoxes[static_cast<std::size_t>(row)] = box;
        rows->addWidget(label, row - 8, 0, 1, 6);
        rows->addWidget(box, row - 8, 6);
        connect(box, &CColorLabel::clicked, this, [this, row] { ChooseExtraColour(row); });
    }
    rows->setRowStretch(12, 1);
    arrange({mMinGroup, mMaxGroup, mScaleGroup}, rows);

    connect(mScale, &QPushButton::clicked, this, &ZswLegendeDlg::ScaleLegendToData);
    for (CMyEdit* edit : {mMinEdit, mMaxEdit}) {
        // textEdited reports typing but not setText(), so code that sets an edit itself has to
        // call RefreshLegend afterwards.
        connect(edit, &QLineEdit::textEdited, this, [this] { RefreshLegend(); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { normaliseEdit(edit); });
    }
}

void ZswLegendeDlg::OnInitDialog()
{
    const AppTexts& t = appTexts();
    setWindowTitle(CaptionText);
    mMinGroup->setTitle(t.current(kMinValue));
    mMaxGroup->setTitle(t.current(kMaxValue));
    mScaleGroup->setTitle(t.current(kFit));
    mScale->setText(t.current(kScale));
    for (int block = 0; block < 2; ++block) {
        mHeads[static_cast<std::size_t>(3 * block)]->setText(t.current(kLevel));
        mHeads[static_cast<std::size_t>(3 * block + 1)]->setText(t.current(kRange));
        mHeads[static_cast<std::size_t>(3 * block + 2)]->setText(t.current(kColour));
    }
    mExtraLabels[0]->setText(t.current(kUnknownColour));
    mExtraLabels[1]->setText(t.current(kJumpColour));
    applyBottomTexts(kOk, kCancel);

    // The extra colours are kept in pixel order; the boxes show colour references.
    const GlobalDataBlock& g = globalData();
    const uint32_t unknown = SwapRedBlue(g.UnknownValueColour);
    const uint32_t jump =
        SwapRedBlue(static_cast<uint32_t>(g.SettingSlots.intAt(ProjectSettings::JumpModeColour)));
    for (const auto& [row, colour] : {std::pair{18, unknown}, std::pair{19, jump}}) {
        CColorLabel* box = mBoxes[static_cast<std::size_t>(row)];
        box->SetText(QString(), false);
        paintBox(box, colour, colour);
    }

    // Without an open site folder all three stay false, and neither the extra colours nor the
    // scale button are shown.
    bool scalable = false;
    bool unknownShown = false;
    bool jumpShown = false;
    if (!g.SiteFolder.isEmpty()) {
        unknownShown = WindowType == 4;
        scalable = LegendScalable(WindowType);
        jumpShown = g.SettingSlots.intAt(ProjectSettings::JumpModeColourOn) != 0;
    }
    mExtraLabels[0]->setVisible(unknownShown);
    mBoxes[18]->setVisible(unknownShown);
    mExtraLabels[1]->setVisible(jumpShown);
    mBoxes[19]->setVisible(jumpShown);
    // The preset previews get the same two flags, so they match the extra rows shown here.
    mPresets->showExtraPreviews(unknownShown, jumpShown);
    mScaleGroup->setVisible(scalable);

    mPresets->fill();
    mMinEdit->setText(FormatDouble(MinValue));
    mMaxEdit->setText(FormatDouble(MaxValue));
    // Reads the limits back from the edits just filled, so MinValue and MaxValue then hold the
    // numbers as formatted.
    RefreshLegend();
}

// Leaves `value` as it was when the text is no number; the edit's colour shows which case applied.
void ZswLegendeDlg::takeEdit(CMyEdit* edit, double& value)
{
    if (const std::optional<double> v = ParseDialogNumber(edit->text())) {
        value = *v;
        edit->SetWhite();
    } else {
        edit->SetRed();
    }
}

void ZswLegendeDlg::normaliseEdit(CMyEdit* edit)
{
    // Shown again in the number format once the user leaves the edit ("1." becomes "1").
    if (const std::optional<double> v = ParseDialogNumber(edit->text()))
        edit->setText(FormatDouble(*v));
}

// Takes the limits as a pair or not at all. With 10 and 50 in force, typing 20 as minimum while
// the maximum reads "x" keeps 10 and 50. The rows are redrawn either way, from the last valid
// pair, and the result tells whether both texts were numbers.
bool ZswLegendeDlg::RefreshLegend()
{
    double min = MinValue;
    double max = MaxValue;
    takeEdit(mMinEdit, min);
    takeEdit(mMaxEdit, max);
    const bool numbers = mMinEdit->state() != 1 && mMaxEdit->state() != 1;
    if (numbers) {
        MinValue = min;
        MaxValue = max;
    }
    showRows();
    return numbers;
}

// Derives the 18 box and range texts from the two limits and paints each box from the row colour
// arrays, so a colour change has to reach those arrays to survive the next refresh.
void ZswLegendeDlg::showRows()
{
    const std::array<LegendRowTexts, 18> texts = ValueLegendRows(MinValue, MaxValue);
    for (int k = 0; k < 18; ++k) {
        CColorLabel* box = mBoxes[static_cast<std::size_t>(k)];
        box->SetText(texts[static_cast<std::size_t>(k)].Box, false);
        paintBox(box, RowBackColors[static_cast<std::size_t>(k)], RowTextColors[static_cast<std::size_t>(k)]);
        mRanges[static_cast<std::size_t>(k)]->setText(texts[static_cast<std::size_t>(k)].Range);
    }
}

void ZswLegendeDlg::ChooseColour(int k)
{
    if (k < 0 || k >= 18 || !coloursEditable())
        return;
    // choosePair works directly on the array entries, and RefreshLegend then carries the new pair
    // to the box.
    if (choosePair(RowBackColors[static_cast<std::size_t>(k)], RowTextColors[static_cast<std::size_t>(k)]))
        RefreshLegend();
}

// Works on copies of the box's colours, as rows 18 and 19 are not painted by showRows. The choice
// stays in the box, and Cancel therefore drops it.
void ZswLegendeDlg::ChooseExtraColour(int row)
{
    if ((row != 18 && row != 19) || !coloursEditable())
        return;
    CColorLabel* box = mBoxes[static_cast<std::size_t>(row)];
    uint32_t back = box->GetBackgroundColor();
    uint32_t text = box->GetTextColor();
    if (choosePair(back, text))
        paintBox(box, back, text);
}

void ZswLegendeDlg::ScaleLegendToData()
{
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no arguments.
    const LegendRange range = ::ScaleLegendToData(globalData(), WindowType);
    mMinEdit->setText(FormatDouble(range.Min));
    mMaxEdit->setText(FormatDouble(range.Max));
    RefreshLegend();
}

// Writes each preview pair to the arrays as well as the box; with the box alone, the next showRows
// would bring the old colours back.
void ZswLegendeDlg::SetPalette()
{
    for (int k = 0; k < RowCount; ++k) {
        const PaletteColourPair pair = mPresets->previewColours(k);
        RowBackColors[static_cast<std::size_t>(k)] = pair.Back;
        RowTextColors[static_cast<std::size_t>(k)] = pair.Text;
        paintBox(mBoxes[static_cast<std::size_t>(k)], pair.Back, pair.Text);
    }
}

void ZswLegendeDlg::SavePalette()
{
    PaletteColours colours{};
    for (int k = 0; k < RowCount; ++k) {
        // Reads the boxes instead of the arrays, because ChooseExtraColour changes a box alone.
        const CColorLabel* box = mBoxes[static_cast<std::size_t>(k)];
        colours[static_cast<std::size_t>(k)] = {box->GetBackgroundColor(), box->GetTextColor()};
    }
    mPresets->savePalette(colours);
}

// Checks a limit in two steps, first as a number, then for single precision: 1e39 is a valid
// number but above the largest float of about 3.4e38, so it is refused. On success `value` becomes
// the number as the palette will hold it.
bool ZswLegendeDlg::takeLimit(CMyEdit* edit, double& value)
{
    if (!takeNumber(edit, value))
        return false;
    // The palette holds its limits in single precision; a larger number would be stored as infinite.
    const std::optional<double> stored = FitsSinglePrecision(value);
    if (!stored)
        return refuseNumber(edit);
    value = *stored;
    return true;
}

void ZswLegendeDlg::accept()
{
    initialiseOnce();
    // Both limits are checked in local copies, so a bad maximum does not leave a new minimum
    // behind. The second check is skipped when the first fails, so one edit is refused at a time.
    double min = MinValue;
    double max = MaxValue;
    if (!takeLimit(mMinEdit, min) || !takeLimit(mMaxEdit, max))
        return; // stays open and stores nothing, so a later Cancel leaves the project as it was
    MinValue = min;
    MaxValue = max;
    GlobalDataBlock& g = globalData();
    {
        // The render thread paints unknown values in this colour.
        PausedDrawing paused(sharedRuntime());
        // The inner block ends the pause right after this assignment, before the dialog closes.
        // The box was painted by OnInitDialog even if hidden, so OK without a new choice writes
        // the same colour back.
        g.UnknownValueColour = SwapRedBlue(mBoxes[18]->GetBackgroundColor());
    }
    g.SettingSlots.setInt(ProjectSettings::JumpModeColour,
                          static_cast<int32_t>(SwapRedBlue(mBoxes[19]->GetBackgroundColor())));
    QDialog::accept();
}
