/*
 * Checks that the unit dialog turns the chosen row of the application's texts into a factor and
 * that `ChooseNonMetricUnitFactor` writes it to both multipliers or to neither. The first two
 * tests go through that function and answer its modal dialog by a callback armed beforehand; the
 * last works the dialog directly to see which rows it refuses.
 */
#include "app/dialogs/NonMetrischeEinheitenDlg.h"

#include "texts/NonMetricUnits.h"

#include "DialogTestSupport.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using dialogtest::whenModal;

namespace {

class NonMetrischeEinheitenDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { shelltest::FillGermanTexts(); }
    shelltest::StateGuard guard;
    // The start values differ from each other and from every factor tested, so an untouched
    // multiplier can be told from a written one.
    double east = 0.5;
    double north = 0.25;
};

} // namespace

TEST_F(NonMetrischeEinheitenDlgTest, ShowsTheEightUnitsAndTakesRowOneAtOnce)
{
    bool seen = false;
    whenModal<CNonMetrischeEinheitenDlg>(
        [](CNonMetrischeEinheitenDlg* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Einheiten"));
            ASSERT_EQ(d->unitList()->count(), 8);
            EXPECT_EQ(d->unitList()->item(6)->text(), QStringLiteral("1852.00000 Meter = 1 Seemeile"));
            EXPECT_EQ(d->unitList()->currentRow(), 0);
            EXPECT_EQ(d->okButton()->text(), QStringLiteral("OK"));
            EXPECT_EQ(d->cancelButton()->text(), QStringLiteral("Abbrechen"));
            dialogtest::keepScreenshot(*d, QStringLiteral("NonMetrischeEinheitenDlg"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        },
        &seen);
    ASSERT_TRUE(ChooseNonMetricUnitFactor(nullptr, east, north));
    EXPECT_TRUE(seen);
    EXPECT_EQ(east, 1.0);
    EXPECT_EQ(north, 1.0);
}

TEST_F(NonMetrischeEinheitenDlgTest, TheChosenRowGoesIntoBothMultipliersAndCancelIntoNeither)
{
    const struct
    {
        int row;
        bool ok;
        // Not looked at when `ok` is false; the cancelled case compares with the start values
        // instead.
        double expected;
    } cases[] = {{1, true, 0.30479999}, {6, true, 1852.0}, {7, true, 1609.34}, {3, false, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Set anew on each pass, as an accepted row has overwritten both.
        east = 0.5;
        north = 0.25;
        whenModal<CNonMetrischeEinheitenDlg>([&c](CNonMetrischeEinheitenDlg* d) {
            d->unitList()->setCurrentRow(c.row);
            QTest::mouseClick(c.ok ? d->okButton() : d->cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(ChooseNonMetricUnitFactor(nullptr, east, north), c.ok);
        EXPECT_EQ(east, c.ok ? c.expected : 0.5);
        EXPECT_EQ(north, c.ok ? c.expected : 0.25);
    }
}

TEST_F(NonMetrischeEinheitenDlgTest, ARowWithoutAUsableFactorCannotBeTaken)
{
    {
        // Held only for this inner block, so the lock is free again before the dialog is built.
        // Row 1 gets a decimal comma and row 2 no number at all; neither may yield a factor.
        std::lock_guard lock(appTexts().lock);
        appTexts().CurrentTexts[NonMetricUnits::FirstRowEntry + 1] = QStringLiteral("0,3048 metre = 1 foot");
        appTexts().CurrentTexts[NonMetricUnits::FirstRowEntry + 2] = QStringLiteral("yard");
    }
    CNonMetrischeEinheitenDlg dlg;
    dlg.show();
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        dlg.unitList()->setCurrentRow(row);
        EXPECT_FALSE(dlg.okButton()->isEnabled());
        // Called directly, past the disabled button: `accept()` must itself refuse the row,
        // leaving the dialog open and `Factor` at 1.0.
        dlg.accept(); // Enter on a refused row
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Factor, 1.0);
    }
    dlg.unitList()->setCurrentRow(3);
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    // Return in the list has to take the row just as OK does, here row 3 with 0.30480061.
    QTest::keyClick(dlg.unitList(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Factor, 0.30480061);
}
