// The print commands off their usual path, in the running program printing into real PDF files: no printer
// chosen yet, a printer that cannot be opened, a PDF printer without a file, cover and closing documents that
// are good, damaged or missing, the preview's page buttons, a printout without any page, the commands while
// recording, and a relative-altitude window on paper.
#include "app/PrintCommands.h"

#include "app/dialogs/PrintPreviewDlg.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/DrawTextFormat.h"
#include "core/GraphicWindowState.h"
#include "core/LegendPalette.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "export/ExportTestSupport.h"
#include "platform/Profile.h"
#include "platform/WordProcessor.h"
#include "support/FileSizeLimit.h"
#include "support/PdfTools.h"

#include "DialogTestSupport.h"
#include "PrintTestSupport.h"
#include "GeolineTestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Puts the print commands into situations where something is absent, damaged or full, and checks
// which message boxes came up and what, if anything, was left on disk. The fixture opens a site
// and lays a 10 x 10 m block of records; a test then sets the printer, the options, the cover
// documents or the runtime flags and sends a command, often the direct print, which needs no
// dialog once a printer name is set. Message boxes are answered by a timer started before the
// command. The last test uses a window of its own with geolines.
const QString kSettings = QStringLiteral("Settings");

/** Runs `act` on every modal dialog of type D that comes up until `ms` have passed (a cover document's
 * conversion can take longer than the usual watch). */
template <typename D> QPointer<QTimer> whileModal(std::function<void(D*)> act, int ms = 120000)
{
    // Without a parent the timer belongs to nobody: it deletes itself after the deadline, or the
    // caller deletes it through the QPointer, which turns null in the first case.
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(ms);
    // Fires every 10 ms, also within the event loop of a modal dialog. act has to close its
    // dialog, or it would be run on it again at the next tick.
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act] {
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        } else if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            act(d);
        }
    });
    timer->start(10);
    return timer;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces an existing file. A short write counts as a failure, and the file is closed when f goes
// out of scope, before the program reads it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

//! Dark pixels in the top sixth of a page picture: the heading of a cover document.
int inkAtTheTop(const QImage& page)
{
    // A null picture has height 0 and gives no ink, so a page that could not be rendered fails the
    // callers' lower bound.
    int ink = 0;
    for (int y = 0; y < page.height() / 6; ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += page.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    return ink;
}

class PrintPathsTest : public ::testing::Test
{
protected:
    dialogtest::ProgramWindow program;
    QString pdf;
    QStringList messages; //!< the texts of the message boxes answered
    std::vector<QPointer<QTimer>> watches;

    void SetUp() override
    {
        ASSERT_TRUE(program.started);
        ASSERT_TRUE(program.openSite());
        pdf = printtest::setUpPrintProject(program);
        lanes(10.0, 10.0);
    }

    // The message watch runs for two minutes and refers to this fixture, so it must not outlive
    // the test.
    void TearDown() override
    {
        for (const QPointer<QTimer>& w : watches)
            if (w)
                delete w.data();
    }

    PrintController& print() { return *printController(*program.view()); }

    //! Answers every message box of the test, keeping its text.
    void collectMessages()
    {
        // One printout can bring several boxes, such as one for the cover and one for the file; a
        // repeating watch answers them in turn, where a single one would leave the second box open
        // and the command stuck.
        watches.push_back(whileModal<QMessageBox>([this](QMessageBox* box) {
            messages << box->text();
            box->accept();
        }));
    }

    //! Records in lanes 2 m apart over `east` x `north` metres, through the program's record insert.
    void lanes(double east, double north)
    {
        static int second = 0;
        for (double x = 0.0; x <= east; x += 2.0)
            for (double y = 0.0; y <= north; y += 1.0)
                ASSERT_NE(InsertRecordSorted(globalData(), exporttest::entryAt(0, 1, y, x, second++, 2000)),
                          0u);
        // The store's limits now include the new records, so a second call with 40 x 40 m also
        // moves the window's centre, from the middle of the 10 m block to that of the larger one.
        const RecordStore& s = globalData().RecordStore;
        WindowView v = windowState(0).View;
        v.CentreLatitude = (s.MinLatitude + s.MaxLatitude) / 2.0;
        v.CentreLongitude = (s.MinLongitude + s.MaxLongitude) / 2.0;
        v.ZoomValue = 500;
        v.Rotation = NorthUpRotation;
        program.view()->SetWindowView(0, v, 1);
        program.view()->UpdateCommandStates();
    }

    QString coverFile(const char* name) const
    {
        return program.home.file(QStringLiteral("Deckblatt/") + QString::fromLatin1(name));
    }
};

TEST_F(PrintPathsTest, WithoutAChosenPrinterThePrintCommandAsksFirstAndItsCancelPrintsNothing)
{
    ASSERT_TRUE(print().Options.PrinterName.isEmpty());
    // Cancel comes first: accepting stores the chosen printer, and after that the command would
    // not ask again.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        QFile::remove(pdf);
        bool asked = false;
        watches.push_back(dialogtest::whenModal<QPrintDialog>(
            [accept](QPrintDialog* d) { accept ? d->accept() : d->reject(); }, &asked));
        program.view()->OnCommand(Cmd::ID_FILE_PRINT);
        EXPECT_TRUE(asked) << "the print dialog comes first";
        if (accept) {
            EXPECT_EQ(pdftools::pageCount(pdf), 1);
            EXPECT_TRUE(pdftools::text(pdf, 1).contains(QStringLiteral("Seite 1 von 1")));
        } else {
            EXPECT_FALSE(QFileInfo::exists(pdf)) << "cancelled: nothing is printed";
        }
    }
}

