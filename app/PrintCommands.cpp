/*
 * Turns the view's print commands into dialogs, a preview and print jobs. The selection dialog's
 * answers go into `Options` and the view's `PrintRange`; the preview and the job then both run
 * through `PrintOn`, which takes the page list from `Pages`, collects what the pages need with
 * `gatherSources` and draws page after page with one painter. Cover documents are converted to PDF
 * before the painter opens the printer. A job whose PDF file was cut off only leaves a mark, and
 * the command that started it renews the printer once `PrintOn` has returned.
 */
#include "app/PrintCommands.h"

#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/PlainTexts.h"
#include "app/WaitCursor.h"
#include "app/Watchdog.h"
#include "app/controls/ColorScrollBar.h"
#include "app/dialogs/FensterDruckenDlg.h"
#include "app/dialogs/PrintPreviewDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "export/CoverPage.h"
#include "export/ProjectInfoPage.h"
#include "mapview/MapRenderer.h"
#include "mapview/MeasuringPointMarks.h"
#include "mapview/ModelBinding.h"
#include "mapview/WindowTypeNames.h"
#include "planning/GeolineDrawing.h"
#include "planning/GeolineSet.h"
#include "platform/Profile.h"
#include "platform/WordProcessor.h"
#include "project/DataFolders.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include <mutex>
#include <optional>
#include <utility>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kScaleValue = QStringLiteral("Massstab beim Drucken");
// The value handed to the word processor object when it is first made.
const QString kWordProcessorValue = QStringLiteral("Textverarbeitung");
constexpr int kCalibrationText = 313; //!< [KalibrierungDlg] FENSTER_NAME: "Kalibrierung"
constexpr int kInformationText = 416; //!< [Fenster Auswahl zum Drucken] "Projektinformation"
constexpr int kPageOfText = 593;      //!< [Formatierungszeilen] "Seite|von"
constexpr int kScaleText = 594;       //!< [Formatierungszeilen] "Maßstab|M"
// One minute for each document; the front and the back cover are converted one after the other.
constexpr int kConversionTimeoutMs = 60000;
constexpr int64_t kPreviewPixelLimit = 2'000'000; //!< the preview shows pages on the screen

//! Printing needs an open job site that is not recording and at least one record.
bool printAllowed()
{
    const GlobalDataBlock& g = globalData();
    if (g.SiteFolder.isEmpty() || sharedRuntime().Recording.load() != 0)
        return false;
    // The record list is shared with other threads, so even its count is read under the lock.
    std::lock_guard lock(g.RecordStore.Lock);
    return g.RecordStore.Records.GetCount() > 0;
}

bool chartType(int type)
{
    // These two kinds have no map tiles: `PrintOn` leaves them out of the tile count even with
    // range 2.
    return type == WindowTypes::SectionChart || type == WindowTypes::Histogram;
}

//! A printer writing PDF files writes into the job site's export folder unless a file was chosen. The file
//! proposed here before is no choice: it follows the open section, so one section's printout never
//! overwrites another's.
void prepareOutputFile(QPrinter& printer, QString& proposed)
{
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return;
    // With section A the proposal is Export/A.pdf. When section B is open at the next call, the
    // printer still holds that name, equal to `proposed`, and gets Export/B.pdf. A name the user
    // typed differs from `proposed` and stays.
    if (!printer.outputFileName().isEmpty() && printer.outputFileName() != proposed)
        return;
    const GlobalDataBlock& g = globalData();
    if (g.SiteFolder.isEmpty())
        return;
    const QString folder = g.SiteFolder + QStringLiteral("/Export");
    // The folder may not exist before the first printout, and the PDF writer does not create it.
    QDir().mkpath(folder);
    QString name = SanitizeFileName(g.SectionName);
    // A section name of which nothing is left after the clean-up still needs a file name.
    if (name.isEmpty())
        name = QStringLiteral("Druck");
    // Remembered together with the printer's setting: if the two differed, the next call would
    // take the proposal for the user's choice.
    proposed = folder + QLatin1Char('/') + name + QStringLiteral(".pdf");
    printer.setOutputFileName(proposed);
}

