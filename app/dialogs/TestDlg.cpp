/*
 * Edits a pair of value sets, minimum and maximum, as a grid of twelve rows by two edits plus one
 * machine choice. OnInitDialog copies the sets into the widgets, and accept() parses them back,
 * taking over either everything or nothing. Labels, edits and Values share the row order, so a new
 * or moved row has to change in all of them.
 */
#include "app/dialogs/TestDlg.h"

#include "core/GlobalDataBlock.h"
#include "core/TextHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <optional>
#include <vector>

namespace {

// The backslash in "?\?)" keeps the compiler from reading the three characters as the trigraph for
// a closing square bracket.
constexpr std::array<const char16_t*, 12> kRowLabels = {
    u"Geschwindigkeit (km/h):",
    u"ZSW:",
    u"RMV:",
    u"Frequenz (Hz):",
    u"Amplitude (mm):",
    u"Temperatur (°C):",
    u"Bandagenbreite (mm):",
    u"X1 (?\?):",
    u"X2 (?\?):",
    u"X3 (?\?):",
    u"X4 (?\?):",
    u"Höhe über Geoid (m):",
};
constexpr int kFirstEditId = 1053;
const QString kNotANumber = QStringLiteral("Geben Sie bitte eine Zahl ein.");

} // namespace

CTestDlg::CTestDlg(QWidget* parent) : CTestDlg(parent, globalData()) {}

// Keeps a reference to `data`, which must outlive the dialog because OnInitDialog reads the
// machine table from it.
CTestDlg::CTestDlg(QWidget* parent, const GlobalDataBlock& data)
    : CDorvDialog(parent), Minimum(DefaultTestMinimum()), Maximum(DefaultTestMaximum()), mData(data)
{
    setObjectName(QStringLiteral("TestDlg"));
    setWindowTitle(QStringLiteral("Testeinstellungen"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Einheit"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Minimum"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Maximum"), this), 0, 2);
    for (int row = 0; row < 12; ++row) {
        grid->addWidget(new QLabel(QString::fromUtf16(kRowLabels[static_cast<std::size_t>(row)]), this),
                        row + 1, 0);
        for (int side = 0; side < 2; ++side) {
            auto* e = new QLineEdit(this);
            // Row 3, maximum side: 1053 + 2 * 3 + 1 = 1060, stored at index 7 of mEdits.
            e->setObjectName(QString::number(kFirstEditId + 2 * row + side));
            mEdits[static_cast<std::size_t>(2 * row + side)] = e;
            grid->addWidget(e, row + 1, 1 + side);
        }
    }
    mMachine = new QComboBox(this);
    mMachine->setObjectName(QStringLiteral("1651"));
    grid->addWidget(mMachine, 13, 0, 1, 3);
    const OkCancelRow okCancel = createOkCancelRow();
    mOk = okCancel.Ok;
    mCancel = okCancel.Cancel;
    mOk->setText(QStringLiteral("OK"));
    mCancel->setText(QStringLiteral("Abbrechen"));
    grid->addLayout(okCancel.Layout, 14, 0, 1, 3);
}

void CTestDlg::OnInitDialog()
{
    mMachine->clear();
    // A copy under the table's lock: the serial receiver may be adding or completing a drum meanwhile.
    const std::vector<MachineEntry> machines = MachineTableCopy(mData);
    const auto count = static_cast<int>(machines.size());
    for (const MachineEntry& machine : machines)
        mMachine->addItem(machine.DrumName);
    // An index outside the current table selects nothing (-1); accept() then returns -1 as the
    // machine.
    mMachine->setCurrentIndex(Minimum.Machine >= 0 && Minimum.Machine < count ? Minimum.Machine : -1);
    for (int row = 0; row < 12; ++row) {
        const auto r = static_cast<std::size_t>(row);
        edit(row, 0)->setText(FormatDouble(Minimum.Values[r]));
        edit(row, 1)->setText(FormatDouble(Maximum.Values[r]));
    }
}

void CTestDlg::accept()
{
    // The edits hold numbers only once OnInitDialog has filled them, so the initialisation has to
    // come before they are read.
    initialiseOnce();
    // Parsing goes into copies: if the fifth row fails, the four rows before it have not touched
    // Minimum and Maximum.
    TestValueSet minimum = Minimum;
    TestValueSet maximum = Maximum;
    for (int row = 0; row < 12; ++row) {
        for (int side = 0; side < 2; ++side) {
            QLineEdit* e = edit(row, side);
            const std::optional<double> v = ParseDialogNumber(e->text());
            // Stops at the first text that is no number, row by row with the minimum first, and
            // selects it for retyping.
            if (!v) {
                QMessageBox::warning(this, windowTitle(), kNotANumber);
                e->setFocus();
                e->selectAll();
                return;
            }
            (side == 0 ? minimum : maximum).Values[static_cast<std::size_t>(row)] = *v;
        }
    }
    minimum.Machine = mMachine->currentIndex();
    maximum.Machine = minimum.Machine;
    Minimum = minimum;
    Maximum = maximum;
    QDialog::accept();
}
