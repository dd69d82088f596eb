#pragma once

#include "texts/TextTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CMainFrame;
class QIODevice;
class QPrintDialog;
class QPrinter;
namespace platform {
class SingleInstance;
}

/** \brief The application object: single-instance start, main window, text tables, version, file writers.
 *
 * One instance exists per run, made by `main` after the QApplication; the
 * text tables are the program-wide ones of `appTexts()`.
 */
class CDorvApp
{
public:
    //! Name of the lock that keeps a second instance from starting.
    static constexpr const char* InstanceMutexName = "DORV-XQV PC Software wurde bereits gestartet.";
    static constexpr int RecentFileCount = 4;

    explicit CDorvApp(QStringList arguments = {});
    ~CDorvApp();
    CDorvApp(const CDorvApp&) = delete;
    CDorvApp& operator=(const CDorvApp&) = delete;

    /** \brief The running application object, or nullptr before one exists. */
    static CDorvApp* instance();

    /** \brief Starts the program: false ends it at once (another instance runs, or the window failed). */
    bool InitInstance();

    /** \brief Ends the program on the system's request (PC shut down, session ended) as closing the main
     * window does, whatever dialog is open; GUI thread.
     *
     * While a job-site copy keeps the window open, the request is tried again
     * every `EndSessionRetryMs`.
     */
    void EndSession();
    static constexpr int EndSessionRetryMs = 200;

    /** \brief Shows the about dialog. */
    void OnAppAbout();

    /** \brief Appends a text as Windows-1252 bytes in chunks of 1024; unrepresentable characters become '?'.
     *
     * Returns false when a write failed.
     */
    static bool WriteText8(QIODevice& file, QString text);
    /** \brief Appends the text's UTF-16LE code units in one write, without mark or terminator. */
    static bool WriteTextUtf16(QIODevice& file, QString text);
    /** \brief Runs the print dialog; returns its result (1 OK, 0 Cancel). */
    int RunPrintDialog(QPrintDialog& dialog);
    /** \brief The application's printer: what the print dialogs choose and every printout goes to.
     *
     * Made at the first use; a printer writing PDF files when the system
     * offers no printer, so that printing always has a target.
     */
    QPrinter& Printer();
    /** \brief Replaces the application's printer by a fresh one with the same settings.
     *
     * After a PDF file the disk did not take, Qt's PDF writer writes nothing
     * more through that printer; a fresh printer writes the next printout.
     */
    void RenewPrinter();

    // Dictionary entries; the work is in texts/Dictionary.h and texts/SectionedText.h.
    /** \brief Fills the current texts from a dictionary file (empty path: the German texts). GUI thread. */
    void LoadDictionary(const QString& path);
    /** \brief Writes the current texts to a dictionary file atomically; false on failure. GUI thread. */
    bool SaveDictionary(const QString& path);
    /** \brief Refills `DictionaryFiles` from the dictionary folder. GUI thread. */
    void ListDictionaries();
    /** \brief The trimmed body of a section of a sectioned text. */
    static QString GetSection(const QString& text, const QString& name);

    CMainFrame* mainFrame() const { return mMainFrame.get(); }
    QStringList arguments() const { return mArguments; }
    //! Options beginning with "-" (the view reads them, e.g. the watchdog options).
    QStringList options() const;
    QStringList recentFiles() const { return mRecentFiles; }

    uint32_t VersionMajor = 0;
    uint32_t VersionMinor = 0;
    uint32_t VersionBuild = 0;
    int32_t OleInitialized = 0;
    TextTable& CurrentTexts;
    TextTable& DefaultTexts;
    QStringList& DictionaryFiles;

private:
    void loadRecentFiles();

    QStringList mArguments;
    QStringList mRecentFiles;
    std::unique_ptr<platform::SingleInstance> mInstanceLock;
    std::unique_ptr<CMainFrame> mMainFrame;
    std::unique_ptr<QPrinter> mPrinter;
    bool mStarted = false;      //!< InitInstance has shown the main window
    bool mEndRequested = false; //!< the system asked to end before that
};
