#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;

/** \brief The print preview: the pages of the printout on the application's printer, with page and zoom
 * buttons and a print button.
 *
 * `PaintPages` draws every page of the printout on the printer it is given
 * (the preview records them). "Drucken" ends the dialog with `PrintAnswer`;
 * the caller then starts the print job. GUI thread.
 */
class PrintPreviewDlg : public QDialog
{
    Q_OBJECT
public:
    //! The result of `exec()` after the print button.
    static constexpr int PrintAnswer = 2;

    PrintPreviewDlg(QPrinter& printer, std::function<void(QPrinter&)> paintPages, QWidget* parent = nullptr);

    QPrintPreviewWidget* preview() const { return mPreview; }
    QPushButton* printButton() const { return mPrint; }
    QPushButton* closeButton() const { return mClose; }
    int pageCount() const;

private:
    void showPage();

    QPrintPreviewWidget* mPreview = nullptr;
    QPushButton* mPrint = nullptr;
    QPushButton* mClose = nullptr;
    QPushButton* mNext = nullptr;
    QPushButton* mPrevious = nullptr;
    QLabel* mPage = nullptr;
};
