#pragma once

#include "app/dialogs/DorvDialog.h"

#include <QString>

#include <array>

class CDorvView;
class QComboBox;
class QLabel;
class QPushButton;

/** \brief The units dialog: metric or US units for length, speed, temperature and weight.
 *
 * Reads the project's unit choice when it opens; OK stores the four
 * selections (-1 for an empty list), saves the project, renews the unit
 * texts and redraws both windows. Temperature and weight are offered only in
 * the expert mode. GUI thread.
 */
class CEinheitenDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CEinheitenDlg(QWidget* parent = nullptr);

    CDorvView* View = nullptr; //!< set by the creator before any other call; not owned

    /** \brief A piece of units text n (entry 503 + n): names or abbreviations, whole (item 0) or item k. */
    static QString GetEinheitText(int n, int item, bool abbreviations);
    /** \brief The list item of units text n: "names (abbreviations)". */
    static QString GetEinheitAuswahlText(int n);

    void accept() override;

    //! Lists in the order length, speed, temperature, weight.
    QComboBox* list(int quantity) const { return mLists[static_cast<std::size_t>(quantity)]; }
    QLabel* label(int quantity) const { return mLabels[static_cast<std::size_t>(quantity)]; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    std::array<QComboBox*, 4> mLists{};
    std::array<QLabel*, 4> mLabels{};
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
