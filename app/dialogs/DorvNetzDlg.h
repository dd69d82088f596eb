#pragma once

#include "app/dialogs/DorvDialog.h"

#include <QString>

#include <functional>

struct GlobalDataBlock;
class QLabel;
class QPlainTextEdit;
class QPushButton;

/** \brief The site-network dialog: the drums and the PC addresses of the job site.
 *
 * Shows one drum name per line (machine entries 1 onward, or the site's list
 * when one read while the table was busy still waits to be applied) and one
 * address per line (the site's IP list). OK writes both texts as the user left them
 * into the job site's "Settings/DORV-Net.txt", reloads the settings (which
 * read the file back into the machine table and the IP list) and shows the
 * lists as they then stand; without an open job site it writes and reloads
 * nothing. Cancel changes nothing. The caller restarts the site network
 * after OK. GUI thread.
 */
class CDorvNetzDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CDorvNetzDlg(QWidget* parent = nullptr);
    CDorvNetzDlg(QWidget* parent, GlobalDataBlock& data);

    //! The two list texts, one entry and CR LF per line.
    QString MachineText;
    QString AddressText;
    /** \brief The settings reader run after the file is written; none: nothing is reloaded. */
    std::function<void()> ReloadSettings;

    void accept() override;

    QPlainTextEdit* machineEdit() const { return mMachines; }  //!< 1686
    QPlainTextEdit* addressEdit() const { return mAddresses; } //!< 1687
    QLabel* machineLabel() const { return mMachineLabel; }     //!< 1649
    QLabel* addressLabel() const { return mAddressLabel; }     //!< 1650
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    void fillLists();

    GlobalDataBlock& mData;
    QLabel* mMachineLabel = nullptr;
    QLabel* mAddressLabel = nullptr;
    QPlainTextEdit* mMachines = nullptr;
    QPlainTextEdit* mAddresses = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
