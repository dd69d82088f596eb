// The legend dialogs show the dictionary's texts as they stand: a dictionary
// file is outside input, and its entries are text, never markup.
#include "app/dialogs/SchnittLegendeDlg.h"
#include "app/dialogs/UebLegendeDlg.h"
#include "app/dialogs/ZswLegendeDlg.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

#include <memory>
#include <vector>

namespace {

// Entries the three dialogs show in labels: the column heads and the extra colour rows.
const std::vector<int> kEntries = {297, 298, 302, 305, 307, 309, 310, 391};

QString markupOf(int entry)
{
    return QStringLiteral("<b>Eintrag %1</b><img src=\"file:///etc/passwd\">").arg(entry);
}

} // namespace

TEST(LegendDialogTextsTest, DictionaryEntriesAreShownAsPlainTextInEveryLegendDialog)
{
    auto& texts = appTexts().CurrentTexts;
    std::vector<QString> saved;
    for (int e : kEntries) {
        saved.push_back(texts[e]);
        texts[e] = markupOf(e);
    }
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<ZswLegendeDlg>(nullptr));
    dialogs.push_back(std::make_unique<UebLegendeDlg>(nullptr));
    dialogs.push_back(std::make_unique<SchnittLegendeDlg>(nullptr));
    for (auto& dlg : dialogs) {
        SCOPED_TRACE(dlg->objectName().toStdString());
        dlg->show(); // the dialog takes its texts when it is first shown
        int shown = 0;
        for (const QLabel* label : dlg->findChildren<QLabel*>()) {
            if (!label->text().startsWith(QStringLiteral("<b>Eintrag")))
                continue;
            ++shown;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
        EXPECT_GT(shown, 0) << "the dialog shows dictionary entries in labels";
        dlg->hide();
    }
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        texts[kEntries[i]] = saved[i];
}
