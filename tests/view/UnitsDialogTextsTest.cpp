/*
 * Checks that texts from the dictionary table reach the units dialog's labels as literal
 * characters, even when they look like HTML. The test puts four marked-up strings into the shared
 * table under its lock, builds the dialog afterwards and compares each label's drawing with the
 * same label forced to plain text.
 */
#include "app/dialogs/EinheitenDlg.h"

#include "support/TempHome.h"
#include "texts/Dictionary.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>

#include <mutex>

namespace {

class UnitsDialogTextsTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadDictionary({}); }
    void TearDown() override { LoadDictionary({}); }

    TempHome mHome;
};

} // namespace

TEST_F(UnitsDialogTextsTest, LabelTextsFromTheDictionaryAreShownAsWrittenNeverAsMarkup)
{
    const QString texts[] = {
        QStringLiteral("<b>Length</b>"),
        QStringLiteral("<img src=\"/etc/hostname\">Speed"),
        QStringLiteral("<table><tr><td>Temperature</td></tr></table>"),
        QStringLiteral("<h1>Weight</h1>"),
    };
    {
        std::lock_guard g(appTexts().lock);
        // Entries are consecutive: q = 2 writes EinheitenDlg + 5, which label(2) must show.
        for (int q = 0; q < 4; ++q)
            appTexts().CurrentTexts[TextEntry::EinheitenDlg + 3 + q] = texts[q];
    }
    CEinheitenDlg dlg;
    dlg.show();
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        QLabel* label = dlg.label(q);
        EXPECT_EQ(label->text(), texts[q]);
        // What the label draws is what it draws as plain text: every character visible, nothing bold,
        // no picture.
        label->setVisible(true);
        // Grabbed before the switch to PlainText below; a label that interpreted the tags would
        // give two different images.
        const QImage shown = label->grab().toImage();
        const Qt::TextFormat format = label->textFormat();
        label->setTextFormat(Qt::PlainText);
        EXPECT_EQ(shown, label->grab().toImage());
        label->setTextFormat(format);
    }
    dlg.reject();
}
