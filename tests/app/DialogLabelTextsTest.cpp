// The dialogs' labels show dictionary texts, names, file contents and the meter's texts as written: a
// dictionary file whose every text looks like markup (tags, a table, a picture) gives no label Qt draws as
// rich text.
#include "analysis/WorkSettingsInfo.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/AddMesspunktDlg.h"
#include "app/dialogs/ArbeitsvorgabenDlg.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/AutoRestartDlg.h"
#include "app/dialogs/ClassLegendeDlg.h"
#include "app/dialogs/DateiExportDlg.h"
#include "app/dialogs/DateiIcExportAllDlg.h"
#include "app/dialogs/DateiIcExportProofDlg.h"
#include "app/dialogs/DateienListe.h"
#include "app/dialogs/DorvNetzDlg.h"
#include "app/dialogs/EditSchichtDlg.h"
#include "app/dialogs/EinheitenDlg.h"
#include "app/dialogs/EinstellbareEndwerteDlg.h"
#include "app/dialogs/EndlosschleifeDlg.h"
#include "app/dialogs/ExportFormatDlg.h"
#include "app/dialogs/FarbenDlg.h"
#include "app/dialogs/FehlertextDlg.h"
#include "app/dialogs/FensterDruckenDlg.h"
#include "app/dialogs/FensterTypAuswahlDlg.h"
#include "app/dialogs/FenstereinstellungDlg.h"
#include "app/dialogs/FilterDlg.h"
#include "app/dialogs/GeoDllErweitertDlg.h"
#include "app/dialogs/GeolinienImportDlg.h"
#include "app/dialogs/GlKlbDlg.h"
#include "app/dialogs/GrundEinstellungenDlg.h"
#include "app/dialogs/KalibrierungDlg.h"
#include "app/dialogs/LadenDlg.h"
#include "app/dialogs/NewProjectDlg.h"
#include "app/dialogs/NonMetrischeEinheitenDlg.h"
#include "app/dialogs/PasswortDlg.h"
#include "app/dialogs/PlayerDlg.h"
#include "app/dialogs/PositionsEingabeDlg.h"
#include "app/dialogs/PositionsImportDlg.h"
#include "app/dialogs/PositionserfassungDlg.h"
#include "app/dialogs/PunktanalyseDlg.h"
#include "app/dialogs/RegDirDlg.h"
#include "app/dialogs/SchnittBerechnungDlg.h"
#include "app/dialogs/SchnittLegendeDlg.h"
#include "app/dialogs/SpracheDlg.h"
#include "app/dialogs/TestDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "app/dialogs/UebLegendeDlg.h"
#include "app/dialogs/ZswLegendeDlg.h"
#include "core/GlobalDataBlock.h"
#include "support/TempHome.h"
#include "texts/TextTable.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The text starts with "<b>", the marker by which labelsShownAsMarkup recognises a label under
// test. Changing it here means changing it there, or no label would count any more.
const QString kMarkup =
    QStringLiteral("<b>Text</b><img src=\"/tmp/x.png\"> <table><tr><td>A</td></tr></table>");

/** Gives every dictionary entry a text that looks like markup for the life of the object. */
class MarkupTexts
{
public:
    // Swaps the entries in place, so it has to run before a dialog is built that should show the
    // markup. Entry 0 is left alone, here and in the destructor.
    MarkupTexts()
    {
        // The lock is held over the whole loop, so a thread that also takes it finds either the
        // old texts or the new ones, not a mixture.
        std::lock_guard lock(appTexts().lock);
        for (int e = 1; e < TextTable::Size; ++e) {
            // Saving starts at entry 1, so entry e lands at index e - 1; entry 212, for example,
            // is kept at mOld[211].
            mOld.push_back(appTexts().CurrentTexts[e]);
            appTexts().CurrentTexts[e] = kMarkup;
        }
    }
    // Puts the old texts back, because the table outlives the object and later tests in the same
    // process read it. The tests declare the object after the home or program window, so it is
    // destroyed before them.
    ~MarkupTexts()
    {
        std::lock_guard lock(appTexts().lock);
        for (int e = 1; e < TextTable::Size; ++e)
            appTexts().CurrentTexts[e] = mOld[static_cast<std::size_t>(e - 1)];
    }

private:
    // Holds the replaced texts in table order, Size - 1 of them once the constructor is done.
    std::vector<QString> mOld;
};