//! True when a PDF printout reached its end marker: the PDF writer does not report a write that the disk
//! refused, and a file cut off there lacks the marker.
bool pdfComplete(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 tail = 32;
    // A file of 32 bytes or less is read from its start, as there is no position 32 bytes before
    // its end.
    if (file.size() > tail && !file.seek(file.size() - tail))
        return false;
    return file.read(tail).contains("%%EOF");
}

QString printerNameOf(const QPrinter& printer)
{
    // With PDF output the file tells the user more than the printer, so dialogs and error messages
    // show it instead.
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
}

QPrinter& applicationPrinter(const CDorvView& view)
{
    // The view's own application object comes first, then the global one; both lead to the one
    // printer that all commands share, so a choice made in the setup holds for the later job.
    if (CDorvApp* app = view.App ? view.App : CDorvApp::instance())
        return app->Printer();
    // Made at the first call without an application object and then kept, so that its settings
    // also last from one command to the next.
    static QPrinter fallback(QPrinter::HighResolution);
    return fallback;
}

PrintLegend legendOf(const ColourScaleModel& scale, int windowType)
{
    // A copy of the colours and labels, so the printed legend does not depend on the scroll bar
    // while the pages are drawn.
    PrintLegend legend;
    legend.ClassCount = scale.ClassCount;
    legend.BackColors = scale.BackColors;
    legend.TextColors = scale.TextColors;
    legend.Labels = scale.Labels;
    legend.MarkedClass = scale.MarkedClass;
    legend.Passes = windowType == WindowTypes::Passes;
    return legend;
}

} // namespace

// The view becomes the QObject parent and deletes the controller, so the reference `mView` stays
// valid for the controller's whole life.
PrintController::PrintController(CDorvView& view) : QObject(&view), mView(view)
{
    // `printController` finds the object by this name; the two strings must stay equal.
    setObjectName(QStringLiteral("printController"));
}

// Defined here because the header only declares WordProcessor, and the unique_ptr needs the full
// type to delete it.
PrintController::~PrintController() = default;

int32_t PrintController::ReadPrintScale()
{
    const QString text =
        platform::Profile::getString(kSettings, kScaleValue, QStringLiteral("200")).trimmed();
    // Only the leading digits count: "250 m" gives 250, and "1:200" gives 1 because the colon ends
    // the number.
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit())
        ++digits;
    bool ok = false;
    const qulonglong value = text.left(digits).toULongLong(&ok);
    // An empty text and a number too long for 64 bits both fail the conversion and end here as 1.
    if (!ok || value < 1)
        return 1;
    // The cap keeps the value inside int32_t, whose largest value is 2147483647: a stored
    // 5000000000 comes back as 1000000000.
    return static_cast<int32_t>(std::min<qulonglong>(value, 1000000000ULL));
}

void PrintController::WritePrintScale(int32_t scale)
{
    platform::Profile::writeString(kSettings, kScaleValue, QString::number(static_cast<uint32_t>(scale)));
}

int PrintController::PrintedWindow() const
{
    // Any active window other than 1 counts as 0, so the result can be used as an index into the
    // two windows' data.
    if (globalData().SettingSlots.intAt(ProjectSettings::SplitScreen) != 0)
        return sharedRuntime().ActiveWindow.load() == 1 ? 1 : 0;
    return 0;
}

QString PrintController::RunPrinterSetup()
{
    QPrinter& printer = applicationPrinter(mView);
    // Called before the dialog opens, so that a PDF printer already shows the proposed file there.
    prepareOutputFile(printer, mProposedOutputFile);
    QPrintDialog dialog(&printer, &mView);
    // `PrintOn` draws the whole page list and does not look at a page range, a selection or a
    // current page in the printer; these choices would have no effect.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (CDorvApp* app = mView.App ? mView.App : CDorvApp::instance())
        app->RunPrintDialog(dialog);
    else
        dialog.exec();
    // A name that is not empty also makes `OnFilePrint` skip its own print dialog from now on.
    Options.PrinterName = printerNameOf(printer);
    return Options.PrinterName;
}

