/*
 * Lets the user choose a coordinate system by continent, country, system and datum, and edit its
 * decimals, offsets and unit factors. Block supplies the starting values and receives the result;
 * it and ShowFactors have to be set before OnInitDialog, which loads the list and creates
 * mSelection. The combo handlers use mSelection without a check, so they must not run earlier. A
 * choice goes into mSelection first, and fillCombos or showDetails then brings the widgets in line
 * with it. accept gathers edits and selection in a copy and replaces Block only when both were
 * taken.
 */
#include "app/dialogs/GeoDllErweitertDlg.h"

#include "app/dialogs/NonMetrischeEinheitenDlg.h"
#include "core/ScanText.h"
#include "core/TextHelpers.h"
#include "planning/CoordSystemSelection.h"
#include "texts/TextTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <optional>

namespace {

// Entries of the dialog's dictionary section, from its first.
constexpr int kFirst = 184;
// Each value is an offset from kFirst, so the order must follow the dictionary: DecimalsLabel is 9
// and reads entry 193. An entry inserted in the middle would shift the texts of those after it.
enum Text
{
    Caption = 0,
    ContinentLabel,
    CountryLabel,
    SystemLabel,
    DatumLabel,
    AreaLabel,
    NotationLabel,
    OffsetEastLabel,
    OffsetNorthLabel,
    DecimalsLabel,
    FactorEastLabel,
    FactorNorthLabel,
    OkText,
    CancelText,
    LanguageText,
    DefaultDatumLabel,
};

QString text(Text t)
{
    return appTexts().current(kFirst + t);
}

const QString kNotANumber = QStringLiteral("Geben Sie bitte eine Zahl ein.");
const QString kNotDecimals = QStringLiteral("Geben Sie bitte eine ganze Zahl von 0 bis 16 ein.");

// The whole edit as one number, blanks around it allowed.
std::optional<double> readDouble(const QLineEdit* edit)
{
    ScanText scan(edit->text().trimmed());
    double v = 0.0;
    // Characters left over after the number refuse the whole edit, as do infinity and NaN.
    if (!scan.scanDouble(v) || scan.remaining() != 0 || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Checks the form alone; the allowed range is up to the caller.
std::optional<int32_t> readInt(const QLineEdit* edit)
{
    ScanText scan(edit->text().trimmed());
    int32_t v = 0;
    if (!scan.scanInt(v) || scan.remaining() != 0)
        return std::nullopt;
    return v;
}

// The object name made from the id is what edit() searches for, so each id may be used only once
// in the dialog.
QLineEdit* makeEdit(QWidget* parent, int id, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edit%1").arg(id));
    e->setReadOnly(readOnly);
    return e;
}

QLabel* makeLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextFormat(Qt::PlainText); // a dictionary text, never markup
    return l;
}

} // namespace

CGeoDllErweitertDlg::CGeoDllErweitertDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("GeoDllErweitertDlg"));
    setFont(QFont(QStringLiteral("Arial"), 10));
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    static const char* const names[4] = {"continents", "countries", "systems", "datums"};
    for (int i = 0; i < 4; ++i) {
        mLabels[i] = makeLabel(this);
        mCombos[i] = new QComboBox(this);
        mCombos[i]->setObjectName(QString::fromLatin1(names[i]));
        // Disabled until fillCombos finds entries for it.
        mCombos[i]->setEnabled(false);
        // Together with the size policy below, this bases the width on 40 characters and not on
        // the items, so long names do not stretch the dialog.
        mCombos[i]->setMinimumContentsLength(40);
        mCombos[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        grid->addWidget(mLabels[i], i, 0);
        grid->addWidget(mCombos[i], i, 1, 1, 3);
    }
    mAreaLabel = makeLabel(this);
    mArea = makeEdit(this, 1120, true);
    mNotationLabel = makeLabel(this);
    mNotation = makeEdit(this, 1121, true);
    mDefaultDatumLabel = makeLabel(this);
    mDefaultDatum = makeEdit(this, 1127, true);
    grid->addWidget(mAreaLabel, 4, 0);
    grid->addWidget(mArea, 4, 1, 1, 3);
    grid->addWidget(mNotationLabel, 5, 0);
    grid->addWidget(mNotation, 5, 1, 1, 3);
    grid->addWidget(mDefaultDatumLabel, 6, 0);
    grid->addWidget(mDefaultDatum, 6, 1, 1, 3);

    mOffsetEastLabel = makeLabel(this);
    mOffsetEast = makeEdit(this, 1123, false);
    mFactorEastLabel = makeLabel(this);
    mFactorEast = makeEdit(this, 1125, false);
    mOffsetNorthLabel = makeLabel(this);
    mOffsetNorth = makeEdit(this, 1124, false);
    mFactorNorthLabel = makeLabel(this);
    mFactorNorth = makeEdit(this, 1126, false);
    grid->addWidget(mOffsetEastLabel, 7, 0);
    grid->addWidget(mOffsetEast, 7, 1);
    grid->addWidget(mFactorEastLabel, 7, 2);
    grid->addWidget(mFactorEast, 7, 3);
    grid->addWidget(mOffsetNorthLabel, 8, 0);
    grid->addWidget(mOffsetNorth, 8, 1);
    grid->addWidget(mFactorNorthLabel, 8, 2);
    grid->addWidget(mFactorNorth, 8, 3);

    mDecimalsLabel = makeLabel(this);
    mDecimals = makeEdit(this, 1122, false);
    mDecimals->setMaxLength(5);
    mDecimals->setMaximumWidth(mDecimals->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    mUnitFactors = new QPushButton(QStringLiteral("?!"), this);
    mUnitFactors->setObjectName(QStringLiteral("unitFactors"));
    mUnitFactors->setAutoDefault(false);
    mLanguage = new QPushButton(this);
    mLanguage->setObjectName(QStringLiteral("language"));
    mLanguage->setAutoDefault(false);
    mLanguage->hide(); // no action of its own
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mDecimals);
    bottom->addWidget(mUnitFactors);
    bottom->addWidget(mLanguage);
    bottom->addLayout(okCancel.Layout, 1);
    grid->addWidget(mDecimalsLabel, 9, 0);
    grid->addLayout(bottom, 9, 1, 1, 3);

    // The activated signal comes from a user's choice and not from setCurrentIndex, so refilling
    // the combos does not lead back into these handlers. A continent or country changes the lists
    // that depend on it, hence the full refill.
    connect(mCombos[0], qOverload<int>(&QComboBox::activated), this, [this](int i) {
        mSelection->ChooseContinent(i);
        fillCombos();
    });
    connect(mCombos[1], qOverload<int>(&QComboBox::activated), this, [this](int i) {
        mSelection->ChooseCountry(i);
        fillCombos();
    });
    // The lists stay the same here; only the details and the selected datum have to be shown anew.
    connect(mCombos[2], qOverload<int>(&QComboBox::activated), this, [this](int i) {
        mSelection->ChooseSystem(i);
        showDetails();
    });
    // Nothing to refresh: the combo already shows the datum just chosen.
    connect(mCombos[3], qOverload<int>(&QComboBox::activated), this,
            [this](int i) { mSelection->ChooseDatum(i); });
    connect(mUnitFactors, &QPushButton::clicked, this, &CGeoDllErweitertDlg::OnUnitFactors);
}

