/*
 * Checks how CTestDlg carries its limits and machine index from the public Minimum and Maximum
 * members into its controls and back. The fixture supplies the data block whose machines fill the
 * list. Members are set before show(), and texts are changed after it. accept() then either writes
 * the entries back and closes the dialog, or shows a message box and leaves dialog and members as
 * they were.
 */
#include "app/dialogs/TestDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

namespace {

class TestDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mData = std::make_unique<GlobalDataBlock>();
        // Must match the number of entries filled below, since the list is expected to show this
        // many machines.
        mData->MachineCount = 3;
        mData->Machines[0].DrumName = QStringLiteral("unbekannt");
        mData->Machines[1].DrumName = QStringLiteral("123F");
        mData->Machines[2].DrumName = QStringLiteral("123R");
    }

    std::unique_ptr<GlobalDataBlock> mData;
};

} // namespace

TEST_F(TestDlgTest, OpensWithTheRangesAndTheMachineGiven)
{
    CTestDlg dlg(nullptr, *mData);
    dlg.Minimum.Machine = 2;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Testeinstellungen"));
    EXPECT_EQ(dlg.machineList()->count(), 3);
    EXPECT_EQ(dlg.machineList()->itemText(0), QStringLiteral("unbekannt"));
    EXPECT_EQ(dlg.machineList()->currentIndex(), 2);
    // The first index picks the quantity, the second the side: 0 for the minimum, 1 for the
    // maximum.
    EXPECT_EQ(dlg.edit(0, 0)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(dlg.edit(0, 1)->text(), QStringLiteral("2.7"));
    EXPECT_EQ(dlg.edit(11, 1)->text(), QStringLiteral("400"));
    EXPECT_EQ(dlg.edit(5, 0)->objectName(), QStringLiteral("1063"));
}

TEST_F(TestDlgTest, OkTakesTheNumbersAsEnteredEvenAMinimumAboveItsMaximum)
{
    CTestDlg dlg(nullptr, *mData);
    dlg.show();
    dlg.edit(1, 0)->setText(QStringLiteral("30.25"));
    // Spaces around a number are accepted, and 12 is kept although the minimum beside it is 30.25.
    dlg.edit(1, 1)->setText(QStringLiteral(" 12 "));
    dlg.edit(11, 0)->setText(QStringLiteral("-1e3"));
    dlg.machineList()->setCurrentIndex(1);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Minimum.Values[1], 30.25);
    EXPECT_EQ(dlg.Maximum.Values[1], 12.0);
    EXPECT_EQ(dlg.Minimum.Values[11], -1000.0);
    EXPECT_EQ(dlg.Minimum.Machine, 1);
    EXPECT_EQ(dlg.Maximum.Machine, 1);
}

TEST_F(TestDlgTest, ATextThatIsNoNumberKeepsTheDialogOpen)
{
    for (const char* text : {"abc", "", "1,5", "inf", "nan", "2.5x"}) {
        SCOPED_TRACE(text);
        CTestDlg dlg(nullptr, *mData);
        dlg.show();
        dlg.edit(3, 1)->setText(QString::fromLatin1(text));
        bool messageShown = false;
        // Queued before accept(), because the message box holds accept() until it is closed.
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                messageShown = true;
                box->close();
            }
        });
        dlg.accept();
        EXPECT_TRUE(messageShown);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Maximum.Values[3], 45.0); // unchanged
    }
}

TEST_F(TestDlgTest, OkTakesBackTheNumbersShownEvenAtTheLimitsOfTheRange)
{
    // The largest doubles show as 15 digits that round past the range; OK must not refuse the dialog's own
    // text.
    const double largest = std::numeric_limits<double>::max();
    // With 15 digits the largest double reads 1.79769313486232e+308, which is above the true
    // 1.7976931348623157e+308 and would overflow when parsed.
    for (const double value : {largest, -largest, std::nextafter(largest, 0.0), 1e-310}) {
        SCOPED_TRACE(value);
        CTestDlg dlg(nullptr, *mData);
        dlg.Minimum.Values[11] = value;
        dlg.Maximum.Values[0] = value;
        dlg.show();
        // A timer of this round only: a refusal's message box is closed, and none is left for later tests.
        bool messageShown = false;
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                messageShown = true;
                box->close();
            }
        });
        closer.start(0);
        dlg.accept();
        EXPECT_FALSE(messageShown) << dlg.edit(11, 0)->text().toStdString();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Compared with the reparsed text, not with the value itself, since the 15 digits may have
        // rounded it.
        EXPECT_EQ(ParseDialogNumber(FormatDouble(value)), dlg.Minimum.Values[11]);
        EXPECT_NEAR(dlg.Minimum.Values[11], value, std::abs(value) * 1e-14);
        EXPECT_EQ(dlg.Maximum.Values[0], dlg.Minimum.Values[11]);
    }
}