bool PrintController::EditPrintSettings()
{
    const int window = PrintedWindow();
    // Read anew from the profile each time, so a scale changed there since the last printout is
    // the one shown.
    Options.Scale = ReadPrintScale();
    CFensterDruckenDlg dlg(&mView);
    dlg.Range = mView.PrintRange;
    dlg.CaptionSuffix = GetWindowCaption(window, false);
    dlg.Scale = Options.Scale;
    dlg.ProjectInformation = Options.ProjectInformation;
    dlg.Cover = Options.Cover;
    dlg.Closing = Options.Closing;
    dlg.PrinterName = Options.PrinterName;
    // The setup works on the application's printer at once and stores the name in `Options`
    // itself. That is why the name is not copied back below, and why a new printer stays chosen
    // even when this dialog is cancelled.
    dlg.RunPrinterSetup = [this] { return RunPrinterSetup(); };
    // After a cancel the range, the cover options and the stored scale keep their old values.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    mView.PrintRange = dlg.Range;
    // The profile is written only for a changed scale; opening and accepting the dialog alone
    // leaves it as it was.
    if (dlg.Scale != Options.Scale) {
        Options.Scale = dlg.Scale;
        WritePrintScale(dlg.Scale);
    }
    Options.Cover = dlg.Cover;
    Options.Closing = dlg.Closing;
    Options.ProjectInformation = dlg.ProjectInformation;
    return true;
}

void PrintController::OnPrintWindow()
{
    if (!printAllowed() || !EditPrintSettings())
        return;
    // The settings may have changed, so the old page list must go before the preview asks for its
    // pages.
    Pages.invalidate();
    OnFilePrintPreview();
}

void PrintController::OnFilePrintPreview()
{
    if (!printAllowed())
        return;
    QPrinter& printer = applicationPrinter(mView);
    prepareOutputFile(printer, mProposedOutputFile);
    // The preview draws through the same `PrintOn` as the job, but with `preview` true: no cover
    // pages, the smaller pixel limit and no check of a PDF file.
    PrintPreviewDlg dlg(
        printer, [this](QPrinter& p) { PrintOn(p, true); }, &mView);
    // The preview itself does not print. Its answer goes back through the command, so the job
    // passes the same checks and the same printer dialog as one started from the menu.
    if (dlg.exec() == PrintPreviewDlg::PrintAnswer)
        mView.PostCommand(Cmd::ID_FILE_PRINT);
}

void PrintController::OnFilePrint()
{
    if (!printAllowed())
        return;
    QPrinter& printer = applicationPrinter(mView);
    prepareOutputFile(printer, mProposedOutputFile);
    // The dialog below does not fill in `PrinterName`, so this command asks again next time unless
    // the printer setup was used.
    if (Options.PrinterName.isEmpty()) {
        QPrintDialog dialog(&printer, &mView);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        CDorvApp* app = mView.App ? mView.App : CDorvApp::instance();
        // The direct call is mapped to the same answer as the application's: 1 means accepted, and
        // anything else ends the command without printing.
        const int answer = app ? app->RunPrintDialog(dialog) : (dialog.exec() == QDialog::Accepted ? 1 : 0);
        if (answer != 1)
            return;
    }
    PrintOn(printer, false);
    // Only after `PrintOn` has returned, which still uses the printer for its messages; `printer`
    // must not be used after this call.
    renewPrinterAfterFailedPdf();
}

void PrintController::OnFilePrintDirect()
{
    if (!printAllowed())
        return;
    QPrinter& printer = applicationPrinter(mView);
    prepareOutputFile(printer, mProposedOutputFile);
    PrintOn(printer, false);
    renewPrinterAfterFailedPdf();
}

void PrintController::renewPrinterAfterFailedPdf()
{
    // The mark is read and cleared in one step, so one cut-off file renews the printer once.
    if (!std::exchange(mPdfFailed, false))
        return;
    if (CDorvApp* app = mView.App ? mView.App : CDorvApp::instance())
        app->RenewPrinter();
}