CGeoDllErweitertDlg::~CGeoDllErweitertDlg() = default;

// Returns null when no edit carries the id.
QLineEdit* CGeoDllErweitertDlg::edit(int id) const
{
    return findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
}

void CGeoDllErweitertDlg::OnInitDialog()
{
    setWindowTitle(text(Caption));
    const Text labels[4] = {ContinentLabel, CountryLabel, SystemLabel, DatumLabel};
    for (int i = 0; i < 4; ++i)
        mLabels[i]->setText(text(labels[i]));
    mAreaLabel->setText(text(AreaLabel));
    mNotationLabel->setText(text(NotationLabel));
    mDefaultDatumLabel->setText(text(DefaultDatumLabel));
    mOffsetEastLabel->setText(text(OffsetEastLabel));
    mOffsetNorthLabel->setText(text(OffsetNorthLabel));
    mDecimalsLabel->setText(text(DecimalsLabel));
    mFactorEastLabel->setText(text(FactorEastLabel));
    mFactorNorthLabel->setText(text(FactorNorthLabel));
    mLanguage->setText(text(LanguageText));
    mOk->setText(text(OkText));
    mCancel->setText(text(CancelText));
    // Hidden factor edits are still filled by showEdits and read by takeEdits, so Block's factors
    // pass through OK without the user seeing them.
    for (QWidget* w : std::initializer_list<QWidget*>{mFactorEastLabel, mFactorEast, mFactorNorthLabel,
                                                      mFactorNorth, mUnitFactors})
        w->setVisible(ShowFactors);

    // The selection is built on the list, so the list has to be loaded first. Block's indices go
    // in before Open, and fillCombos comes after it to show the state Open leaves.
    mList = LoadCoordinateSystemList();
    mSelection = std::make_unique<CoordSystemSelection>(mList);
    mSelection->ContinentIndex = Block.ContinentIndex;
    mSelection->CountryIndex = Block.CountryIndex;
    mSelection->SystemIndex = Block.SystemIndex;
    mSelection->DatumIndex = Block.DatumIndex;
    mSelection->Open();
    fillCombos();
    showEdits(Block);
    // The texts arrived after the layout first measured the dialog.
    layout()->activate();
    adjustSize();
    // Reported last, when title, lists and edits are in place behind the message.
    if (mList.Faulty)
        QMessageBox::warning(this, windowTitle(), CoordSystemListFaultMessage());
}

