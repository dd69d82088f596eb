// Texts from outside (the meter's version, dictionary entries) in the work-settings information, the point
// analysis, the cross-section progress and the coordinate-system dialogs are shown as they are, never as
// markup.
#include "analysis/WorkSettingsInfo.h"
#include "app/dialogs/ArbeitsvorgabenDlg.h"
#include "app/dialogs/GeoDllErweitertDlg.h"
#include "app/dialogs/PunktanalyseDlg.h"
#include "app/dialogs/SchnittBerechnungDlg.h"
#include "core/GlobalDataBlock.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <map>
#include <memory>

namespace {

const QString kMarkup = QStringLiteral("<b>4.2</b><img src=\"walze.png\"> <i>x</i>");

/** Sets dictionary entries for the life of the object and puts the old texts back afterwards. */
class ScopedTexts
{
public:
    explicit ScopedTexts(std::initializer_list<int> entries)
    {
        std::lock_guard lock(appTexts().lock);
        for (const int e : entries) {
            mOld[e] = appTexts().CurrentTexts[e];
            appTexts().CurrentTexts[e] = kMarkup;
        }
    }
    ~ScopedTexts()
    {
        std::lock_guard lock(appTexts().lock);
        for (const auto& [e, text] : mOld)
            appTexts().CurrentTexts[e] = text;
    }

private:
    std::map<int, QString> mOld;
};

/** Every label showing `kMarkup` draws what it would draw as plain text; returns how many there were. */
int expectPlainLabels(QWidget& dialog)
{
    int seen = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() != kMarkup)
            continue;
        ++seen;
        label->resize(label->sizeHint());
        const QImage shown = label->grab().toImage();
        const Qt::TextFormat format = label->textFormat();
        label->setTextFormat(Qt::PlainText);
        label->resize(label->sizeHint());
        EXPECT_EQ(shown, label->grab().toImage()) << label->objectName().toStdString();
        label->setTextFormat(format);
    }
    return seen;
}

} // namespace

TEST(AnalysisDialogTextsTest, TheMetersVersionAndTheDictionaryShowAsPlainTextInTheWorkSettings)
{
    // [Arbeitsvorgaben] caption, speed label, software label.
    const ScopedTexts texts{19 + 2, 19 + 8};
    WorkSettingsInfo info;
    info.MeterVersion = kMarkup;
    info.OperatingSystem = kMarkup;
    CArbeitsvorgabenDlg dlg(info);
    EXPECT_EQ(dlg.valueText(1618), kMarkup);
    EXPECT_EQ(expectPlainLabels(dlg), 4);
}

TEST(AnalysisDialogTextsTest, DictionaryLabelsShowAsPlainTextInPointAnalysisSectionAndCoordinateDialogs)
{
    {
        // [PunktanalyseDlg] latitude, longitude and passes labels.
        const ScopedTexts texts{386, 387, 388};
        const auto data = std::make_unique<GlobalDataBlock>();
        CPunktanalyseDlg dlg(*data, PointAnalysisRequest{}, {});
        EXPECT_EQ(expectPlainLabels(dlg), 3);
    }
    {
        // [SchnittBerechnenDlg] STEP_KOORDINATEN_SAMMELN: shown when the dialog opens.
        const ScopedTexts texts{536};
        CSchnittBerechnungDlg dlg;
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(expectPlainLabels(dlg), 1);
        dlg.OnCancel();
        dlg.reject();
    }
    {
        // [GeoDllErweitertDlg] continent and area labels.
        const ScopedTexts texts{184 + 1, 184 + 5};
        CGeoDllErweitertDlg dlg;
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(expectPlainLabels(dlg), 2);
        dlg.reject();
    }
}