bool PrintController::wordProcessorAvailable()
{
    // Made at the first need and then kept: a changed profile value takes effect only with the
    // next controller.
    if (!mWordProcessor)
        mWordProcessor = std::make_unique<platform::WordProcessor>(
            platform::Profile::getString(kSettings, kWordProcessorValue));
    return mWordProcessor->available();
}

QString PrintController::convertCoverDocument(const QString& name, const QString& folder, QString& problem)
{
    const QString document = CFensterDruckenDlg::CoverDocument(name);
    // A missing document or a missing word processor is no problem to report, so `problem` stays
    // empty. The last test also creates `mWordProcessor`, which the conversion below uses without
    // a check, so it must stay in this condition.
    if (document.isEmpty() || !QFileInfo(document).isFile() || !wordProcessorAvailable())
        return {};
    QString error;
    // Without a temporary folder there is nowhere to convert to; the empty result is then handled
    // like a failed conversion.
    const QString pdf = folder.isEmpty()
                            ? QString()
                            : mWordProcessor->convertToPdf(document, folder, kConversionTimeoutMs, &error);
    if (pdf.isEmpty()) {
        WriteExceptLog(QByteArray("PrintWordDocument: ") + error.toLocal8Bit() + "\r\n");
        problem = document;
    }
    return pdf;
}

bool PrintController::printCoverDocument(QPrinter& printer, QPainter& painter, const QString& pdf,
                                         const QString& name, bool& pageStarted, QString& problem)
{
    if (pdf.isEmpty())
        return false;
    // Opening the painter already starts the first page; newPage is needed only when something
    // stands on the current one, or the printout would begin with an empty sheet.
    if (pageStarted)
        printer.newPage();
    // The whole sheet, in the painter's units (its origin is the printable area's corner).
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(printer.resolution());
    const QRect paint = layout.paintRectPixels(printer.resolution());
    // If the printable area starts 100 pixels from the left paper edge, the sheet starts at x =
    // -100. The cover then fills the paper including its margins, not just the printable area.
    const QRectF sheet(full.left() - paint.left(), full.top() - paint.top(), full.width(), full.height());
    QString error;
    if (!DrawPdfPage(painter, pdf, 0, sheet, printer.resolution(), &error)) {
        WriteExceptLog(QByteArray("PrintWordDocument: ") + error.toLocal8Bit() + "\r\n");
        problem = CFensterDruckenDlg::CoverDocument(name);
    }
    // Set even when drawing failed: the page may be partly drawn, so the next one must start on a
    // new sheet, and this one counts as drawn.
    pageStarted = true;
    return true;
}

