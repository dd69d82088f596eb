#pragma once

#include "app/dialogs/DorvDialog.h"

#include <array>
#include <cstdint>
#include <vector>

class CDorvView;
class QComboBox;
class QGroupBox;
class QPushButton;

/** \brief The window settings: which window type each of the ten keys L1 to L5 and R1 to R5 carries.
 *
 * Every list offers the types of the project's kind (`OfferedWindowTypes`);
 * a key whose type is not offered shows the first item, the passes. OK
 * writes the ten choices into the project settings in memory; they reach
 * the settings files with the next view change. GUI thread.
 */
class FenstereinstellungDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit FenstereinstellungDlg(QWidget* parent = nullptr);

    CDorvView* View = nullptr;           //!< set by the owner before the dialog runs; not owned
    std::vector<int> OfferedTypes;       //!< the window types in the lists' order
    std::array<uint8_t, 10> Selection{}; //!< list index of each key, L1 to L5 then R1 to R5

    void accept() override;

    //! Key k: 0 to 4 left (1564 to 1568), 5 to 9 right (1569 to 1573).
    QComboBox* combo(int key) const { return mCombos[static_cast<std::size_t>(key)]; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    std::array<QComboBox*, 10> mCombos{};
    QGroupBox* mLeft = nullptr;
    QGroupBox* mRight = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