/** The labels of `dialog` that Qt would draw as rich text, by name (or text when unnamed), one a line;
 * `withMarkup` counts the labels whose text looks like markup. */
std::string labelsShownAsMarkup(QWidget& dialog, int& withMarkup)
{
    QStringList found;
    // findChildren searches recursively, so labels inside nested group boxes or frames are
    // examined too.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("<b>")))
            continue;
        // The count rises before the format is judged, so a label that correctly shows the markup
        // as plain text counts as well. It is only added to, never reset; the caller has to start
        // it at 0.
        ++withMarkup;
        // A label set to RichText interprets any text. AutoText, the default of QLabel, leaves the
        // choice to Qt, which decides by the text, so the same test is asked here. A label set to
        // PlainText is not reported.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich)
            found << (label->objectName().isEmpty() ? label->text() : label->objectName());
    }
    // With nothing found the join gives an empty string, which is what the callers compare with;
    // otherwise the failure message lists the labels concerned.
    return found.join(QLatin1Char('\n')).toStdString();
}

/** Shows `dialog` and expects none of its labels drawn as rich text and, when it `showsTexts`, some label
 * holding a text that looks like markup. */
void expectLabelsAsWritten(QDialog& dialog, bool showsTexts)
{
    // The dialog is shown and the pending events are handled first, so that texts a dialog fills
    // in only on showing are in the labels before they are examined.
    dialog.show();
    QApplication::processEvents();
    int withMarkup = 0;
    EXPECT_EQ(labelsShownAsMarkup(dialog, withMarkup), "");
    // Without this check a dialog whose labels hold no replaced text would pass the expectation
    // above without having tested anything.
    if (showsTexts) {
        EXPECT_GT(withMarkup, 0) << "no label showed a dictionary text";
    }
    dialog.hide();
}

} // namespace