PrintSources PrintController::gatherSources(bool preview)
{
    GlobalDataBlock& g = globalData();
    const int window = PrintedWindow();
    const GraphicWindowState& ws = windowState(window);
    PrintSources s;
    // The sources point into the global data and the view and do not copy them; they are meant for
    // one `PrintOn` call and must not be kept beyond it.
    s.Data = &g;
    s.Window = window;
    s.View = ws.View;
    s.HistogramKind = ws.HistogramKind;
    s.Frame.FooterLines = g.PrintFooterLines;
    const QString scale = appTexts().current(kScaleText);
    const QString pageOf = appTexts().current(kPageOfText);
    // The texts hold two words divided by a bar: "Seite|von" gives "Seite" as field 0 and "von" as
    // field 1.
    s.Frame.ScaleWord = GetPipeField(scale, 0);
    s.Frame.PageWord = GetPipeField(pageOf, 0);
    s.Frame.OfWord = GetPipeField(pageOf, 1);
    if (const ColorScrollBar* bar = mView.colourScale(window))
        s.Frame.Legend = legendOf(bar->Scale, ws.WindowType);
    s.Caption = GetWindowCaption(window, true);
    s.InformationTitle = appTexts().current(kInformationText);
    s.CalibrationTitle = appTexts().current(kCalibrationText);
    FilterSettings filter;
    {
        // The filter is copied under the record lock, and the lock is released before the
        // information text is put together.
        std::lock_guard lock(g.RecordStore.Lock);
        filter = mView.Filter;
    }
    s.InformationText = ProjectInformationText(g, filter, sharedRuntime().BarsShown.load() != 0);

    s.Section = &mView.SectionSamples;
    s.SectionStyle.Legend = &g.LegendPalettes[WindowTypes::SectionChart];
    if (const ColorScrollBar* bar = mView.colourScale(window)) {
        const ColourScaleModel scaleModel = bar->Scale;
        // The function keeps its own copy of the scale, so it does not refer to the scroll bar
        // after this block.
        s.SectionStyle.ThickRank = [scaleModel](int rank) { return scaleModel.classOn(rank); };
    }
    s.Histogram = mView.Histograms[static_cast<std::size_t>(window)];
    // The clamp keeps the index within ten palettes following FirstEndValue: a kind of 12 uses the
    // one at offset 9.
    const LegendPalette& histogramLegend = g.LegendPalettes[static_cast<std::size_t>(
        WindowTypes::FirstEndValue + std::clamp(ws.HistogramKind, 0, 9))];
    s.HistogramLegendMinimum = histogramLegend.MinValue;
    s.HistogramLegendMaximum = histogramLegend.MaxValue;

    PrintImageHooks& hooks = s.ImageHooks;
    // Without a map model the answer is -1 for every record.
    hooks.CallModel = [this](ModelRecord& r) { return mView.Model ? mView.Model->CallModel(&r) : -1; };
    hooks.MarkerState = [this](int w) { return mView.MarkerState(w); };
    hooks.MapBelowData = mView.MapBelowData != 0;
    // Relative altitudes as the windows show them; the uncached form, as the cache is the render thread's.
    if (mView.Geolines)
        hooks.DesignHeightAt = [this](const GraphicWindowState&, const RecordListEntry& e) {
            return mView.DesignHeightAt(e.Record, false);
        };
    // Background maps and priority come from the renderer of the screen windows, so the printed
    // map follows the same settings; without a renderer both keep their defaults.
    if (mView.Renderer) {
        hooks.DrawBackgroundMaps = mView.Renderer->hooks().DrawBackgroundMaps;
        hooks.Priority = mView.Renderer->model().Priority;
    }
    // Screen pages need far fewer pixels than paper, so the preview works with a lower limit.
    s.PixelLimit = preview ? kPreviewPixelLimit : PrintImagePixelLimit;
    // Window 0 stands for the screen here, whichever window is printed.
    if (const QWidget* canvas = mView.canvas(0))
        s.ScreenUnitsPerMetre = UnitsPerMetreFromDpi(canvas->logicalDpiX());
    // The function calls back into this controller, which must therefore outlive the sources.
    s.DrawOverlay = [this](QPainter& painter, const GraphicWindowState& page, int ratio, QPoint) {
        drawOverlay(painter, page, ratio);
    };
    return s;
}

// The marks over a map page, drawn sharp at printer resolution rather than stretched with the picture.
void PrintController::drawOverlay(QPainter& painter, const GraphicWindowState& page, int scale)
{
    // The shared pointer keeps this state of the geolines alive while it is drawn, even if a new
    // snapshot replaces it meanwhile. The station names come first, so the lines lie over them,
    // and the measuring points drawn last lie on top.
    if (mView.Geolines)
        if (const std::shared_ptr<const GeolineSnapshot> geolines = mView.Geolines->snapshot()) {
            DrawStationNames(page, painter, *geolines, scale);
            DrawGeolines(page, painter, *geolines, 2 * scale, true, scale);
        }
    GlobalDataBlock& g = globalData();
    MeasuringPointList::Points points = g.MeasuringPoints.list();
    if (AvoidPureWhite(points))
        g.MeasuringPoints.replace(points); // as the map windows do: the point keeps its printable colour
    DrawMeasuringPointMarks(painter, page, points, g.SettingSlots.intAt(ProjectSettings::CurrentLayer),
                            scale);
}

