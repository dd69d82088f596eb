/*
 * Runs the program from start to end: InitInstance takes the single-instance lock, sets up the
 * profile and shows the main window, and EndSession closes that window and leaves the main loop.
 * Two flags link them, so that an end request arriving during start-up is kept and answered
 * afterwards. The rest serves the windows: one shared printer created on demand, file writers, and
 * members that forward to the free dictionary functions.
 */
#include "app/DorvApp.h"

#include "app/MainFrm.h"
#include "app/dialogs/AboutDlg.h"
#include "platform/Profile.h"
#include "platform/SingleInstance.h"
#include "platform/TextFiles.h"
#include "texts/Dictionary.h"
#include "texts/SectionedText.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QScreen>
#include <QTimer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
CDorvApp* sInstance = nullptr;
}

// The three public table members are references bound to the program-wide tables, so a change
// through either name shows in both.
CDorvApp::CDorvApp(QStringList arguments)
    : CurrentTexts(appTexts().CurrentTexts), DefaultTexts(appTexts().DefaultTexts),
      DictionaryFiles(appTexts().DictionaryFiles), mArguments(std::move(arguments))
{
    sInstance = this;
}

CDorvApp::~CDorvApp()
{
    // The window goes first, while instance() still returns this object and the printer still
    // exists, so code run by its destruction can use both.
    mMainFrame.reset();
    mPrinter.reset();
    if (sInstance == this)
        sInstance = nullptr;
}

CDorvApp* CDorvApp::instance()
{
    return sInstance;
}

QStringList CDorvApp::options() const
{
    QStringList out;
    // Starts at 1 because argument 0 is the program's own name.
    for (qsizetype i = 1; i < mArguments.size(); ++i)
        if (mArguments[i].startsWith(QLatin1Char('-')))
            out.append(mArguments[i]);
    return out;
}

bool CDorvApp::InitInstance()
{
    // A second instance ends silently.
    mInstanceLock = std::make_unique<platform::SingleInstance>(QString::fromUtf8(InstanceMutexName));
    if (!mInstanceLock->tryAcquire())
        return false;

    // Sockets and automation need no start-up here; the OLE flag keeps its meaning of "started".
    OleInitialized = 1;

    // The root must be set before loadRecentFiles, which reads from the profile.
    platform::Profile::setRoot(QStringLiteral("Local Dorv Applications"),
                               QStringLiteral("DORV XQV Software"));
    loadRecentFiles();

    VersionMajor = DORV_VERSION_MAJOR;
    VersionMinor = DORV_VERSION_MINOR;
    VersionBuild = DORV_VERSION_BUILD;

    mMainFrame = std::make_unique<CMainFrame>(this);
    if (!mMainFrame->OnCreate())
        return false;
    // Without a window manager nothing maximises the window: it takes the screen's free area itself.
    if (const QScreen* screen = mMainFrame->screen())
        mMainFrame->setGeometry(screen->availableGeometry());
    mMainFrame->showMaximized();
    mStarted = true;
    // Posted rather than called directly: QCoreApplication::exit has no effect before the main
    // loop runs, and the timer fires only once it does.
    if (mEndRequested)
        QTimer::singleShot(0, mMainFrame.get(), [this] { EndSession(); });
    return true;
}

void CDorvApp::EndSession()
{
    // Asked while the start-up waits in a message box: answered once the start-up is through.
    if (!mStarted) {
        mEndRequested = true;
        return;
    }
    if (mMainFrame && !mMainFrame->close()) {
        // The window refused to close, so the request is repeated. The timer is tied to the window
        // and lapses if the window is destroyed first.
        QTimer::singleShot(EndSessionRetryMs, mMainFrame.get(), [this] { EndSession(); });
        return;
    }
    // The window's shutdown has run; the loops of dialogs still open end with the main loop.
    QCoreApplication::exit(0);
}

void CDorvApp::loadRecentFiles()
{
    mRecentFiles.clear();
    for (int i = 1; i <= RecentFileCount; ++i) {
        const QString file =
            platform::Profile::getString(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i));
        // Empty entries are skipped and the list closes up: with only File1 and File3 set, it
        // holds two names and File3 is at index 1.
        if (!file.isEmpty())
            mRecentFiles.append(file);
    }
}

void CDorvApp::OnAppAbout()
{
    CAboutDlg dlg(*this, mMainFrame.get());
    dlg.exec();
}

bool CDorvApp::WriteText8(QIODevice& file, QString text)
{
    return platform::writeText8(file, text);
}

bool CDorvApp::WriteTextUtf16(QIODevice& file, QString text)
{
    if (text.isEmpty())
        return true;
    const QByteArray bytes = platform::toUtf16Le(text);
    // A short write counts as a failure, as does the -1 of a device error.
    return file.write(bytes) == bytes.size();
}

int CDorvApp::RunPrintDialog(QPrintDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

QPrinter& CDorvApp::Printer()
{
    if (!mPrinter) {
        mPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Checked only when the printer is created; one installed later does not change the format
        // of an existing object.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            mPrinter->setOutputFormat(QPrinter::PdfFormat);
    }
    return *mPrinter;
}

void CDorvApp::RenewPrinter()
{
    // Without a printer there are no settings to carry over; Printer() creates one when it is
    // needed.
    if (!mPrinter)
        return;
    const QPrinter& old = *mPrinter;
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Only native output has a device to name; for PDF the format and file name set below define
    // the target.
    if (old.outputFormat() == QPrinter::NativeFormat)
        fresh->setPrinterName(old.printerName());
    fresh->setOutputFormat(old.outputFormat());
    fresh->setOutputFileName(old.outputFileName());
    fresh->setPageLayout(old.pageLayout());
    fresh->setFullPage(old.fullPage());
    fresh->setColorMode(old.colorMode());
    fresh->setCopyCount(old.copyCount());
    fresh->setDocName(old.docName());
    // Destroys the old printer, so the settings must be copied before this, and a reference
    // obtained earlier from Printer() is no longer valid.
    mPrinter = std::move(fresh);
}

void CDorvApp::LoadDictionary(const QString& path)
{
    ::LoadDictionary(path);
}

bool CDorvApp::SaveDictionary(const QString& path)
{
    // The leading "::" selects the free function; without it the member would call itself
    // endlessly.
    return ::SaveDictionary(path);
}

void CDorvApp::ListDictionaries()
{
    ::ListDictionaries();
}

QString CDorvApp::GetSection(const QString& text, const QString& name)
{
    return ::GetSection(text, name);
}
