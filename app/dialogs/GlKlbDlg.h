#pragma once

#include "app/dialogs/DorvDialog.h"
#include "core/KSN.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class CColorLabel;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

/** \brief The geoline settings dialog: line colour, label side and coordinate system of one geoline.
 *
 * The caller sets `Ksn`, `LineColour` and `TextAlignment`, runs the dialog
 * and reads them back after OK ("Übernehmen"); "Abbrechen" changes nothing.
 * A click on the colour field opens the colour choice. GUI thread, modal.
 */
class CGlKlbDlg : public CDorvDialog
{
    Q_OBJECT
public:
    //! Picks a colour (0x00BBGGRR) starting from one; nothing when cancelled.
    using ChooseColour = std::function<std::optional<uint32_t>(uint32_t current)>;
    //! Edits a coordinate-system block (its areas included); true after OK.
    using ChooseSystem = std::function<bool(KSN& block)>;

    explicit CGlKlbDlg(QWidget* parent = nullptr);

    KSN Ksn;                           //!< in and out: the geoline's block with its run-time part
    uint32_t LineColour = 0x00FF00FFu; //!< in and out
    int32_t TextAlignment = 0;         //!< in and out: 0 right, 1 left, 2 above, 3 below

    ChooseColour ChooseLineColour; //!< the colour dialog when not set
    ChooseSystem ChooseCoordinateSystem;

    void OnColourClicked();
    void OnCoordinateSystem();
    void accept() override;

    CColorLabel* colourLabel() const { return mColour; }
    QRadioButton* radio(int alignment) const { return mRadios[static_cast<std::size_t>(alignment)]; }
    QPushButton* systemButton() const { return mSystem; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* mColourCaption = nullptr;
    CColorLabel* mColour = nullptr;
    QGroupBox* mAlignmentGroup = nullptr;
    std::array<QRadioButton*, 4> mRadios{}; //!< by alignment: Rechts, Links, Oben, Unten
    QPushButton* mSystem = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};
