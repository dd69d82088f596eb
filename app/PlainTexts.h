#pragma once

#include <QMessageBox>
#include <QString>

/** \brief Shows a modal message box whose text is shown as written, never taken for markup, and returns the
 *  button the user chose, as the QMessageBox static functions do.
 *
 * The texts carry job-site, section and file names, dictionary entries and partner PCs' messages: a text
 * that Qt would take for rich text (tags, a picture) must not be drawn as such. The buttons, the default
 * button and the return value are those of QMessageBox::warning, information and question.
 */
QMessageBox::StandardButton
ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

//! QMessageBox::warning with its text shown as written.
inline QMessageBox::StandardButton PlainWarning(QWidget* parent, const QString& title, const QString& text)
{
    return ShowPlainMessage(parent, QMessageBox::Warning, title, text);
}

//! QMessageBox::information with its text shown as written.
inline QMessageBox::StandardButton PlainInformation(QWidget* parent, const QString& title,
                                                    const QString& text)
{
    return ShowPlainMessage(parent, QMessageBox::Information, title, text);
}

//! A Yes/No question (No the default) with its text shown as written: true when the user answers Yes.
inline bool PlainYesNo(QWidget* parent, const QString& title, const QString& text)
{
    return ShowPlainMessage(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
}

/** \brief A tip as QToolTip must be given it to show its characters as written: a tip that Qt would take
 * for markup comes back escaped, any other as it is. */
QString TipShownAsWritten(const QString& tip);

/** \brief Every label under `root` shows its text as written, never as markup.
 *
 * For dialogs whose labels show dictionary texts, names and file contents; labels made afterwards are not
 * touched.
 */
void ShowLabelsAsWritten(QWidget& root);