namespace {

// While pages render, a window rebuild leaves out its labels: both draw their texts through one busy flag,
// and a text that finds it taken is left out, on the page or on the screen. Afterwards both windows are
// drawn again in full.
class PrintingFlag
{
public:
    explicit PrintingFlag(MapRenderer* renderer) : mRenderer(renderer) { sharedRuntime().Printing.store(1); }
    ~PrintingFlag()
    {
        // Cleared before the redraws are asked for; a rebuild that still found the flag set would
        // leave out its labels again.
        sharedRuntime().Printing.store(0);
        if (mRenderer)
            for (int window = 0; window < 2; ++window)
                mRenderer->RequestRedraw(window);
    }
    // A copy would clear the flag at its own end while pages are still being drawn.
    PrintingFlag(const PrintingFlag&) = delete;
    PrintingFlag& operator=(const PrintingFlag&) = delete;

private:
    MapRenderer* mRenderer;
};

} // namespace

int PrintController::PrintOn(QPrinter& printer, bool preview)
{
    WaitCursor wait;
    // The budget is set back to 0 by hand before each return below; a new early return must do the
    // same.
    WatchdogBudget(3600);
    GlobalDataBlock& g = globalData();
    const int window = PrintedWindow();
    const int type = windowState(window).WindowType;
    const WindowView view = windowState(window).View;
    // A copy, because the range belongs to the view and is filled in only for this printout.
    PrintOptions options = Options;
    options.Range = mView.PrintRange;

    const double u = UnitsPerMetreFromDpi(printer.resolution());
    // Starts at 0,0 because the painter's origin is the corner of the printable area, not of the
    // paper.
    const PaperRect printable{0, 0, printer.width(), printer.height()};
    const CalibrationDefaults defaults = ReadCalibrationDefaults().Values;
    bool tooManyTiles = false;
    // Describes what the page list depends on; the record count completes it below.
    PrintListSource source{window, type, view, options.Range, options.Scale, options.ProjectInformation};
    {
        // Held only for the count: the lock must be free again before the message boxes and the
        // drawing.
        std::lock_guard lock(g.RecordStore.Lock);
        source.RecordCount = g.RecordStore.Records.GetCount();
    }
    // The function passed in supplies the input for a new list and sets `tooManyTiles` as it goes.
    // If the list is answered without calling it, the flag stays false and no message appears.
    const std::vector<PrintPageEntry> pages = Pages.pages(u, printable, source, [&] {
        PageListInput in = PageListInputFor(g, type, view, options, defaults);
        // Range 2 divides a map into tiles, and the number of tiles grows with the printed size,
        // so it is compared with the limit before anything is drawn.
        if (options.Range == 2 && !chartType(type))
            tooManyTiles =
                MakeTileGrid(in, u, InsetArea(printable, u, 2.5, 0.5, 0.5, 4.5)).tiles() > MaxPrintTiles;
        return in;
    });
    if (tooManyTiles)
        QMessageBox::warning(
            &mView, QApplication::applicationName(),
            QStringLiteral("Das Projekt ergibt beim Maßstab 1:%1 mehr als %2 Seiten; es werden "
                           "keine Kartenseiten gedruckt.")
                .arg(options.Scale)
                .arg(MaxPrintTiles));

    const bool covers = !preview && (options.Cover || options.Closing);
    // The note appears once in the controller's life; later jobs leave out the covers without a
    // word.
    if (covers && !wordProcessorAvailable() && !mToldNoWordProcessor) {
        mToldNoWordProcessor = true;
        QMessageBox::information(
            &mView, QApplication::applicationName(),
            QStringLiteral("LibreOffice ist nicht installiert: Deckblatt und Abschlussblatt "
                           "werden nicht gedruckt."));
    }
    // The documents are converted before the job opens: a printout whose only pages were covers that
    // cannot be printed stays unwritten instead of coming out as an empty sheet.
    QTemporaryDir coverFolder;
    const QString folder = coverFolder.isValid() ? coverFolder.path() : QString();
    QString frontProblem;
    QString backProblem;
    const QString frontPdf =
        !preview && options.Cover
            ? convertCoverDocument(QStringLiteral("frontcover.doc"), folder, frontProblem)
            : QString();
    const QString backPdf = !preview && options.Closing
                                ? convertCoverDocument(QStringLiteral("backcover.doc"), folder, backProblem)
                                : QString();
    // A document the word processor cannot read is told after the job, which goes on without it.
    const auto tellProblems = [&](bool restPrinted) {
        QStringList problems;
        if (!frontProblem.isEmpty())
            problems << QStringLiteral("Das Deckblatt \"%1\"").arg(frontProblem);
        if (!backProblem.isEmpty())
            problems << QStringLiteral("Das Abschlussblatt \"%1\"").arg(backProblem);
        const QString rest = restPrinted ? QStringLiteral("die übrigen Seiten wurden gedruckt.")
                                         : QStringLiteral("es wurde nichts gedruckt.");
        for (const QString& problem : problems)
            PlainWarning(&mView, QApplication::applicationName(),
                         problem +
                             QStringLiteral(" ist beschädigt oder kein lesbares Dokument und "
                                            "wird nicht gedruckt; ") +
                             rest);
    };
    // Checked before the painter opens the printer, since opening alone would start a page.
    if (pages.empty() && frontPdf.isEmpty() && backPdf.isEmpty()) {
        tellProblems(false);
        WatchdogBudget(0);
        return 0;
    }

    PrintSources sources = gatherSources(preview);
    sources.CalibrationDefaultValues = defaults;
    QPainter painter;
    if (!painter.begin(&printer)) {
        WriteExceptLog("OnPrint: the printer cannot be opened\r\n");
        PlainWarning(
            &mView, QApplication::applicationName(),
            QStringLiteral("Der Drucker \"%1\" kann nicht verwendet werden.").arg(printerNameOf(printer)));
        WatchdogBudget(0);
        return 0;
    }
    // An optional, so that the flag can be cleared before the closing messages rather than at the
    // end of the function.
    std::optional<PrintingFlag> printing(std::in_place, mView.Renderer.get());
    bool started = false;
    int drawn = 0;
    if (printCoverDocument(printer, painter, frontPdf, QStringLiteral("frontcover.doc"), started,
                           frontProblem))
        ++drawn;
    // The same condition as for the tile count above; the two must agree.
    const bool tiles = options.Range == 2 && !chartType(type);
    for (const PrintPageEntry& page : pages) {
        if (started)
            printer.newPage();
        PrintPage(painter, page, printable, tiles, sources);
        started = true;
        ++drawn;
    }
    if (printCoverDocument(printer, painter, backPdf, QStringLiteral("backcover.doc"), started, backProblem))
        ++drawn;
    // The painter must end before the file is checked, as the end of the PDF is written only then.
    const bool ended = painter.end();
    printing.reset();
    // Both signs are needed: the painter's own success and the end marker in the file.
    const bool pdfCutOff = !preview && printer.outputFormat() == QPrinter::PdfFormat &&
                           !(ended && pdfComplete(printer.outputFileName()));
    if (pdfCutOff) {
        WriteExceptLog("OnPrint: the PDF file could not be written\r\n");
        // The printer is still in use here, so it is only marked; the calling command replaces it.
        mPdfFailed = true;
        PlainWarning(&mView, QApplication::applicationName(),
                     QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.")
                         .arg(printer.outputFileName()));
    }
    // After a cut-off file the message must not claim that the other pages were printed.
    tellProblems(!pdfCutOff);
    WatchdogBudget(0);
    return drawn;
}

void InstallPrintCommands(CDorvView& view)
{
    // No delete is needed: the view owns the controller as its child. The handlers keep the plain
    // pointer and so must not run once the view has destroyed its children.
    auto* print = new PrintController(view);
    view.SetCommandHandler(Cmd::ID_PRINT_WINDOW, [print] { print->OnPrintWindow(); });
    view.SetCommandHandler(Cmd::ID_FILE_PRINT, [print] { print->OnFilePrint(); });
    view.SetCommandHandler(Cmd::ID_FILE_PRINT_DIRECT, [print] { print->OnFilePrintDirect(); });
    view.SetCommandHandler(Cmd::ID_FILE_PRINT_PREVIEW, [print] { print->OnFilePrintPreview(); });
}

PrintController* printController(const CDorvView& view)
{
    // Only direct children are searched, so an object of the same name deeper in the view's
    // windows is not found.
    return view.findChild<PrintController*>(QStringLiteral("printController"), Qt::FindDirectChildrenOnly);
}