TEST_F(PrintPathsTest, WhileRecordingNoPrintCommandOpensADialogOrPrints)
{
    sharedRuntime().Recording = 1;
    for (const int command : {Cmd::ID_PRINT_WINDOW, Cmd::ID_FILE_PRINT, Cmd::ID_FILE_PRINT_PREVIEW}) {
        SCOPED_TRACE(command);
        QFile::remove(pdf);
        bool dialog = false;
        // Waits for any QDialog, so the selection, the printer setup and the preview are all
        // noticed, and closes it so that a failure does not hang.
        watches.push_back(dialogtest::whenModal<QDialog>([](QDialog* d) { d->reject(); }, &dialog));
        program.view()->OnCommand(command);
        QTest::qWait(30);
        EXPECT_FALSE(dialog);
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    // Reached even after failed checks, since the loop holds EXPECTs and no ASSERT; the flag would
    // otherwise stay set for the following tests.
    sharedRuntime().Recording = 0;
}

TEST_F(PrintPathsTest, APrinterThatCannotBeOpenedIsNamedInAWarningAndTheNextPrintoutWorks)
{
    print().Options.PrinterName = pdf;
    // The folder is not there, so the file cannot be created. The name must show up in the
    // warning.
    const QString unusable = program.home.file(QStringLiteral("kein-Ordner/Druck.pdf"));
    program.app->Printer().setOutputFileName(unusable);
    collectMessages();
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(unusable)) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(unusable));

    program.app->Printer().setOutputFileName(pdf);
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(PrintPathsTest, APdfThatTheDiskCannotTakeIsNamedInAWarningAndTheNextPrintoutIsWhole)
{
    print().Options.PrinterName = pdf;
    program.app->Printer().setOutputFileName(pdf);
    collectMessages();
    // A whole printout first, to learn its size: half of it is a limit that is bound to cut the
    // next one off, however large the page is. A file of 20000 bytes would be cut at 10000.
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    ASSERT_EQ(pdftools::pageCount(pdf), 1);
    ASSERT_TRUE(messages.isEmpty());
    const qint64 whole = QFileInfo(pdf).size();
    ASSERT_GT(whole, 1000);

    {
        const FileSizeLimit full(static_cast<rlim_t>(whole / 2));
        program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    }
    ASSERT_EQ(messages.size(), 1) << "a cut-off printout is not passed over in silence";
    EXPECT_TRUE(messages[0].contains(pdf)) << messages[0].toStdString();

    // With room on the disk again the next printout is whole.
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
}

