#pragma once

#include "export/PrintJob.h"

#include <QObject>

#include <cstdint>
#include <memory>

class CDorvView;
class QPainter;
class QPrinter;
struct GraphicWindowState;
namespace platform {
class WordProcessor;
}

/** \brief The view's printing: the print selection dialog (32799), the preview (57609), the print job
 * with its cover and closing pages (57607, direct 57608), and what they keep between printouts.
 *
 * One instance belongs to the main view (a child object of it, made by
 * `InstallPrintCommands`). The pages are drawn on the application's
 * printer; the window pictures are rendered privately, so the screen's
 * windows keep their views while a printout runs. The word processor that
 * converts the cover documents is ended with this object, at the latest at
 * the program's shutdown. GUI thread.
 */
class PrintController : public QObject
{
    Q_OBJECT
public:
    explicit PrintController(CDorvView& view);
    ~PrintController() override;

    PrintOptions Options; //!< scale, options and printer name; the range is the view's `PrintRange`
    PrintPageCache Pages; //!< the page list of the current printout

    /** \brief Command 32799: the selection dialog, then the preview of a new page list. */
    void OnPrintWindow();
    /** \brief Runs the selection dialog on the view's options; true when it ended with the preview button.
     */
    bool EditPrintSettings();
    /** \brief Command 57609: the preview of the printout; its print button starts the print job. */
    void OnFilePrintPreview();
    /** \brief Command 57607: the print job; the print dialog first unless a printer was chosen. */
    void OnFilePrint();
    /** \brief Command 57608: the print job on the application's printer without a dialog. */
    void OnFilePrintDirect();

    /** \brief Draws the printout on a printer; a print job also gets the cover and closing pages.
     *
     * A cover or closing document that exists but cannot be converted or
     * read is left out and told in a message after the job. Returns the
     * number of pages drawn.
     */
    int PrintOn(QPrinter& printer, bool preview);

    /** \brief The window printed: the active one with split screen on, else the left one. */
    int PrintedWindow() const;
    /** \brief The printer setup: the print dialog on the application's printer; returns the printer's name.
     *
     * The name is the printer's, or for a printer writing PDF files its
     * file; it is taken also when the setup is cancelled.
     */
    QString RunPrinterSetup();

    /** \brief The print scale from the profile ("Massstab beim Drucken", default 200); below 1 or no number
     * gives 1. */
    static int32_t ReadPrintScale();
    static void WritePrintScale(int32_t scale);

private:
    PrintSources gatherSources(bool preview);
    void drawOverlay(QPainter& painter, const GraphicWindowState& page, int scale);
    //! The PDF of a cover document converted into `folder`; empty when the document is missing or cannot be
    //! converted, then `problem` gets the document's path when it exists.
    QString convertCoverDocument(const QString& name, const QString& folder, QString& problem);
    //! `problem` gets the document's path when its PDF cannot be drawn.
    bool printCoverDocument(QPrinter& printer, QPainter& painter, const QString& pdf, const QString& name,
                            bool& pageStarted, QString& problem);
    bool wordProcessorAvailable();
    //! After a PDF job the disk cut off, the application gets a fresh printer for the next job.
    void renewPrinterAfterFailedPdf();

    CDorvView& mView;
    std::unique_ptr<platform::WordProcessor> mWordProcessor;
    bool mToldNoWordProcessor = false;
    QString mProposedOutputFile; //!< the PDF file proposed in the export folder, not chosen by the user
    bool mPdfFailed = false;     //!< the last job's PDF file was cut off
};

/** \brief Makes the view's print controller and installs the print commands 32799, 57607, 57608 and 57609.
 * GUI thread, once, while the view is built. */
void InstallPrintCommands(CDorvView& view);

/** \brief The view's print controller (nullptr before `InstallPrintCommands`). */
PrintController* printController(const CDorvView& view);