// Covers dialogs that can be built without a program window; each of them must show at least one
// replaced text.
TEST(DialogLabelTextsTest, NoDialogDrawsADictionaryTextAsMarkup)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("Lines/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Must stand before the loop that builds the dialogs, so that they read the replaced texts.
    MarkupTexts texts;
    struct Case
    {
        const char* name;
        // A factory instead of a finished dialog: each one is built only when its turn comes. The
        // derived pointer converts to QDialog, whose virtual destructor makes the deletion through
        // the base correct.
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"add measuring point", [] { return std::make_unique<CAddMesspunktDlg>(); }},
        {"file list",
         [&] { return std::make_unique<CDateienListe>(QStringLiteral(".txt"), folder, folder); }},
        {"site network", [] { return std::make_unique<CDorvNetzDlg>(); }},
        {"layers", [] { return std::make_unique<CEditSchichtDlg>(); }},
        {"end values", [] { return std::make_unique<CEinstellbareEndwerteDlg>(); }},
        {"geoline import", [&] { return std::make_unique<CGeolinienImportDlg>(folder); }},
        {"geoline settings", [] { return std::make_unique<CGlKlbDlg>(); }},
        {"basic settings", [] { return std::make_unique<CGrundEinstellungenDlg>(); }},
        {"calibration", [] { return std::make_unique<CKalibrierungDlg>(globalData(), false); }},
        {"open", [] { return std::make_unique<CLadenDlg>(); }},
        {"new project", [] { return std::make_unique<CNewProjectDlg>(); }},
        {"point import", [] { return std::make_unique<CPositionsImportDlg>(); }},
        {"point capture", [] { return std::make_unique<CPositionserfassungDlg>(); }},
        {"working folders", [] { return std::make_unique<CRegDirDlg>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary pointer lives until the end of this statement, so the dialog is destroyed
        // before the next case builds its own.
        expectLabelsAsWritten(*c.make(), true);
    }
}

// Covers the dialogs that need the program, its view or measured data, together with further ones
// that need no argument.
TEST(DialogLabelTextsTest, NoOtherDialogOfTheProgramDrawsADictionaryTextOrAMeterTextAsMarkup)
{
    // The program starts before the texts are replaced, so its start-up runs with the ordinary
    // texts. As the markup object is declared later, it also restores them while the program still
    // exists.
    dialogtest::ProgramWindow program;
    ASSERT_TRUE(program.openSite());
    CDorvView* view = program.view();
    MarkupTexts texts;
    // A data block of the test's own, apart from globalData(). It is declared before the cases
    // because the dialogs receive it by reference.
    auto data = std::make_unique<GlobalDataBlock>();
    FilterSettings filter;
    WorkSettingsInfo info;
    // These two texts do not come from the dictionary, so MarkupTexts cannot reach them and they
    // get the markup directly.
    info.MeterVersion = kMarkup;
    info.OperatingSystem = kMarkup;
    struct Case
    {
        const char* name;
        // With false only the absence of rich text is checked; it does not claim that the dialog
        // shows no such text.
        bool showsTexts; //!< some label shows a dictionary or meter text
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"about", false, [&] { return std::make_unique<CAboutDlg>(*program.app); }},
        {"work settings", true, [&] { return std::make_unique<CArbeitsvorgabenDlg>(info); }},
        {"selection", false, [] { return std::make_unique<CAuswahlDlg>(); }},
        {"auto restart", true,
         [] {
             // The text is assigned after construction and before expectLabelsAsWritten shows the
             // dialog.
             auto d = std::make_unique<CAutoRestartDlg>();
             d->Text = kMarkup;
             return d;
         }},
        {"class legend", false, [] { return std::make_unique<CClassLegendeDlg>(); }},
        {"file export", false, [] { return std::make_unique<CDateiExportDlg>(); }},
        {"IC export all", true, [] { return std::make_unique<CDateiIcExportAllDlg>(); }},
        {"IC export proof", true, [] { return std::make_unique<CDateiIcExportProofDlg>(); }},
        {"units", true, [] { return std::make_unique<CEinheitenDlg>(); }},
        {"endless loop", false, [] { return std::make_unique<CEndlosschleifeDlg>(); }},
        {"export format", false, [] { return std::make_unique<CExportFormatDlg>(); }},
        {"colours", false, [] { return std::make_unique<FarbenDlg>(); }},
        {"meter errors", false, [] { return std::make_unique<CFehlertextDlg>(0xFFFFFFFFu); }},
        {"print window", false, [] { return std::make_unique<CFensterDruckenDlg>(); }},
        {"window types", false,
         [&] {
             // The view is given to the constructor and also set as a field, before the dialog is
             // shown.
             auto d = std::make_unique<FensterTypAuswahlDlg>(view);
             d->View = view;
             return d;
         }},
        {"window settings", false, [&] { return std::make_unique<FenstereinstellungDlg>(view); }},
        {"filter", false, [&] { return std::make_unique<CFilterDlg>(filter, *data, true); }},
        {"coordinate system", true, [] { return std::make_unique<CGeoDllErweitertDlg>(); }},
        {"non-metric units", false, [] { return std::make_unique<CNonMetrischeEinheitenDlg>(); }},
        {"password", false, [] { return std::make_unique<CPasswortDlg>(); }},
        {"replay", false, [&] { return std::make_unique<CPlayerDlg>(*data, ReplayController::Hooks{}); }},
        {"measuring points", true, [&] { return std::make_unique<CPositionsEingabeDlg>(view, view); }},
        {"point analysis", true,
         [&] { return std::make_unique<CPunktanalyseDlg>(*data, PointAnalysisRequest{}, ModelCallFn{}); }},
        {"cross section", true, [] { return std::make_unique<CSchnittBerechnungDlg>(); }},
        {"section legend", true, [] { return std::make_unique<SchnittLegendeDlg>(); }},
        {"language", false, [] { return std::make_unique<CSpracheDlg>(); }},
        {"test values", false, [&] { return std::make_unique<CTestDlg>(nullptr, *data); }},
        {"text input", false, [] { return std::make_unique<CTextEingabeDlg>(); }},
        {"pass legend", true, [] { return std::make_unique<UebLegendeDlg>(); }},
        {"value legend", true, [] { return std::make_unique<ZswLegendeDlg>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLabelsAsWritten(*c.make(), c.showsTexts);
    }
}

// Here the markup comes from outside the dictionary: from the name of the imported file and from
// its contents.
TEST(DialogLabelTextsTest, ThePointImportShowsTheFilesFieldsAndPathAsWritten)
{
    TempHome home;
    // The "<b>" in the file name makes the label with the path one that labelsShownAsMarkup
    // counts. Such a name is possible on Linux; Windows does not allow '<' and '>' in file names.
    const QString path = home.file(QStringLiteral("<b>Punkte.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One line of three fields separated by tabs. The second one holds a table but no "<b>", so
    // labelsShownAsMarkup passes over it.
    file.write("<b>P1</b><img src=\"/tmp/x.png\">\t<table><tr><td>2</td></tr>\t3\r\n");
    // Closing flushes the buffered bytes, so the dialog finds the complete line when it opens the
    // file.
    file.close();
    CPositionsImportDlg dlg;
    dlg.show();
    ASSERT_TRUE(dlg.takeSource(path));
    int withMarkup = 0;
    EXPECT_EQ(labelsShownAsMarkup(dlg, withMarkup), "");
    // The first field arrives whole up to the tab, with its tags and quotation marks unchanged.
    EXPECT_EQ(dlg.columnText(0)->text(), QStringLiteral("<b>P1</b><img src=\"/tmp/x.png\">"));
    // A lower bound, so a further label that repeats the path or the field does not break the
    // test.
    EXPECT_GE(withMarkup, 2) << "the path and the first field";
}

// Runs three words through both import dialogs, six combinations in all, and expects exactly four
// numbered column labels each time.
TEST(DialogLabelTextsTest, TheImportDialogsNumberTheirColumnsAfterTheDictionarysWordAsWritten)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("Lines/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int kColumnWord = 212; // [GeolinienImportDlg] SPALTE:
    // Taken after the last assertion that can leave the test early, so from the first change
    // onwards the end of the test is reached and the word is restored.
    const QString old = appTexts().current(kColumnWord);
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"geoline import", [&] { return std::make_unique<CGeolinienImportDlg>(folder); }},
        {"point import", [] { return std::make_unique<CPositionsImportDlg>(); }},
    };
    // A translation's '%' and digit are text: the number follows the word, nothing is put into it.
    for (const QString& word :
         {QStringLiteral("Spalte"), QStringLiteral("Col %1"), QStringLiteral("%2 col")}) {
        {
            // The inner block releases the lock before a dialog is built, so dialog code that
            // takes the same lock is not held up by this thread.
            std::lock_guard lock(appTexts().lock);
            appTexts().CurrentTexts[kColumnWord] = word;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + word.toStdString());
            // The dialog is built anew for each word, after the change, so it cannot show headers
            // made from the previous word.
            const std::unique_ptr<QDialog> dialog = c.make();
            dialog->show();
            QApplication::processEvents();
            QStringList headers;
            // Each of the three words contains "spalte" or "col", so this picks out the column
            // headers without knowing their object names. Any other label containing one of these
            // would be collected too and fail the comparison.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().contains(u"spalte", Qt::CaseInsensitive) ||
                    label->text().contains(u"col", Qt::CaseInsensitive))
                    headers << label->text();
            // Sorting makes the result independent of the order in which the children are found.
            // The word is the same and the numbers have one digit, so text order is number order.
            headers.sort();
            // For "Col %1" the labels must read "Col %1 1" to "Col %1 4". Had the number been
            // inserted with QString::arg, the "%1" would have been replaced and the first label
            // would not match.
            EXPECT_EQ(headers.join(u'/').toStdString(),
                      QStringList({word + QStringLiteral(" 1"), word + QStringLiteral(" 2"),
                                   word + QStringLiteral(" 3"), word + QStringLiteral(" 4")})
                          .join(u'/')
                          .toStdString());
        }
    }
    // The table is shared by the whole process, so the word has to be put back for the tests that
    // follow.
    std::lock_guard lock(appTexts().lock);
    appTexts().CurrentTexts[kColumnWord] = old;
}
