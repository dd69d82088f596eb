#pragma once

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/** \brief The base of the program's dialogs: fills the controls once, on the first show, and builds the
 * OK/Cancel row.
 *
 * Callers set a dialog's public members between construction and `exec()`,
 * so the controls are filled from them in `OnInitDialog`, which the first
 * show runs (or a handler that can come before any show, through
 * `initialiseOnce`). GUI thread.
 */
class CDorvDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CDorvDialog(QWidget* parent = nullptr);

protected:
    /** \brief Fills the controls from the members the caller set; runs once. Does nothing by default. */
    virtual void OnInitDialog();
    /** \brief Runs `OnInitDialog` unless it ran before. */
    void initialiseOnce();
    void showEvent(QShowEvent* event) override;

    //! What a click on OK does.
    enum class OkClick
    {
        Accepts,   //!< runs `accept()` (an override included)
        OwnHandler //!< nothing yet: the caller connects its own handler
    };

    //! The row of `createOkCancelRow`; the layout has no parent yet, the buttons belong to the dialog.
    struct OkCancelRow
    {
        QHBoxLayout* Layout = nullptr;
        QPushButton* Ok = nullptr;
        QPushButton* Cancel = nullptr;
    };

    /** \brief Makes the OK and Cancel buttons (in that order) and a row of a stretch and the two.
     *
     * OK is the default button and named `okName`; Cancel ("cancel") rejects
     * the dialog and takes Enter while it has the focus. The caller sets the
     * texts and places the layout.
     */
    OkCancelRow createOkCancelRow(OkClick okClick = OkClick::Accepts,
                                  const QString& okName = QStringLiteral("ok"));

    /** \brief Takes an edit's number as the data exchange does (`ParseDialogNumber`).
     *
     * A text that is no number shows the message "Geben Sie bitte eine Zahl
     * ein.", puts the focus into the edit with its text selected and returns
     * false; `value` then stays as it was.
     */
    bool takeNumber(QLineEdit* edit, double& value);
    //! The refusal of `takeNumber`: the number message, then the edit's text selected for a new one.
    bool refuseNumber(QLineEdit* edit);

private:
    bool mInitialised = false;
};

/** \brief Cuts what a text edit holds beyond `limit` characters where it went in (before the cursor, else at
 * the end), so the text shown is the one a field of that size stores. The cut emits no change. GUI thread.
 */
void LimitPlainText(QPlainTextEdit* edit, int limit);