TEST_F(PrintPathsTest, ACoverLeftOutOfAPdfTheDiskCutOffDoesNotSayTheOtherPagesWerePrinted)
{
    // A word processor that makes no PDF: the cover document is told as not printable.
    const QString fake = program.home.file(QStringLiteral("no-pdf-soffice"));
    // The script reports success but writes nothing, so the exit code alone would pass it off as a
    // good conversion. It is the missing PDF that has to be noticed.
    ASSERT_TRUE(writeFile(fake, "#!/bin/sh\nexit 0\n"));
    // A newly written file is not executable; without this the script would not start at all,
    // which is a different failure.
    QFile(fake).setPermissions(QFile(fake).permissions() | QFileDevice::ExeOwner);
    platform::Profile::writeString(kSettings, QStringLiteral("Textverarbeitung"), fake);
    ASSERT_TRUE(writeFile(coverFile("frontcover.doc"), "Deckblatt"));
    QFile::remove(coverFile("backcover.doc"));
    print().Options.PrinterName = pdf;
    program.app->Printer().setOutputFileName(pdf);
    collectMessages();

    struct Case
    {
        const char* what;
        bool full; //!< the disk cuts the PDF off
        const char* rest;
    };
    const Case cases[] = {
        {"room on the disk", false, "die übrigen Seiten wurden gedruckt"},
        {"disk full", true, "es wurde nichts gedruckt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // The run without the cover measures the size for the limit and shows that the pages alone
        // bring no message.
        print().Options.Cover = false;
        program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
        const qint64 whole = QFileInfo(pdf).size();
        ASSERT_GT(whole, 1000);
        ASSERT_TRUE(messages.isEmpty());

        print().Options.Cover = true;
        {
            // Kept in an optional so that the limit exists just in the second case but still spans
            // the print command, ending at the closing brace.
            std::optional<FileSizeLimit> limit;
            if (c.full)
                limit.emplace(static_cast<rlim_t>(whole / 2));
            program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
        }
        // On a full disk two boxes come, one for the cover and one for the file, so the texts are
        // filtered and not counted together.
        const QStringList cover = messages.filter(QStringLiteral("Deckblatt"));
        ASSERT_EQ(cover.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(cover[0].contains(QString::fromUtf8(c.rest))) << cover[0].toStdString();
        EXPECT_EQ(messages.filter(QStringLiteral("konnte nicht geschrieben werden")).size(), c.full ? 1 : 0);
    }
}

TEST_F(PrintPathsTest, WhilePagesRenderTheRenderThreadKnowsAndAfterwardsBothWindowsAreDrawnAgain)
{
    print().Options.PrinterName = pdf;
    program.app->Printer().setOutputFileName(pdf);
    SharedRuntimeState& rt = sharedRuntime();
    // A window counts as settled when no redraw is requested and its painted count is not
    // negative. The watch thread below takes the opposite as the sign of a redraw.
    auto idle = [&rt] {
        return rt.RedrawRequest[0].load() == 0 && rt.RedrawRequest[1].load() == 0 &&
               rt.PaintedCount[0].load() >= 0 && rt.PaintedCount[1].load() >= 0;
    };
    // Runs the event loop instead of sleeping, since events for the windows are handled on this
    // thread. The last look after the deadline still counts a condition met in the final round.
    auto within = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    ASSERT_TRUE(within(idle)) << "the windows settle before the printout";

    // A watch on its own thread, as the render thread sees the flags.
    std::atomic<bool> stop{false};
    std::atomic<bool> sawPrinting{false};
    std::atomic<bool> sawRebuild{false};
    // A second thread is needed because the flag is set while OnCommand keeps this thread busy. It
    // polls without pausing so as not to miss a short phase.
    std::thread watch([&] {
        while (!stop.load()) {
            // The order matters: a redraw counts once printing has been seen and is over, so one
            // left over from before the printout is not taken for the one that follows it.
            if (rt.Printing.load() != 0)
                sawPrinting = true;
            else if (sawPrinting && (rt.RedrawRequest[0].load() != 0 || rt.PaintedCount[0].load() < 0))
                sawRebuild = true;
        }
    });
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    const bool rebuilt = within([&] { return sawRebuild.load(); });
    // Set before the join, which would otherwise wait for ever. Up to here an ASSERT must not
    // return early either: destroying a thread that has not been joined ends the program.
    stop = true;
    watch.join();

    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    EXPECT_TRUE(sawPrinting) << "the render thread leaves out its labels while pages render";
    EXPECT_EQ(rt.Printing.load(), 0);
    EXPECT_TRUE(rebuilt) << "afterwards the windows are drawn again with their labels";
}

TEST_F(PrintPathsTest, APdfPrinterWithoutAFileWritesIntoTheSitesExportFolderUnderTheOpenSection)
{
    GlobalDataBlock& g = globalData();
    const QString exportFolder = g.SiteFolder + QStringLiteral("/Export/");
    QPrinter& printer = program.app->Printer();
    printer.setOutputFileName(QString());
    // A name and not a path: the file has to be worked out from the open section at each printout.
    print().Options.PrinterName = QStringLiteral("PDF");

    struct Case
    {
        const char* section;
        const char* file;
        const char* footer;
    };
    // The footer tells the printouts apart, so a file written by the wrong section shows. A name
    // made of question marks gives no usable file name, and the fallback Druck.pdf is used.
    const Case cases[] = {{"A-01", "A-01.pdf", "Abschnitt A"},
                          {"B-02", "B-02.pdf", "Abschnitt B"}, // another section: not into A's printout
                          {"??", "Druck.pdf", "Ohne Namen"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        g.SectionName = QString::fromLatin1(c.section);
        g.PrintFooterLines[0] = QString::fromLatin1(c.footer);
        program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
        const QString file = exportFolder + QString::fromLatin1(c.file);
        ASSERT_EQ(pdftools::pageCount(file), 1);
        EXPECT_TRUE(pdftools::text(file, 1).contains(QString::fromLatin1(c.footer)));
    }
    EXPECT_TRUE(
        pdftools::text(exportFolder + QStringLiteral("A-01.pdf"), 1).contains(QStringLiteral("Abschnitt A")))
        << "the first section's printout is kept";

    // A file the user chose stays the printer's file whatever section is open.
    const QByteArray before = fileBytes(exportFolder + QStringLiteral("A-01.pdf"));
    printer.setOutputFileName(pdf);
    // Section A-01 again, so a name wrongly derived from it would overwrite the very file whose
    // bytes were kept above.
    g.SectionName = QStringLiteral("A-01");
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    EXPECT_EQ(fileBytes(exportFolder + QStringLiteral("A-01.pdf")), before);
    EXPECT_EQ(printer.outputFileName(), pdf);
}

TEST_F(PrintPathsTest, CoverAndClosingDocumentsFrameThePagesAndADamagedOneIsToldAndLeftOut)
{
    if (!platform::WordProcessor().available())
        GTEST_FAIL() << "LibreOffice is not installed (libreoffice-writer-nogui, scripts/install-deps.sh)";
    const QByteArray good =
        "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs48 Ortsumgehung Nord\\par}";
    // A document whose copy broke off: the word processor cannot load it.
    const QByteArray damaged = QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + "word/document.xml";
    enum Document
    {
        Good,
        Damaged,
        Missing
    };
    struct Case
    {
        const char* what;
        Document front, back;
        int pages;
        int windowPage;      //!< the page (from 1) with the window
        const char* message; //!< what the message names, or none
    };
    // The page count is 1 for the window plus 1 for each good document, and the window moves to
    // page 2 when the cover is good. With a damaged cover and a good closing page that is 2 pages
    // with the window first. A missing document is no error and brings no message.
    const Case cases[] = {
        {"both good", Good, Good, 3, 2, nullptr},
        {"damaged cover", Damaged, Good, 2, 1, "Deckblatt"},
        {"damaged closing page", Good, Damaged, 2, 2, "Abschlussblatt"},
        {"missing cover", Missing, Good, 2, 1, nullptr},
    };
    print().Options.PrinterName = pdf;
    print().Options.Cover = true;
    print().Options.Closing = true;
    collectMessages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        QFile::remove(pdf);
        for (const auto& [document, name] :
             {std::pair{c.front, "frontcover.doc"}, std::pair{c.back, "backcover.doc"}}) {
            // Each case starts without documents, so Missing means absent and not left over from
            // the case before.
            QFile::remove(coverFile(name));
            if (document != Missing) {
                ASSERT_TRUE(writeFile(coverFile(name), document == Good ? good : damaged));
            }
        }
        program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);

        ASSERT_EQ(pdftools::pageCount(pdf), c.pages);
        // The documents are outside the numbering, so the window page reads 1 of 1 on whichever
        // sheet it lands.
        EXPECT_TRUE(pdftools::text(pdf, c.windowPage).contains(QStringLiteral("Seite 1 von 1")));
        for (int page = 1; page <= c.pages; ++page)
            if (page != c.windowPage) {
                EXPECT_FALSE(pdftools::text(pdf, page).contains(QStringLiteral("Seite"))) << page;
                EXPECT_GT(inkAtTheTop(pdftools::render(pdf, page, 50)), 50)
                    << "the document's heading, " << page;
            }
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.message))) << messages[0].toStdString();
            const QString file = coverFile(c.front == Damaged ? "frontcover.doc" : "backcover.doc");
            EXPECT_TRUE(messages[0].contains(file)) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(PrintPathsTest, WithoutPagesACoverThatCannotBePrintedLeavesNoEmptyPrintout)
{
    if (!platform::WordProcessor().available())
        GTEST_FAIL() << "LibreOffice is not installed (libreoffice-writer-nogui, scripts/install-deps.sh)";
    lanes(40.0, 40.0);
    program.view()->PrintRange = 2;
    print().Options.Scale = 1; // some 40000 sheets: no tiles
    print().Options.PrinterName = pdf;
    print().Options.Cover = true;
    print().Options.Closing = true;
    // The length is given because the bytes contain zeros; read as a C string they would end after
    // the fifth.
    const QByteArray damaged = QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + "word/document.xml";
    struct Case
    {
        const char* what;
        bool damagedCover; //!< else no cover document at all
        const char* message;
    };
    const Case cases[] = {
        {"documents missing", false, nullptr},
        {"damaged cover", true, "Deckblatt"},
    };
    collectMessages();
    QFile::remove(coverFile("backcover.doc"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        QFile::remove(pdf);
        QFile::remove(coverFile("frontcover.doc"));
        if (c.damagedCover) {
            ASSERT_TRUE(writeFile(coverFile("frontcover.doc"), damaged));
        }
        program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);

        // Neither pages nor documents are left, so the file must not be created at all; an empty
        // PDF would look like a printout.
        EXPECT_FALSE(QFileInfo::exists(pdf)) << "no empty printout";
        if (c.message) {
            EXPECT_EQ(messages.filter(QString::fromLatin1(c.message)).size(), 1)
                << messages.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(messages.filter(QStringLiteral("übrigen Seiten wurden gedruckt")).isEmpty())
                << "nothing else was printed: " << messages.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(PrintPathsTest, ThePreviewsPageButtonsStepThroughThePagesAndStopAtTheEnds)
{
    print().Options.ProjectInformation = true; // the information page and the window page
    QStringList seen;
    bool shown = false;
    watches.push_back(dialogtest::whenModal<PrintPreviewDlg>(
        [&seen](PrintPreviewDlg* d) {
            QTest::qWait(50);
            QPushButton* next = nullptr;
            QPushButton* previous = nullptr;
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("Nächste Seite"))
                    next = b;
                if (b->text() == QStringLiteral("Vorherige Seite"))
                    previous = b;
            }
            QLabel* label = d->findChild<QLabel*>();
            if (!next || !previous || !label) {
                // ADD_FAILURE does not return, and an open preview would hold up the command;
                // hence the reject and the return before the null pointers are used.
                ADD_FAILURE() << "the page buttons and the page text";
                d->reject();
                return;
            }
            // One line for the label, the widget's page and the two buttons, so that these are
            // compared together: on the first page it reads "Seite 1 von 2 1 next -", with no way
            // back.
            const auto state = [&] {
                return QStringLiteral("%1 %2 %3 %4")
                    .arg(label->text())
                    .arg(d->preview()->currentPage())
                    .arg(next->isEnabled() ? QStringLiteral("next") : QStringLiteral("-"))
                    .arg(previous->isEnabled() ? QStringLiteral("previous") : QStringLiteral("-"));
            };
            seen << state();
            next->click();
            seen << state();
            previous->click();
            seen << state();
            d->closeButton()->click();
        },
        &shown));
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(shown);
    EXPECT_EQ(seen, QStringList({QStringLiteral("Seite 1 von 2 1 next -"),
                                 QStringLiteral("Seite 2 von 2 2 - previous"),
                                 QStringLiteral("Seite 1 von 2 1 next -")}));
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "closed without printing";
}

TEST_F(PrintPathsTest, WhenNoPageRemainsThePreviewIsEmptyAndThePrintButtonPrintsNothing)
{
    lanes(40.0, 40.0);
    program.view()->PrintRange = 2;
    print().Options.Scale = 1; // some 40000 sheets: no tiles, and nothing else was chosen
    print().Options.PrinterName = pdf;
    collectMessages();
    // Starts at -1, a count no preview reports, so 0 later proves that the dialog was open and
    // empty.
    int previewPages = -1;
    watches.push_back(dialogtest::whenModal<PrintPreviewDlg>([&previewPages](PrintPreviewDlg* d) {
        QTest::qWait(50);
        previewPages = d->pageCount();
        d->printButton()->click();
    }));
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_PREVIEW);
    QTest::qWait(200); // the posted print command
    EXPECT_EQ(previewPages, 0);
    // The posted print command finds no page either but does not repeat the message.
    ASSERT_EQ(messages.size(), 1) << "told once, in the preview";
    EXPECT_TRUE(messages[0].contains(QStringLiteral("1:1"))) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "no empty printout";
}

