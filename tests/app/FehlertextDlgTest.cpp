#include "app/dialogs/FehlertextDlg.h"

#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <mutex>

namespace {

/** Error texts "QLM Fehler Nr.<n>" and warning texts "Warnung <b + 1>"; the program's texts come back after.
 */
class FehlertextDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::lock_guard g(appTexts().lock);
        mSavedTexts = appTexts().CurrentTexts;
        TextTable& t = appTexts().CurrentTexts;
        for (int n = 0; n < 256; ++n)
            t[624 + n] = QStringLiteral("QLM Fehler Nr.%1").arg(n);
        for (int b = 0; b < 16; ++b)
            t[880 + b] = QStringLiteral("Warnung %1").arg(b + 1);
    }

    void TearDown() override
    {
        std::lock_guard g(appTexts().lock);
        appTexts().CurrentTexts = mSavedTexts;
    }

    TextTable mSavedTexts;
};

} // namespace

TEST_F(FehlertextDlgTest, ShowsTheErrorAndEachWarningOfTheStatusWord)
{
    // 0x50000 has bits 16 and 18 set. Bit 16 + b selects warning b + 1, hence 1 and 3; the low
    // bits give error 0.
    CFehlertextDlg dlg(0x50000);
    EXPECT_EQ(dlg.errorText(), QStringLiteral("QLM Fehler Nr.0"));
    EXPECT_EQ(dlg.warningText(), QStringLiteral("1: Warnung 1\n3: Warnung 3\n"));
    // Queued beforehand, because exec() blocks until the dialog is closed.
    QTimer::singleShot(0, &dlg, &QDialog::accept);
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}