// Refills all four combos from mSelection. The first three get their index here, the datum combo
// gets its own from showDetails at the end.
void CGeoDllErweitertDlg::fillCombos()
{
    mFilling = true;
    const QStringList lists[4] = {mSelection->ContinentNames(), mSelection->CountryNames(),
                                  mSelection->SystemNames(), mSelection->DatumNames()};
    const int32_t indices[3] = {mSelection->ContinentIndex, mSelection->CountryIndex,
                                mSelection->SystemIndex};
    for (int i = 0; i < 4; ++i) {
        mCombos[i]->clear();
        mCombos[i]->addItems(lists[i]);
        mCombos[i]->setEnabled(!lists[i].isEmpty());
        // An index past the end selects nothing: 7 in a list of 5 names becomes -1.
        if (i < 3)
            mCombos[i]->setCurrentIndex(indices[i] < lists[i].size() ? indices[i] : -1);
    }
    mFilling = false;
    showDetails();
}

// Also used alone after a system choice. The datum index is checked against the items now in the
// combo, and anything outside them clears the selection.
void CGeoDllErweitertDlg::showDetails()
{
    mArea->setText(mSelection->AreaText());
    mNotation->setText(mSelection->NotationText());
    mDefaultDatum->setText(mSelection->DefaultDatumText());
    const int32_t datum = mSelection->DatumIndex;
    mCombos[3]->setCurrentIndex(datum >= 0 && datum < mCombos[3]->count() ? datum : -1);
}

// Counterpart of takeEdits: a field added to one has to be added to the other.
void CGeoDllErweitertDlg::showEdits(const KSN& from)
{
    mDecimals->setText(QString::number(from.Decimals));
    mOffsetEast->setText(FormatDouble(from.OffsetEast));
    mOffsetNorth->setText(FormatDouble(from.OffsetNorth));
    mFactorEast->setText(FormatDouble(from.FactorEast));
    mFactorNorth->setText(FormatDouble(from.FactorNorth));
}

// Reads all five edits before the first write, so a refused entry leaves `into` untouched. The
// user gets the message for the first bad edit, with its text selected.
bool CGeoDllErweitertDlg::takeEdits(KSN& into)
{
    const auto refuse = [this](QLineEdit* e, const QString& message) {
        QMessageBox::warning(this, windowTitle(), message);
        e->setFocus();
        e->selectAll();
        return false;
    };
    const auto decimals = readInt(mDecimals);
    // This range makes the later cast to uint16_t lossless. The message names the limit 16 in
    // words and has to follow if MaxDecimals changes.
    if (!decimals || *decimals < 0 || *decimals > KSN::MaxDecimals)
        return refuse(mDecimals, kNotDecimals);
    double values[4] = {};
    // The order here fixes which value goes to which field below: 0 and 1 are the offsets, 2 and 3
    // the factors.
    QLineEdit* const edits[4] = {mOffsetEast, mOffsetNorth, mFactorEast, mFactorNorth};
    for (int i = 0; i < 4; ++i) {
        const auto v = readDouble(edits[i]);
        if (!v)
            return refuse(edits[i], kNotANumber);
        values[i] = *v;
    }
    into.Decimals = static_cast<uint16_t>(*decimals);
    into.OffsetEast = values[0];
    into.OffsetNorth = values[1];
    into.FactorEast = values[2];
    into.FactorNorth = values[3];
    return true;
}

void CGeoDllErweitertDlg::OnUnitFactors()
{
    // The edits are taken first, so the unit choice starts from the factors as typed and the
    // showEdits call below does not bring back older offsets or decimals. A bad entry ends it
    // before the choice opens.
    KSN taken = Block;
    if (!takeEdits(taken))
        return;
    Block = taken;
    if (ChooseNonMetricUnitFactor(nullptr, Block.FactorEast, Block.FactorNorth))
        showEdits(Block);
}

void CGeoDllErweitertDlg::accept()
{
    // Works on a copy: if the edits pass but TakeSelection fails, Block is unchanged and the
    // dialog stays open. The edits come first, so a bad number is reported before the selection is
    // tried.
    KSN chosen = Block;
    if (!takeEdits(chosen) || !TakeSelection(*mSelection, chosen))
        return;
    Block = chosen;
    // When the area text yields no area, Area keeps its former value and OK still goes through.
    if (const auto area = ParseAreaText(mArea->text()))
        Area = *area;
    QDialog::accept();
}
