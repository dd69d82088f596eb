// Printing as the running program does it: command 32799 opens the print selection dialog, its preview
// button the preview, whose print button sends 57607, which prints on the application's printer, here a
// PDF file read back with the Poppler tools. Also the cover page through LibreOffice and the printout
// without it.
#include "app/PrintCommands.h"

#include "app/CommandRouting.h"

#include "app/dialogs/FensterDruckenDlg.h"
#include "app/dialogs/PrintPreviewDlg.h"
#include "acquisition/RecordListInsert.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/LegendPalette.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "export/ExportTestSupport.h"
#include "platform/Profile.h"
#include "platform/WordProcessor.h"
#include "support/CalibrationPoints.h"
#include "support/PdfTools.h"

#include "DialogTestSupport.h"
#include "PrintTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

using dialogtest::keepScreenshot;
using dialogtest::whenModal;

namespace {

// Runs the print commands against a PDF printer and judges the result by the finished file: its
// page count, its text and the pixels of rendered pages. The fixture opens a site in a real
// program window; a test then inserts records, centres the left window on them and sends a
// command. Modal dialogs hold up the command that opens them, so timers that will answer them are
// armed beforehand and deleted in TearDown. Records, profile entries, the printer and the runtime
// flags are program-wide state that the tests change directly before the command reads it.
const QString kSettings = QStringLiteral("Settings");

/** What the print selection dialog is answered with. */
struct Selection
{
    int range = 1;
    QString scale = QStringLiteral("500");
    bool information = false;
    bool cover = false;
    bool closing = false;
};

class PrintCommandsTest : public ::testing::Test
{
protected:
    dialogtest::ProgramWindow program;
    QString pdf;

    std::vector<QPointer<QTimer>> watches; //!< dialog watches; those still waiting end with the test

    // D has to be named by the caller, since it cannot be deduced from a lambda. The QPointer
    // turns null once its timer is gone, so TearDown can tell a finished watch from one still
    // waiting.
    template <typename D> void when(std::function<void(D*)> act, bool* seen = nullptr)
    {
        watches.push_back(whenModal<D>(std::move(act), seen));
    }

    // A watch left alive would answer a dialog of the next test with this test's captured
    // variables, which no longer exist by then.
    void TearDown() override
    {
        for (const QPointer<QTimer>& w : watches)
            if (w)
                delete w.data();
    }

    void SetUp() override
    {
        ASSERT_TRUE(program.started);
        ASSERT_TRUE(program.openSite());
        pdf = printtest::setUpPrintProject(program);
    }

    //! Records in lanes 2 m apart over `east` x `north` metres, through the program's record insert.
    void lanes(double east, double north, double fromEast = 0.0, double fromNorth = 0.0)
    {
        // Static, so the count goes on through several calls in one test and through later tests
        // of the same process: no two records get the same value.
        static int second = 0;
        // Both ends are included: 20 x 20 m gives 11 lanes of 21 records, 231 in all. A failed
        // ASSERT leaves this helper but not the calling test.
        for (double x = fromEast; x <= fromEast + east; x += 2.0)
            for (double y = fromNorth; y <= fromNorth + north; y += 1.0)
                ASSERT_NE(InsertRecordSorted(globalData(), exporttest::entryAt(0, 1, y, x, second++, 2000)),
                          0u);
    }

    //! Centres the left window on the records and redraws it.
    void centreLeftWindow()
    {
        const RecordStore& s = globalData().RecordStore;
        WindowView v = windowState(0).View;
        v.CentreLatitude = (s.MinLatitude + s.MaxLatitude) / 2.0;
        v.CentreLongitude = (s.MinLongitude + s.MaxLongitude) / 2.0;
        v.ZoomValue = 500;
        v.Rotation = NorthUpRotation;
        program.view()->SetWindowView(0, v, 1);
        program.view()->UpdateCommandStates();
    }

    QRect previewFrame; //!< where the last preview showed its page and buttons on its screen
    QRect previewRoom;  //!< the room of that screen

