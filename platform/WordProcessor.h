#pragma once

#include <QString>

#include <memory>

class QProcess;

namespace platform {

/** \brief The word processor that turns the customer's cover documents into PDF: LibreOffice, headless.
 *
 * It is started as a program with an argument list (never through a shell),
 * with a profile folder of its own under the program's home folder so that
 * it neither touches nor waits for a LibreOffice the user has open, and
 * every wait is bounded. At most one instance runs at a time: a new
 * conversion first ends the one before, and the destructor ends a running
 * one (the program's shutdown). A missing LibreOffice is a value
 * (`available()` false), not an error. GUI thread.
 */
class WordProcessor
{
public:
    /** \brief `program` is the LibreOffice program to run; empty: "soffice" or "libreoffice" on the search
     * path. */
    explicit WordProcessor(QString program = {});
    ~WordProcessor();
    WordProcessor(const WordProcessor&) = delete;
    WordProcessor& operator=(const WordProcessor&) = delete;

    /** \brief True when the program exists and can be run. */
    bool available() const;
    /** \brief The program that is run; empty when none was found. */
    QString program() const { return mProgram; }

    /** \brief Converts a document to PDF into `outputFolder`; the PDF's path, or empty with a reason.
     *
     * Fails when the document is not a readable regular file, the program is
     * missing, it does not end within `timeoutMs` (it is then ended) or it
     * makes no PDF.
     */
    QString convertToPdf(const QString& document, const QString& outputFolder, int timeoutMs,
                         QString* error = nullptr);

    /** \brief Ends a running instance: asked to end, then killed after a second. */
    void quit();
    /** \brief True while an instance runs. */
    bool running() const;

    /** \brief The folder of its own profile (under the program's home folder). */
    static QString profileFolder();

private:
    QString mProgram;
    std::unique_ptr<QProcess> mProcess;
};

} // namespace platform
