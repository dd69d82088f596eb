#pragma once

#include "app/dialogs/DorvDialog.h"

#include <cstdint>

class CColorLabel;
class QPushButton;

/** \brief The colour pair dialog: a background and a text colour, each chosen with the system colour
 * dialog, shown on a sample.
 *
 * The caller sets both colours (0x00BBGGRR), runs it and takes both after
 * OK; after Cancel it keeps its own. GUI thread.
 */
class FarbenDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit FarbenDlg(QWidget* parent = nullptr);

    uint32_t TextColour = 0x000000; //!< 0x00BBGGRR
    uint32_t BackColour = 0xFFFFFF; //!< 0x00BBGGRR

    /** \brief Button 1155: the system colour dialog for the background colour. */
    void OnHintergrund();
    /** \brief Button 1156: the same for the text colour. */
    void OnTextfarbe();

    CColorLabel* sample() const { return mSample; }
    QPushButton* backgroundButton() const { return mBackground; }
    QPushButton* textButton() const { return mText; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

protected:
    void OnInitDialog() override;

private:
    bool chooseColour(uint32_t& colour);
    void showSample();

    CColorLabel* mSample = nullptr;
    QPushButton* mBackground = nullptr;
    QPushButton* mText = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};

/** \brief Runs the colour pair dialog over `parent` with a pair; true and the new pair after OK. */
bool ChooseColourPair(QWidget* parent, uint32_t& back, uint32_t& text);