TEST(PrintPathsRelativeAltitudeTest, ARelativeAltitudeWindowPrintsTheColoursItShowsOverTheDesignHeights)
{
    TempHome home;
    charttest::ChartFrame f;
    ASSERT_TRUE(f.created && f.exposed);
    ASSERT_TRUE(f.view()->GeoLib->available()) << "the geodetic library is not bound";
    ASSERT_FALSE(geolinetest::openSiteWithGeolines(f, home).isEmpty());
    f.chooseWindowTypes(WindowTypes::AltitudeRelative, WindowTypes::AltitudeRelative);
    const int window = sharedRuntime().ActiveWindow.load() == 1 ? 1 : 0;
    ASSERT_EQ(windowState(window).WindowType, WindowTypes::AltitudeRelative);

    // The records lie 0.5 m below the design heights: on the screen the class of -0.5 m.
    const LegendPalette& legend = globalData().LegendPalettes[WindowTypes::AltitudeRelative];
    const QColor below = ColorFromRef(legend.BackColor[legend.classOf(-0.5)]);
    const QColor aboveRange = ColorFromRef(legend.BackColor[LegendPalette::ClassCount - 1]);
    const QImage screen = geolinetest::bitmap(window);
    EXPECT_EQ(QColor(screen.pixel(geolinetest::pixel(window, -10.0, 3.5))), below);

    const QString pdf = home.file(QStringLiteral("Hoehe.pdf"));
    QPrinter& printer = f.app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(150);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    printController(*f.view())->Options.PrinterName = pdf;
    f.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    ASSERT_EQ(pdftools::pageCount(pdf), 1);

    QString error;
    const QImage page = pdftools::render(pdf, 1, 50, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    const auto count = [&page](const QColor& colour) {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // The three channel differences are added up, so small deviations from rendering
                // pass: 4 + 4 + 3 = 11 counts as the colour, 4 + 4 + 4 = 12 does not.
                n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                 std::abs(c.blue() - colour.blue()) <
                             12
                         ? 1
                         : 0;
            }
        return n;
    };
    // 20 m x 40 m of records at 1:200 on 50 dpi: some 8 x 16 cm of cells.
    EXPECT_GT(count(below), 5000) << "the cells in the class the screen shows";
    // Cells of 8 x 16 cm at 50 dpi are about 157 x 315 pixels, some 49000. In the wrong class they
    // would pass this bound many times over, so it separates the two even if the colour occurs
    // elsewhere on the page.
    EXPECT_LT(count(aboveRange), 5000) << "not the altitudes above the range";
}

} // namespace
