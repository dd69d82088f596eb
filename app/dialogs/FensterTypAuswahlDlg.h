#pragma once

#include "app/dialogs/DorvDialog.h"

#include <array>

class CDorvView;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

/** \brief The window type choice: the key whose type each window shows, and the split screen.
 *
 * The radio buttons carry the names of the types of keys L1 to L5 and R1
 * to R5; the first key of each window's current type is checked (L1 or R1
 * when none carries it). Unchecking the split screen greys the right keys
 * and both group captions, but OK still gives the right window the type of
 * its checked key. The caller lays the form out again after OK. GUI thread.
 */
class FensterTypAuswahlDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit FensterTypAuswahlDlg(QWidget* parent = nullptr);

    CDorvView* View = nullptr; //!< set by the owner before the dialog runs; not owned

    void accept() override;
    /** \brief Enables the right keys and both group captions while the split screen is checked. */
    void EnableRightGroup();

    //! Key k: 0 to 4 left (1579 to 1583), 5 to 9 right (1585 to 1589).
    QRadioButton* key(int k) const { return mKeys[static_cast<std::size_t>(k)]; }
    QCheckBox* splitBox() const { return mSplit; }
    QGroupBox* leftGroup() const { return mLeft; }
    QGroupBox* rightGroup() const { return mRight; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    std::array<QRadioButton*, 10> mKeys{};
    QGroupBox* mLeft = nullptr;
    QGroupBox* mRight = nullptr;
    QCheckBox* mSplit = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
