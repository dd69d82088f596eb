#pragma once

#include "app/dialogs/DorvDialog.h"
#include "core/TestValueSet.h"

#include <array>

struct GlobalDataBlock;
class QComboBox;
class QLineEdit;
class QPushButton;

/** \brief The test settings dialog: the ranges the test mode draws its values from and the machine.
 *
 * Twelve rows (speed, ZSW, RMV, frequency, amplitude, temperature, drum
 * width, X1 to X4, altitude) of a minimum and a maximum edit, and the
 * machine list with every drum name of the machine table (the default
 * machine included). OK takes the 24 numbers in the C locale (a text that
 * is not a number keeps the dialog open with a message) and the selected
 * machine (-1 when none); a minimum above its maximum is accepted. Its
 * texts are fixed German texts, not dictionary entries. GUI thread.
 */
class CTestDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CTestDlg(QWidget* parent = nullptr);
    CTestDlg(QWidget* parent, const GlobalDataBlock& data);

    //! The ranges in row order; `Minimum.Machine` is the machine index (`Maximum.Machine` follows it).
    TestValueSet Minimum;
    TestValueSet Maximum;

    void accept() override;

    //! Minimum (0) or maximum (1) edit of row `row`: ids 1053 + 2 * row + side.
    QLineEdit* edit(int row, int side) const { return mEdits[static_cast<std::size_t>(2 * row + side)]; }
    QComboBox* machineList() const { return mMachine; } //!< 1651
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    const GlobalDataBlock& mData;
    std::array<QLineEdit*, 24> mEdits{};
    QComboBox* mMachine = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