    /** Runs command 32799 through the view and answers its dialogs; the preview's print button prints. */
    void printThroughTheCommand(const Selection& s, int* previewPages = nullptr,
                                const QString& screenshot = {})
    {
        // Without this a PDF from an earlier printout of the same test would end the wait at the
        // bottom at once.
        QFile::remove(pdf);
        // No printer chosen yet: the printer setup opens by itself over the selection dialog.
        when<QPrintDialog>([](QPrintDialog* d) { d->accept(); });
        when<CFensterDruckenDlg>([this, s, screenshot](CFensterDruckenDlg* d) {
            QTest::qWait(50); // the printer setup comes first
            // Whichever watch sees the setup first accepts it. The cast gives null when it is
            // already closed or when, on a second printout with the printer known, it did not
            // open.
            if (auto* setup = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
                setup->accept();
            d->scaleEdit()->setText(s.scale);
            (s.range == 2 ? d->projectButton() : d->windowButton())->click();
            d->informationBox()->setChecked(s.information);
            d->coverBox()->setChecked(s.cover);
            d->closingBox()->setChecked(s.closing);
            if (!screenshot.isEmpty())
                keepScreenshot(*d, screenshot);
            d->previewButton()->click();
        });
        when<PrintPreviewDlg>([this, previewPages, screenshot](PrintPreviewDlg* d) {
            QTest::qWait(50);
            previewFrame = d->geometry();
            previewRoom = d->screen()->availableGeometry();
            if (previewPages)
                *previewPages = d->pageCount();
            if (!screenshot.isEmpty())
                keepScreenshot(*d, screenshot + QStringLiteral("-preview"));
            d->printButton()->click();
        });
        // The three watches have to be armed by now: with a dialog open this call does not return,
        // and nothing after it could answer.
        program.view()->OnCommand(Cmd::ID_PRINT_WINDOW);
        // The preview's print button posts the print command.
        QTest::qWait(50);
        // QFileInfo gives size 0 for a missing file as well as for an empty one, so this condition
        // covers both. The minute has to include the conversion of a cover document.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QFileInfo(pdf).size() > 0; }, 60000)) << "no PDF printed";
    }
};

// The default selection is one window page at 1:500 with no extra sheets, so the preview and the
// PDF both hold one page. At that scale the 20 m block takes 4 cm on paper.
TEST_F(PrintCommandsTest, TheCurrentWindowIsPrintedThroughSelectionPreviewAndPrintButton)
{
    lanes(20.0, 20.0);
    centreLeftWindow();
    ASSERT_TRUE(program.view()->HasCommandHandler(Cmd::ID_PRINT_WINDOW));
    int previewPages = 0;
    printThroughTheCommand(Selection{}, &previewPages, QStringLiteral("print-selection"));
    EXPECT_EQ(previewPages, 1);
    // The preview fits the screen (the offscreen one is 800 x 800), its page and buttons within reach.
    EXPECT_TRUE(previewRoom.contains(previewFrame))
        << previewFrame.x() << "," << previewFrame.y() << " " << previewFrame.width() << "x"
        << previewFrame.height() << " on " << previewRoom.width() << "x" << previewRoom.height();
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    QString error;
    const QString text = pdftools::text(pdf, 1, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char* expected : {"Maßstab 1:500", "Seite 1 von 1", "Bauherr Landkreis", "Prüfstelle Süd"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The scale is kept in the profile; the printer chosen in the setup is kept by the view.
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Massstab beim Drucken")),
              QStringLiteral("500"));
    PrintController* print = printController(*program.view());
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->Options.PrinterName, pdf);

    const QImage page = pdftools::render(pdf, 1, 50, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    // Saturation runs from 0 to 255 and is 0 for white, black and every grey, so paper, black text
    // and its smoothed edges do not count.
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            coloured += page.pixelColor(x, y).saturation() > 60 ? 1 : 0;
    EXPECT_GT(coloured, 300) << "the records and the legend cells are printed";
}

TEST_F(PrintCommandsTest, AWindowPageCarriesTheShownMeasuringPointsAsTextAtPrinterResolution)
{
    lanes(20.0, 20.0);
    centreLeftWindow();
    const RecordStore& store = globalData().RecordStore;
    // east is a fraction of the records' width: 0.3 lies 30 % of the way from the west edge to the
    // east edge. With the latitude in the middle, each point used here falls inside the records
    // and so onto the page.
    const auto point = [&](const char* name, int16_t mode, int16_t layer, double east) {
        MeasuringPoint p;
        p.Name = QString::fromUtf8(name);
        p.Latitude = (store.MinLatitude + store.MaxLatitude) / 2.0;
        p.Longitude = store.MinLongitude + (store.MaxLongitude - store.MinLongitude) * east;
        p.DisplayMode = mode;
        p.RollerValues[MeasuringPoint::RollerLayer] = layer;
        p.BackColour = 0x00FFFFFF; // printed almost white, and kept so
        p.TextColour = 0x000000FF;
        return p;
    };
    // Mode 2 is printed although its layer 0 is not the current one, and mode 1 stays hidden
    // although its layer 1 is. Mode 0 follows the layer, so of the last two points the one on
    // layer 1 appears and the one on layer 0 does not.
    globalData().MeasuringPoints = {point("MP-Druck", 2, 0, 0.3), point("MP-Verborgen", 1, 1, 0.5),
                                    point("MP-Schicht1", 0, 1, 0.7), point("MP-Schicht0", 0, 0, 0.9)};
    printThroughTheCommand(Selection{});
    const QString text = pdftools::text(pdf, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("MP-Druck"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MP-Schicht1"))) << "its layer is the current one";
    EXPECT_FALSE(text.contains(QStringLiteral("MP-Verborgen"))) << "display mode 1 is never printed";
    EXPECT_FALSE(text.contains(QStringLiteral("MP-Schicht0"))) << "another layer's point of mode 0";
    // Printing writes into the points themselves: the pure white 0x00FFFFFF is one lower in its
    // last byte afterwards, while a text colour that is not white comes back as it was.
    EXPECT_EQ(globalData().MeasuringPoints.at(0).BackColour, 0x00FFFFFEu);
    EXPECT_EQ(globalData().MeasuringPoints.at(0).TextColour, 0x000000FFu);
}

// At 1:250 a sheet of about 17 x 24 cm covers some 42 x 60 m. The records span 60 x 100 m, hence
// two columns and two rows, four tiles.
TEST_F(PrintCommandsTest, TheWholeProjectIsPrintedAsTilesWithTheInformationPageFirst)
{
    // An L of records: a bar 60 m wide across the north and a strip 10 m wide below it in the
    // west. The south-east tile stays without records and is left out.
    lanes(60.0, 40.0, 0.0, 60.0);
    lanes(10.0, 60.0, 0.0, 0.0);
    centreLeftWindow();
    Selection s;
    s.range = 2;
    s.scale = QStringLiteral("250");
    s.information = true;
    printThroughTheCommand(s);
    ASSERT_EQ(pdftools::pageCount(pdf), 4); // information page and three of the four tiles
    EXPECT_TRUE(pdftools::text(pdf, 1).contains(QStringLiteral("Projektinformation")));
    EXPECT_TRUE(pdftools::text(pdf, 1).contains(QStringLiteral("Deckschicht")));
    // The total counts the empty tile too: 1 information page and 4 tiles make 5. Pages 2 to 4
    // keep consecutive numbers, so the tile left out is the last.
    for (int page = 2; page <= 4; ++page)
        EXPECT_TRUE(pdftools::text(pdf, page).contains(QStringLiteral("Seite %1 von 5").arg(page)))
            << pdftools::text(pdf, page).toStdString();
}

TEST_F(PrintCommandsTest, WithTheInformationALayerWithCalibrationPointsGetsItsCalibrationPage)
{
    lanes(20.0, 20.0);
    centreLeftWindow();
    GlobalDataBlock& g = globalData();
    // Clears whatever the opened site brought along, so that entry 0 below is the sole reason for
    // a calibration page and the count of three holds.
    for (auto& v : g.AlternativeValues)
        v.Source = 0;
    g.AlternativeValues[0].Name = QStringLiteral("Ev2");
    g.AlternativeValues[0].Source = 1; // measured with ZSW: one calibration page
    // The 400 and 600 are in tenths: the page is expected to read 40 and 60. The second value
    // prints without needless decimals, 88.0 as 88 and 141.5 unchanged.
    g.MeasuringPoints = {calibrationtest::calibrationPoint(QStringLiteral("KP-Nord"), 1, 400, 88.0),
                         calibrationtest::calibrationPoint(QStringLiteral("KP-Sued"), 1, 600, 141.5)};
    Selection s;
    s.information = true;
    printThroughTheCommand(s);
    ASSERT_EQ(pdftools::pageCount(pdf), 3) << "information, calibration and window page";
    const QString calibration = pdftools::text(pdf, 2);
    for (const char* expected :
         {"Kalibrierung", "Deckschicht", "Ev2", "KP-Nord; 40; 88", "KP-Sued; 60; 141.5"})
        EXPECT_TRUE(calibration.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                       << calibration.toStdString();
    EXPECT_TRUE(pdftools::text(pdf, 3).contains(QStringLiteral("Seite 3 von 3")));
}

TEST_F(PrintCommandsTest, TheCoverDocumentBecomesTheFirstPageThroughLibreOffice)
{
    if (!platform::WordProcessor().available())
        GTEST_FAIL() << "LibreOffice is not installed (libreoffice-writer-nogui, scripts/install-deps.sh)";
    // A document the customer wrote (RTF, which the word processor opens whatever its name says).
    QFile cover(program.home.file(QStringLiteral("Deckblatt/frontcover.doc")));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.write(
        "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs48 Deckblatt Ortsumgehung Nord\\par}");
    cover.close();
    lanes(10.0, 10.0);
    centreLeftWindow();
    Selection s;
    s.cover = true;
    int previewPages = 0;
    printThroughTheCommand(s, &previewPages);
    EXPECT_EQ(previewPages, 1) << "the preview shows no cover page";
    ASSERT_EQ(pdftools::pageCount(pdf), 2);
    // The cover's heading is drawn (as outlines) where the document has it: ink in the top band of the
    // first sheet, and none of the program's own page frame.
    const QImage first = pdftools::render(pdf, 1, 50);
    ASSERT_FALSE(first.isNull());
    int ink = 0;
    for (int y = 0; y < first.height() / 6; ++y)
        for (int x = 0; x < first.width(); ++x)
            ink += first.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GT(ink, 50) << "the cover's heading";
    EXPECT_FALSE(pdftools::text(pdf, 1).contains(QStringLiteral("Seite")));
    // The cover is not counted: the window page is the second sheet but still page 1 of 1.
    EXPECT_TRUE(pdftools::text(pdf, 2).contains(QStringLiteral("Seite 1 von 1")));
}

TEST_F(PrintCommandsTest, WithoutLibreOfficeThePrintoutGoesOnAndSaysSoOnce)
{
    platform::Profile::writeString(kSettings, QStringLiteral("Textverarbeitung"),
                                   program.home.file(QStringLiteral("kein-soffice")));
    QFile cover(program.home.file(QStringLiteral("Deckblatt/frontcover.doc")));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.write("{\\rtf1 Deckblatt}");
    cover.close();
    lanes(10.0, 10.0);
    centreLeftWindow();
    QStringList messages;
    // Armed anew before each printout: if the message came a second time, it would be answered and
    // counted instead of holding up the run. The watch left over from the second printout is
    // deleted in TearDown.
    auto answer = [this, &messages] {
        when<QMessageBox>([&messages](QMessageBox* box) {
            messages << box->text();
            box->accept();
        });
    };
    Selection s;
    s.cover = true;
    answer();
    printThroughTheCommand(s);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("LibreOffice")));
    answer();
    printThroughTheCommand(s);
    QTest::qWait(100);
    EXPECT_EQ(messages.size(), 1) << "said once";
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
}

TEST_F(PrintCommandsTest, TheSelectionDialogKeepsEverythingOnCancelAndChecksTheScale)
{
    lanes(4.0, 4.0);
    PrintController* print = printController(*program.view());
    ASSERT_NE(print, nullptr);
    print->Options.PrinterName = pdf; // a printer was chosen before: no setup opens
    platform::Profile::writeString(kSettings, QStringLiteral("Massstab beim Drucken"), QStringLiteral("750"));
    QStringList messages;
    bool previewSeen = false;
    when<CFensterDruckenDlg>([&messages](CFensterDruckenDlg* d) {
        EXPECT_EQ(d->scaleEdit()->text(), QStringLiteral("750"));
        EXPECT_TRUE(d->windowButton()->isChecked());
        // The two documents were made in the cover folder, so their boxes can be ticked.
        EXPECT_TRUE(d->coverBox()->isEnabled());
        EXPECT_TRUE(d->closingBox()->isEnabled());
        // Changes the range in the dialog, so that the check for range 1 at the end proves that
        // cancelling dropped it.
        d->projectButton()->click();
        // The two values fail for different reasons: 12a is not a whole number, 0 is one but lies
        // below the lower limit of 1. The messages are compared in this order.
        for (const char* bad : {"12a", "0"}) {
            d->scaleEdit()->setText(QString::fromLatin1(bad));
            whenModal<QMessageBox>([&messages](QMessageBox* box) {
                messages << box->text();
                box->accept();
            });
            d->previewButton()->click();
            QTest::qWait(30);
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        }
        d->reject();
    });
    when<PrintPreviewDlg>([&previewSeen](PrintPreviewDlg* d) {
        previewSeen = true;
        d->reject();
    });
    program.view()->OnCommand(Cmd::ID_PRINT_WINDOW);
    QTest::qWait(100);
    EXPECT_FALSE(previewSeen);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QStringLiteral("Geben Sie bitte eine ganze Zahl ein."));
    EXPECT_EQ(messages[1], QStringLiteral("Geben Sie bitte eine ganze Zahl zwischen 1 und 1000000000 ein."));
    EXPECT_EQ(program.view()->PrintRange, 1) << "cancel keeps the range";
    EXPECT_TRUE(QFileInfo::exists(program.home.file(QStringLiteral("Deckblatt/frontcover.doc"))));
    EXPECT_TRUE(QFileInfo::exists(program.home.file(QStringLiteral("Deckblatt/backcover.doc"))));
}

TEST_F(PrintCommandsTest, ThePageListIsBuiltOncePerPrinterResolutionAndReusedForPreviewAndPrint)
{
    lanes(10.0, 10.0);
    centreLeftWindow();
    PrintController* print = printController(*program.view());
    ASSERT_NE(print, nullptr);
    print->Options.PrinterName = pdf; // chosen before: the print command prints without a dialog
    int previewPages = 0;
    when<PrintPreviewDlg>([&previewPages](PrintPreviewDlg* d) {
        QTest::qWait(50);
        previewPages = d->pageCount();
        d->reject();
    });
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(print->Pages.builds(), 1);

    QFile::remove(pdf);
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    EXPECT_EQ(print->Pages.builds(), 1) << "the same printer: the list is reused";

    QFile::remove(pdf);
    program.app->Printer().setResolution(300);
    program.view()->OnCommand(Cmd::ID_FILE_PRINT);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    EXPECT_EQ(print->Pages.builds(), 2) << "another resolution: the list is built anew";
    // 300 dots per inch over 0.0254 m per inch is about 11811 printer units per metre of paper.
    EXPECT_NEAR(print->Pages.pages().front().UnitsPerMetre, 300 / 0.0254, 1e-6);
}

TEST_F(PrintCommandsTest, ADirectPrintAfterTheWindowOrTheRecordsChangedBuildsItsPagesAnew)
{
    lanes(10.0, 10.0);
    centreLeftWindow();
    PrintController* print = printController(*program.view());
    ASSERT_NE(print, nullptr);
    print->Options.PrinterName = pdf;
    when<PrintPreviewDlg>([](PrintPreviewDlg* d) { d->reject(); });
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_PREVIEW);
    ASSERT_EQ(print->Pages.builds(), 1);
    // A copy, because the rebuild replaces the list's entries and a reference into it would not
    // keep the old bounds.
    const PrintPageEntry before = print->Pages.pages().front();

    // Zoomed out: the page covers more ground around the window's centre.
    WindowView v = windowState(0).View;
    v.ZoomValue = 1000;
    program.view()->SetWindowView(0, v, 1);
    QFile::remove(pdf);
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    EXPECT_EQ(print->Pages.builds(), 2);
    const PrintPageEntry after = print->Pages.pages().front();
    EXPECT_GT(after.EastBound - after.WestBound, 1.5 * (before.EastBound - before.WestBound));

    // Six records at 20 to 22 m, outside the first block. The window's view stays untouched, so
    // the new records alone have to cause the rebuild.
    lanes(2.0, 2.0, 20.0, 20.0);
    QFile::remove(pdf);
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(pdftools::pageCount(pdf), 1);
    EXPECT_EQ(print->Pages.builds(), 3) << "new records: the list is built anew";
}

TEST_F(PrintCommandsTest, ThePrintCommandsAreDisabledWithoutRecordsOrWhileRecording)
{
    program.view()->UpdateCommandStates();
    for (int c :
         {Cmd::ID_PRINT_WINDOW, Cmd::ID_FILE_PRINT, Cmd::ID_FILE_PRINT_DIRECT, Cmd::ID_FILE_PRINT_PREVIEW})
        EXPECT_FALSE(CommandEnabled(c, program.view()->commandInputs())) << c << " without records";
    lanes(2.0, 2.0);
    for (int c :
         {Cmd::ID_PRINT_WINDOW, Cmd::ID_FILE_PRINT, Cmd::ID_FILE_PRINT_DIRECT, Cmd::ID_FILE_PRINT_PREVIEW})
        EXPECT_TRUE(CommandEnabled(c, program.view()->commandInputs())) << c;
    // Program-wide, hence the reset at the end. The checks in between are EXPECTs, which go on
    // after a failure; an ASSERT would leave the flag set for the following tests.
    sharedRuntime().Recording = 1;
    for (int c :
         {Cmd::ID_PRINT_WINDOW, Cmd::ID_FILE_PRINT, Cmd::ID_FILE_PRINT_DIRECT, Cmd::ID_FILE_PRINT_PREVIEW})
        EXPECT_FALSE(CommandEnabled(c, program.view()->commandInputs())) << c << " while recording";
    // Posted while recording all the same, the command prints nothing.
    PrintController* print = printController(*program.view());
    print->Options.PrinterName = pdf;
    QFile::remove(pdf);
    // Sent straight to the handler, past the disabled state, so the handler itself has to refuse.
    // With the printer name set above, a missing printer cannot be the reason.
    program.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    sharedRuntime().Recording = 0;
}

// At 1:1 the 40 m block needs about 236 columns of 17 cm and 167 rows of 24 cm, 39412 sheets.
TEST_F(PrintCommandsTest, AScaleThatCutsTheProjectIntoTooManySheetsPrintsNoTilesAndSaysSo)
{
    lanes(40.0, 40.0);
    centreLeftWindow();
    QStringList messages;
    when<QMessageBox>([&messages](QMessageBox* box) {
        messages << box->text();
        box->accept();
    });
    Selection s;
    s.range = 2;
    s.scale = QStringLiteral("1"); // 17 cm x 24 cm of ground per sheet: some 40000 sheets
    // Leaves one page to print; without it no PDF would be written and the wait in
    // printThroughTheCommand would fail.
    s.information = true;
    printThroughTheCommand(s);
    EXPECT_EQ(pdftools::pageCount(pdf), 1) << "only the information page";
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages[0].contains(QStringLiteral("1:1"))) << messages[0].toStdString();
}

TEST_F(PrintCommandsTest, ThePrintScaleReadsItsLeadingNumber)
{
    // The empty case comes first and writes nothing, so it reads a profile without the entry and
    // gets the default 200. Text after the number is ignored and blanks before it are skipped.
    // What yields no number or one below 1 becomes 1, as with abc and -5.
    const std::pair<const char*, int32_t> cases[] = {{"", 200}, {"250", 250}, {"250 m", 250}, {"abc", 1},
                                                     {"0", 1},  {"-5", 1},    {" 40", 40}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        if (*stored)
            platform::Profile::writeString(kSettings, QStringLiteral("Massstab beim Drucken"),
                                           QString::fromLatin1(stored));
        EXPECT_EQ(PrintController::ReadPrintScale(), expected);
    }
}

} // namespace
