// The dialogs' labels show dictionary texts, names and file contents as written: a dictionary file whose
// every text looks like markup (tags, a table, a picture) gives no label Qt draws as rich text.
#include "app/dialogs/AddMesspunktDlg.h"
#include "app/dialogs/DateienListe.h"
#include "app/dialogs/DorvNetzDlg.h"
#include "app/dialogs/EditSchichtDlg.h"
#include "app/dialogs/EinstellbareEndwerteDlg.h"
#include "app/dialogs/GeolinienImportDlg.h"
#include "app/dialogs/GlKlbDlg.h"
#include "app/dialogs/GrundEinstellungenDlg.h"
#include "app/dialogs/KalibrierungDlg.h"
#include "app/dialogs/LadenDlg.h"
#include "app/dialogs/NewProjectDlg.h"
#include "app/dialogs/PositionsImportDlg.h"
#include "app/dialogs/PositionserfassungDlg.h"
#include "app/dialogs/RegDirDlg.h"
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

const QString kMarkup =
    QStringLiteral("<b>Text</b><img src=\"/tmp/x.png\"> <table><tr><td>A</td></tr></table>");

/** Gives every dictionary entry a text that looks like markup for the life of the object. */
class MarkupTexts
{
public:
    MarkupTexts()
    {
        std::lock_guard lock(appTexts().lock);
        for (int e = 1; e < TextTable::Size; ++e) {
            mOld.push_back(appTexts().CurrentTexts[e]);
            appTexts().CurrentTexts[e] = kMarkup;
        }
    }
    ~MarkupTexts()
    {
        std::lock_guard lock(appTexts().lock);
        for (int e = 1; e < TextTable::Size; ++e)
            appTexts().CurrentTexts[e] = mOld[static_cast<std::size_t>(e - 1)];
    }

private:
    std::vector<QString> mOld;
};

/** The labels of `dialog` that Qt would draw as rich text, by name (or text when unnamed), one a line;
 * `withMarkup` counts the labels whose text looks like markup. */
std::string labelsShownAsMarkup(QWidget& dialog, int& withMarkup)
{
    QStringList found;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("<b>")))
            continue;
        ++withMarkup;
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich)
            found << (label->objectName().isEmpty() ? label->text() : label->objectName());
    }
    return found.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(DialogLabelTextsTest, NoDialogDrawsADictionaryTextAsMarkup)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("Lines/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    MarkupTexts texts;
    struct Case
    {
        const char* name;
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
        std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        QApplication::processEvents();
        int withMarkup = 0;
        EXPECT_EQ(labelsShownAsMarkup(*dialog, withMarkup), "");
        EXPECT_GT(withMarkup, 0) << "no label showed a dictionary text";
    }
}

TEST(DialogLabelTextsTest, ThePointImportShowsTheFilesFieldsAndPathAsWritten)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("<b>Punkte.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<b>P1</b><img src=\"/tmp/x.png\">\t<table><tr><td>2</td></tr>\t3\r\n");
    file.close();
    CPositionsImportDlg dlg;
    dlg.show();
    ASSERT_TRUE(dlg.takeSource(path));
    int withMarkup = 0;
    EXPECT_EQ(labelsShownAsMarkup(dlg, withMarkup), "");
    EXPECT_EQ(dlg.columnText(0)->text(), QStringLiteral("<b>P1</b><img src=\"/tmp/x.png\">"));
    EXPECT_GE(withMarkup, 2) << "the path and the first field";
}
